# Runs quenmarch-campaign --trace --turns TURNS FOLDER and follows what it
# offers turn by turn. OFFERS is a list of "TURN|LINE" and "TURN|!LINE":
# the listing of play turn TURN must (or, with "!", must not) hold the whole
# offer line LINE ("offer ID ...").
# With GAME_TRACE (a play-through's trace) and GAME_ENTRIES (mission ids),
# each of those missions must come up new in the tool's listing of the very
# turn the game brought it up in ("map: turn N" before its
# Action_PlayerMissionEntryBegin): the tool counts turns as the game does.
execute_process(COMMAND ${TOOL} --trace --turns ${TURNS} ${FOLDER} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "status ${status}\n${output}\n${errors}")
endif()
foreach(expected IN LISTS OFFERS)
    string(REPLACE "|" ";" parts "${expected}")
    list(GET parts 0 turn)
    list(GET parts 1 line)
    # The listing of a turn: from its "turn" entry's play line to the next entry.
    string(REGEX MATCH "== [0-9]+ turn\nplay turn=${turn} [^=]*[^\n]*\n([^=]|=[^=])*" listing "${output}")
    if(listing STREQUAL "")
        message(FATAL_ERROR "no listing of turn ${turn}:\n${output}")
    endif()
    set(absent FALSE)
    if(line MATCHES "^!")
        string(SUBSTRING "${line}" 1 -1 line)
        set(absent TRUE)
    endif()
    string(FIND "${listing}" "\n${line}\n" at)
    if(absent AND NOT at EQUAL -1)
        message(FATAL_ERROR "turn ${turn} offers \"${line}\":\n${listing}")
    elseif(NOT absent AND at EQUAL -1)
        message(FATAL_ERROR "turn ${turn} does not offer \"${line}\":\n${listing}")
    endif()
endforeach()

if(DEFINED GAME_TRACE)
    file(STRINGS ${GAME_TRACE} game_lines ENCODING UTF-8 REGEX "^map: turn [0-9]+,|Action_PlayerMissionEntryBegin")
    foreach(mission IN LISTS GAME_ENTRIES)
        set(game_turn "")
        set(now "")
        foreach(game_line IN LISTS game_lines)
            if(game_line MATCHES "^map: turn ([0-9]+),")
                set(now ${CMAKE_MATCH_1})
            elseif(game_line MATCHES "EntryBegin\\(id=\"${mission}\"\\)" AND game_turn STREQUAL "")
                set(game_turn ${now})
            endif()
        endforeach()
        if(game_turn STREQUAL "")
            message(FATAL_ERROR "the game's trace never brings up ${mission}")
        endif()
        string(REGEX MATCH "== [0-9]+ turn\nplay turn=${game_turn} [^=]*[^\n]*\n([^=]|=[^=])*" listing "${output}")
        if(NOT listing MATCHES "\noffer ${mission} new ")
            message(FATAL_ERROR "the game brings up ${mission} in turn ${game_turn}, the tool does not:\n${listing}")
        endif()
    endforeach()
endif()
