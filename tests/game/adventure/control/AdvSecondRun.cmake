# Two plays of one story event on one user folder, as a player plays it
# twice: the first play (over a fresh folder) must print exactly FIRST, then
# the user files written; the player turns on the skip of read text between
# the plays; the second play's output is compared with GOLDEN.
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DEVENT=... -DFRAMES=N -DSHOTS=K,...
#       -DINPUT=file -DUSER=folder -DFIRST=golden -DGOLDEN=golden -P AdvSecondRun.cmake
set(arguments --stage --game --trace --event ${EVENT} --frames ${FRAMES} --frame-ms 16 --shot ${SHOTS}
              --input ${INPUT} --user ${USER} ${FOLDER} ${SCRIPT})
file(REMOVE_RECURSE ${USER})

execute_process(COMMAND ${TOOL} ${arguments} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "first play: exit status ${status}:\n${output}\n${errors}")
endif()
# Keeping the user's files changes nothing in the play itself.
file(READ ${FIRST} expected)
string(APPEND expected "user files written (0 failed)\n")
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "first play differs from ${FIRST} and its user files line:\n${output}\n${errors}")
endif()
if(NOT EXISTS ${USER}/ZELPass.dat)
    message(FATAL_ERROR "the first play wrote no ZELPass.dat in ${USER}")
endif()

# The setting the settings dialog writes: skip read text on its own.
file(READ ${USER}/ZELConfig.ini config)
string(REGEX REPLACE "(IsAutoSkip[\t ]*= )false" "\\1true" changed "${config}")
if(changed STREQUAL config)
    message(FATAL_ERROR "no \"IsAutoSkip = false\" in the written ZELConfig.ini:\n${config}")
endif()
file(WRITE ${USER}/ZELConfig.ini "${changed}")

execute_process(COMMAND ${TOOL} ${arguments} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "second play: exit status ${status}:\n${output}\n${errors}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../../support/GoldenCompare.cmake)
golden_compare("second play" output ${GOLDEN} errors)
