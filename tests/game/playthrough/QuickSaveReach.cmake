# The campaign played up to the siege's question (退く敵を追う / 村の守りを
# 固める: its answer is the input's first click at 640 190 or 640 250, where
# the two choices stand); instead of
# answering, the reader leaves the pointer idle until the story's panel has
# faded out (four seconds), then moves onto Qセーブ and presses in the same
# moment, as a quick hand does. The press must save (the quick save's trace
# lines follow the choice's request), not fall on the still faded-out button.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DSEED=N -P QuickSaveReach.cmake
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
file(STRINGS ${INPUT} lines REGEX "^[0-9]+ ")
set(kept "")
set(press "")
foreach(line IN LISTS lines)
    string(REGEX MATCH "^[0-9]+" frame "${line}")
    if(line MATCHES "^[0-9]+ click 640 (190|250)$")
        math(EXPR press "${frame} + 250")
        break()
    endif()
    string(APPEND kept "${line}\n")
endforeach()
if(press STREQUAL "")
    message(FATAL_ERROR "${INPUT} answers no siege question (no click at 640 190 or 640 250)")
endif()
# Qセーブ on the panel, which stands at the head over the map.
string(APPEND kept "${press} click 626 76\n")
math(EXPR frames "${press} + 40")
play_lines("${kept}" ${frames} trace)
if(NOT trace MATCHES "\nadv mode Choice\n")
    message(FATAL_ERROR "the play never reached the siege's question: see ${WORK}/play.trace")
endif()
if(NOT trace MATCHES "\nadv request QuickSave in Choice\nadv quick save ZELQuick0001.dat\n")
    message(FATAL_ERROR "the press on Qセーブ at the question saved nothing: see ${WORK}/play.trace")
endif()
