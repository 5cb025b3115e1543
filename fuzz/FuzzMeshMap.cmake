# libFuzzer target for the mesh map files of MapTransform
# (build/fuzz/fuzz/fuzz_mesh_map CORPUS_FOLDER).
target_compile_options(qm_stage_transitions PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_stage_transitions INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_mesh_map FuzzMeshMap.cpp)
target_include_directories(fuzz_mesh_map PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_mesh_map PRIVATE qm_stage_transitions)
target_compile_options(fuzz_mesh_map PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_mesh_map PRIVATE -fsanitize=fuzzer,address,undefined)
