#include "BattleSceneFixture.h"

#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "decor/CDecor.h"
#include "graphics/image/CImage.h"
#include "game/campaign/UserData.h"
#include "game/defs/BattleDefinitions.h"
#include "game/defs/CountryDefinitions.h"
#include "game/scenes/BattleSetFill.h"
#include "game/scenes/MapSceneEntry.h"
#include "script/runtime/CExprNode.h"
#include "script/runtime/CScriptEnvironment.h"

namespace {

// Start: the mode chain begins at 100 and changes to 101 through
// "Action_SetupEntry", then on to the formation, which waits for the
// player; the battle is built before the script's Main, from the block and
// the campaign; the scene is kind 2 and sees the game module.
TEST_F(BattleSceneTest, StartBuildsTheBattleThenEntersSetup) {
    CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}, {"盗賊", 5, 0, true}});
    EXPECT_EQ(scene.GetSceneKind(), 2);
    EXPECT_EQ(scene.GetCurrentMode(), CBattleScene::kModeFormation);
    const Lines trace = TakeTrace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "script main");
    EXPECT_EQ(trace[1], "Battle mode 100 -> 101 @Action_SetupEntry()");
    EXPECT_EQ(trace[2], "script setup entry");
    CBattle& battle = Battle();
    EXPECT_EQ(battle.GetPiece("P剣士").column, 1);
    EXPECT_EQ(battle.GetPiece("P雑兵").column, 3);
    EXPECT_TRUE(battle.GetPiece("T000_盗賊").temporary);
    // Free team: every other unit of the country waits off the field, in
    // the set's (byte) order.
    EXPECT_EQ(battle.GetSide(true).standBy, (std::vector<std::string>{"P騎兵", "P弓兵"}));
    EXPECT_FALSE(battle.GetPiece("P弓兵").IsOnField());
    ASSERT_NE(scene.GetRetryRecord(), nullptr);
    EXPECT_EQ(scene.GetRetryRecord()->play.units.size(), data.user.current.play.units.size());
}

// Without free team only the mission's units stand by; none chosen, none.
TEST_F(BattleSceneTest, OnlyTheMissionsUnitsStandByWithoutFreeTeam) {
    StartBattle({{"雑兵", 3, 1, false}}, [](BattleSetup& setup) { setup.freeTeam = false; });
    EXPECT_TRUE(Battle().GetSide(true).standBy.empty());
    manager.Stop();
    data.user.current.play.selectMissionUnits = {"騎兵"};
    StartBattle({{"雑兵", 3, 1, false}}, [](BattleSetup& setup) { setup.freeTeam = false; });
    EXPECT_EQ(Battle().GetSide(true).standBy, (std::vector<std::string>{"P騎兵"}));
}

// The effective speed: 1.0 while the player places pieces, the configured
// speed held to 1..10 once clamped; Ctrl held runs 32 times as fast
// whatever the speed.
TEST_F(BattleSceneTest, SpeedIsClampedAndCtrlRunsThirtyTwoTimes) {
    struct Case {
        double configured;
        double effective;
    };
    for (const Case& c : {Case{0.5, 1.0}, Case{12.0, 10.0}, Case{3.0, 3.0}}) {
        data.user.config.BattleSpeed = c.configured;
        CBattleScene& scene = StartBattle({{"雑兵", 3, 1, false}});
        EXPECT_EQ(scene.GetEffectiveSpeed(), 1.0);
        EXPECT_FALSE(scene.IsSpeedUpActive());
        scene.ClampBattleSpeed();
        EXPECT_EQ(scene.GetEffectiveSpeed(), c.effective) << c.configured;
        EXPECT_TRUE(scene.IsSpeedUpActive());
        const uint32_t before = scene.GetStageClock();
        scene.UpdateFrame(16);
        EXPECT_EQ(scene.GetStageClock() - before, static_cast<uint32_t>(16 * c.effective)) << c.configured;
        SetAsyncKeyDown(17, true);
        const uint32_t held = scene.GetStageClock();
        scene.UpdateFrame(16);
        EXPECT_EQ(scene.GetStageClock() - held, 16u * 32u);
        SetAsyncKeyDown(17, false);
        manager.Stop();
    }
}

