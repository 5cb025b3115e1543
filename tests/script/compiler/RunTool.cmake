# Runs quenmarch-script and checks its exit status and output:
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DSTATUS=... -DOUTPUT=regex -P RunTool.cmake
execute_process(COMMAND ${TOOL} ${FOLDER} ${SCRIPT} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}\n${errors}")
endif()
if(NOT output MATCHES "${OUTPUT}")
    message(FATAL_ERROR "output does not match '${OUTPUT}':\n${output}")
endif()
