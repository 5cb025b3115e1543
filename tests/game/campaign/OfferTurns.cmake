# Runs quenmarch-campaign --trace --turns TURNS FOLDER and follows what it
# offers turn by turn. OFFERS is a list of "TURN|LINE" and "TURN|!LINE":
# the listing of play turn TURN must (or, with "!", must not) hold the whole
# offer line LINE ("offer ID ...").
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
