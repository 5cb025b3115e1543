# One point of a recorded play saved and loaded in a fresh process: the
# user files the reference play left after frame STOP (KEPT, a copy that
# PlayThrough.cmake's first play kept there), after the save its trace line
# SAVED reports (found in its MARKS); a new process on those files
# plays LOAD (the title to the loaded game), and once a trace line holds
# ANCHOR the rest of the play's input follows from the save's frame on, the
# clock going on from its reading there. From
# the first checkpoint after that, the trace must be GOLDEN's from the same
# checkpoint to the end (or to the first line holding END), frame checksums
# included.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DGOLDEN=... -DSEED=N -DSTOP=N -DKEPT=folder
#       -DMARKS=file -DSAVED=text -DLOAD=file -DANCHOR=text [-DEND=text] [-DSKIP=text>checkpoint] -P SaveAnywhere.cmake
# SKIP: in both traces, the lines from the one holding the text to the named
# checkpoint are left out (what depends on how the load was made).
# With -DFIXTURE=folder -DSAVED_AT=frame -DSAVED_CLOCK=ms instead of STOP,
# KEPT, MARKS and SAVED: the user files are a stored copy of those a play
# left after saving at that frame.
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/ScriptTexts.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/user)
set(ENV{XDG_DATA_HOME} ${WORK}/user)
# The folder the program keeps its user files in below XDG_DATA_HOME.
if(DEFINED FIXTURE)
    file(COPY ${FIXTURE}/ DESTINATION ${WORK}/user/Varlo/Quenmarch/UserData)
    set(saved_at ${SAVED_AT})
    set(saved_clock ${SAVED_CLOCK})
else()
    if(NOT IS_DIRECTORY ${KEPT} OR NOT EXISTS ${MARKS})
        message(FATAL_ERROR "the reference play kept no user files at frame ${STOP} (${KEPT}) or no marks (${MARKS})")
    endif()
    file(COPY ${KEPT}/ DESTINATION ${WORK}/user/Varlo/Quenmarch/UserData)
    # The frame of the last save the play reported up to STOP.
    play_saved_at(${MARKS} ${STOP} "${SAVED}" saved_at saved_clock)
    if(saved_at EQUAL -1)
        message(FATAL_ERROR "the play reported no save (\"${SAVED}\") up to frame ${STOP}")
    endif()
endif()
play_input_frames(${INPUT} last)
play_input_frames(${LOAD} load_frames)
math(EXPR frames "${load_frames} + ${last} - ${saved_at} + 7500")
execute_process(COMMAND ${TOOL} --stage --game --trace --seed ${SEED} --frames ${frames} --frame-ms 16 --input ${LOAD}
                        --continue ${INPUT} --continue-from ${saved_at} --continue-at ${ANCHOR} --continue-clock ${saved_clock}
                        ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE second ERROR_VARIABLE errors RESULT_VARIABLE status)
file(WRITE ${WORK}/second.trace "${second}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the loaded play: exit status ${status}:\n${errors}")
endif()
text_from(after "${second}" "${ANCHOR}" "the loaded play never reached \"${ANCHOR}\": see ${WORK}/second.trace\n${errors}")
if(NOT after MATCHES "\ncheckpoint ([^ \n]+) ")
    message(FATAL_ERROR "the loaded play reached no checkpoint after \"${ANCHOR}\": see ${WORK}/second.trace")
endif()
set(checkpoint "checkpoint ${CMAKE_MATCH_1} ")
file(READ ${GOLDEN} golden)
string(FIND "${golden}" "\n${checkpoint}" golden_at)
string(FIND "${after}" "\n${checkpoint}" second_at)
if(golden_at EQUAL -1)
    message(FATAL_ERROR "${GOLDEN} has no ${checkpoint}")
endif()
string(SUBSTRING "${golden}" ${golden_at} -1 golden_tail)
string(SUBSTRING "${after}" ${second_at} -1 second_tail)
# A word of what the play opened for good stays on the map for a while: when
# the reference play gave one since its previous checkpoint, it stands in
# the frame of the first checkpoint compared, which the loaded play (whose
# share data already holds the marks) shows without it. That frame's
# checksum is left out; its line and every later checkpoint are compared.
string(SUBSTRING "${golden}" 0 ${golden_at} golden_head)
string(FIND "${golden_head}" "\ncheckpoint " previous_at REVERSE)
if(NOT previous_at EQUAL -1)
    string(SUBSTRING "${golden_head}" ${previous_at} -1 golden_head)
endif()
string(FIND "${golden_head}" "map: opened " opened_at)
if(NOT opened_at EQUAL -1)
    foreach(tail golden_tail second_tail)
        string(REGEX REPLACE "^(\n${checkpoint})[0-9a-f]+" "\\1*" ${tail} "${${tail}}")
    endforeach()
endif()
if(DEFINED END AND NOT END STREQUAL "")
    foreach(tail golden_tail second_tail)
        string(FIND "${${tail}}" "${END}" end_at)
        if(end_at EQUAL -1)
            message(FATAL_ERROR "no line holds \"${END}\" after the ${checkpoint}in the ${tail}")
        endif()
        string(SUBSTRING "${${tail}}" 0 ${end_at} ${tail})
    endforeach()
endif()
if(DEFINED SKIP AND NOT SKIP STREQUAL "")
    string(REPLACE ">" ";" span "${SKIP}")
    list(GET span 0 skip_from)
    list(GET span 1 skip_to)
    foreach(tail golden_tail second_tail)
        string(FIND "${${tail}}" "${skip_from}" from_at)
        string(FIND "${${tail}}" "\ncheckpoint ${skip_to} " to_at)
        if(from_at EQUAL -1 OR to_at EQUAL -1 OR to_at LESS from_at)
            message(FATAL_ERROR "the ${tail} has no \"${skip_from}\" before its checkpoint ${skip_to}")
        endif()
        string(SUBSTRING "${${tail}}" 0 ${from_at} before)
        string(SUBSTRING "${${tail}}" ${to_at} -1 after_skip)
        set(${tail} "${before}${after_skip}")
    endforeach()
endif()
# The slots' clock readings (the time played and the save's date) are left
# out: the loading process's clock stood elsewhere when the play was taken up.
# So is the map's word of what the play opened for good: the share data
# outlives the play, and the loading process may start from marks the
# reference play had not yet made at that point (the word comes only where
# something opens anew).
foreach(tail golden_tail second_tail)
    string(REGEX REPLACE "play=[0-9]+, year=[0-9]+, month=[0-9]+, day=[0-9]+, hour=[0-9]+, min=[0-9]+"
                         "play=*, year=*, month=*, day=*, hour=*, min=*" ${tail} "${${tail}}")
    string(REGEX REPLACE "map: opened [^\n]*\n" "" ${tail} "${${tail}}")
endforeach()
if(NOT second_tail STREQUAL golden_tail)
    file(WRITE ${WORK}/golden.tail "${golden_tail}")
    file(WRITE ${WORK}/second.tail "${second_tail}")
    message(FATAL_ERROR "after the load (saved at frame ${saved_at}), the play from its ${checkpoint}differs from "
                        "the golden one: compare ${WORK}/golden.tail and ${WORK}/second.tail")
endif()
