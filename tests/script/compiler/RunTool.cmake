# Runs quenmarch-script and checks its exit status and output:
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DSTATUS=... -DOUTPUT=regex
#       [-DERRORS=regex] [-DTEMP=folder] [-DLIMIT=minutes] [-DMEMORY=KiB] -P RunTool.cmake
# With TEMP the run gets a temporary folder of its own, holding the copy of a
# killed run and a folder that is not the tool's: afterwards only the latter
# may remain.
set(arguments)
if(DEFINED LIMIT)
    list(APPEND arguments --time-limit ${LIMIT})
endif()
if(DEFINED TEMP)
    file(REMOVE_RECURSE ${TEMP})
    # No process has this id (it is above the kernel's limit).
    file(MAKE_DIRECTORY ${TEMP}/quenmarch-script-2147483646-1/Test ${TEMP}/quenmarch-script-other)
    set(ENV{TMPDIR} ${TEMP})
endif()
set(command ${TOOL} ${arguments} ${FOLDER} ${SCRIPT})
if(DEFINED MEMORY)
    set(command sh -c "ulimit -v ${MEMORY} && exec \"$@\"" sh ${command})
endif()
execute_process(COMMAND ${command}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}\n${errors}")
endif()
if(NOT output MATCHES "${OUTPUT}")
    message(FATAL_ERROR "output does not match '${OUTPUT}':\n${output}")
endif()
if(NOT "${ERRORS}" STREQUAL "" AND NOT errors MATCHES "${ERRORS}")
    message(FATAL_ERROR "standard error does not match '${ERRORS}':\n${errors}")
endif()
if(DEFINED TEMP)
    file(GLOB left RELATIVE ${TEMP} ${TEMP}/*)
    if(NOT left STREQUAL "quenmarch-script-other")
        message(FATAL_ERROR "left in the temporary folder: ${left}")
    endif()
endif()
