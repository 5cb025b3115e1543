#include "GameApiFixture.h"

namespace {

// The sample missions: 古戦場_探索 (a story mission at the ruins: no money
// or skill, the units 主人公 and 影), 緑都_行商 (a shop in the
// allied capital), 山村_見回り (a patrol: 30 money, 剣術 2, 主人公, at most 2), 山村_救援 (a
// story mission with one clear action).
using MissionTest = CGameApiTest;

// Needed units come in
// id order (影 before 主人公 in bytes); a position outside the list is the
// handler's fault, never a read outside.
TEST_F(MissionTest, DefinitionQueries) {
    Run({
        {"GetMissionName(\"古戦場_探索\")", "\"古戦場の探索\""},
        {"GetMissionIcon(\"古戦場_探索\")", "path Image\\Title\\Ball.png"},
        {"GetMissionKind(\"古戦場_探索\")", "\"物語\""},
        {"GetMissionExplain(\"古戦場_探索\")", "\"古い戦場を調べる\""},
        {"GetMissionSpot(\"古戦場_探索\")", "\"古戦場\""},
        {"GetMissionNeedMoney(\"古戦場_探索\")", "0"},
        {"GetMissionNeedSkillNum(\"古戦場_探索\")", "0"},
        {"GetMissionNeedSkillKind(\"古戦場_探索\", 0)", "box 40218-3010"},
        {"GetMissionNeedMoney(\"山村_見回り\")", "30"},
        {"GetMissionNeedSkillNum(\"山村_見回り\")", "1"},
        {"GetMissionNeedSkillKind(\"山村_見回り\", 0)", "\"剣術\""},
        {"GetMissionNeedSkillKind(\"山村_見回り\", 1)", "box 40218-3010"},
        {"GetMissionNeedSkillLevel(\"山村_見回り\", 0)", "2"},
        {"GetMissionNeedSkillLevel(\"山村_見回り\", -1)", "box 40218-3034"},
        {"GetMissionNeedSkillLevelByKind(\"山村_見回り\", \"剣術\")", "2"},
        {"GetMissionNeedSkillLevelByKind(\"山村_見回り\", \"魔導\")", "0"},
        {"GetMissionNeedUnitNum(\"古戦場_探索\")", "2"},
        {"GetMissionNeedUnitKind(\"古戦場_探索\", 0)", "\"影\""},
        {"GetMissionNeedUnitKind(\"古戦場_探索\", 1)", "\"主人公\""},
        {"GetMissionNeedUnitKind(\"古戦場_探索\", 2)", "box 40218-3082"},
        {"GetMissionNeedUnitKind(\"緑都_行商\", 0)", "box 40218-3082"},
        {"IsMissionNeedUnit(\"古戦場_探索\", \"主人公\")", "true"},
        {"IsMissionNeedUnit(\"古戦場_探索\", \"家老\")", "false"},
        {"GetMissionUnitLimit(\"山村_見回り\")", "2"},
        {"GetMissionNeedSkillNum(\"緑都_行商\")", "0"},
        {"GetMissionClearAction(\"山村_救援\")", "[@英雄獲得静穏]"},
        {"GetMissionClearAction(\"古戦場_探索\")", "[]"},
        {"GetMissionName(\"無い任務\")", "box 40055-726"},
        {"GetMissionNeedSkillKind(\"無い任務\", 0)", "box 40055-726"},
    });
}

TEST_F(MissionTest, BattleCounts) {
    for (const auto& [id, mission] : s_database->missions) {
        const std::string call = "(\"" + id + "\")";
        const std::string count = std::to_string(mission->battleNum);
        Run({{("GetMissionBattleNum" + call).c_str(), count.c_str()},
             {("IsMissionBattleExist" + call).c_str(), mission->battleNum > 0 ? "true" : "false"}});
    }
}

// A shop is never new, even in the turn it appeared; a quest is new in that
// turn only.
TEST_F(MissionTest, NewMissions) {
    m_play.SetMissionEntry("古戦場_探索");
    m_play.SetMissionEntry("緑都_行商");
    Run({
        {"IsMissionNew(\"古戦場_探索\")", "true"},
        {"IsMissionNew(\"緑都_行商\")", "false"},
        {"IsMissionNew(\"山村_見回り\")", "false"},
    });
    ++m_play.turn;
    Run({{"IsMissionNew(\"古戦場_探索\")", "false"}});
}

// The runnable check: money first, then required units the player owns and
// can use, then their skills. The answer is kept until the cache empties.
TEST_F(MissionTest, RunnableAndTheProposedTeam) {
    Run({
        // 影 is 青国's unit, so the ruins quest cannot run.
        {"IsMissionRunnable(\"古戦場_探索\")", "false"},
        {"IsMissionRunnable(\"山村_見回り\")", "true"},
        {"GetMissionBestMember(\"山村_見回り\")", "[\"主人公\"]"},
        {"GetMissionBestMember(\"古戦場_探索\")", "[]"},
        {"IsMissionRunnable(\"無い任務\")", "box 40055-726"},
    });
    m_play.player.money = 10;
    Run({{"IsMissionRunnable(\"山村_見回り\")", "true"}, {"GetMissionBestMember(\"山村_見回り\")", "[]"}});
    m_play.ClearRunnableCache();
    Run({{"IsMissionRunnable(\"山村_見回り\")", "false"}});
}

// The chosen team against the mission's money, units and skills.
TEST_F(MissionTest, SelectedTeamRunnable) {
    Run({{"IsSelectMissionRunnable(\"山村_見回り\")", "false"}});
    m_play.AddMissionMember("家老");
    Run({{"IsSelectMissionRunnable(\"山村_見回り\")", "false"}});
    m_play.AddMissionMember("主人公");
    Run({{"IsSelectMissionRunnable(\"山村_見回り\")", "true"}, {"IsSelectMissionRunnable(\"古戦場_探索\")", "false"}});
    m_play.player.money = 29;
    Run({{"IsSelectMissionRunnable(\"山村_見回り\")", "false"}, {"IsSelectMissionRunnable(\"無い任務\")", "box 40055-726"}});
}

// The ruins hold a quest and a shop, both valid: the count leaves the shop
// out, the list holds both in the spot's order; the count of new missions
// asks only about missions that appeared this turn.
TEST_F(MissionTest, ValidMissionsOfASpot) {
    // On a new play the story offers neither yet.
    Run({{"GetSpotValidMissionNum(\"古戦場\")", "0"}, {"GetSpotValidMissionList(\"古戦場\")", "[]"}});
    // The story so far opens both: the opening, 影's coming, the market and
    // the rescue are behind the player; the alliance and the workshop are
    // not yet, so the harbour's pirates don't hold the peddler's trade back.
    m_play.SetEventClear("開幕");
    m_play.SetEventClear("影の来訪");
    m_play.turn = 3;
    for (const char* mission : {"青港_市", "山村_救援"}) m_play.SetMissionClear(mission);
    Run({
        {"GetSpotMissionList(\"古戦場\")", "[\"古戦場_探索\"]"},
        {"GetSpotMissionList(\"緑都\")", "[\"緑都_護送\", \"緑都_行商\", \"緑都_調合\"]"},
        {"IsMissionValid(\"古戦場_探索\")", "true"},
        {"IsMissionValid(\"緑都_行商\")", "true"},
        {"GetSpotValidMissionNum(\"古戦場\")", "1"},
        {"GetSpotValidMissionList(\"古戦場\")", "[\"古戦場_探索\"]"},
        // The peddler in the allied capital is listed but, a shop, not counted.
        {"GetSpotValidMissionNum(\"緑都\")", "0"},
        {"GetSpotValidMissionList(\"緑都\")", "[\"緑都_行商\"]"},
        {"GetSpotNewValidMissionNum(\"古戦場\")", "0"},
        {"GetSpotValidMissionNum(\"赤都\")", "0"},
        {"GetSpotValidMissionList(\"赤都\")", "[]"},
        {"GetSpotValidMissionNum(\"黄村\")", "box 40055-581"},
    });
    m_play.SetMissionEntry("古戦場_探索");
    m_play.SetMissionEntry("緑都_行商");
    Run({{"GetSpotNewValidMissionNum(\"古戦場\")", "1"}, {"GetSpotNewValidMissionNum(\"緑都\")", "0"}});
    // The shop comes again after it is cleared; the count still leaves it out.
    m_play.SetMissionClear("緑都_行商");
    Run({
        {"GetSpotValidMissionNum(\"緑都\")", "0"},
        {"GetSpotValidMissionList(\"緑都\")", "[\"緑都_行商\"]"},
    });
}

} // namespace
