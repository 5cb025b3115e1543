# libFuzzer target for the wipe framework and its patterns
# (build/fuzz/fuzz/fuzz_wipe CORPUS_FOLDER). Included from the fuzz folder's
# list, which is read by clang builds only.
foreach(library qm_pixel qm_draw qm_wipe)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
endforeach()

add_executable(fuzz_wipe FuzzWipe.cpp)
target_include_directories(fuzz_wipe PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_wipe PRIVATE qm_wipe)
target_compile_options(fuzz_wipe PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_wipe PRIVATE -fsanitize=fuzzer,address,undefined)
