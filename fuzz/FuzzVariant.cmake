# libFuzzer target for the stored-form readers of script values
# (build/fuzz/fuzz/fuzz_variant_reader CORPUS_FOLDER). Included from the
# fuzz folder's list, which is read by clang builds only.
target_compile_options(qm_script_value PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_script_value INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_variant_reader FuzzVariantReader.cpp)
target_include_directories(fuzz_variant_reader PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_variant_reader PRIVATE qm_script_value)
target_compile_options(fuzz_variant_reader PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_variant_reader PRIVATE -fsanitize=fuzzer,address,undefined)
