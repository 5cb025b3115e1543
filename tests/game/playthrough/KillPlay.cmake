# The recorded play killed (SIGKILL) at given moments, each in a fresh user
# folder (XDG_DATA_HOME): afterwards every play file the folder holds (save
# slots, autosaves, quick saves) reads whole, and a fresh process on the
# folder starts without a box (the share data, the configuration and the
# read-text record read whole too), removes the temporary files a save
# killed midway left, and, when an autosave was written,
# continues from it (LOAD loads the newest autosave).
# cmake -DTOOL=... -DCAMPAIGN=... -DFOLDER=... -DWORK=... -DINPUT=... -DLOAD=... -DSEED=N
#       -DFRAMES=N -DMOMENTS=frame:ms;frame:ms;... -P KillPlay.cmake
# MOMENTS: for each run, a frame of INPUT and the milliseconds of wall time
# after it at which the run kills itself (--kill-timer), wherever it then
# is: a frame shortly before a save and a moment spread over the save's
# writing and what follows it. Each run must end killed, none after FRAMES.
# With -DKILL_AT=N -DCHECK=file instead of MOMENTS (and LOAD): the play is
# killed after frame N (--kill-after: nothing is written at the end) in one
# fresh user folder and ends there as the program ends (its user files
# written at the end) in another; a fresh process on each folder then plays
# CHECK (the gallery, the trophies, a scene replay with its read marks), and
# the two traces must be the same: a kill keeps all the last save kept.
# REACHED: a text the play's trace must hold (the point of the kill).
# With -DKEPT=folder -DKEPT_AT=N -DMARKS=file -DSAVED=text -DSTART=file
# -DANCHOR=text (either way): each play starts from a copy of the user files
# the reference play kept after its frame N (KEPT; PlayThrough.cmake's first
# play keeps them, and MARKS is its marks file), loads the newest save there
# (the last trace line up to frame N that matches SAVED) by START and plays
# on from INPUT's frame of that save once a trace line holds ANCHOR, as
# SaveAnywhere.cmake does; KILL_AT and FRAMES stay frames of INPUT.
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
set(start --input ${INPUT})
if(DEFINED KEPT)
    if(NOT IS_DIRECTORY ${KEPT} OR NOT EXISTS ${MARKS})
        message(FATAL_ERROR "the reference play kept no user files at frame ${KEPT_AT} (${KEPT}) or no marks (${MARKS})")
    endif()
    play_saved_at(${MARKS} ${KEPT_AT} "${SAVED}" saved_at saved_clock)
    if(saved_at EQUAL -1)
        message(FATAL_ERROR "the play reported no save (\"${SAVED}\") up to frame ${KEPT_AT}")
    endif()
    set(start --input ${START} --continue ${INPUT} --continue-from ${saved_at} --continue-at ${ANCHOR}
              --continue-clock ${saved_clock})
endif()
# A fresh user folder for one play (the kept files copied in when given).
macro(fresh_home home)
    file(REMOVE_RECURSE ${home})
    file(MAKE_DIRECTORY ${home})
    set(ENV{XDG_DATA_HOME} ${home})
    if(DEFINED KEPT)
        # The folder the program keeps its user files in below XDG_DATA_HOME.
        file(COPY ${KEPT}/ DESTINATION ${home}/Varlo/Quenmarch/UserData)
    endif()