// A configuration change is read again; while speed-up is off the
// effective speed stays where it was.
TEST_F(BattleSceneTest, ReloadFollowsTheConfigurationOnlyWhileSpeedUpIsOn) {
    CBattleScene& scene = StartBattle({{"雑兵", 3, 1, false}});
    data.user.config.BattleSpeed = 4.0;
    scene.SetSpeedUpActive(false);
    scene.SetEffectiveSpeed(1.0);
    scene.OnMessage(nullptr, WM_CONFIG_CHANGED, 0, 0);
    EXPECT_EQ(scene.GetConfiguredSpeed(), 4.0);
    EXPECT_EQ(scene.GetEffectiveSpeed(), 1.0);
    scene.SetSpeedUpActive(true);
    scene.OnChildResult("");
    EXPECT_EQ(scene.GetEffectiveSpeed(), 4.0);
}

// The enemy formation: entries above the level and entries whose
// condition is not a true bool keep their slots as they were; the enemy
// level and field length follow the formation; level −1 is next turn's.
TEST_F(BattleSceneTest, FormationSlotsFollowLevelsAndConditions) {
    CBattleScene& scene = StartBattle({{"雑兵", 3, 1, false}});
    CScriptEnvironment context(nullptr, nullptr);
    CFormation formation;
    formation.width = 4;
    auto entry = [&](int row, int index, const char* unit, int32_t mark, const char* condition, bool battleSet) {
        CFormationSlot& slot = formation.slots[static_cast<size_t>(row * CFormation::kColumns + index)];
        slot.unit = unit;
        slot.mark = mark;
        slot.battleSet = battleSet;
        if (condition) slot.condition = CompileExpressionText(context, condition, false);
    };
    entry(0, 0, "雑兵", 1, nullptr, false);
    entry(0, 3, "盗賊", 4, nullptr, true);   // above level 2
    entry(1, 1, "鎧武者", 2, "1 == 1", true);
    entry(2, 2, "盗賊", 0, "3", false);      // not a bool
    entry(2, 3, "雑兵", 0, "1 == 2", false); // false
    data.user.current.play.turn = 1;
    scene.FillFormationSlots(false, formation, -1, context);
    const BattleSetup& setup = scene.GetSetup();
    EXPECT_EQ(setup.enemyLevel, 2);
    EXPECT_EQ(setup.fieldLength, 4);
    auto slot = [&](int row, int column) { return setup.slots[static_cast<size_t>(row * kFieldColumns + column)]; };
    EXPECT_EQ(slot(0, 3).unit, "雑兵");
    EXPECT_EQ(slot(0, 3).level, 1);
    EXPECT_EQ(slot(0, 6).unit, "");
    EXPECT_EQ(slot(0, 6).level, 1);
    EXPECT_EQ(slot(1, 4).unit, "鎧武者");
    EXPECT_TRUE(slot(1, 4).temporary);
    EXPECT_EQ(slot(2, 5).unit, "");
    EXPECT_EQ(slot(2, 6).unit, "");
    // The player's side takes three entries a row from column 0.
    scene.FillFormationSlots(true, formation, 5, context);
    EXPECT_EQ(slot(0, 0).unit, "雑兵");
    EXPECT_EQ(slot(2, 2).unit, "");
    EXPECT_EQ(setup.enemyLevel, 2);
}

// A team the country does not hold, or a formation the team lacks.
TEST_F(BattleSceneTest, TeamFormationFaults) {
    CBattleScene& scene = StartBattle({{"雑兵", 3, 1, false}});
    CScriptEnvironment context(nullptr, nullptr);
    EXPECT_EQ(BoxCodes([&] { scene.SetupTeamFormation(false, "敵国", "無い", "", -1, context); }), "40219-1598");
    data.user.current.play.countries["敵国"].teams["第一"].form = "鶴翼";
    auto& team = data.definitions.teams["第一"];
    team = std::make_unique<CTeamDefinition>();
    team->id = "第一";
    EXPECT_EQ(BoxCodes([&] { scene.SetupTeamFormation(false, "敵国", "第一", "", -1, context); }), "40219-1603");
    auto formation = std::make_unique<CFormation>();
    formation->width = 5;
    formation->slots[0].unit = "盗賊";
    team->formations["鶴翼"] = std::move(formation);
    EXPECT_EQ(BoxCodes([&] { scene.SetupTeamFormation(false, "敵国", "第一", "", 3, context); }), "ok");
    EXPECT_EQ(scene.GetSetup().slots[3].unit, "盗賊");
    EXPECT_EQ(scene.GetSetup().fieldLength, 5);
}

