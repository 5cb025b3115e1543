// The campaign turn on a test play: the chain of modes and its functions,
// missions coming up, the events of each timing, the enemy countries'
// turns, the idle counts, the last turn number and the resumes.
#include "MapFixture.h"

#include "game/defs/CampaignDefinitions.h"
#include "game/defs/DefinitionHandlers.h"

#include <limits>

namespace {

// Starts the map scene on a small made-up world and compares the mode changes it logs, in the
// order they happen, with an expected chain. Tests fill the definitions and the play record first,
// because StartMap runs the chain at once and enters it where the play's resumePoint says. EndTurn
// then marks the length of the log and sends the End command, and Since returns what was logged
// after that mark. Scripts with a wait hold the chain still where a test looks at the state in
// between. A second fixture pushes the scene over another stage to replay event scripts without a
// turn.
class MapTurnTest : public MapSceneTest {
protected:
    void SetUp() override {
        MapSceneTest::SetUp();
        // The attacking team never passes its roll here; the invasions have
        // tests of their own.
        m_attack.AddPercentParam("rate", 0.0F);
        // The rate has to be set before this call, which is handed m_attack to build the world
        // with.
        BuildMapWorld(data.definitions, m_attack);
    }
    // Runs from the strategy phase through the enemy turns back to it.
    void EndTurn() {
        // The mark is taken before the command, because the chain already runs inside Send; taken
        // afterwards it would miss those lines.
        g_from = Modes().size();
        Send("End");
    }
    // Relies on the log only growing since the mark: after a ClearTrace the old g_from could lie
    // past the end of the list.
    Lines Since() const {
        const Lines all = Modes();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(g_from), all.end());
    }
    // Index into Modes() of the first line after the last End. At 0, before an EndTurn, Since()
    // gives the whole log.
    size_t g_from = 0;
};

// The first two steps belong to a new play alone; from index 2 on the steps recur in later turns,
// and tests reuse them by position. Adding or removing a step here shifts those offsets.
const Lines kNewPlay = {
    "0 -> 100 @Action_Begin()",
    "100 -> 101 @Action_MapBegin()",
    "101 -> 102 @Action_TurnBegin()",
    "102 -> 104 @Action_PlayerTurnBegin()",
    "104 -> 105 @Action_PlayerSetupBegin()",
    "105 -> 106 @Action_PlayerMissionCheckBegin()",
    "106 -> 108 @Action_PlayerStrategyBegin()",
};

TEST_F(MapTurnTest, NewPlayReachesTheStrategyPhaseInOneChain) {
    Play().turn = 40; // a new play starts over
    Play().player.name = "勇者"; // named at the new game's dialog
    StartMap();
    // The name is kept although the turn count set above is thrown away.
    EXPECT_EQ(Play().player.name, "勇者");
    EXPECT_EQ(Modes(), kNewPlay);
    EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
    EXPECT_EQ(Play().turn, 1);
    // Resume point 1 stands for the strategy phase, 2 for a running event, and 0 for no place to
    // resume from.
    EXPECT_EQ(Play().resumePoint, 1);
    EXPECT_TRUE(m_map->CanQuickSave());
    // The autosave was marked and taken (off in the configuration).
    EXPECT_FALSE(m_map->IsAutoSavePending());
}

