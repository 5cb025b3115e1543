# A whole game played from its title by the runner, twice, each in a fresh
# user folder (XDG_DATA_HOME): the two traces (scenes, modes, requests,
# battles, stories, saves and the named checkpoints' frame checksums) must
# be the same byte for byte, and the same as GOLDEN.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DSEED=N -DREFERENCE=1 [-DKEEP=N;N;...] -P PlayThrough.cmake
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DGOLDEN=... -DSEED=N -P PlayThrough.cmake
# REFERENCE: the first play alone: its trace goes to WORK/first.trace, every
# trace line with its frame to WORK/first.marks, and after each frame N of
# KEEP the user folder is copied to WORK/kept/N (the states the points of
# the play start from instead of playing up to them again). Without it: the
# second play, compared with the first and with GOLDEN.
# A play ends by leaving the game from the title; the runner gives it a
# minute of frames after its last input to do so.
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
play_input_frames(${INPUT} FRAMES)
math(EXPR FRAMES "${FRAMES} + 3750")
set(run second)
set(keep)
if(DEFINED REFERENCE)
    set(run first)
    file(REMOVE_RECURSE ${WORK}/kept ${WORK}/first.trace)
    foreach(frame IN LISTS KEEP)
        list(APPEND keep --keep-user ${frame}:${WORK}/kept/${frame})
    endforeach()
endif()
file(REMOVE_RECURSE ${WORK}/${run})
file(MAKE_DIRECTORY ${WORK}/${run})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/${run} ${TOOL} --stage --game --trace
                        --seed ${SEED} --frames ${FRAMES} --frame-ms 16 --input ${INPUT} --marks ${WORK}/${run}.marks
                        ${keep} ${FOLDER} ZELSysMain/Script/Title.txt
                OUTPUT_VARIABLE ${run} ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${run} play: exit status ${status}:\n${${run}}\n${errors}")
endif()
if(DEFINED REFERENCE)
    file(WRITE ${WORK}/first.trace "${first}")
    return()
endif()
if(NOT EXISTS ${WORK}/first.trace)
    message(FATAL_ERROR "no first play to compare with (${WORK}/first.trace): its test did not run")
endif()
file(READ ${WORK}/first.trace first)
if(NOT first MATCHES "\nTitle posts the close\n")
    message(FATAL_ERROR "the play did not leave the game from the title within ${FRAMES} frames:\n${first}")
endif()
if(NOT first STREQUAL second)
    file(WRITE ${WORK}/second.trace "${second}")
    message(FATAL_ERROR "the same input played twice traced differently: see ${WORK}/first.trace and second.trace")
endif()
# QM_UPDATE_GOLDEN=1 in the environment rewrites the golden instead.
if(DEFINED ENV{QM_UPDATE_GOLDEN})
    file(WRITE ${GOLDEN} "${first}")
endif()
file(READ ${GOLDEN} expected)
if(NOT first STREQUAL expected)
    message(FATAL_ERROR "the play's trace (${WORK}/first.trace) differs from ${GOLDEN}")
endif()
