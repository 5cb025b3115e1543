# libFuzzer target for layered pictures turned into decors
# (build/fuzz/fuzz/fuzz_decor_psx CORPUS_FOLDER).
foreach(library qm_decor qm_decor_kinds qm_draw)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
endforeach()

add_executable(fuzz_decor_psx FuzzDecorPsx.cpp)
target_include_directories(fuzz_decor_psx PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_decor_psx PRIVATE qm_decor_kinds)
target_compile_options(fuzz_decor_psx PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_decor_psx PRIVATE -fsanitize=fuzzer,address,undefined)

# Its seeds are written with the tests' layered-picture writer.
target_sources(fuzz_seeds PRIVATE FuzzDecorPsxSeed.cpp ${PROJECT_SOURCE_DIR}/tests/graphics/image/PsxWriter.cpp
                                  ${PROJECT_SOURCE_DIR}/tests/graphics/image/ImageFixtures.cpp)
target_include_directories(fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