TEST_F(MapTurnTest, EndRunsTheEnemyTurnsAndTheNextTurn) {
    // While "Action_TurnEnd" runs the country position is one past the last.
    WriteMapScript("method Action_TurnEnd() { wait 100; }\n");
    // The script above must be written before the start, when the map script is packed.
    StartMap();
    EndTurn();
    // The unaffiliated country (first) and the player's are passed over, so
    // is the fallen one without an event; the friendly one takes its turn
    // without invading.
    const Lines enemy = {"112 -> 113 @Action_EnemySetupBegin()", "113 -> 114 @Action_EnemyAdvanceBegin()",
                         "114 -> 115", "115 -> 117 @Action_EnemyTurnEnd()"};
    Lines want = {"108 -> 109 @Action_PlayerStrategyEnd()", "109 -> 110 @Action_PlayerTurnEnd()",
                  "110 -> 112 @Action_EnemyTurnBegin(id=\"敵国\")"};
    // The same four steps serve both countries, since only the line that begins a country's turn
    // carries its id.
    want.insert(want.end(), enemy.begin(), enemy.end());
    want.push_back("117 -> 112 @Action_EnemyTurnBegin(id=\"友国\")");
    want.insert(want.end(), enemy.begin(), enemy.end());
    want.push_back("117 -> 103 @Action_TurnEnd()");
    // The log ends with the call of Action_TurnEnd, whose wait keeps the chain at 103, so the
    // state between two turns can be checked.
    EXPECT_EQ(Since(), want);
    // The world has five countries at positions 0 to 4, so 5 means that the round is over.
    EXPECT_EQ(Play().countryTurn, 5);
    // The turn number goes up only when 103 leads on to 102, not when the enemy turns end.
    EXPECT_EQ(Play().turn, 1);
    EXPECT_EQ(Play().resumePoint, 0);
    EXPECT_FALSE(m_map->CanQuickSave());
    // Enough frames for the script's wait to run out and the chain to go on to the next strategy
    // phase.
    Frames(8);
    want.insert(want.end(), kNewPlay.begin() + 2, kNewPlay.end());
    // Five steps were appended, so size() - 5 is the first of them, "101 -> 102". A later turn
    // comes from the turn end at 103 instead of the map's beginning at 101.
    want[want.size() - 5] = "103 -> 102 @Action_TurnBegin()";
    EXPECT_EQ(Since(), want);
    EXPECT_EQ(Play().countryTurn, 0);
    EXPECT_EQ(Play().turn, 2);
}

