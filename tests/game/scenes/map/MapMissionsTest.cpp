// Missions on a test play: starts of every form from the spot menu and the
// mission list, refused starts and confirmations, the quest plan, invasions
// fought and taken at once, the report and its MissionAfter events, the
// map's requests (battles from battle sets, script scenes, the replay's
// steps), the defender draw against a reference, and a battle's undo.
#include "MapFixture.h"

#include "game/campaign/PlayDump.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/BattleEntry.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/map/StandInBattle.h"
#include "support/MessageBoxScript.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

// Fixture of the mission tests. SetUp adds missions of forms 1 to 6 and three battle sets to the
// map world, Start brings the map to the strategy phase with known points and money, and Begin
// chooses a mission through either panel. The tests then answer the plan or confirmation with Send
// and compare the traced mode changes and the play with what they expect, so Start and ClearTrace
// decide which trace lines a test sees.
class MapMissionsTest : public MapSceneTest {
protected:
    void SetUp() override {
        MapSceneTest::SetUp();
        m_attack.AddPercentParam("rate", 0.0F);
        BuildMapWorld(data.definitions, m_attack);
        CDefinitionDatabase& defs = data.definitions;
        // One mission of each form; the Invade missions at a defended and
        // an undefended city.
        const struct {
            const char* id;
            const char* spot;
            // Copied to the mission's type. It decides what a start opens: 1 the quest plan, 2 and
            // 3 the invasion confirmation, 4 the event confirmation, 5 the shop and 6 the mixing.
            int32_t form;
        } missions[] = {{"探索", "本城の地", 1}, {"侵攻", "敵城の地", 2}, {"無人", "廃城の地", 2},
                        {"討伐", "敵砦の地", 3}, {"物語", "本城の地", 4}, {"市", "前線の地", 5},
                        {"調合", "前線の地", 6}};
        for (const auto& m : missions) {
            AddMapMission(defs, m.id, m.spot);
            defs.missions[m.id]->type = m.form;
        }
        // These two costs are the limits the money tests work against: 探索 is refused at 29 and
        // starts at 30, 物語 is refused at 19 and takes 100 down to 80.
        defs.missions["探索"]->needMoney = 30;
        defs.missions["物語"]->needMoney = 20;
        defs.teams["防衛隊"]->priority = 1;
        // The one complete battle set. Its country and field are expected again, unchanged, in the
        // setup of the battles fought from it.
        CBattleSetDefinition& set = AddMapRecord(defs.battleSets, "戦");
        set.country = kMapEnemy;
        set.kind = "野戦";
        set.field = "草原";
        // A set without a country and, below, one without a kind: ExecuteMapBattle must refuse
        // them with box codes 184 and 211.
        CBattleSetDefinition& noCountry = AddMapRecord(defs.battleSets, "無国");
        noCountry.kind = "野戦";
        CBattleSetDefinition& noKind = AddMapRecord(defs.battleSets, "無種");
        noKind.country = kMapFriend;
    }
    // Points and money are set after StartMap, so they replace what the new play began with. The
    // trace is cleared last, which keeps the map's opening mode changes out of the tests'
    // comparisons. A test whose events run at the start of the game can't use this, because the
    // mode is checked at once, without frames in between.
    void Start(int32_t actionPoints = 3) {
        StartMap();
        ASSERT_EQ(Mode(), CMapScene::kStrategy);
        Play().player.actionPointNow = actionPoints;
        Play().player.money = 100;
        ClearTrace();
    }
    int32_t Mode() const { return m_map->GetCurrentMode(); }
    // Builds an order with a single string parameter, the shape shared by the panel selections
    // used here.
    CCommand With(const char* name, const char* key, const std::string& value) {
        CCommand order(name);
        order.AddStringParam(key, value);
        return order;
    }
    // The mission list open, the mission chosen in it.
    void FromList(const std::string& mission) {
        Send("MissionList");
        Send(With("SelectMissionListItem", "id", mission));
    }
    // The spot's menu open with `mission` as its only item, chosen.
    void FromSpot(const std::string& mission) {
        // The spot is taken from the mission's own definition, so the menu opens at the place the
        // mission belongs to.
        Send(With("Spot", "id", data.definitions.missions[mission]->spot));
        // Replacing the menu's missions once the spot is open makes index 0 in the next order mean
        // this mission, whatever else the spot has to offer.
        m_map->SetSpotMenuMissions({mission});
        CCommand item("SelectSpotMenuItem");
        item.AddIntParam("index", 0);
        Send(item);
    }
    // The flag picks the panel: true for the mission list, false for the spot menu. Tests loop
    // over both because a refusal or cancel has to return to the panel the start came from.
    void Begin(const std::string& mission, bool list) {
        if (list) FromList(mission);
        else FromSpot(mission);
    }
};

