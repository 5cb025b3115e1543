# libFuzzer target for the share-file reader
# (build/fuzz/fuzz/fuzz_share_file CORPUS_FOLDER). Included from the fuzz
# folder's list, which is read by clang builds only.
target_compile_options(qm_script_runtime PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_script_runtime INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_share_file FuzzShareFile.cpp)
target_include_directories(fuzz_share_file PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_share_file PRIVATE qm_script_runtime)
target_compile_options(fuzz_share_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_share_file PRIVATE -fsanitize=fuzzer,address,undefined)
