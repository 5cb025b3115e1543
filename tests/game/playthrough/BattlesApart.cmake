# A battle draws from what it is (its set, its turn, its number in the
# play), never from values stored elsewhere in the play: the campaign
# played to frame FRAMES on the sample data and on a copy where another
# country's guard has more troops and a city of a third country more money
# must fight its battles alike, line for line.
# cmake -DTOOL=... -DFOLDER=... -DWORK=... -DINPUT=... -DSEED=N -DFRAMES=N -P BattlesApart.cmake
include(${CMAKE_CURRENT_LIST_DIR}/PlayInput.cmake)
file(STRINGS ${INPUT} lines REGEX "^[0-9]+ ")
string(REPLACE ";" "\n" text "${lines}")
set(base ${WORK})
set(changed ${base}/data)
file(REMOVE_RECURSE ${changed})
file(MAKE_DIRECTORY ${changed})
file(COPY ${FOLDER}/ DESTINATION ${changed})
# The files are CP932: only their ASCII digits are touched. 赤守's 守兵
# (100 troops, 攻 8, 防 8) and 緑都's 資金 (150, after its ターン 3; a
# wall elsewhere is 150 too).
set(define ${changed}/ZELGame/Define)
file(READ ${define}/Team.txt team)
string(REGEX REPLACE "= 100, ([^,\n]+= 8, [^,\n]+= 8, )" "= 125, \\1" moved "${team}")
file(READ ${define}/City.txt city)
string(REGEX REPLACE "= 3, ([^,\n]+)= 150, " "= 3, \\1= 190, " moved_city "${city}")
if(moved STREQUAL team OR moved_city STREQUAL city)
    message(FATAL_ERROR "the guard's troops or the city's money were not found to change")
endif()
# file(READ) drops the CRs, which definition files must keep.
string(REPLACE "\n" "\r\n" moved "${moved}")
string(REPLACE "\n" "\r\n" moved_city "${moved_city}")
file(WRITE ${define}/Team.txt "${moved}")
file(WRITE ${define}/City.txt "${moved_city}")

function(battle_lines folder name var)
    set(WORK ${base}/${name})
    set(FOLDER ${folder})
    play_lines("${text}\n" ${FRAMES} trace)
    string(REGEX MATCHALL "(^|\n)battle[^\n]*" found "${trace}")
    list(LENGTH found count)
    set(${var} "${found}" PARENT_SCOPE)
    set(${var}_count ${count} PARENT_SCOPE)
endfunction()
battle_lines(${FOLDER} sample kept)
battle_lines(${changed} changed moved)
if(kept_count LESS 20)
    message(FATAL_ERROR "the play met no battle before frame ${FRAMES} (${kept_count} battle lines): see ${base}/sample/play.trace")
endif()
if(NOT kept STREQUAL moved)
    message(FATAL_ERROR "a value stored elsewhere in the play changed a battle: compare the battle lines of "
                        "${base}/sample/play.trace and ${base}/changed/play.trace")
endif()
