# libFuzzer target for the episode file's reader (build/fuzz/fuzz/fuzz_episode);
# qm_game_defs is instrumented by FuzzGameDefinitions.cmake.
add_executable(fuzz_episode FuzzEpisode.cpp)
target_include_directories(fuzz_episode PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_episode PRIVATE qm_game_defs qm_script_compiler)
target_compile_options(fuzz_episode PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_episode PRIVATE -fsanitize=fuzzer,address,undefined)
