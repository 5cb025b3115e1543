# Runs quenmarch-script --stage with an input file and compares its standard
# output (traces, and the checksums of the frames listed in SHOTS when
# given) with GOLDEN.
set(arguments --stage --frames ${FRAMES} --frame-ms 16 --input ${INPUT})
if(DEFINED SHOTS)
    list(APPEND arguments --shot ${SHOTS})
endif()
execute_process(COMMAND ${TOOL} ${arguments} ${FOLDER} ${SCRIPT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
file(READ ${GOLDEN} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}:\n${output}")
endif()
