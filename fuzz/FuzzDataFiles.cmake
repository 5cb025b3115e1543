# libFuzzer targets for the system's small data files: font definitions,
# persistent declarations ("Data.def") and the frame size ("Setting.txt")
# (build/fuzz/fuzz/fuzz_font_definitions, fuzz_data_def, fuzz_setting).
foreach(library qm_fontdefs qm_app)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
endforeach()

foreach(pair fuzz_font_definitions:qm_fontdefs:FONT_DEFINITIONS fuzz_data_def:qm_script_compiler:DATA_DEF
             fuzz_setting:qm_app:SETTING)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 target)
    list(GET parts 1 library)
    list(GET parts 2 flag)
    add_executable(${target} FuzzDataFiles.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE ${library})
    target_compile_definitions(${target} PRIVATE QM_FUZZ_${flag}=1)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