TEST_F(MapTurnTest, IdleTurnsAndTheLastTurnNumber) {
    StartMap();
    // Set after StartMap, because a new play starts over. The three values differ, so a mix-up of
    // the counters would show.
    Play().lazyCount = 3;
    Play().minLazyCount = 1;
    Play().continueActionCount = 4;
    EndTurn();
    // No action point spent: both counts grow, the run of actions ends.
    EXPECT_EQ(Play().lazyCount, 4);
    EXPECT_EQ(Play().minLazyCount, 2);
    EXPECT_EQ(Play().continueActionCount, 0);
    Play().player.actionPointMax = 3;
    // With 2 of 3 points left one was spent, so this turn is not idle: both idle counts fall to 0
    // and the run of actions stays at 4.
    Play().player.actionPointNow = 2;
    Play().continueActionCount = 4;
    // One more would overflow an int32_t. The number stays at its maximum while the turn itself
    // still runs through to the strategy phase.
    Play().turn = std::numeric_limits<int32_t>::max();
    EndTurn();
    EXPECT_EQ(Play().lazyCount, 0);
    EXPECT_EQ(Play().minLazyCount, 0);
    EXPECT_EQ(Play().continueActionCount, 4);
    EXPECT_EQ(Play().turn, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
}

TEST_F(MapTurnTest, MissionsComeUpOnceEachInIdOrder) {
    for (const char* id : {"乙", "甲"}) AddMapMission(data.definitions, id, "本城の地");
    // This condition still holds in turn 2, so the missing second entry there shows that a mission
    // already entered is passed over.
    SetCondition(data.definitions.missions["甲"]->condition, "true");
    // The second one only from turn 2 on.
    SetCondition(data.definitions.missions["乙"]->condition, "GetTurn() >= 2");
    StartMap();
    const Lines modes = Modes();
    // Skips the five steps before the mission check. After an entry 107 returns to 106, which
    // looks again and moves on to 108 only when no mission is due.
    const Lines first(modes.begin() + 5, modes.end());
    EXPECT_EQ(first, Lines({"105 -> 106 @Action_PlayerMissionCheckBegin()",
                            "106 -> 107 @Action_PlayerMissionEntryBegin(id=\"甲\")",
                            "107 -> 106 @Action_PlayerMissionEntryEnd(id=\"甲\")",
                            "106 -> 108 @Action_PlayerStrategyBegin()"}));
    EXPECT_TRUE(Play().IsMissionEntry("甲"));
    EXPECT_EQ(Play().GetMissionEntryTurn("甲"), 1);
    // The selected mission is set only for the time of its entry and is empty again in the
    // strategy phase.
    EXPECT_TRUE(Play().selectMission.empty());
    EndTurn();
    const Lines second = Since();
    // The last four lines are the mission check of turn 2, where GetTurn() >= 2 holds for the
    // first time.
    const Lines tail(second.end() - 4, second.end());
    EXPECT_EQ(tail, Lines({"105 -> 106 @Action_PlayerMissionCheckBegin()",
                           "106 -> 107 @Action_PlayerMissionEntryBegin(id=\"乙\")",
                           "107 -> 106 @Action_PlayerMissionEntryEnd(id=\"乙\")",
                           "106 -> 108 @Action_PlayerStrategyBegin()"}));
}

TEST_F(MapTurnTest, MissionEntryEventsByKey) {
    AddMapMission(data.definitions, "甲", "本城の地");
    SetCondition(data.definitions.missions["甲"]->condition, "true");
    AddMapEvent(data.definitions, "登場", 200, "甲");
    // Same timing but no key, so it belongs to no single mission.
    AddMapEvent(data.definitions, "全体", 200);
    StartMap();
    const Lines modes = Modes();
    // Skips the six steps up to the mission check at 105 -> 106, which are the same as without
    // events.
    const Lines tail(modes.begin() + 6, modes.end());
    EXPECT_EQ(tail, Lines({
                        "106 -> 107 @Action_PlayerMissionEntryBegin(id=\"甲\")",
                        // The keyed one at 107, for its mission.
                        "107 -> 131 @Action_EventBegin(event=\"登場\", timing=\"MissionEntry\")",
                        "131 -> 132 @Action_EventEnd(event=\"登場\", timing=\"MissionEntry\")",
                        "132 -> 107 @Action_EventEndAll()",
                        "107 -> 106 @Action_PlayerMissionEntryEnd(id=\"甲\")",
                        // The empty-keyed one once no mission is left.
                        "106 -> 131 @Action_EventBegin(event=\"全体\", timing=\"MissionEntry\")",
                        "131 -> 132 @Action_EventEnd(event=\"全体\", timing=\"MissionEntry\")",
                        "132 -> 106 @Action_EventEndAll()",
                        "106 -> 108 @Action_PlayerStrategyBegin()",
                    }));
    EXPECT_TRUE(Play().IsEventClear("登場"));
    // A resume reads these two fields to find its event, so they must be cleared once the event is
    // over.
    EXPECT_TRUE(Play().runningEvent.empty());
    EXPECT_EQ(Play().runningEventTiming, 0);
}

TEST_F(MapTurnTest, CriticalEventsChainAndOrdinaryOnesDoNot) {
    // Priorities order the choice; the ordinary one would be due too.
    AddMapEvent(data.definitions, "序一", 100).priority = 3;
    AddMapEvent(data.definitions, "序二", 100).priority = 2;
    AddMapEvent(data.definitions, "序三", 100).priority = 1;
    // Only the first two are critical. The second being critical does not bring up the third: the
    // next event must itself be critical to follow at 132.
    data.definitions.events["序一"]->critical = true;
    data.definitions.events["序二"]->critical = true;
    StartMap();
    const Lines modes = Modes();
    const Lines head(modes.begin(), modes.begin() + 7);
    EXPECT_EQ(head, Lines({
                        "0 -> 100 @Action_Begin()",
                        "100 -> 131 @Action_EventBegin(event=\"序一\", timing=\"GameBegin\")",
                        "131 -> 132 @Action_EventEnd(event=\"序一\", timing=\"GameBegin\")",
                        "132 -> 131 @Action_EventBegin(event=\"序二\", timing=\"GameBegin\")",
                        "131 -> 132 @Action_EventEnd(event=\"序二\", timing=\"GameBegin\")",
                        "132 -> 100 @Action_EventEndAll()",
                        "100 -> 101 @Action_MapBegin()",
                    }));
    // Back at 100 the map goes on to 101 instead of choosing again, so the ordinary event stays
    // unplayed at this timing.
    EXPECT_FALSE(Play().IsEventClear("序三"));
}

TEST_F(MapTurnTest, AnOrdinaryEventEndsItsLayerAndTheTurnGoesOn) {
    AddMapEvent(data.definitions, "開幕", 101, "", "ZELGame\\Story\\開幕.txt");
    // The wait keeps the event running after StartMap returns, so its layer and resume point can
    // be looked at.
    WriteNative("ZELGame\\Story\\開幕.txt", WithCrLf("method Main() { wait 500; }\n"));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELGame/Story").string(), error)) << error;
    StartMap();
    EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kEventRun);
    // A save made now would resume in the event rather than in the strategy phase.
    EXPECT_EQ(Play().resumePoint, 2);
    EXPECT_TRUE(m_map->CanQuickSave());
    ASSERT_NE(m_map->GetEventLayer(), nullptr);
    // Runs long enough for the script's wait of 500 to end, which closes the layer and lets the
    // turn go on.
    Frames(20, 50);
    EXPECT_EQ(m_map->GetEventLayer(), nullptr);
    EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
    EXPECT_TRUE(Traced("Map request @AdvEnd()"));
    EXPECT_TRUE(Play().IsEventClear("開幕"));
}

