# The gallery's replay of chapter one (--flow over the game's title) in a
# fresh user folder (XDG_DATA_HOME): standard output (the scenes' and the
# flow's trace and the frames' checksums) is compared with the golden file.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFLOW=... -DFRAMES=N -DSHOTS=K,... -DINPUT=... -DGOLDEN=...
#       -P FlowRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/home ${TOOL} --stage --game --trace
                        --flow ${FLOW} --frames ${FRAMES} --frame-ms 16 --input ${INPUT} --shot ${SHOTS}
                        ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
# QM_UPDATE_GOLDEN=1 in the environment rewrites the golden instead.
if(DEFINED ENV{QM_UPDATE_GOLDEN})
    file(WRITE ${GOLDEN} "${output}")
endif()
file(READ ${GOLDEN} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}:\n${output}\n${errors}")
endif()