// Runs six missions through both panels and checks the mode reached, the script function called on
// the way and the mission left selected in the play.
TEST_F(MapMissionsTest, EachFormStartsFromBothPanels) {
    const struct {
        const char* mission;
        // The mode the map rests in after the start, which for the shop and the mixing is one step
        // past the mode that was started.
        int32_t mode;
        const char* function;
    } cases[] = {
        {"探索", CMapScene::kQuestPlan, "Action_Mission_QuestPlanBegin()"},
        {"侵攻", CMapScene::kMissionConfirm, "Action_Mission_InvadeStartBegin()"},
        {"討伐", CMapScene::kMissionConfirm, "Action_Mission_InvadeStartBegin()"},
        {"物語", CMapScene::kMissionConfirm, "Action_Mission_EventStartBegin()"},
        // The shop and the mixing go on from their start into their lists.
        {"市", 134, "Action_Mission_ShopStartBegin(spot=\"前線の地\")"},
        {"調合", 138, "Action_Mission_MixADVScene(spot=\"前線の地\")"},
    };
    Start();
    for (const bool list : {true, false}) {
        for (const auto& c : cases) {
            ClearTrace();
            Begin(c.mission, list);
            EXPECT_EQ(Mode(), c.mode) << c.mission << list;
            const Lines modes = Modes();
            ASSERT_FALSE(modes.empty()) << c.mission;
            // Maps the resting mode back to the started one: 134 was reached through 133 and 138
            // through 137. For the other forms both are the same.
            const int32_t started = c.mode == 134 ? 133 : c.mode == 138 ? 137 : c.mode;
            const std::string start = std::to_string(list ? CMapScene::kMissionList : CMapScene::kSpotMenu) + " -> " +
                                      std::to_string(started) + " @" + c.function;
            // The start is searched for among the mode changes instead of compared with the whole
            // list, since opening the panel and moving on into the shop or mixing list leave
            // entries of their own.
            EXPECT_NE(std::find(modes.begin(), modes.end(), start), modes.end()) << c.mission << "\n" << modes.back();
            EXPECT_EQ(Play().selectMission, c.mission);
            // Back to the strategy phase for the next case.
            m_map->ChangeModeNow(CMapScene::kStrategy);
        }
    }
}

TEST_F(MapMissionsTest, StartsWithoutAnActionPointOrAUsableUnitAreRefused) {
    // A mission that asks no plan still needs the money it costs and the
    // heroes it names: started without them, it faulted on paying or lost
    // its battle before a piece could be placed.
    data.definitions.missions["討伐"]->needMoney = 50;
    // 物語 now names 家老 as a needed hero, so the last case below can refuse it with that one unit
    // busy while 主人公 is still free.
    data.definitions.missions["物語"]->needUnits.insert("家老");
    // Each case breaks one requirement and meets the others: no action point, no free unit, money
    // one short of the cost (49 of 50, 19 of 20), or the named hero busy.
    const struct {
        const char* mission;
        int32_t actionPoints;
        int32_t money;
        const char* busy; // "*": every unit, else one unit or none
        const char* error;
    } cases[] = {
        {"侵攻", 0, 100, "", "Action_Mission_InvadeStartError()"},
        {"討伐", 2, 100, "*", "Action_Mission_InvadeStartError()"},
        {"討伐", 2, 49, "", "Action_Mission_InvadeStartError()"},
        {"物語", 0, 100, "", "Action_Mission_EventStartError()"},
        {"物語", 2, 19, "", "Action_Mission_EventStartError()"},
        {"物語", 2, 100, "家老", "Action_Mission_EventStartError()"},
    };
    Start();
    for (const bool list : {true, false}) {
        for (const auto& c : cases) {
            Play().player.actionPointNow = c.actionPoints;
            Play().player.money = c.money;
            for (const char* unit : {"主人公", "家老"}) {
                // Written for both units in every case, so a unit made busy by one case is free
                // again in the next unless that case asks for it too.
                Play().GetUnitState(unit).used = std::string(c.busy) == "*" || std::string(c.busy) == unit;
            }
            ClearTrace();
            Begin(c.mission, list);
            const int32_t from = list ? CMapScene::kMissionList : CMapScene::kSpotMenu;
            EXPECT_EQ(Mode(), from) << c.mission;
            // A refusal shows as a change from the panel's mode to itself that carries the error
            // function. It is the last change traced, so no confirmation followed it.
            EXPECT_EQ(Modes().back(), std::to_string(from) + " -> " + std::to_string(from) + " @" + c.error);
            // The mission list's step clears the selections again.
            EXPECT_EQ(Play().selectMission.empty(), list) << c.mission;
            m_map->ChangeModeNow(CMapScene::kStrategy);
        }
    }
    // With the money and the named hero free (主人公 spent) they are asked.
    Play().player.actionPointNow = 2;
    // Exactly the cost of 討伐 and more than the 20 of 物語. One setting serves both missions because
    // asking for the confirmation takes no money; paying comes with Yes.
    Play().player.money = 50;
    // The reverse of the refused case: a spent 主人公 doesn't matter to 物語 as long as 家老 is free, and
    // one free unit is enough for 討伐.
    Play().GetUnitState("主人公").used = true;
    Play().GetUnitState("家老").used = false;
    for (const char* mission : {"討伐", "物語"}) {
        Begin(mission, true);
        EXPECT_EQ(Mode(), CMapScene::kMissionConfirm) << mission;
        m_map->ChangeModeNow(CMapScene::kStrategy);
    }
}

TEST_F(MapMissionsTest, MissionsAtAPlaceAnEnemyTookStartAsAnywhere) {
    // 本城 and 前線 fall to the enemy: what is done there starts as it does
    // at home, from both panels (a mission's own condition is where an
    // author keeps it from a lost place).
    const struct {
        const char* mission;
        int32_t mode;
    } cases[] = {
        {"探索", CMapScene::kQuestPlan},
        {"物語", CMapScene::kMissionConfirm},
        {"市", 134},
        {"調合", 138},
        {"討伐", CMapScene::kMissionConfirm},
    };
    Start();
    // SetCityCountry changes the owner directly, without an invasion, so walls and mission clears
    // play no part in the result.
    for (const char* city : {"本城", "前線"}) Play().SetCityCountry(city, kMapEnemy);
    for (const bool list : {true, false}) {
        for (const auto& c : cases) {
            Begin(c.mission, list);
            EXPECT_EQ(Mode(), c.mode) << c.mission;
            m_map->ChangeModeNow(CMapScene::kStrategy);
        }
    }
}

