# cmake -DTOOL=... -DSTATUS=N -DARGUMENTS=a,b,... -DWORK=folder -P ToolUsage.cmake
# In an empty WORK folder: TOOL --help prints "usage:" on standard output,
# exits 0 and leaves the folder empty; TOOL with ARGUMENTS exits STATUS
# with "usage:" on standard error.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} --help WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^usage: ")
    message(FATAL_ERROR "--help: status ${status}\n${output}\n${errors}")
endif()
file(GLOB left ${WORK}/*)
if(left)
    message(FATAL_ERROR "--help wrote ${left}")
endif()
string(REPLACE "," ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${TOOL} ${arguments} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS OR NOT errors MATCHES "usage: ")
    message(FATAL_ERROR "${ARGUMENTS}: status ${status}, wanted ${STATUS}\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
