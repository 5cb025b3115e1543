# A mission no play can take, through quenmarch-defs --check: a copy of the
# sample's definitions with one mission line added to Mission.txt. The check
# must end with status 4 and name the mission's file, line and cause; the
# control case (the same needs, met) must pass.
# Arguments: TOOL, DATA (the sample data folder), WORK (a scratch folder), NAME.
include(${CMAKE_CURRENT_LIST_DIR}/SampleCopy.cmake)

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
    string(REPLACE "\n" "\r\n" heroes "${heroes}")
    file(WRITE ${define}/Heroes.utf8 "${heroes}")
    execute_process(COMMAND iconv -f UTF-8 -t CP932 ${define}/Heroes.utf8 OUTPUT_FILE ${define}/Heroes.txt)
    file(REMOVE ${define}/Heroes.utf8)
elseif(NAME STREQUAL "shop_without_city")
    set(mission "mission id = \"試し\", スポット = \"緑村\", 種類 = \"商店\", 名前 = \"試し\", 条件 = \"true\"")
    set(CAUSE "the mission 試し is a shop or a workshop at the spot 緑村, which has no city")
else()
    message(FATAL_ERROR "unknown fixture ${NAME}")
endif()
string(REPLACE "\n" "\r\n" text "${missions}${mission}\n")
file(WRITE ${define}/Mission.utf8 "${text}")
execute_process(COMMAND iconv -f UTF-8 -t CP932 ${define}/Mission.utf8 OUTPUT_FILE ${define}/Mission.txt)
file(REMOVE ${define}/Mission.utf8)

execute_process(COMMAND ${TOOL} --check ${root} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET TIMEOUT 60)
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