TEST_F(MapMissionsTest, ConfirmationRefusedReturnsToItsPanelAndGivenPaysAndKeepsTheSnapshot) {
    Start();
    for (const bool list : {true, false}) {
        Begin("物語", list);
        ClearTrace();
        // Refusing must cost nothing: the map goes from 128 back to the panel, and the action
        // points are still the 3 that Start gave.
        Send("No");
        const int32_t back = list ? CMapScene::kMissionList : CMapScene::kSpotMenu;
        EXPECT_EQ(Modes(), Lines({"128 -> " + std::to_string(back) + " @Action_Mission_EventStartCancel()"}));
        EXPECT_EQ(Play().player.actionPointNow, 3);
        m_map->ChangeModeNow(CMapScene::kStrategy);
    }
    // Two entries are put in the backlog so that the check after Yes shows it was emptied, not
    // that it had been empty from the beginning.
    data.user.current.backlog.entries.resize(2);
    const int32_t continued = Play().continueActionCount;
    Begin("物語", true);
    // Dumped after Begin, so this text already contains 物語 as the selected mission. The snapshot
    // is kept without it, which is why the mission is written into the snapshot before the two are
    // compared.
    const std::string before = DumpPlay(Play());
    ClearTrace();
    Send("Yes");
    // The snapshot is the play before the start, without the mission.
    CPlayData& snapshot = data.user.snapshot.play;
    // The snapshot must hold the state before payment, 3 points and 100 money, while the running
    // play below has 2 points and 80 money. A battle that is undone returns to this copy.
    EXPECT_TRUE(snapshot.selectMission.empty());
    EXPECT_EQ(snapshot.player.actionPointNow, 3);
    EXPECT_EQ(snapshot.player.money, 100);
    snapshot.selectMission = "物語";
    EXPECT_EQ(DumpPlay(snapshot), before);
    EXPECT_TRUE(data.user.current.backlog.entries.empty());
    EXPECT_EQ(Play().player.actionPointNow, 2);
    EXPECT_EQ(Play().player.money, 80);
    // Accepting the start counts as one more action since the last continue point, on top of the
    // number read before Begin.
    EXPECT_EQ(Play().continueActionCount, continued + 1);
    // No MissionMain event: cleared, reported, and the missions come up
    // again through 106 into the strategy phase.
    const Lines want = {"128 -> 129 @Action_Mission_EventStartOK()", "129 -> 130 @Action_MissionReportBegin()",
                        "130 -> 106 @Action_MissionReportEnd(spot=\"本城の地\")",
                        "106 -> 108 @Action_PlayerStrategyBegin()"};
    EXPECT_EQ(Modes(), want);
    EXPECT_TRUE(Play().IsMissionClear("物語"));
    EXPECT_TRUE(Play().selectMission.empty());
    EXPECT_TRUE(Play().selectSpot.empty());
}

TEST_F(MapMissionsTest, QuestPlanChoosesUnitsAndStartsOnlyWithAPointAndTheMoney) {
    // Starts with no action point on purpose: the plan still opens and units can be chosen, and
    // the lack of a point matters first at MissionStart.
    Start(0);
    Begin("探索", false);
    Send(With("SelectMissionUnit", "id", "主人公"));
    Send(With("SelectMissionUnit", "id", "家老"));
    // The list keeps the order of choosing. Sending a chosen unit again takes it out, and a third
    // time appends it again.
    EXPECT_EQ(Play().selectMissionUnits, std::list<std::string>({"主人公", "家老"}));
    // Chosen twice, a unit leaves the plan.
    Send(With("SelectMissionUnit", "id", "家老"));
    EXPECT_EQ(Play().selectMissionUnits, std::list<std::string>({"主人公"}));
    Send(With("SelectMissionUnit", "id", "家老"));
    EXPECT_EQ(Play().selectMissionUnits, std::list<std::string>({"主人公", "家老"}));
    ClearTrace();
    Send("AutoSelect");
    Send("Reset");
    // Both orders stay in mode 127 and re-enter it, each with its own script function, so the work
    // on the panel is left to the script.
    EXPECT_EQ(Modes(), Lines({"127 -> 127 @Action_Mission_QuestPlanAuto()", "127 -> 127 @Action_Mission_QuestPlanReset()"}));
    // No action point, then too little money: nothing changes.
    const std::string before = DumpPlay(Play());
    // Refused for the missing point although the 100 money would pay. The second try has the point
    // but 29 money against a cost of 30, so the two requirements are met in turn and never
    // together.
    Send("MissionStart");
    Play().player.actionPointNow = 1;
    Play().player.money = 29;
    const std::string poorer = DumpPlay(Play());
    Send("MissionStart");
    EXPECT_EQ(DumpPlay(Play()), poorer);
    // Shows that the dump reacts to points and money, without which the equality above would prove
    // little.
    EXPECT_NE(before, poorer);
    EXPECT_EQ(Mode(), CMapScene::kQuestPlan);
    // Exactly the cost is enough: 30 goes to 0 and the single point to 0. The mission has no event
    // of its own, so it is cleared and the map is back in the strategy phase within this one
    // order.
    Play().player.money = 30;
    Send("MissionStart");
    EXPECT_EQ(Play().player.money, 0);
    EXPECT_EQ(Play().player.actionPointNow, 0);
    EXPECT_TRUE(Play().GetUnitState("主人公").used);
    EXPECT_TRUE(Play().IsMissionClear("探索"));
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
}

