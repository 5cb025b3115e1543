# A new game whose bonus picks are paid by trophies of earlier plays: a
# first run in a fresh user folder (XDG_DATA_HOME) marks every trophy
# (Test/Trophies.txt); the game's title then runs on that folder, goes
# through the bonus selection and starts the map. Its standard output (the
# scenes' trace, with what the map gave, and the frames' checksums) is
# compared with the golden file.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,... -DINPUT=... -DGOLDEN=... -P BonusPicksRun.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/GoldenCompare.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game
                        --user ${WORK}/Varlo/Quenmarch/UserData --frames 5 --frame-ms 16 ${FOLDER} Test/Trophies.txt
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "trophy run: exit status ${status}:\n${errors}")
endif()
golden_pictures(pictures ${GOLDEN})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} ${TOOL} --stage --game --trace
                        --frames ${FRAMES} --frame-ms 16 --input ${INPUT} --shot ${SHOTS} ${pictures}
                        ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()
golden_compare("" output ${GOLDEN} errors)
