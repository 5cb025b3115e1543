# Runs the tool with --stage and compares its standard output (traces, and
# the checksums of the frames listed in SHOTS when given) with GOLDEN:
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DGOLDEN=... -DFRAMES=N [-DSHOTS=K,...]
#       [-DCALL=method] [-DINPUT=file] [-DGAME=1] [-DTRACE=1] -P StageRun.cmake
set(arguments --stage --frames ${FRAMES} --frame-ms 16)
if(DEFINED SHOTS)
    list(APPEND arguments --shot ${SHOTS})
endif()
if(DEFINED CALL)
    list(APPEND arguments --call ${CALL})
endif()
if(DEFINED GAME)
    list(APPEND arguments --game)
endif()
if(DEFINED TRACE)
    list(APPEND arguments --trace)
endif()
if(DEFINED INPUT)
    list(APPEND arguments --input ${INPUT})
endif()
execute_process(COMMAND ${TOOL} ${arguments} ${FOLDER} ${SCRIPT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
file(READ ${GOLDEN} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}:\n${output}\n${errors}")
endif()