// Leaving the plan goes from 127 to the mission list or the spot menu, depending on where it was
// opened, and runs the cancel function.
TEST_F(MapMissionsTest, QuestPlanLeftReturnsToThePanelItCameFrom) {
    Start();
    for (const bool list : {true, false}) {
        Begin("探索", list);
        ClearTrace();
        Send("Exit");
        const int32_t back = list ? CMapScene::kMissionList : CMapScene::kSpotMenu;
        EXPECT_EQ(Modes(), Lines({"127 -> " + std::to_string(back) + " @Action_Mission_QuestPlanCancel()"}));
        m_map->ChangeModeNow(CMapScene::kStrategy);
    }
}

TEST_F(MapMissionsTest, BattlesFromBattleSetsTakeFreeTeamAndBusyFromTheTimingAndForm) {
    // The battle set is fought from a MissionMain event of each form, and
    // from a GameBegin event.
    const std::string fight = "method Main() { System(order = @ExecuteBattle(id = \"戦\")); wait 200; }\n";
    // The events name this script by its path in the story folder, and the folder is packed after
    // the file is written. Both have to happen before the map starts and the events run.
    WriteNative("ZELGame\\Story\\戦.txt", WithCrLf(fight));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELGame/Story").string(), error)) << error;
    for (const char* mission : {"探索", "討伐", "物語"}) {
        // Timing 203 ties the fight to the running of the named mission. The three missions have
        // different forms, which is what sets the flags checked at the end.
        AddMapEvent(data.definitions, std::string("本戦") + mission, 203, mission, "ZELGame\\Story\\戦.txt");
    }
    // Timing 100 with no mission fights the set when the game begins, before the strategy phase.
    // The map therefore needs frames after StartMap, and this battle comes first in the records.
    AddMapEvent(data.definitions, "開戦", 100, "", "ZELGame\\Story\\戦.txt");
    AddMapEvent(data.definitions, "戦後", 204, "探索");
    StartMap();
    Frames(80);
    ASSERT_EQ(Mode(), CMapScene::kStrategy);
    Play().player.actionPointNow = 5;
    Play().player.money = 100;
    Begin("探索", true);
    // The quest goes out with a unit chosen in its plan; the two other missions are confirmed with
    // Yes instead.
    Send(With("SelectMissionUnit", "id", "主人公"));
    ClearTrace();
    Send("MissionStart");
    Frames(80);
    Begin("討伐", true);
    Send("Yes");
    Frames(80);
    Begin("物語", false);
    Send("Yes");
    Frames(80);
    const std::vector<CStandInBattleRecord>& battles = GetStandInBattles();
    // One battle from the game's beginning and one for each of the three missions, recorded in the
    // order they were fought.
    ASSERT_EQ(battles.size(), 4u);
    // Pairs of freeTeam and unitsBusy in that order: game begin, 探索, 討伐, 物語. The quest has
    // neither, because its units were already picked in the plan; the confirmed missions have
    // both.
    const bool want[][2] = {{true, false}, {false, false}, {true, true}, {true, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(battles[i].setup.freeTeam, want[i][0]) << i;
        EXPECT_EQ(battles[i].setup.unitsBusy, want[i][1]) << i;
        EXPECT_EQ(battles[i].setup.battleSet, "戦");
        EXPECT_EQ(battles[i].setup.enemyCountry, kMapEnemy);
        EXPECT_EQ(battles[i].setup.field, "草原");
    }
    // The quest's report ran its MissionAfter event before mode 106.
    EXPECT_TRUE(Traced("Map mode 130 -> 131 @Action_EventBegin(event=\"戦後\", timing=\"MissionAfter\")"));
    for (const char* mission : {"探索", "討伐", "物語"}) EXPECT_TRUE(Play().IsMissionClear(mission)) << mission;
    EXPECT_EQ(Mode(), CMapScene::kStrategy);
}

TEST_F(MapMissionsTest, AStoryMissionWhoseBattleIsLostOrLeftStaysOpenToBeTriedAgain) {
    // The mission (offered again after a clear, so that each case runs it)
    // fights the set from its MissionMain event; in the last case the event
    // fights none, and the battle won before it must not decide the run.
    const std::string fight = "method Main() { System(order = @ExecuteBattle(id = \"戦\")); wait 200; }\n";
    WriteNative("ZELGame\\Story\\戦.txt", WithCrLf(fight));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELGame/Story").string(), error)) << error;
    // The reference is kept because the last case empties this event's script through it.
    CEventDefinition& main = AddMapEvent(data.definitions, "本戦", 203, "物語", "ZELGame\\Story\\戦.txt");
    // Both events and the mission repeat, as the same mission is run five times in one play and
    // has to bring its events along each time.
    AddMapEvent(data.definitions, "戦後", 204, "物語").repeat = true;
    main.repeat = true;
    data.definitions.missions["物語"]->repeat = true;
    // Results 2 and 3 leave the mission open and report a failure; 4 and 1 clear it. The case with
    // 0 has to stay last: it removes the event's script, which is not put back, and it must follow
    // a won battle.
    const struct {
        int32_t result; // 0: the event fights no battle
        const char* report;
        bool cleared;
    } cases[] = {
        {2, "failed=true", false}, {3, "failed=true", false}, {4, "", true}, {1, "", true}, {0, "", true},
    };
    StartMap();
    Frames(80);
    ASSERT_EQ(Mode(), CMapScene::kStrategy);
    for (const auto& c : cases) {
        // Points, money and the clear count are put back for each case, so a clear seen afterwards
        // comes from this run and no start is refused for lack of means.
        Play().player.actionPointNow = 5;
        Play().player.money = 100;
        Play().missionClearCounts.erase("物語");
        if (c.result == 0) main.script = CPath();
        else QueueStandInBattleResult(c.result);
        Begin("物語", true);
        ClearTrace();
        Send("Yes");
        Frames(80);
        EXPECT_TRUE(Traced(std::string("Map mode 129 -> 130 @Action_MissionReportBegin(") + c.report + ")"))
            << c.result;
        EXPECT_EQ(Play().IsMissionClear("物語"), c.cleared) << c.result;
        // The MissionAfter event must follow a clear and must be absent after a failure, so the
        // trace is compared with the expected clear in both directions.
        EXPECT_EQ(Traced("Map mode 130 -> 131 @Action_EventBegin(event=\"戦後\", timing=\"MissionAfter\")"),
                  c.cleared)
            << c.result;
        EXPECT_EQ(Mode(), CMapScene::kStrategy) << c.result;
    }
    // Five runs but four battles, since the last one fought none.
    EXPECT_EQ(GetStandInBattles().size(), 4u);
}

// Asks MapBattleFlags directly with a mission and a timing written into the play. At timing 203
// the mission's form decides; at 100, 202, 204 and 300 the result is a free team without busy
// units even with 探索 selected. A shop mission at 203 and the timings 0 and 103 end in a box.
TEST_F(MapMissionsTest, FlagsOfBattlesByTimingAndForm) {
    Start();
    CPlayData& play = Play();
    const struct {
        const char* mission;
        int32_t timing;
        const char* result; // "free busy", or the box
    } cases[] = {
        {"", 203, "1 0"},       {"探索", 100, "1 0"},   {"探索", 202, "1 0"},  {"探索", 204, "1 0"},
        {"探索", 300, "1 0"},   {"探索", 203, "0 0"},   {"侵攻", 203, "1 1"},  {"討伐", 203, "1 1"},
        {"物語", 203, "1 1"},   {"市", 203, "40227-263"}, {"探索", 0, "40227-236"}, {"探索", 103, "40227-236"},
    };
    for (const auto& c : cases) {
        play.selectMission = c.mission;
        play.runningEventTiming = c.timing;
        std::string result;
        // BoxCodes gives "ok" when no box came up. The comparison below then uses the flags,
        // otherwise the code, so one column of the table can hold either outcome.
        const std::string codes = BoxCodes([&] {
            const BattleUnitFlags flags = MapBattleFlags(play, data.definitions);
            result = std::to_string(flags.freeTeam) + " " + std::to_string(flags.unitsBusy);
        });
        EXPECT_EQ(codes == "ok" ? result : codes, c.result) << c.mission << " " << c.timing;
    }
    play.selectMission.clear();
    play.runningEventTiming = 0;
    // Each incomplete set has its own code, and both are refused before a battle is built, as the
    // empty battle list confirms.
    EXPECT_EQ(BoxCodes([&] { m_map->ExecuteMapBattle("無国"); }), "40227-184");
    EXPECT_EQ(BoxCodes([&] { m_map->ExecuteMapBattle("無種"); }), "40227-211");
    EXPECT_EQ(GetStandInBattles().size(), 0u);
}

TEST_F(MapMissionsTest, InvadeBattlesWonAndLostAreReported) {
    Start();
    // The two defeats come before the victory because they leave the wall at 1 and the mission
    // open. The victory takes the wall to 0 and clears the mission, which does not repeat, so it
    // ends the series.
    const struct {
        int32_t result;
        const char* report;
        int32_t wall;
        bool cleared;
    } cases[] = {
        {2, "invade=true, invade_success=false, wall_old=0", 1, false},
        {3, "invade=true, invade_success=false, wall_old=0", 1, false},
        {1, "invade=true, invade_success=true, wall_old=1", 0, true},
    };
    AddMapEvent(data.definitions, "凱旋", 204, "侵攻");
    for (const auto& c : cases) {
        // Queued before Yes, because the confirmation leads straight into the battle that takes
        // the result.
        QueueStandInBattleResult(c.result);
        Begin("侵攻", false);
        ClearTrace();
        Send("Yes");
        Frames(3);
        // The report may be entered from mode 1 or from 129, so either counts. The parameters
        // matter here: a defeat reports wall_old=0, the victory the wall of 1 that stood before
        // it.
        EXPECT_TRUE(Traced(std::string("Map mode 1 -> 130 @Action_MissionReportBegin(") + c.report + ")") ||
                    Traced(std::string("Map mode 129 -> 130 @Action_MissionReportBegin(") + c.report + ")"))
            << c.result;
        EXPECT_EQ(Play().GetCityState("敵城").wallNow, c.wall);
        EXPECT_EQ(Play().IsMissionClear("侵攻"), c.cleared);
        // MissionAfter events only after a clear.
        EXPECT_EQ(Traced("Map mode 130 -> 131 @Action_EventBegin(event=\"凱旋\", timing=\"MissionAfter\")"), c.cleared);
        EXPECT_EQ(Mode(), CMapScene::kStrategy);
    }
    const std::vector<CStandInBattleRecord>& battles = GetStandInBattles();
    ASSERT_EQ(battles.size(), 3u);
    // The values below come from the invasion itself and not from a battle set: the field belongs
    // to the city, and the attack can be escaped but not continued after a loss.
    const BattleSetup& setup = battles[0].setup;
    EXPECT_EQ(setup.battleKind, "防衛戦");
    EXPECT_EQ(setup.enemyCountry, kMapEnemy);
    EXPECT_EQ(setup.field, "敵城の戦場");
    EXPECT_TRUE(setup.attackBattle);
    EXPECT_TRUE(setup.escapable);
    EXPECT_FALSE(setup.loseContinue);
    EXPECT_TRUE(setup.freeTeam);
    EXPECT_TRUE(setup.unitsBusy);
    EXPECT_EQ(setup.turnLimit, 50);
    EXPECT_EQ(setup.pieceLimit, 6);
    // One side has been formed when the battle is recorded, that of the defenders, with the team
    // whose orders are to defend.
    ASSERT_EQ(battles[0].sides.size(), 1u);
    EXPECT_EQ(battles[0].sides[0].team, "防衛隊");
    EXPECT_EQ(battles[0].sides[0].country, kMapEnemy);
}

TEST_F(MapMissionsTest, AnUndefendedCityFallsAsCaptureCityWouldTakeIt) {
    // Set in the definition before Start, so that the new play takes the city over with a wall of
    // 1.
    data.definitions.cities["廃城"]->initialState.wallMax = 1;
    data.definitions.cities["廃城"]->initialState.wallNow = 1;
    Start();
    for (int round = 0; round < 2; ++round) {
        // A copy of the whole record taken before the mission. CaptureCity is called on the copy
        // and the mission runs in the real play; country, wall and the player's cities must then
        // agree.
        CPlayRecord reference;
        reference.Assign(data.user.current);
        const int32_t wallOld = Play().GetCityState("廃城").wallNow;
        (void)reference.play.CaptureCity("廃城", kMapPlayer);
        Begin("無人", true);
        ClearTrace();
        Send("Yes");
        // The play holds a won result although nothing was fought. Both sides are without a
        // country, and the report carries none_enemy=true.
        EXPECT_EQ(Play().battleResult.end, 1);
        EXPECT_TRUE(Play().battleResult.side[0].country.empty());
        EXPECT_TRUE(Play().battleResult.side[1].country.empty());
        EXPECT_EQ(Play().GetCityState("廃城").country, reference.play.GetCityState("廃城").country);
        EXPECT_EQ(Play().GetCityState("廃城").wallNow, reference.play.GetCityState("廃城").wallNow);
        EXPECT_EQ(Play().GetPlayerCountryState().cities, reference.play.GetPlayerCountryState().cities);
        EXPECT_EQ(Modes().at(1), "129 -> 130 @Action_MissionReportBegin(invade=true, invade_success=true, wall_old=" +
                                     std::to_string(wallOld) + ", none_enemy=true)");
        EXPECT_TRUE(GetStandInBattles().empty());
        // A mission cleared once stays in the list only when it repeats.
        data.definitions.missions["無人"]->repeat = true;
        // Together with repeat this lets the second round start the same mission again, from the
        // city as the first round left it.
        Play().missions["無人"].clearTurn = -1;
    }
    EXPECT_EQ(Play().GetCityState("廃城").country, kMapPlayer);
}

// Which defender an invasion meets, against a reference written here: the
// living defending teams whose condition holds and which can fight, of
// the highest priority only, one of them picked by the seeded generator.
TEST_F(MapMissionsTest, DefenderChoiceMatchesTheRulesOverRandomDefenderSets) {
    // A fixed seed draws the same 300 sets of defenders in every run, so a failing round number
    // can be reproduced.
    std::mt19937 random(69069);
    CExpression condition;
    // The text of the condition is of no importance, it just must not be empty. Whether it holds
    // is answered by the callback from the holds table.
    SetCondition(condition, "true");
    int fights = 0;
    for (int round = 0; round < 300; ++round) {
        CDefinitionDatabase& defs = data.definitions;
        CCountryState* owner = nullptr;
        const int teamCount = static_cast<int>(random() % 6);
        std::map<std::string, bool> holds, able;
        // A new game each round clears the teams of the round before. The country state is looked
        // up after it, so the pointer belongs to the new state.
        Play().NewGame(defs, data.GetCollection());
        owner = &Play().GetCountryState(kMapEnemy);
        for (int i = 0; i < teamCount; ++i) {
            const std::string id = "守" + std::to_string(i);
            CTeamDefinition& team = AddMapRecord(defs.teams, id);
            team.ai = CCommand(random() % 5 == 0 ? "攻撃" : "防衛");
            // Priorities from -1 to 1 over at most five teams make ties frequent, and ties are
            // what brings the random draw into play.
            team.priority = static_cast<int32_t>(random() % 3) - 1;
            if (random() % 3 == 0) team.condition = condition;
            CTeamState& state = owner->teams[id];
            state.active = random() % 4 != 0;
            // A quarter of the teams hold just 敵砦 and don't cover the city; the rest cover it by
            // name or through "*", which stands for every place.
            state.territories = {random() % 4 == 0 ? "敵砦" : (random() % 2 ? "*" : "敵城")};
            holds[id] = random() % 3 != 0;
            able[id] = random() % 4 != 0;
        }
        // The world's own two teams leave the state so that the drawn ones are alone. Their
        // definitions stay, and the clean-up at the end of the round goes by this state, so it
        // leaves them for the next new game.
        owner->teams.erase("攻撃隊");
        owner->teams.erase("防衛隊");
        Play().turn = static_cast<int32_t>(random() % 100);
        Play().countryTurn = static_cast<int32_t>(random() % 5);
        Play().player.actionPointNow = static_cast<int32_t>(random() % 4);
        Play().playSeed = static_cast<int32_t>(random());
        // Reference.
        std::vector<std::string> candidates;
        int32_t best = INT32_MIN;
        for (const auto& [id, state] : owner->teams) {
            const CTeamDefinition& team = *defs.teams.at(id);
            const bool covers = state.territories.count("*") || state.territories.count("敵城");
            // A team below the best priority so far is passed over, an equal one stays in the
            // running. Starting from INT32_MIN, the first suitable team passes whatever its
            // priority.
            if (team.ai.GetName() != "防衛" || !covers || !state.active || team.priority < best) continue;
            if (!team.condition.IsEmpty() && !holds[id]) continue;
            if (!able[id]) continue;
            // Reached only by teams that hold their condition and can fight. An unfit team of
            // priority 1 therefore doesn't hide a fit one of priority 0. A higher priority drops
            // the candidates gathered so far.
            if (team.priority > best) candidates.clear(), best = team.priority;
            candidates.push_back(id);
        }
        std::string want;
        if (!candidates.empty()) {
            // Turn 12, country turn 3, 2 points and a play seed of 0 give 12000 + 30 + 2 = 12032.
            // The sum is unsigned because the play seed can be negative, and then it wraps around
            // instead of overflowing.
            const uint32_t seed = static_cast<uint32_t>(Play().turn) * 1000u +
                                  static_cast<uint32_t>(Play().countryTurn) * 10u +
                                  static_cast<uint32_t>(Play().player.actionPointNow) +
                                  static_cast<uint32_t>(Play().playSeed);
            std::mt19937 draw = LoadedGenerator(seed);
            // The defender is candidate number (the next output, unsigned) mod count.
            want = candidates[draw() % candidates.size()];
            ++fights;
        }
        // The condition asked is that of the team the scan is at.
        CInvasionRules scan;
        // Answers from the table and checks that the country asked about is the city's owner.
        scan.canFight = [&](const std::string& team, const std::string& country) {
            EXPECT_EQ(country, kMapEnemy);
            return able[team];
        };
        std::vector<std::string> order;
        for (const auto& [id, state] : owner->teams) order.push_back(id);
        // The callback receives an expression and no team, so the team is found by the address of
        // its condition. The scan must pass the definition's own expression; a copy would match
        // none and fail the test.
        scan.conditionHolds = [&](const CExpression& e) {
            for (const std::string& id : order) {
                if (&defs.teams.at(id)->condition == &e) return holds[id];
            }
            ADD_FAILURE() << "a condition of no team";
            return false;
        };
        EXPECT_EQ(ChooseCityDefender(Play(), "敵城", scan), want) << round;
        for (const auto& [id, state] : owner->teams) defs.teams.erase(id);
    }
    // Guards against a test that passes on empty answers: more than 50 of the rounds must have had
    // a defender to choose.
    EXPECT_GT(fights, 50);
}

// A battle that is undone falls back to the snapshot and comes back through
// a new map: the play is as it was before the start.
class CUndoBattle : public CStage, public CGameSceneLink, public CBattleEntry {
public:
    explicit CUndoBattle(CUserData& user) : CStage(CPath(), CCommand()), m_user(user) {}
    int GetStageKind() const override { return 23; }
    int32_t GetSceneKind() const override { return 2; }
    const CVariant& GetSystemResult() const override { return m_result; }
    BattleSetup& GetSetup() override { return m_setup; }
    // The two formation calls do nothing, as this battle ends on its first update and never uses a
    // piece.
    void SetupTeamFormation(bool, const std::string&, const std::string&, const std::string&, int32_t,
                            CScriptEnvironment&) override {}
    void FillFormationSlots(bool, const CFormation&, int32_t, CScriptEnvironment&) override {}
    void SetOldScreen(std::unique_ptr<CImage>) override {}
    CStage& GetStage() override { return *this; }
    // Undoes the battle once: the snapshot is copied over the current record, then a new map is
    // entered. The flag is set before that, so later updates of this stage can't restore the
    // record a second time.
    void UpdateFrame(uint32_t elapsedMs) override {
        CStage::UpdateFrame(elapsedMs);
        if (m_done) return;
        m_done = true;
        m_user.current.Assign(m_user.snapshot);
        (void)EnterMapScene(*this);
    }

private:
    // Refers to the test's own user data, which must outlive the stage.
    CUserData& m_user;
    BattleSetup m_setup;
    CVariant m_result;
    bool m_done = false;
};

// Hands out undo battles in place of the usual ones and counts them, so the test can tell that the
// invasion really reached a battle.
class CUndoFactory : public CBattleSceneFactory {
public:
    explicit CUndoFactory(CUserData& user) : m_user(user) {}
    std::unique_ptr<CBattleEntry> CreateBattleScene() override {
        ++built;
        return std::make_unique<CUndoBattle>(m_user);
    }
    int built = 0;

private:
    CUserData& m_user;
};

TEST_F(MapMissionsTest, AnUndoneBattleLeavesThePlayAsBeforeTheStart) {
    InstallMapScene();
    Start();
    CUndoFactory factory(data.user);
    // The factory set below is a local object, so the former one is put back before the test ends
    // and no pointer to it remains.
    CBattleSceneFactory* previous = GetBattleSceneFactory();
    SetBattleSceneFactory(&factory);
    Begin("侵攻", true);
    // Before the start, with no mission selected.
    Play().selectMission.clear();
    // The dump is taken without a mission because the snapshot is kept that way. The selection is
    // restored right after it, as Yes needs it to start the invasion.
    const std::string before = DumpPlay(Play());
    Play().selectMission = "侵攻";
    Send("Yes");
    Frames(5);
    SetBattleSceneFactory(previous);
    EXPECT_EQ(factory.built, 1);
    EXPECT_EQ(DumpPlay(Play()), before);
    // The new map resumes the strategy phase.
    EXPECT_TRUE(Traced("Map mode 0 -> 108 @Action_LoadStrategy()"));
}

TEST_F(MapMissionsTest, ScriptScenesAndUnknownRequests) {
    WriteNative("ZELGame\\Story\\幕.txt", WithCrLf("method Main() { wait 100; }\nmethod Other() { wait 100; }\n"));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("ZELGame/Story").string(), error)) << error;
    Start();
    CCommand script("ExecuteScript");
    script.AddStringParam("script", "ZELGame\\Story\\幕.txt");
    m_map->ExecuteSystemOrder(script);
    EXPECT_NE(manager.GetCurrentStage(), m_map);
    // Either sign is accepted that the scene lies over the map: the traced push or one suspended
    // stage.
    EXPECT_TRUE(Traced("push Movie over Map") || manager.GetSuspendedCount() == 1);
    // Enough frames for the script's wait of 100 to run out, after which the scene ends and the
    // map is the current stage again.
    Frames(20);
    EXPECT_EQ(manager.GetCurrentStage(), m_map);
    // A request the map does not answer goes to the base.
    ClearTrace();
    m_map->ExecuteSystemOrder(CCommand("AdvEnd"));
    EXPECT_TRUE(Traced("Map request @AdvEnd()"));
}

} // namespace

