# Runs quenmarch-script on SCRIPT of FOLDER, with --check unless MODE gives
# other options (separated by spaces), and compares its exit status with
# STATUS and its standard error with the regex ERRORS.
if(NOT DEFINED MODE)
    set(MODE --check)
endif()
separate_arguments(MODE)
execute_process(COMMAND ${TOOL} ${MODE} ${FOLDER} ${SCRIPT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}\n${errors}")
endif()
if(NOT errors MATCHES "${ERRORS}")
    message(FATAL_ERROR "standard error does not match '${ERRORS}':\n${errors}")
endif()
