# libFuzzer target for the readers of a stored play and of the cross-play
# collection (build/fuzz/fuzz/fuzz_play_state CORPUS_FOLDER).
target_compile_options(qm_game_campaign PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_game_campaign INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_play_state FuzzPlayState.cpp)
target_include_directories(fuzz_play_state PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_play_state PRIVATE qm_game_campaign qm_script_compiler)
target_compile_options(fuzz_play_state PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_play_state PRIVATE -fsanitize=fuzzer,address,undefined)

# Its seeds: a played state's blocks and a filled collection.
target_sources(fuzz_seeds PRIVATE FuzzPlayStateSeed.cpp)
target_link_libraries(fuzz_seeds PRIVATE qm_game_campaign)
