# libFuzzer target for the definition readers: the literal grammar, value
# rows, value lists, animation definitions and text styles (build/fuzz/fuzz/fuzz_definitions
# CORPUS_FOLDER). The first byte of an input picks the reader.
target_compile_options(qm_script_defs PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_script_defs INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_definitions FuzzDefinitions.cpp)
target_include_directories(fuzz_definitions PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_definitions PRIVATE qm_script_defs)
target_compile_options(fuzz_definitions PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_definitions PRIVATE -fsanitize=fuzzer,address,undefined)
