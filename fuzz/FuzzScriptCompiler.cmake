# libFuzzer target for the script compiler
# (build/fuzz/fuzz/fuzz_script_compiler CORPUS_FOLDER). Included from the
# fuzz folder's list, which is read by clang builds only.
target_compile_options(qm_script_compiler PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_script_compiler INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_script_compiler FuzzScriptCompiler.cpp)
target_include_directories(fuzz_script_compiler PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_script_compiler PRIVATE qm_script_compiler)
target_compile_options(fuzz_script_compiler PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_script_compiler PRIVATE -fsanitize=fuzzer,address,undefined)

# The same texts compiled and run: Main for a few frames on a lowered
# runaway-step limit (build/fuzz/fuzz/fuzz_script_run CORPUS_FOLDER).
add_executable(fuzz_script_run FuzzScriptRun.cpp)
target_include_directories(fuzz_script_run PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_script_run PRIVATE qm_script_compiler)
target_compile_options(fuzz_script_run PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_script_run PRIVATE -fsanitize=fuzzer,address,undefined)
