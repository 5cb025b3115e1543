# A mission no play can take, through quenmarch-defs --check: a copy of the
# sample's definitions with one mission line added to Mission.txt. The check
# must end with status 4 and name the mission's file, line and cause; the
# control case (the same needs, met) must pass.
# Arguments: TOOL, DATA (the sample data folder), WORK (a scratch folder), NAME.
include(${CMAKE_CURRENT_LIST_DIR}/SampleCopy.cmake)

# Writes TEXT (UTF-8, LF line ends) to FILE as CP932 with CR LF.
function(write_cp932 file text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${file}.utf8 "${text}")
    execute_process(COMMAND iconv -f UTF-8 -t CP932 ${file}.utf8 OUTPUT_FILE ${file})
    file(REMOVE ${file}.utf8)
endfunction()

# The sample's Mission.txt with MISSION added as its last line (CP932, CR LF).
execute_process(COMMAND iconv -f CP932 -t UTF-8 ${DATA}/ZELGame/Define/Mission.txt OUTPUT_VARIABLE missions)
string(REPLACE "\r" "" missions "${missions}")
string(REGEX MATCHALL "\n" breaks "${missions}")
list(LENGTH breaks count)
math(EXPR line "${count} + 1")

set(head "mission id = \"試し\", スポット = \"山村\", 種類 = \"探索\", 名前 = \"試し\", 条件 = \"true\"")
set(STATUS 4)
if(NAME STREQUAL "skill_out_of_reach")
    set(mission "${head}, スキル = \"弓術:9\"")
    set(CAUSE "the mission 試し asks 弓術:9 of at most 9 units, which no team")
elseif(NAME STREQUAL "team_too_small")
    # 剣術 3 is the hero's, 弓術 3 the hero's and the retainer's together.
    set(mission "${head}, スキル = \"剣術:3, 弓術:3\", 人数 = 1")
    set(CAUSE "the mission 試し asks 剣術:3, 弓術:3 of at most 1 units")
elseif(NAME STREQUAL "team_large_enough")
    set(mission "${head}, スキル = \"剣術:3, 弓術:3\", 人数 = 2")
    set(STATUS 0)
elseif(NAME STREQUAL "hero_never_joins")
    set(mission "${head}, 英雄 = \"主人公, 鬼神\"")
    set(CAUSE "the mission 試し needs the unit 鬼神, who never joins the player")
elseif(NAME STREQUAL "hero_from_succession")
    # 影 joins through a succession the bonus pages offer.
    set(mission "${head}, 英雄 = \"影\"")
    set(STATUS 0)
elseif(NAME STREQUAL "weak_unit_completes")
    # Seventeen swordsmen join the player's country: with the hero and 影
    # they outnumber sixteen, and only 家老, the weakest helper, has 魔導.
    set(mission "${head}, スキル = \"剣術:9, 魔導:1\", 人数 = 4")
    set(STATUS 0)
    execute_process(COMMAND iconv -f CP932 -t UTF-8 ${DATA}/ZELGame/Define/Heroes.txt OUTPUT_VARIABLE heroes)
    string(REPLACE "\r" "" heroes "${heroes}")
    foreach(n RANGE 1 17)
        string(APPEND heroes "unit id = \"剣兵${n}\", 所属 = \"ジパング_奥州\", 名前 = \"剣兵\", モデル = \"剣士\", スキル = \"剣術:3\"\n")
    endforeach()
    write_cp932(${define}/Heroes.txt "${heroes}")
elseif(NAME STREQUAL "spot_shown_by_action")
    # The old battlefield is hidden and in no map group: 影の来訪's clear
    # action shows it, so a mission there has no note.
    set(mission "mission id = \"試し\", スポット = \"古戦場\", 種類 = \"探索\", 名前 = \"試し\", 条件 = \"true\"")
    set(STATUS 0)
    set(NO_NOTE "line ${line}: the mission 試し is at the spot 古戦場, which the map never shows")
elseif(NAME STREQUAL "spot_never_shown")
    # The same with the action taken out of Episode.txt: the note comes back.
    set(mission "mission id = \"試し\", スポット = \"古戦場\", 種類 = \"探索\", 名前 = \"試し\", 条件 = \"true\"")
    set(STATUS 0)
    set(NOTE "line ${line}: the mission 試し is at the spot 古戦場, which the map never shows")
    execute_process(COMMAND iconv -f CP932 -t UTF-8 ${DATA}/ZELGame/Define/Episode.txt OUTPUT_VARIABLE episodes)
    string(REPLACE "\r" "" episodes "${episodes}")
    string(REPLACE ", @スポット表示(id = \"古戦場\")" "" quiet "${episodes}")
    if(quiet STREQUAL episodes)
        message(FATAL_ERROR "${NAME}: Episode.txt shows 古戦場 no longer as the fixture expects")
    endif()
    write_cp932(${define}/Episode.txt "${quiet}")
elseif(NAME STREQUAL "shop_without_city")
    # A shop needs no city at its spot: the village's is taken.
    set(mission "mission id = \"試し\", スポット = \"緑村\", 種類 = \"商店\", 名前 = \"試し\", 条件 = \"true\"")
    set(STATUS 0)
else()
    message(FATAL_ERROR "unknown fixture ${NAME}")
endif()
write_cp932(${define}/Mission.txt "${missions}${mission}\n")

execute_process(COMMAND ${TOOL} --check ${root} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output TIMEOUT 60)
file(REMOVE_RECURSE ${root})
if(NOT result EQUAL STATUS)
    message(FATAL_ERROR "${NAME}: exit ${result}, not ${STATUS}:\n${errors}")
endif()
if(STATUS EQUAL 4 AND NOT errors MATCHES "\\[mission\\] ZELGame/Define/Mission.txt line ${line}: ${CAUSE}")
    message(FATAL_ERROR "${NAME}: no \"Mission.txt line ${line}: ${CAUSE}\":\n${errors}")
endif()
if(STATUS EQUAL 0 AND errors MATCHES "\\[mission\\]")
    message(FATAL_ERROR "${NAME}: a fault where the mission can be taken:\n${errors}")
endif()
# Notes do not fail the check; NOTE must be among them, NO_NOTE must not.
if(DEFINED NOTE AND NOT "${output}${errors}" MATCHES "\\[mission note\\] ZELGame/Define/Mission.txt ${NOTE}")
    message(FATAL_ERROR "${NAME}: no note \"${NOTE}\":\n${output}${errors}")
endif()
if(DEFINED NO_NOTE AND "${output}${errors}" MATCHES "${NO_NOTE}")
    message(FATAL_ERROR "${NAME}: a note \"${NO_NOTE}\" for a spot a clear action shows:\n${output}${errors}")
endif()
