# cmake -DDEFS=quenmarch-defs -DSCRIPT=quenmarch-script -DCAMPAIGN=quenmarch-campaign -DPACK=quenmarch-pack
#       -DROOT=project -DWORK=folder -P Walkthrough.cmake
# The guide's walk that adds a city, a battle, a mission and its story page
# works as pasted: each indented line of the section goes at the end of the
# file its first word belongs in, in a copy of the sample data (CP932, CR LF);
# the definitions and the story then pass their checks, the mission comes up
# only once the forest strike is cleared, and the game plays the page on the
# map: the battle is formed, fought with its own foe and won, the page's
# hand-over runs to its end before the map is drawn, and the play the map
# saves after it holds the new city as the player's.
cmake_policy(SET CMP0057 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/../support/ScriptTexts.cmake)
guide_section(section ${ROOT} "### Adding a city, a unit, a battle and an event"
              "### Recording and checking a play-through" "walk that adds a city")
# A list splits at ";" and a "\" before one escapes it: both are kept as
# placeholders while the lines are walked.
string(REPLACE ";" "<semicolon>" section "${section}")
string(REPLACE "\\" "<backslash>" section "${section}")
string(REPLACE "\n" ";" lines "${section}")

# The indented blocks, each as one text, in the order the walk gives them.
set(blocks)
set(block "")
foreach(line IN LISTS lines)
    if(line MATCHES "^    (.*)$")
        string(APPEND block "${CMAKE_MATCH_1}\n")
    elseif(line STREQUAL "" AND NOT block STREQUAL "")
        string(APPEND block "\n")
    elseif(NOT block STREQUAL "")
        string(STRIP "${block}" block)
        list(APPEND blocks "${block}")
        set(block "")
    endif()
endforeach()

set(WORKDATA ${WORK}/data)
copy_sample_data(${ROOT} ${WORK})
set(kinds "spot|ZELGame/Define/Spot.txt" "city|ZELGame/Define/City.txt" "route|ZELGame/Define/Route.txt"
          "battle|ZELGame/Define/BattleSet.txt" "mission|ZELGame/Define/Mission.txt" "event|ZELGame/Define/Event.txt"
          ":page|ZELGame/Story/Campaign.txt")
set(pasted)
foreach(block IN LISTS blocks)
    string(REGEX MATCH "^[^ ]+" word "${block}")
    set(target "")
    foreach(kind IN LISTS kinds)
        string(REPLACE "|" ";" pair "${kind}")
        list(GET pair 0 name)
        if(name STREQUAL word)
            list(GET pair 1 target)
        endif()
    endforeach()
    if(target STREQUAL "")
        message(FATAL_ERROR "the walk has a block whose file is not known (first word \"${word}\"):\n${block}")
    endif()
    list(APPEND pasted ${word})
    string(REPLACE "<semicolon>" ";" block "${block}")
    string(REPLACE "<backslash>" "\\" block "${block}")
    append_cp932_lines(${WORKDATA}/${target} "${block}" ${WORK}/paste.utf8)
endforeach()
foreach(word spot city route battle mission event :page)
    if(NOT word IN_LIST pasted)
        message(FATAL_ERROR "the walk has no ${word} block")
    endif()
endforeach()

# The names the rest asks after, as the walk gives them.
string(REGEX MATCH "\n    city id = \"([^\"]+)\"" found "${section}")
set(city ${CMAKE_MATCH_1})
string(REGEX MATCH "\n    spot id = \"[^\"]+\", 名前 = \"([^\"]+)\"" found "${section}")
set(place ${CMAKE_MATCH_1})
string(REGEX MATCH "\n    mission id = \"([^\"]+)\"[^\n]*条件 = \"IsMissionClear\\(<backslash>\"([^<]+)<backslash>\"\\)\"" found "${section}")
set(mission ${CMAKE_MATCH_1})
set(before ${CMAKE_MATCH_2})
string(REGEX MATCH "\n    :page \"([^\"]+)\"" found "${section}")
set(page ${CMAKE_MATCH_1})
string(REGEX MATCH "\n        unit id = \"[^\"]+\", 所属 = \"[^\"]+\", 名前 = \"([^\"]+)\"" found "${section}")
set(foe ${CMAKE_MATCH_1})
foreach(name city place mission before page foe)
    if("${${name}}" STREQUAL "")
        message(FATAL_ERROR "the walk's ${name} was not found")
    endif()
endforeach()

