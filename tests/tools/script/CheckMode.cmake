# Runs quenmarch-script on SCRIPT of FOLDER and compares its exit status with
# STATUS and its standard error with the regex ERRORS. MODE is "check" (the
# default), "stage" (--stage for 30 frames), "run" (a plain run) or the
# options themselves, separated by spaces.
if(NOT DEFINED MODE OR MODE STREQUAL "check")
    set(arguments --check)
elseif(MODE STREQUAL "stage")
    set(arguments --stage --frames 30)
elseif(MODE STREQUAL "run")
    set(arguments)
else()
    set(arguments ${MODE})
    separate_arguments(arguments)
endif()
execute_process(COMMAND ${TOOL} ${arguments} ${FOLDER} ${SCRIPT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}\n${errors}")
endif()
if(NOT errors MATCHES "${ERRORS}")
    message(FATAL_ERROR "standard error does not match '${ERRORS}':\n${errors}")
endif()
