# Runs quenmarch-campaign --turns TURNS FOLDER, which must refuse the file:
# status 2, and on standard error the cause line matching CAUSE.
execute_process(COMMAND ${TOOL} --turns ${TURNS} ${FOLDER} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT errors MATCHES "${CAUSE}")
    message(FATAL_ERROR "status ${status} (wanted 2)\n${output}\n${errors}")
endif()
