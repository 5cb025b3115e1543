# A quick save on a line of a story event and a quick load after reading
# on: the rebuilt scene replays the play back to the saved segment and
# waits there for the reader. Over a fresh user folder; the output is
# compared with GOLDEN, and whatever the golden says, the loaded play must
# show no segment past the one it replayed to before the reader's wait.
# cmake -DTOOL=... -DFOLDER=... -DSCRIPT=... -DEVENT=... -DFRAMES=N -DSHOTS=K,...
#       -DINPUT=file -DUSER=folder -DGOLDEN=golden -P AdvQuickLoadRun.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../support/ScriptTexts.cmake)
file(REMOVE_RECURSE ${USER})
execute_process(COMMAND ${TOOL} --stage --game --trace --event ${EVENT} --frames ${FRAMES} --frame-ms 16
                        --shot ${SHOTS} --input ${INPUT} --user ${USER} ${FOLDER} ${SCRIPT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}:\n${output}\n${errors}")
endif()

text_from(loaded "${output}" "adv map rebuilt for the loaded play\n" "the quick load rebuilt no scene:\n${output}")
if(NOT loaded MATCHES "adv replay to ([0-9]+)\n")
    message(FATAL_ERROR "the loaded play was not replayed:\n${loaded}")
endif()
set(position ${CMAKE_MATCH_1})
string(REGEX MATCHALL "adv hook text [^ ]+ [0-9]+" texts "${loaded}")
list(GET texts -1 last)
string(REGEX REPLACE ".* " "" last "${last}")
if(NOT last EQUAL position)
    message(FATAL_ERROR "the loaded play ran on to segment ${last} past the saved ${position}:\n${loaded}")
endif()
string(REGEX MATCHALL "adv hook [^\n]*" hooks "${loaded}")
list(GET hooks -1 lastHook)
if(NOT lastHook STREQUAL "adv hook reader wait")
    message(FATAL_ERROR "the loaded play does not wait for the reader at its end:\n${loaded}")
endif()

# The quick file's folder is the test's own; its name alone is compared.
string(REGEX REPLACE "adv quick load [^\n]*[\\/]([^\\/\n]+)\n" "adv quick load \\1\n" output "${output}")
include(${CMAKE_CURRENT_LIST_DIR}/../../../support/GoldenCompare.cmake)
golden_compare("" output ${GOLDEN} errors)