execute_process(COMMAND ${DEFS} --check ${WORKDATA} RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the walk's definitions do not load (${rc}):\n${errors}")
endif()
execute_process(COMMAND ${SCRIPT} --check --adv ${WORKDATA} ZELGame/Story/Campaign.txt RESULT_VARIABLE rc
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the walk's story page does not compile (${rc}):\n${output}\n${errors}")
endif()

# Offered at the turn after the strike is cleared, not before.
file(WRITE ${WORK}/turns.utf8 "event_clear id = \"出会い\"\r\nturn count = 1\r\nmission_clear mission = \"${before}\"\r\nturn count = 1\r\n")
execute_process(COMMAND iconv -f UTF-8 -t CP932 ${WORK}/turns.utf8 OUTPUT_FILE ${WORKDATA}/ZELGame/Demo/Walk.txt)
execute_process(COMMAND ${CAMPAIGN} --trace --turns ${WORKDATA}/ZELGame/Demo/Walk.txt ${WORKDATA}
                RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the turns over the walk's data fail (${rc}):\n${errors}")
endif()
foreach(turn 1 2)
    string(REGEX MATCH "== [0-9]+ turn\nplay turn=${turn} [^\n]*\n([^=]|=[^=])*" listing "${output}")
    string(FIND "${listing}" "\noffer ${mission} " at)
    if(turn EQUAL 1 AND NOT at EQUAL -1)
        message(FATAL_ERROR "${mission} is offered before ${before} is cleared:\n${listing}")
    elseif(turn EQUAL 2 AND at EQUAL -1)
        message(FATAL_ERROR "${mission} is not offered once ${before} is cleared:\n${output}")
    endif()
endforeach()

# The game reads scripts and stories from the folders' archives.
foreach(folder ZELGame/Define ZELGame/Story)
    execute_process(COMMAND ${PACK} ${WORKDATA}/${folder} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${folder} of the walk's data does not pack:\n${errors}")
    endif()
endforeach()
# The page plays over the map: its line read (Enter), the hero placed on the
# front column's free bottom cell and 家老 beside him, 出撃, then 打撃 on the
# foe's cell, again each turn until the battle ends; its result is read, and
# the map is drawn with the new place among its flags.
set(input "100 key 13\n101 keyup 13\n340 click 440 545\n350 click 1150 215\n370 click 270 545\n380 click 1150 155\n420 click 1150 665\n")
foreach(frame 460 700 940 1180 1420 1660 1900)
    math(EXPR target "${frame} + 30")
    string(APPEND input "${frame} click 1150 517\n${target} click 610 545\n")
endforeach()
file(WRITE ${WORK}/input.txt "${input}")
execute_process(COMMAND ${SCRIPT} --stage --game --trace --event "ZELGame/Story/Campaign.txt:${page}" --frames 2400
                        --frame-ms 16 --input ${WORK}/input.txt --user ${WORK}/user ${WORKDATA} ZELSysGame/Script/Map.txt
                RESULT_VARIABLE rc OUTPUT_VARIABLE trace ERROR_VARIABLE errors)
if(NOT rc EQUAL 0 OR errors MATCHES "message box")
    message(FATAL_ERROR "the walk's page does not play (${rc}):\n${trace}\n${errors}")
endif()
foreach(want "Map event ZELGame\\\\Story\\\\Campaign.txt ${page}" "battle: order [^\n]*敵 ${foe}" "battle log: 敵 ${foe}が倒れた"
             "battle: result 勝利" "adv AdvEnd\n" "map: turn 1, money")
    if(NOT trace MATCHES "${want}")
        message(FATAL_ERROR "the walk's page does not play as the guide says: no \"${want}\" in\n${trace}")
    endif()
endforeach()
text_from(after "${trace}" "map: flag arrows" "the map's flags were never drawn:\n${trace}")
if(after MATCHES "battle: result 勝利")
    message(FATAL_ERROR "the map's flags came before the battle was won:\n${trace}")
endif()
if(NOT after MATCHES "map: flag arrows [^\n]* ${place}:")
    message(FATAL_ERROR "the map drawn after the page has no flag of ${place}:\n${after}")
endif()

# The page's hand-over made the city the player's: the play the map saved
# on coming back to its strategy phase after the page has it among the
# player's cities, where the walk's line gave it to another country.
string(REGEX MATCH "\n    city id = \"${city}\"[^\n]*, 所属 = \"([^\"]+)\"" found "${section}")
set(first_owner ${CMAKE_MATCH_1})
set(autosave ${WORK}/user/ZELAuto0001.dat)
if(NOT EXISTS ${autosave})
    message(FATAL_ERROR "the map saved no play after the walk's page (no ${autosave})")
endif()
execute_process(COMMAND ${CAMPAIGN} --dump ${autosave} ${WORKDATA} RESULT_VARIABLE rc OUTPUT_VARIABLE dump
                ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the play saved after the walk's page does not read (${rc}):\n${errors}")
endif()
if(NOT dump MATCHES "^play [^\n]* country=([^ \n]+)")
    message(FATAL_ERROR "the saved play names no player's country:\n${dump}")
endif()
set(player ${CMAKE_MATCH_1})
if(NOT dump MATCHES "\ncity ${city} country=([^ \n]+)")
    message(FATAL_ERROR "the saved play has no city ${city}:\n${dump}")
endif()
set(owner ${CMAKE_MATCH_1})
if(first_owner STREQUAL "" OR first_owner STREQUAL player)
    message(FATAL_ERROR "the walk's ${city} does not start as another country's (所属 \"${first_owner}\")")
endif()
if(NOT owner STREQUAL player)
    message(FATAL_ERROR "${city} is ${owner}'s after the walk's page, not the player's (${player}):\n${dump}")
endif()
