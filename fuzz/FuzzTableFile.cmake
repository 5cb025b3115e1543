# libFuzzer target for the table files of the game's scripts
# (build/fuzz/fuzz/fuzz_table_file CORPUS_FOLDER).
foreach(library qm_game_api)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
endforeach()

add_executable(fuzz_table_file FuzzTableFile.cpp)
target_include_directories(fuzz_table_file PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_table_file PRIVATE qm_game_api)
target_compile_options(fuzz_table_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_table_file PRIVATE -fsanitize=fuzzer,address,undefined)
