# Runs quenmarch-campaign --trace --turns TURNS FOLDER, which must play the
# file: status 0, its trace matching WANT and not matching REFUSE.
execute_process(COMMAND ${TOOL} --trace --turns ${TURNS} ${FOLDER} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "status ${status} (wanted 0)\n${output}\n${errors}")
endif()
if(NOT output MATCHES "${WANT}" OR output MATCHES "${REFUSE}")
    message(FATAL_ERROR "the trace does not hold \"${WANT}\" or holds \"${REFUSE}\":\n${output}")
endif()
