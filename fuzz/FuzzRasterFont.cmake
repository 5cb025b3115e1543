# libFuzzer target for the raster font reader
# (build/fuzz/fuzz/fuzz_raster_font CORPUS_FOLDER). Included from the fuzz
# folder's list, which is read by clang builds only.
target_compile_options(qm_text PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_text INTERFACE -fsanitize=address,undefined)

add_executable(fuzz_raster_font FuzzRasterFont.cpp)
target_include_directories(fuzz_raster_font PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_raster_font PRIVATE qm_text)
target_compile_options(fuzz_raster_font PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_raster_font PRIVATE -fsanitize=fuzzer,address,undefined)
