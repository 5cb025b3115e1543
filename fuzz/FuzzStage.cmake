# libFuzzer targets that run stage scripts: any text as the script of a
# stage (build/fuzz/fuzz/fuzz_stage_script CORPUS_FOLDER), and any text as
# the markup of the three text decors (fuzz_text_markup), and any keys of
# any Create command (fuzz_create_command).
# qm_decor and its kinds are instrumented by FuzzDecorPsx.cmake.
foreach(library qm_stage qm_decor_commands qm_decor_steps qm_stage_create qm_widget
                qm_text_decor qm_text_static qm_text_dynamic)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
endforeach()

foreach(target fuzz_stage_script fuzz_text_markup fuzz_create_command)
    add_executable(${target} FuzzStage.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE qm_stage qm_fontdefs qm_script_compiler qm_pack qm_platform)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
target_compile_definitions(fuzz_text_markup PRIVATE QM_FUZZ_MARKUP=1)
target_compile_definitions(fuzz_create_command PRIVATE QM_FUZZ_CREATE=1)
