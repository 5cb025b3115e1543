# play_input_frames(FILE VAR): VAR = the last frame an input line of FILE names.
function(play_input_frames file var)
    file(STRINGS ${file} lines REGEX "^[0-9]+ ")
    set(last 0)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^[0-9]+" frame "${line}")
        if(frame GREATER last)
            set(last ${frame})
        endif()
    endforeach()
    set(${var} ${last} PARENT_SCOPE)
endfunction()

# play_saved_at(MARKS STOP SAVED FRAME_VAR CLOCK_VAR): the frame and the clock
# reading of the last trace line in the marks file MARKS (as --marks writes
# it) that matches the regex SAVED at or before frame STOP; the frame is -1
# when none does.
function(play_saved_at marks stop saved frame_var clock_var)
    file(STRINGS ${marks} lines)
    set(saved_at -1)
    set(saved_clock -1)
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([0-9]+) ([0-9]+) (.*)$")
            continue()
        endif()
        set(frame ${CMAKE_MATCH_1})
        set(clock ${CMAKE_MATCH_2})
        if(frame GREATER stop)
            break()
        endif()
        if(CMAKE_MATCH_3 MATCHES "${saved}")
            set(saved_at ${frame})
            set(saved_clock ${clock})
        endif()
    endforeach()
    set(${frame_var} ${saved_at} PARENT_SCOPE)
    set(${clock_var} ${saved_clock} PARENT_SCOPE)
endfunction()

# play_lines(TEXT FRAMES VAR): plays the input lines TEXT from the title with
# TOOL on FOLDER and SEED, in a fresh user folder under WORK, for FRAMES
# frames; VAR = the trace, kept in WORK/play.trace.
function(play_lines text frames var)
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK}/home)
    file(WRITE ${WORK}/play.input "${text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/home ${TOOL} --stage --game --trace --seed ${SEED}
                            --frames ${frames} --frame-ms 16 --input ${WORK}/play.input ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE trace ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the play stopped with status ${status}:\n${errors}")
    endif()
    file(WRITE ${WORK}/play.trace "${trace}")
    set(${var} "${trace}" PARENT_SCOPE)
endfunction()
