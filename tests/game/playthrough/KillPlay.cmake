# The recorded play killed (SIGKILL) at given moments, each in a fresh user
# folder (XDG_DATA_HOME): afterwards every play file the folder holds (save
# slots, autosaves, quick saves) reads whole, and a fresh process on the
# folder starts without a box (the share data, the configuration and the
# read-text record read whole too), removes the temporary files a save
# killed midway left, and, when an autosave was written,
# continues from it (LOAD loads the newest autosave).
# cmake -DTOOL=... -DCAMPAIGN=... -DFOLDER=... -DWORK=... -DINPUT=... -DLOAD=... -DSEED=N
#       -DFRAMES=N -DMOMENTS=ms;ms;... -P KillPlay.cmake
# MOMENTS: milliseconds of wall time after the start at which each run is
# killed (runs that end first are kept as they ended).
# With -DKILL_AT=N -DCHECK=file instead of MOMENTS (and LOAD): the play is
# killed after frame N (--kill-after: nothing is written at the end) in one
# fresh user folder and ends there as the program ends (its user files
# written at the end) in another; a fresh process on each folder then plays
# CHECK (the gallery, the trophies, a scene replay with its read marks), and
# the two traces must be the same: a kill keeps all the last save kept.
# REACHED: a text the play's trace must hold (the point of the kill).
# With -DFIXTURE=folder -DLOAD=file -DSAVED_AT=N -DSAVED_CLOCK=ms
# -DANCHOR=text: the play starts from a copy of the user files the reference
# play left after saving at frame N (FIXTURE), loads that save (LOAD) and
# plays on from INPUT's frame N once a trace line holds ANCHOR, as
# SaveAnywhere.cmake does; KILL_AT is a frame of INPUT.
if(DEFINED KILL_AT)
    set(start --input ${INPUT})
    set(frames ${KILL_AT})
    if(DEFINED FIXTURE)
        set(start --input ${LOAD} --continue ${INPUT} --continue-from ${SAVED_AT} --continue-at ${ANCHOR}
                  --continue-clock ${SAVED_CLOCK})
        # The load's own frames come first; the run ends at the kill.
        math(EXPR frames "${KILL_AT} - ${SAVED_AT} + 2000")
    endif()
    foreach(how killed ended)
        set(home ${WORK}/${how})
        file(REMOVE_RECURSE ${home})
        file(MAKE_DIRECTORY ${home})
        set(ENV{XDG_DATA_HOME} ${home})
        if(DEFINED FIXTURE)
            # The folder the program keeps its user files in below XDG_DATA_HOME.
            file(COPY ${FIXTURE}/ DESTINATION ${home}/Varlo/Quenmarch/UserData)
        endif()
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
set(index 0)
foreach(moment IN LISTS MOMENTS)
    math(EXPR index "${index} + 1")
    set(home ${WORK}/kill${index})
    file(REMOVE_RECURSE ${home})
    file(MAKE_DIRECTORY ${home})
    set(ENV{XDG_DATA_HOME} ${home})
    math(EXPR whole "${moment} / 1000")
    math(EXPR part "${moment} % 1000")
    string(LENGTH "${part}" digits)
    if(digits EQUAL 1)
        set(part "00${part}")
    elseif(digits EQUAL 2)
        set(part "0${part}")
    endif()
    execute_process(COMMAND timeout -s KILL ${whole}.${part} ${TOOL} --stage --game --trace --seed ${SEED}
                            --frames ${FRAMES} --frame-ms 16 --input ${INPUT} ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE killed)
    # Killed (timeout kills its own process group, itself with it), or ended
    # before its moment.
    if(NOT killed MATCHES "^(0|137|Subprocess killed)$")
        message(FATAL_ERROR "run ${index} (killed at ${moment} ms): exit status ${killed}:\n${errors}")
    endif()
    file(GLOB plays ${home}/*/*/UserData/ZEL*[0-9].dat)
    set(autosave "")
    foreach(play IN LISTS plays)
        execute_process(COMMAND ${CAMPAIGN} --dump ${play} ${FOLDER}
                        OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "run ${index} (killed at ${moment} ms): ${play} does not read whole:\n${errors}")
        endif()
        if(play MATCHES "/ZELAuto0001.dat$")
            set(autosave ${play})
        endif()
    endforeach()
    execute_process(COMMAND ${TOOL} --stage --game --trace --frames 700 --frame-ms 16 --input ${LOAD}
                            ${FOLDER} ZELSysMain/Script/Title.txt
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR errors MATCHES "message box")
        message(FATAL_ERROR "run ${index} (killed at ${moment} ms): the next run, status ${status}:\n${errors}")
    endif()
    file(GLOB stray ${home}/*/*/UserData/*.tmp)
    if(stray)
        message(FATAL_ERROR "run ${index} (killed at ${moment} ms): the next run left ${stray}")
    endif()
    if(autosave AND NOT output MATCHES "\nSaveLoad loaded ZELAuto0001.dat[^\n]*\n[^\n]*@Action_LoadStrategy")
        message(FATAL_ERROR "run ${index} (killed at ${moment} ms): the next run did not go on from ${autosave}:\n${output}")
    endif()
    message(STATUS "run ${index}: ${moment} ms (${killed}), went on from: ${autosave}")
endforeach()