namespace {

// Fixture for the map used as a replay: it plays a list of event scripts over a calling stage and
// gives control back to that stage at the end. Replay sets up the stages and starts the list,
// Played counts the scripts that ran, and the test compares the count and the current stage. The
// caller is kept so that the return to it can be recognised.
class MapReplayStepsTest : public MapSceneTest {
protected:
    void SetUp() override {
        MapSceneTest::SetUp();
        BuildMapWorld(data.definitions, m_attack);
        for (const char* name : {"一", "二", "三"}) {
            WriteNative(std::string("ZELGame\\Story\\") + name + ".txt", WithCrLf("method Main() { wait 100; }\n"));
        }
        // Orders the game over before its wait, so the replay is ended from inside a script with
        // others still to come.
        WriteNative("ZELGame\\Story\\終.txt", WithCrLf("method Main() { System(order = @GameOver()); wait 100; }\n"));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELGame/Story").string(), error)) << error;
    }
    // The caller is started first and the map pushed on top of it, which gives the replay a stage
    // to return to. The scripts are set before the push, so the map knows from its start that it
    // is a replay.
    void Replay(std::vector<CPath> scripts) {
        auto* caller = new CStage(CPath(), CCommand());
        manager.StartFirstStage(caller);
        m_map = new CMapScene();
        m_map->SetReplay(std::move(scripts), "", false);
        m_started = true;
        StartMapScriptOnly();
        (void)manager.PushStage(m_map);
        m_caller = caller;
    }
    // Adds one for each of the three plain scripts whose Main was traced. Traced answers yes or
    // no, so a script counts once at most, and 終 is not counted.
    int Played() const {
        int count = 0;
        for (const char* name : {"一", "二", "三"}) {
            count += Traced(std::string("Map event ZELGame\\Story\\") + name + ".txt Main");
        }
        return count;
    }
    CStageBase* m_caller = nullptr;
};

// The third list has three scripts but a count of 1: 一 plays, 終 ends the replay with its game over
// and 三 is never reached. In all three cases the caller must be current again, with no mode change
// traced.
TEST_F(MapReplayStepsTest, OneAndThreeScriptsAndAGameOver) {
    const struct {
        std::vector<CPath> scripts;
        int played;
    } cases[] = {
        {{CPath("ZELGame\\Story\\一.txt")}, 1},
        {{CPath("ZELGame\\Story\\一.txt"), CPath("ZELGame\\Story\\二.txt"), CPath("ZELGame\\Story\\三.txt")}, 3},
        {{CPath("ZELGame\\Story\\一.txt"), CPath("ZELGame\\Story\\終.txt"), CPath("ZELGame\\Story\\三.txt")}, 1},
    };
    for (const auto& c : cases) {
        ClearTrace();
        Replay(c.scripts);
        Frames(60, 20);
        EXPECT_EQ(Played(), c.played);
        EXPECT_EQ(manager.GetCurrentStage(), m_caller);
        EXPECT_TRUE(Modes().empty());
        // Each case starts a first stage of its own, so the manager is stopped before the next
        // one.
        manager.Stop();
    }
}

} // namespace