TEST_F(MapTurnTest, AFallenCountryTakesATurnOnlyForItsEvent) {
    StartMap();
    EndTurn();
    // Without an event the fallen country is skipped entirely, not given an empty turn.
    for (const std::string& line : Since()) EXPECT_EQ(line.find("滅国"), std::string::npos) << line;
    // Keyed to the fallen country and added while the map is running; the next round of turns
    // already finds it.
    AddMapEvent(data.definitions, "亡国", 300, kMapFallen);
    EndTurn();
    const Lines modes = Since();
    const Lines fallen = {"117 -> 112 @Action_EnemyTurnBegin(id=\"滅国\")",
                          "112 -> 113 @Action_EnemySetupBegin()",
                          "113 -> 114 @Action_EnemyAdvanceBegin()",
                          "114 -> 131 @Action_EventBegin(event=\"亡国\", timing=\"EnemyTurn\")",
                          "131 -> 132 @Action_EventEnd(event=\"亡国\", timing=\"EnemyTurn\")",
                          "132 -> 114 @Action_EventEndAll()",
                          "114 -> 115",
                          "115 -> 117 @Action_EnemyTurnEnd()",
                          "117 -> 103 @Action_TurnEnd()"};
    // Three lines lead to the first enemy's turn, four make it up, one begins the friendly
    // country's and four more follow: 3 + 4 + 1 + 4 = 12. The fallen country's nine lines
    // therefore run from 12 up to 21.
    const Lines got(modes.begin() + 12, modes.begin() + 21);
    EXPECT_EQ(got, fallen);
}

TEST_F(MapTurnTest, ResumesInTheStrategyPhaseWithoutANewPlayOrAutosave) {
    // Has to come before the fields below are set, since it starts the play afresh.
    Play().NewGame(data.definitions, data.GetCollection());
    Play().turn = 7;
    Play().resumePoint = 1;
    // An entry put in by hand, to show that the resume empties the cache instead of keeping old
    // results.
    Play().runnableCache["甲"] = {};
    StartMap();
    EXPECT_EQ(Modes(), Lines({"0 -> 108 @Action_LoadStrategy()"}));
    EXPECT_EQ(Play().turn, 7);
    EXPECT_TRUE(Play().runnableCache.empty());
    EXPECT_FALSE(m_map->IsAutoSavePending());
}

