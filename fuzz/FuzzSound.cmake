# libFuzzer targets for the wave reader and the sound sequence reader
# (build/fuzz/fuzz/fuzz_wave and fuzz_sound_sequence CORPUS_FOLDER).
# Included from the fuzz folder's list, which is read by clang builds only.
target_compile_options(qm_sound PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_link_options(qm_sound INTERFACE -fsanitize=address,undefined)

foreach(target fuzz_wave fuzz_sound_sequence)
    add_executable(${target} FuzzSound.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE qm_sound)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
target_compile_definitions(fuzz_sound_sequence PRIVATE QM_FUZZ_SEQUENCE=1)
