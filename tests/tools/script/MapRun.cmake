# The game from its title to the map in a fresh user folder (XDG_DATA_HOME):
# the standard output (the scenes' trace and the frames' checksums) is
# compared with GOLDEN, and the autosaves the turns wrote are counted: one
# file per strategy phase reached, numbered from 1.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,... -DINPUT=... -DGOLDEN=...
#       -DAUTOSAVES=N -P MapRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game --trace
                        --frames ${FRAMES} --frame-ms 16 --input ${INPUT} --shot ${SHOTS}
                        ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
file(READ ${GOLDEN} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}:\n${output}\n${errors}")
endif()
file(GLOB_RECURSE autosaves ${WORK}/*/ZELAuto*.dat)
list(LENGTH autosaves count)
if(NOT count EQUAL AUTOSAVES)
    message(FATAL_ERROR "${count} autosaves written, ${AUTOSAVES} expected: ${autosaves}")
endif()