TEST_F(MapTurnTest, ResumesAnEventOfEachTiming) {
    struct Case {
        int32_t timing;
        std::string key;
        const char* after; // the mode the end of the event leads to
    };
    // Timing 200 returns to 106 without a key and to 107 with one, matching the two places where
    // mission entry events start.
    const Case cases[] = {{100, "", "132 -> 100"}, {101, "", "132 -> 105"},   {102, "", "132 -> 109"},
                          {200, "", "132 -> 106"}, {200, "甲", "132 -> 107"}, {201, "甲", "132 -> 128"},
                          {202, "甲", "132 -> 127"}, {203, "甲", "132 -> 129"}, {204, "甲", "132 -> 130"},
                          {300, kMapEnemy, "132 -> 114"}};
    AddMapMission(data.definitions, "甲", "本城の地");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing);
        // The key is part of the id because timing 200 comes twice: "事200" and "事200甲".
        const std::string id = "事" + std::to_string(c.timing) + c.key;
        AddMapEvent(data.definitions, id, c.timing, c.key);
        Play().NewGame(data.definitions, data.GetCollection());
        Play().resumePoint = 2;
        Play().runningEventTiming = c.timing;
        Play().runningEvent = id;
        // Timings 200 to 204 belong to a mission, so the play must name the one being handled; for
        // the unkeyed case this stays empty.
        if (c.timing >= 200 && c.timing < 300) Play().selectMission = c.key;
        // Position 2 is the enemy country, after the unaffiliated one and the player's, and
        // matches the event's key.
        if (c.timing == 300) Play().countryTurn = 2;
        // The previous pass stopped its scene, so the pointer is dropped before StartMap puts up
        // another.
        m_map = nullptr;
        StartMap();
        const Lines modes = Modes();
        ASSERT_GE(modes.size(), 3u);
        const std::string name = GetEventTimingName(c.timing);
        bool resumed = false, ended = false;
        for (const std::string& line : modes) {
            resumed |= line == "0 -> 131 @Action_LoadEvent(timing=\"" + name + "\")";
            ended |= line == std::string(c.after) + " @Action_EventEndAll()";
        }
        EXPECT_TRUE(resumed);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(Play().IsEventClear(id));
        manager.Stop();
        // Both cases of timing 200 log the same resume line, so a line left from one would let the
        // other pass wrongly.
        ClearTrace();
    }
}

// A mission's events end inside the strategy phase (the shop's list left
// open after its first visit's pages, the report after the closing pages):
// a save made there, written and read back, loads in the strategy phase
// with the money, units and items it was made with, not as a new play.
TEST_F(MapTurnTest, ASaveAfterAMissionsEventsLoadsInTheStrategyPhase) {
    AddMapMission(data.definitions, "甲", "本城の地");
    AddMapRecord(data.definitions.items, "名刀");
    const CStorySource source{&data.definitions, nullptr};
    for (const int32_t timing : {200, 201, 202, 203, 204}) {
        SCOPED_TRACE(timing);
        const std::string id = "後" + std::to_string(timing);
        AddMapEvent(data.definitions, id, timing, "甲");
        Play().NewGame(data.definitions, data.GetCollection());
        // Starts the play inside the event, so that the map itself ends it and sets the state that
        // is saved below.
        Play().resumePoint = 2;
        Play().runningEventTiming = timing;
        Play().runningEvent = id;
        Play().selectMission = "甲";
        m_map = nullptr;
        StartMap();
        ASSERT_TRUE(Play().IsEventClear(id));
        // Where the event left the play, a quick save may be made.
        EXPECT_EQ(Play().resumePoint, 1);
        EXPECT_TRUE(m_map->CanQuickSave());
        // Differs in each pass, for example 1434 for timing 200, so a value left from another pass
        // cannot match.
        Play().player.money = 1234 + timing;
        Play().AddItem("名刀");
        // Taken as copies, because the record they come from is reset before the comparison.
        const std::set<std::string> units = Play().GetPlayerCountryState().units;
        const std::set<std::string> items = Play().player.items;
        const std::vector<uint8_t> bytes = BuildPlayFile(data.user.current, nullptr);
        manager.Stop();
        ClearTrace();
        // Empties the record first, so what is compared below can only have come from the bytes.
        data.user.current.Reset(&data.user.share, &source);
        ASSERT_EQ(ReadPlayFileBytes(&data.user.share, &source, data.user.current, bytes, nullptr), PlayFileCode::kOk);
        m_map = nullptr;
        StartMap();
        const Lines modes = Modes();
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.front(), "0 -> 108 @Action_LoadStrategy()");
        EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
        EXPECT_EQ(Play().player.money, 1234 + timing);
        EXPECT_EQ(Play().GetPlayerCountryState().units, units);
        EXPECT_EQ(Play().player.items, items);
        manager.Stop();
        ClearTrace();
    }
}

