# libFuzzer target for the game's definition readers: one definition file,
# read by the handler its first byte picks (build/fuzz/fuzz/fuzz_game_definitions).
target_compile_options(qm_game_defs PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_game_defs INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_game_definitions FuzzGameDefinitions.cpp)
target_include_directories(fuzz_game_definitions PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_game_definitions PRIVATE qm_game_defs qm_script_compiler)
target_compile_options(fuzz_game_definitions PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_game_definitions PRIVATE -fsanitize=fuzzer,address,undefined)
