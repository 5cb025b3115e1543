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