TEST_F(MapTurnTest, APlayStandingNowhereTheMapResumesFromIsRefused) {
    struct Case {
        int32_t point, timing;
        const char* event;
        bool refused;
    };
    // Points 0 and 1 need no event. Point 2 needs an event id and a timing the map can resume: 204
    // and 300 pass, 103 and 1000 do not.
    const Case cases[] = {{0, 0, "", false},         {1, 0, "", false},
                          {2, 300, "事", false},     {2, 204, "事", false},
                          {3, 0, "", true}, {-1, 0, "", true},
                          {2, 103, "事", true}, {2, 1000, "事", true},
                          {2, 100, "", true}};
    const CStorySource source{&data.definitions, nullptr};
    for (const Case& c : cases) {
        CPlayRecord saved;
        saved.Reset(&data.user.share, &source);
        saved.play.resumePoint = c.point;
        saved.play.runningEventTiming = c.timing;
        saved.play.runningEvent = c.event;
        // The file says turn 9 and the running play turn 3, so the turn tells afterwards which of
        // them is in place.
        saved.play.turn = 9;
        data.user.current.Reset(&data.user.share, &source);
        data.user.current.play.turn = 3;
        const int code =
            ReadPlayFileBytes(&data.user.share, &source, data.user.current, BuildPlayFile(saved, nullptr), nullptr);
        EXPECT_EQ(code != PlayFileCode::kOk, c.refused) << c.point << " " << c.timing;
        // A refused file leaves the running play as it was.
        EXPECT_EQ(data.user.current.play.turn, c.refused ? 3 : 9);
    }
}

TEST_F(MapTurnTest, BackFromBattleGoesToTheTitle) {
    // The title stage comes up during this test, so its script is written and packed before the
    // map starts.
    WriteNative("ZELSysMain\\Script\\Title.txt", WithCrLf("method Main() { }\nmethod Logo() { wait 1000; }\n"));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
    Play().backFromBattle = true;
    StartMap();
    // The flag is used up by the start, so it does not send the next map to the title as well.
    EXPECT_FALSE(Play().backFromBattle);
    EXPECT_TRUE(Modes().empty());
    EXPECT_TRUE(Traced("replace Map -> Title"));
}

} // namespace

namespace {

// Replays a list of event scripts in a map scene that lies over another stage, with two short
// scripts packed for it.
class MapReplayTest : public MapSceneTest {
protected:
    void SetUp() override {
        MapSceneTest::SetUp();
        BuildMapWorld(data.definitions, m_attack);
        for (const char* name : {"一", "二"}) {
            WriteNative(std::string("ZELGame\\Story\\") + name + ".txt", WithCrLf("method Main() { wait 100; }\n"));
        }
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELGame/Story").string(), error)) << error;
    }
};

TEST_F(MapReplayTest, PlaysEachScriptThenReturnsToItsCaller) {
    // A plain stage at the bottom of the stack, there only to be returned to.
    auto* caller = new CStage(CPath(), CCommand());
    manager.StartFirstStage(caller);
    m_map = new CMapScene();
    // The list is given before the scene is pushed, so the scene starts as a replay and not as a
    // turn.
    m_map->SetReplay({CPath("ZELGame\\Story\\一.txt"), CPath("ZELGame\\Story\\二.txt")}, "", false);
    // StartMap is not called here, so the test sets the fixture's flag itself.
    m_started = true;
    // The map script is packed as a started map would pack it.
    StartMapScriptOnly();
    (void)manager.PushStage(m_map);
    // Covers both scripts, which wait 100 each, and the return to the caller.
    Frames(30, 20);
    EXPECT_TRUE(Traced("Map event ZELGame\\Story\\一.txt Main"));
    EXPECT_TRUE(Traced("Map event ZELGame\\Story\\二.txt Main"));
    // The map leaves the stack by itself after the last script, without a command from the test.
    EXPECT_EQ(manager.GetCurrentStage(), caller);
    // No turn ran.
    EXPECT_TRUE(Modes().empty());
}

} // namespace
