# libFuzzer target for the story script compiler (build/fuzz/fuzz/fuzz_adv_script).
# The compiler itself is instrumented, so that its branches guide the fuzzer.
target_compile_options(qm_game_adventure_compiler PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_game_adventure_compiler INTERFACE -fsanitize=address,undefined)
add_executable(fuzz_adv_script FuzzAdvScript.cpp)
target_include_directories(fuzz_adv_script PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_adv_script PRIVATE qm_game_adventure_compiler qm_script_compiler)
target_compile_options(fuzz_adv_script PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_adv_script PRIVATE -fsanitize=fuzzer,address,undefined)
