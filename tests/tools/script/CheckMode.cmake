# Runs quenmarch-script --check on SCRIPT of FOLDER and compares its exit
# status with STATUS and its standard error with the regex ERRORS.
execute_process(COMMAND ${TOOL} --check ${FOLDER} ${SCRIPT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}\n${errors}")
endif()
if(NOT errors MATCHES "${ERRORS}")
    message(FATAL_ERROR "standard error does not match '${ERRORS}':\n${errors}")
endif()
