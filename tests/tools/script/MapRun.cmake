# The game from its title to the map in a fresh user folder (XDG_DATA_HOME):
# the standard output (the scenes' trace and the frames' checksums) is
# compared with GOLDEN as StageRun.cmake does, and the autosaves the turns
# wrote are counted: one file per strategy phase reached, numbered from 1.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DFRAMES=N -DSHOTS=K,... -DINPUT=... -DGOLDEN=...
#       -DAUTOSAVES=N -P MapRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{XDG_DATA_HOME} ${WORK})
set(SCRIPT ZELSysMain/Script/Title.txt)
set(GAME 1)
set(TRACE 1)
set(WALL_CLOCK 1)
include(${CMAKE_CURRENT_LIST_DIR}/StageRun.cmake)
file(GLOB_RECURSE autosaves ${WORK}/*/ZELAuto*.dat)
list(LENGTH autosaves count)
if(NOT count EQUAL AUTOSAVES)
    message(FATAL_ERROR "${count} autosaves written, ${AUTOSAVES} expected: ${autosaves}")
endif()
# With CAMPAIGN and PLAY_GOLDEN: the play as the last autosave holds it, in
# quenmarch-campaign --dump's listing, is compared with PLAY_GOLDEN
# (QM_UPDATE_GOLDEN=1 rewrites it).
if(DEFINED PLAY_GOLDEN)
    file(GLOB_RECURSE newest ${WORK}/*/ZELAuto0001.dat)
    execute_process(COMMAND ${CAMPAIGN} --dump ${newest} ${FOLDER}
                    OUTPUT_VARIABLE play ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "quenmarch-campaign --dump ${newest}: status ${status}\n${errors}")
    endif()
    golden_compare("the last autosave's play" play ${PLAY_GOLDEN} errors)
endif()
# With SECOND_INPUT, SECOND_FRAMES and SECOND_GOLDEN: a second run in the same
# user folder (a load of what the first wrote) is compared with SECOND_GOLDEN,
# the saves' clock readings (save time and play time, which the load screen
# shows) left out; and the turn from the end of the game's first event to
# the first strategy phase must trace in the second run as in the first.
if(DEFINED SECOND_INPUT)
    set(first ${output})
    execute_process(COMMAND ${TOOL} --stage --game --trace --frames ${SECOND_FRAMES} --frame-ms 16
                            --input ${SECOND_INPUT} ${FOLDER} ${SCRIPT}
                    OUTPUT_VARIABLE second ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "second run: exit status ${status}:\n${second}\n${errors}")
    endif()
    string(REGEX REPLACE "play=[0-9]+, year=[0-9]+, month=[0-9]+, day=[0-9]+, hour=[0-9]+, min=[0-9]+"
                         "play=*, year=*, month=*, day=*, hour=*, min=*" second "${second}")
    golden_compare("second run" second ${SECOND_GOLDEN} errors)
    foreach(run first second)
        string(FIND "${${run}}" "Map mode 131 -> 132 @Action_EventEnd" begin)
        if(begin EQUAL -1)
            message(FATAL_ERROR "the ${run} run ends no event")
        endif()
        string(SUBSTRING "${${run}}" ${begin} -1 rest)
        string(FIND "${rest}" "Map autosave" end)
        if(end EQUAL -1)
            message(FATAL_ERROR "the ${run} run reaches no strategy phase after its event")
        endif()
        string(SUBSTRING "${rest}" 0 ${end} ${run}_turn)
        string(REGEX REPLACE "frame [0-9]+ [0-9a-f]+\n" "" ${run}_turn "${${run}_turn}")
        # What the play opened for good (the share data's trophies and
        # gallery entries) is told once, in the first run only.
        string(REGEX REPLACE "map: opened [^\n]*\n" "" ${run}_turn "${${run}_turn}")
    endforeach()
    if(NOT first_turn STREQUAL second_turn)
        message(FATAL_ERROR "the loaded play's turn differs from the first run's:\n${first_turn}\n---\n${second_turn}")
    endif()
endif()
