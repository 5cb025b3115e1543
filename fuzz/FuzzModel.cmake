# libFuzzer target for model files, read and then drawn in every render mode
# (build/fuzz/fuzz/fuzz_model CORPUS_FOLDER).
target_compile_options(qm_scene3d PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_scene3d INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_model FuzzModel.cpp)
target_include_directories(fuzz_model PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_model PRIVATE qm_scene3d)
target_compile_options(fuzz_model PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_model PRIVATE -fsanitize=fuzzer,address,undefined)

# Its seeds are the writer's every-chunk files and sample models.
target_sources(fuzz_seeds PRIVATE FuzzModelSeed.cpp)
target_link_libraries(fuzz_seeds PRIVATE qm_model_tool)
