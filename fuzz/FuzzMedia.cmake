# libFuzzer targets for the decoders of compressed sound: Ogg Vorbis and the
# audio tracks of AVI and MPEG files (build/fuzz/fuzz/fuzz_ogg,
# fuzz_avi_audio, fuzz_mpeg_audio CORPUS_FOLDER). qm_sound is instrumented
# by FuzzSound.cmake.
foreach(target fuzz_ogg fuzz_avi_audio fuzz_mpeg_audio)
    add_executable(${target} FuzzMedia.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE qm_sound)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
target_compile_definitions(fuzz_ogg PRIVATE QM_FUZZ_OGG=1)
target_compile_definitions(fuzz_avi_audio PRIVATE QM_FUZZ_CONTAINER="avi")
target_compile_definitions(fuzz_mpeg_audio PRIVATE QM_FUZZ_CONTAINER="mpeg")
