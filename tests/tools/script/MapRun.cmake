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
    if(DEFINED ENV{QM_UPDATE_GOLDEN})
        file(WRITE ${PLAY_GOLDEN} "${play}")
    endif()
    file(READ ${PLAY_GOLDEN} expected)
    if(NOT play STREQUAL expected)
        message(FATAL_ERROR "the last autosave's play differs from ${PLAY_GOLDEN}:\n${play}")
    endif()
endif()
