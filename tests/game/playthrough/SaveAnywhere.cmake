# One point of a recorded play saved and loaded in a fresh process: the play
# runs in a fresh user folder (XDG_DATA_HOME) until frame STOP, after the
# save its trace line SAVED reports; a new process on the files it left
# plays LOAD (the title to the loaded game), and once a trace line holds
# ANCHOR the rest of the play's input follows from the save's frame on, the
# clock going on from its reading there. From
# the first checkpoint after that, the trace must be GOLDEN's from the same
# checkpoint to the end (or to the first line holding END), frame checksums
# included.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DGOLDEN=... -DSEED=N -DSTOP=N
#       -DSAVED=text -DLOAD=file -DANCHOR=text [-DEND=text] [-DSKIP=text>checkpoint] -P SaveAnywhere.cmake
# SKIP: in both traces, the lines from the one holding the text to the named
# checkpoint are left out (what depends on how the load was made).
# With -DFIXTURE=folder -DSAVED_AT=frame -DSAVED_CLOCK=ms instead of STOP and
# SAVED: the user files are a stored copy of those the play left after
# saving at that frame, and no play runs before the load.
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/user)
set(ENV{XDG_DATA_HOME} ${WORK}/user)
if(DEFINED FIXTURE)
    # The folder the program keeps its user files in below XDG_DATA_HOME.
    file(COPY ${FIXTURE}/ DESTINATION ${WORK}/user/Varlo/Quenmarch/UserData)
    set(saved_at ${SAVED_AT})
    set(saved_clock ${SAVED_CLOCK})
else()
    execute_process(COMMAND ${TOOL} --stage --game --trace --seed ${SEED} --frames ${STOP} --frame-ms 16 --input ${INPUT}
                            --marks ${WORK}/first.marks ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE first ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the play up to frame ${STOP}: exit status ${status}:\n${errors}")
    endif()
    # The frame of the last save the play reported.
    file(STRINGS ${WORK}/first.marks marks)
    set(saved_at -1)
    foreach(mark IN LISTS marks)
        if(mark MATCHES "^([0-9]+) ([0-9]+) (.*)$")
            set(frame ${CMAKE_MATCH_1})
            set(clock ${CMAKE_MATCH_2})
            if(CMAKE_MATCH_3 MATCHES "${SAVED}")
                set(saved_at ${frame})
                set(saved_clock ${clock})
            endif()
        endif()
    endforeach()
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
string(FIND "${second}" "${ANCHOR}" anchor)
if(anchor EQUAL -1)
    message(FATAL_ERROR "the loaded play never reached \"${ANCHOR}\": see ${WORK}/second.trace\n${errors}")
endif()
string(SUBSTRING "${second}" ${anchor} -1 after)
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
foreach(tail golden_tail second_tail)
    string(REGEX REPLACE "play=[0-9]+, year=[0-9]+, month=[0-9]+, day=[0-9]+, hour=[0-9]+, min=[0-9]+"
                         "play=*, year=*, month=*, day=*, hour=*, min=*" ${tail} "${${tail}}")
endforeach()
if(NOT second_tail STREQUAL golden_tail)
    file(WRITE ${WORK}/golden.tail "${golden_tail}")
    file(WRITE ${WORK}/second.tail "${second_tail}")
    message(FATAL_ERROR "after the load (saved at frame ${saved_at}), the play from its ${checkpoint}differs from "
                        "the golden one: compare ${WORK}/golden.tail and ${WORK}/second.tail")
endif()
