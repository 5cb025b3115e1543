# libFuzzer targets for the readers of the per-user and play files, one per
# reader (build/fuzz/fuzz/fuzz_key_map CORPUS_FOLDER and so on).
set(user_file_readers key_map read_text share_data play_file config_ini adv_data backlog)
set(user_file_number 1)
foreach(reader ${user_file_readers})
    add_executable(fuzz_${reader} FuzzUserFiles.cpp)
    target_include_directories(fuzz_${reader} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(fuzz_${reader} PRIVATE QM_USER_FILE=${user_file_number})
    target_link_libraries(fuzz_${reader} PRIVATE qm_game_campaign qm_script_compiler)
    target_compile_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${reader} PRIVATE -fsanitize=fuzzer,address,undefined)
    math(EXPR user_file_number "${user_file_number} + 1")
endforeach()