// The old screen becomes the "OldScreen" image under the root.
TEST_F(BattleSceneTest, TheOldScreenIsShownUnderTheRoot) {
    m_scene = nullptr;
    auto* scene = new CBattleScene();
    scene->GetSetup().field = "草原";
    scene->GetSetup().playerCountry = "自国";
    scene->GetSetup().enemyCountry = "敵国";
    auto picture = std::make_unique<CImage>();
    ASSERT_EQ(picture->Create(8, 4), CImage::kCreateOk);
    scene->SetOldScreen(std::move(picture));
    manager.StartFirstStage(scene);
    EXPECT_NE(scene->GetRoot().FindByPath("OldScreen"), nullptr);
}

// A scene that returns "Load" hands over to a new map and the battle does
// not go on; reserved actions hold the wait within its range and are gone
// after a retry.
TEST_F(BattleSceneTest, ChildResultsAndReservedActions) {
    class CRecordingMaps : public CMapSceneFactory {
    public:
        CStage* CreateMapScene(CStage&) override {
            ++asked;
            return nullptr;
        }
        int asked = 0;
    } maps;
    SetMapSceneFactory(&maps);
    CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    scene.OnChildResult("Load");
    EXPECT_EQ(maps.asked, 1);
    EXPECT_EQ(scene.GetCurrentMode(), CBattleScene::kModeFormation);
    SetMapSceneFactory(nullptr);
    scene.ReservePieceAction("P雑兵", {4, 1}, "斬撃", 20000);
    EXPECT_EQ(Battle().GetPiece("P雑兵").wait, 10000);
    ASSERT_EQ(scene.GetReservedActions().count("P雑兵"), 1u);
    EXPECT_EQ(scene.GetReservedActions().at("P雑兵").wait, 20000);
    EXPECT_EQ(scene.GetReservedActions().at("P雑兵").x, 4);
    EXPECT_FALSE(scene.HandleRequest(CCommand("RetryData")));
    EXPECT_TRUE(scene.GetReservedActions().empty());
}

// Requests: "ExecuteBattle" is refused, "ThreadWait" changes to 113 only
// when asked (whose turn end then goes on), an unknown name reaches the base.
TEST_F(BattleSceneTest, RequestsOfTheSceneItself) {
    CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}});
    EXPECT_EQ(BoxCodes([&] { scene.ExecuteSystemOrder(CCommand("ExecuteBattle")); }), "40219-1735");
    CCommand wait("ThreadWait");
    EXPECT_TRUE(scene.HandleRequest(wait));
    EXPECT_EQ(scene.GetCurrentMode(), CBattleScene::kModeFormation);
    wait.AddBoolParam("wait", true);
    (void)TakeTrace();
    EXPECT_TRUE(scene.HandleRequest(wait));
    const Lines trace = TakeTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0], "Battle mode 103 -> 113");
    EXPECT_FALSE(scene.HandleRequest(CCommand("BreakBattleShotSkip")));
    EXPECT_FALSE(scene.HandleRequest(CCommand("PlaySystemVoice")));
    CCommand wrong("ThreadWait");
    wrong.AddIntParam("wait", 1);
    EXPECT_NE(BoxCodes([&] { scene.HandleRequest(wrong); }), "ok");
}

} // namespace

