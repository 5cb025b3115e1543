# libFuzzer target for the stored-form readers of script values. Included by
# the top-level list only when the compiler is clang.
add_executable(fuzz_variant_reader ${PROJECT_SOURCE_DIR}/fuzz/FuzzVariantReader.cpp)
target_include_directories(fuzz_variant_reader PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(fuzz_variant_reader PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_variant_reader PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_variant_reader PRIVATE qm_script_value)