endmacro()
if(DEFINED KILL_AT)
    set(frames ${KILL_AT})
    if(DEFINED KEPT)
        # The load's own frames come first; the run ends at the kill.
        math(EXPR frames "${KILL_AT} - ${saved_at} + 2000")
    endif()
    foreach(how killed ended)
        set(home ${WORK}/${how})
        fresh_home(${home})
        # Both stop at the kill's frame: the one killed there, the other
        # ending as the program ends (its user files written).
        set(stop --end-after)
        if(how STREQUAL "killed")
            set(stop --kill-after)
        endif()
        execute_process(COMMAND ${TOOL} --stage --game --trace --seed ${SEED} --frames ${frames} ${stop} ${KILL_AT}
                                --frame-ms 16 ${start} ${FOLDER} ZELSysMain/Script/Title.txt
                        OUTPUT_VARIABLE play ERROR_VARIABLE errors RESULT_VARIABLE status)
        if((how STREQUAL "killed" AND NOT status MATCHES "^(137|Subprocess killed)$") OR
           (how STREQUAL "ended" AND NOT status EQUAL 0))
            message(FATAL_ERROR "the play ${how} at frame ${KILL_AT}: exit status ${status}:\n${errors}")
        endif()
        string(FIND "${play}" "${REACHED}" reached)
        if(DEFINED REACHED AND reached EQUAL -1)
            file(WRITE ${WORK}/play.trace "${play}")
            message(FATAL_ERROR "the play never reached \"${REACHED}\" before frame ${KILL_AT}: see ${WORK}/play.trace")
        endif()
        execute_process(COMMAND ${TOOL} --stage --game --trace --seed ${SEED} --frames 2600 --frame-ms 16 --input ${CHECK}
                                ${FOLDER} ZELSysMain/Script/Title.txt
                        OUTPUT_VARIABLE ${how}_trace ERROR_VARIABLE errors RESULT_VARIABLE status)
        file(WRITE ${WORK}/${how}.trace "${${how}_trace}")
        if(NOT status EQUAL 0 OR errors MATCHES "message box")
            message(FATAL_ERROR "the start after the play ${how} at frame ${KILL_AT}: status ${status}:\n${errors}")
        endif()
        file(GLOB stray ${home}/*/*/UserData/*.tmp)
        if(stray)
            message(FATAL_ERROR "the start after the play ${how} left ${stray}")
        endif()
    endforeach()
    if(NOT killed_trace MATCHES "\ncheckpoint gallery-trophies " OR NOT killed_trace MATCHES "\nadv hook text [^\n]* read\n")
        message(FATAL_ERROR "${CHECK} did not reach the trophies or a read line: see ${WORK}/killed.trace")
    endif()
    if(NOT killed_trace STREQUAL ended_trace)
        message(FATAL_ERROR "the start after the play killed at frame ${KILL_AT} differs from the one after it ended "
                            "there: compare ${WORK}/killed.trace and ${WORK}/ended.trace")
    endif()
    return()
endif()
# The run ends after INPUT's frame FRAMES; a loaded one plays its load first.
set(frames ${FRAMES})
if(DEFINED KEPT)
    math(EXPR frames "${FRAMES} - ${saved_at} + 2000")
endif()
set(index 0)
foreach(moment IN LISTS MOMENTS)
    math(EXPR index "${index} + 1")
    set(home ${WORK}/kill${index})
    fresh_home(${home})
    string(REGEX REPLACE "^([0-9]+):([0-9]+)$" "\\2 ms after frame \\1" when "${moment}")
    execute_process(COMMAND ${TOOL} --stage --game --trace --seed ${SEED} --frames ${frames} --end-after ${FRAMES}
                            --kill-timer ${moment} --frame-ms 16 ${start} ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE killed)
    if(NOT killed MATCHES "^(137|Subprocess killed)$")
        message(FATAL_ERROR "run ${index} (killed ${when}): exit status ${killed}:\n${errors}")
    endif()
    # A save the kill cut short leaves its temporary file until the next start.
    file(GLOB cut ${home}/*/*/UserData/*.tmp)
    file(GLOB plays ${home}/*/*/UserData/ZEL*[0-9].dat)
    set(autosave "")
    foreach(play IN LISTS plays)
        execute_process(COMMAND ${CAMPAIGN} --dump ${play} ${FOLDER}
                        OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "run ${index} (killed ${when}): ${play} does not read whole:\n${errors}")
        endif()
        if(play MATCHES "/ZELAuto0001.dat$")
            set(autosave ${play})
        endif()
    endforeach()
    execute_process(COMMAND ${TOOL} --stage --game --trace --frames 700 --frame-ms 16 --input ${LOAD}
                            ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR errors MATCHES "message box")
        message(FATAL_ERROR "run ${index} (killed ${when}): the next run, status ${status}:\n${errors}")
    endif()
    file(GLOB stray ${home}/*/*/UserData/*.tmp)
    if(stray)
        message(FATAL_ERROR "run ${index} (killed ${when}): the next run left ${stray}")
    endif()
    if(autosave AND NOT output MATCHES "\nSaveLoad loaded ZELAuto0001.dat[^\n]*\n[^\n]*@Action_LoadStrategy")
        message(FATAL_ERROR "run ${index} (killed ${when}): the next run did not go on from ${autosave}:\n${output}")
    endif()
    message(STATUS "run ${index}: killed ${when} (${killed}), cut short: ${cut}, went on from: ${autosave}")
endforeach()
