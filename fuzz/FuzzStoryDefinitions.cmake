# libFuzzer target for the story definition readers: one file, read by the
# reader its first byte picks (build/fuzz/fuzz/fuzz_story_definitions).
target_compile_options(qm_game_adventure_definitions PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_game_adventure_definitions INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_story_definitions FuzzStoryDefinitions.cpp)
target_include_directories(fuzz_story_definitions PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_story_definitions PRIVATE qm_game_adventure_definitions qm_script_compiler)
target_compile_options(fuzz_story_definitions PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_story_definitions PRIVATE -fsanitize=fuzzer,address,undefined)
