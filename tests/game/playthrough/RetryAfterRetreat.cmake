# The campaign played up to the forest strike's battle, which is left (撤退);
# the mission stays in the list, and is started again at once from 任務, its
# row and はい, and left again. The retry must fight its battle again (its
# event runs a second time and the report says it failed), not report the
# mission done without a fight.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DSEED=N -P RetryAfterRetreat.cmake
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
file(STRINGS ${INPUT} lines REGEX "^[0-9]+ ")
set(kept "")
set(page FALSE)
set(battle "")
foreach(line IN LISTS lines)
    string(REGEX MATCH "^[0-9]+" frame "${line}")
    if(line MATCHES "^[0-9]+ checkpoint strike-event-page$")
        set(page TRUE)
    elseif(page AND line MATCHES "^[0-9]+ battle Scene$")
        set(battle ${frame})
        break()
    endif()
    string(APPEND kept "${line}\n")
endforeach()
if(battle STREQUAL "")
    message(FATAL_ERROR "${INPUT} has no battle after its checkpoint strike-event-page")
endif()
# Offsets from the battle's frame: the story's pages and the report are
# clicked on, then the mission list's first row (the strike, tried again).
foreach(step IN ITEMS "0 battle Escape" "0 click 640 400" "100 click 640 400" "200 click 640 400" "300 click 640 400"
                      "400 click 640 400" "600 click 880 668" "700 click 390 216" "800 click 490 408" "900 click 640 400"
                      "950 click 640 400" "1000 battle Escape" "1000 click 640 400" "1100 click 640 400" "1200 click 640 400"
                      "1300 click 640 400" "1400 click 640 400")
    string(REGEX MATCH "^[0-9]+" offset "${step}")
    string(REGEX REPLACE "^[0-9]+ " "" rest "${step}")
    math(EXPR at "${battle} + ${offset}")
    string(APPEND kept "${at} ${rest}\n")
endforeach()
math(EXPR frames "${battle} + 1500")
play_lines("${kept}" ${frames} trace)
string(REGEX MATCHALL "\nmap: event 奇襲本戦 \\(MissionMain\\)\n" runs "${trace}")
string(REGEX MATCHALL "\nmap: 報告: 黒の森の奇襲 失敗（撤退した）[^\n]*\n" failures "${trace}")
list(LENGTH runs run_count)
list(LENGTH failures failure_count)
if(trace MATCHES "\nmap: 報告: 黒の森の奇襲 完了[\n：]" OR NOT run_count EQUAL 2 OR NOT failure_count EQUAL 2)
    message(FATAL_ERROR "the strike tried again after a retreat did not fight again (${run_count} runs of its "
                        "battle event, ${failure_count} retreats reported): see ${WORK}/play.trace")
endif()
