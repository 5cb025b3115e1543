# libFuzzer targets for the movie readers: the AVI and MPEG demuxers with
# their video decoders, and the Theora stream reader
# (build/fuzz/fuzz/fuzz_movie_avi, fuzz_movie_mpeg, fuzz_movie_theora CORPUS_FOLDER).
target_compile_options(qm_movie PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_movie INTERFACE -fsanitize=address,undefined)

foreach(target fuzz_movie_avi fuzz_movie_mpeg fuzz_movie_theora)
    add_executable(${target} FuzzMovie.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE qm_movie)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
target_compile_definitions(fuzz_movie_avi PRIVATE QM_FUZZ_CONTAINER="avi")
target_compile_definitions(fuzz_movie_mpeg PRIVATE QM_FUZZ_CONTAINER="mpeg")
target_compile_definitions(fuzz_movie_theora PRIVATE QM_FUZZ_THEORA=1)
