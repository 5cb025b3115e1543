# libFuzzer target for the episode flow compiler (build/fuzz/fuzz/fuzz_flow).
# The compiler itself is instrumented, so that its branches guide the fuzzer.
target_compile_options(qm_game_adventure_flow PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_game_adventure_flow INTERFACE -fsanitize=address,undefined)
add_executable(fuzz_flow FuzzFlow.cpp)
target_include_directories(fuzz_flow PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_flow PRIVATE qm_game_adventure_flow qm_script_compiler)
target_compile_options(fuzz_flow PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_flow PRIVATE -fsanitize=fuzzer,address,undefined)
