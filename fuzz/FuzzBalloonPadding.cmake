# libFuzzer target for the balloon padding file (build/fuzz/fuzz/fuzz_balloon_padding
# CORPUS_FOLDER). Included from the fuzz folder's list, which is read by
# clang builds only.
target_compile_options(qm_balloon_shape PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_balloon_shape INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_balloon_padding FuzzBalloonPadding.cpp)
target_include_directories(fuzz_balloon_padding PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_balloon_padding PRIVATE qm_balloon_shape)
target_compile_options(fuzz_balloon_padding PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_balloon_padding PRIVATE -fsanitize=fuzzer,address,undefined)