namespace {

// The block from a battle set: the set's own values, the country the set
// names or the holder of its team, the kind from the set, the team or the
// country, and the enemy formation at the next turn's level.
TEST_F(BattleSceneTest, BattleSetsFillTheBlock) {
    auto addSet = [&](const char* id) -> CBattleSetDefinition& {
        auto& slot = data.definitions.battleSets[id];
        slot = std::make_unique<CBattleSetDefinition>();
        slot->id = id;
        return *slot;
    };
    CBattleSetDefinition& own = addSet("自前");
    own.country = "敵国";
    own.kind = "野戦";
    own.field = "草原";
    own.turnLimit = 20;
    own.pieceCount = 5;
    own.retreatAllowed = true;
    own.forceMode = 3;
    own.displayName = "敵の前衛";
    own.dropItem = "薬";
    own.dropTurn = 9;
    own.dropRate = 0.25F;
    own.ownFormation.width = 3;
    own.ownFormation.slots[CFormation::kColumns + 1].unit = "盗賊";
    auto& team = data.definitions.teams["第一"];
    team = std::make_unique<CTeamDefinition>();
    team->id = "第一";
    team->battleKind = "攻城";
    auto formation = std::make_unique<CFormation>();
    formation->width = 4;
    formation->slots[2].unit = "雑兵";
    team->formations["鶴翼"] = std::move(formation);
    data.user.current.play.countries["他国"].teams["第一"].form = "鶴翼";
    CBattleSetDefinition& byTeam = addSet("軍団戦");
    byTeam.team = "第一";
    CBattleSetDefinition& nobody = addSet("無主");
    CBattleSetDefinition& unheld = addSet("宙");
    unheld.team = "第二";
    auto& second = data.definitions.teams["第二"];
    second = std::make_unique<CTeamDefinition>();
    second->id = "第二";
    CBattleSetDefinition& kindless = addSet("無種");
    kindless.country = "敵国";
    (void)nobody;

    CScriptEnvironment context(nullptr, nullptr);
    data.user.current.play.turn = 4;
    CBattleScene fromSet;
    FillBattleFromSet(fromSet, "自前", context);
    const BattleSetup& setup = fromSet.GetSetup();
    EXPECT_EQ(setup.battleSet, "自前");
    EXPECT_EQ(setup.enemyCountry, "敵国");
    EXPECT_EQ(setup.playerCountry, "自国");
    EXPECT_EQ(setup.battleKind, "野戦");
    EXPECT_EQ(setup.turnLimit, 20);
    EXPECT_EQ(setup.pieceLimit, 5);
    EXPECT_TRUE(setup.escapable);
    EXPECT_EQ(setup.powerMode, 3);
    EXPECT_EQ(setup.countryName, "敵の前衛");
    EXPECT_EQ(setup.dropItem, "薬");
    EXPECT_EQ(setup.dropTurnLimit, 9);
    EXPECT_EQ(setup.dropRate, 0.25F);
    EXPECT_EQ(setup.enemyLevel, 5);
    EXPECT_EQ(setup.slots[kFieldColumns + 4].unit, "盗賊");
    CBattleScene fromTeam;
    FillBattleFromSet(fromTeam, "軍団戦", context);
    EXPECT_EQ(fromTeam.GetSetup().enemyCountry, "他国");
    EXPECT_EQ(fromTeam.GetSetup().battleKind, "攻城");
    EXPECT_EQ(fromTeam.GetSetup().fieldLength, 4);
    EXPECT_EQ(fromTeam.GetSetup().slots[5].unit, "雑兵");
    // Without a kind of the set or team, the country's; none at all faults.
    data.definitions.countries["敵国"]->battleKind = "";
    CBattleScene faulty;
    EXPECT_EQ(BoxCodes([&] { FillBattleFromSet(faulty, "無主", context); }), "40227-184");
    EXPECT_EQ(BoxCodes([&] { FillBattleFromSet(faulty, "宙", context); }), "40227-180");
    EXPECT_EQ(BoxCodes([&] { FillBattleFromSet(faulty, "無種", context); }), "40227-211");
    data.definitions.countries["敵国"]->battleKind = "籠城";
    FillBattleFromSet(faulty, "無種", context);
    EXPECT_EQ(faulty.GetSetup().battleKind, "籠城");
}

} // namespace
