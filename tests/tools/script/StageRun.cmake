# Runs the tool with --stage and compares its standard output with GOLDEN.
execute_process(COMMAND ${TOOL} --stage --frames 160 --frame-ms 16 --shot 1,60,160 ${FOLDER} ${SCRIPT}
                OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}")
endif()
file(READ ${GOLDEN} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}:\n${output}")
endif()
