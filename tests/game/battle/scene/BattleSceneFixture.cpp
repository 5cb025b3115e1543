/*
 * Builds the small campaign, script and window that a battle scene needs, starts the scene over a
 * given formation, and gathers what it reports. Scene lines and script lines go into one shared
 * list, which keeps their true order and which TakeTrace empties. SetUp has to finish before
 * StartBattle, because the scene builds its battle from the play and runs the packed script.
 * Traits and statuses are added to pieces of a battle that is already running.
 */
#include "BattleSceneFixture.h"

#include "core/KeyState.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/SceneTrace.h"

namespace {
// Lives outside the fixture because the scene's sink is a plain function with no object to write
// to.
Lines g_sceneTrace;
void RecordSceneLine(const std::string& line) { g_sceneTrace.push_back(line); }
// Ignores its argument, so every battle draws from the same seed.
uint32_t SceneSeed(uint32_t) { return 7u; }

// The script's Trace lines join the scene's, in the order they come.
class CMergedSink : public CTraceSink {
public:
    // The prefix tells script lines from the scene's own, which begin with "Battle".
    void Trace(const std::string& text) override { g_sceneTrace.push_back("script " + text); }
};
CMergedSink g_mergedSink;
} // namespace

// Pointer, id and side describe the same piece and have to change together. The side is read
// through the pointer, so that is set first.
void CBattleTestAccess::SetActing(CBattle& battle, const std::string& id) {
    battle.m_acting = &battle.GetPiece(id);
    battle.m_actingId = id;
    battle.m_actingSide = battle.m_acting->side;
}

// The formulas take what the effect's option names: damage, critical,
// knockback, brave_rate, rate (the attribute rate). The hates show what
// the formula saw: the attacker's attack and luck, the target's power. The
// brave formula gives damage / 100; the heal formula ten times the healer's
// attack times the rate.
const char* const BattleSceneTest::kScript =
    "struct SSystem_Piece { string $id; string $attribute; int $power_now; int $power_max; float $attack;\n"
    "  float $defense; float $speed; float $critical; float $volatile_hate; float $accumlate_hate; }\n"
    "struct SSystem_AttackResult { int $damage; bool $critical; float $attribute_rate = 1.0; string $knockback;\n"
    "  float $brave_rate = 1.0; int $offence_volatile_hate; int $offence_accumlate_hate;\n"
    "  int $defense_volatile_hate; }\n"
    "struct SSystem_HealingResult { int $heal; }\n"
    "function SSystem_AttackResult SystemCallBack_GetAttackResult(string $tech, SSystem_Piece $a, SSystem_Piece $d,\n"
    "    string $attribute, command $option) {\n"
    "  SSystem_AttackResult $r;\n"
    "  if ($option.IsExistParam(\"damage\")) { $r.damage = Int($option.Param(\"damage\")); }\n"
    "  $r.critical = $option.IsExistParam(\"critical\") || $option.IsExistParam(\"force_critical\");\n"
    "  if ($option.IsExistParam(\"knockback\")) { $r.knockback = String($option.Param(\"knockback\")); }\n"
    "  if ($option.IsExistParam(\"brave_rate\")) { $r.brave_rate = Float($option.Param(\"brave_rate\")); }\n"
    "  if ($option.IsExistParam(\"rate\")) { $r.attribute_rate = Float($option.Param(\"rate\")); }\n"
    "  $r.offence_volatile_hate = Int($a.attack); $r.offence_accumlate_hate = Int($a.critical);\n"
    "  $r.defense_volatile_hate = $d.power_now;\n"
    "  return $r;\n"
    "}\n"
    "function int SystemCallBack_GetBrave(int $damage) { return $damage / 100; }\n"
    "function SSystem_HealingResult SystemCallBack_GetHealingResult(string $tech, SSystem_Piece $h,\n"
    "    SSystem_Piece $t, command $option) {\n"
    "  SSystem_HealingResult $r;\n"
    "  float $rate = Float($option.Param(\"rate\"));\n"
    "  $r.heal = Int($h.attack * 10.0 * $rate);\n"
    "  return $r;\n"
    "}\n"
    "method Main() { Trace(text = \"main\"); }\n"
    "method Action_SetupEntry() { Trace(text = \"setup entry\"); }\n";

void BattleSceneTest::SetUp() {
    GameSceneTest::SetUp();
    BuildBattleWorld(data.definitions);
    CPlayData& play = data.user.current.play;
    play.definitions = &data.definitions;
    play.player.country = "自国";
    play.player.name = "勇者";
    // The play gets its own copies of the initial states, so what a battle changes there leaves
    // the definitions as they were.
    for (const auto& [id, country] : data.definitions.countries) play.countries[id] = country->initialState;
    // Every unit is a campaign unit: enemies too may enter as themselves.
    for (const auto& [id, unit] : data.definitions.units) play.units[id] = unit->initialState;
    // The script has to be on disk before its folder is packed.
    WriteNative("ZELSysGame\\Script\\Battle.txt", WithCrLf(kScript));
    std::string error;
    EXPECT_TRUE(PackFolder(Native("ZELSysGame/Script").string(), error)) << error;
    SetMainWindowLink(&m_window);
    SetSceneTraceSink(RecordSceneLine);
    SetDiagnosticSink(&g_mergedSink);
    // The list outlives the fixture, so lines left by an earlier case are dropped here.
    g_sceneTrace.clear();
}

void BattleSceneTest::TearDown() {
    // The stage stops while the sinks and the window are still connected; they are taken away only
    // afterwards.
    manager.Stop();
    SetSceneTraceSink(nullptr);
    // Releases Ctrl in case a test ended early while holding it, which would speed up the next
    // one.
    SetAsyncKeyDown(17, false);
    // m_window goes away with the fixture, so the link must not outlast it.
    SetMainWindowLink(nullptr);
    GameSceneTest::TearDown();
}

CBattleScene& BattleSceneTest::StartBattle(const std::vector<Placement>& formation,
                                           const std::function<void(BattleSetup&)>& prepare) {
    // The manager receives the scene at the end of this method; the fixture keeps a plain pointer
    // and never deletes it.
    m_scene = new CBattleScene();
    BattleSetup& setup = m_scene->GetSetup();
    setup.field = "草原";
    setup.playerCountry = "自国";
    setup.enemyCountry = "敵国";
    setup.freeTeam = true;
    for (const auto& [unit, column, row, temporary] : formation) {
        // Slots are stored row by row: column 3, row 1 is index kFieldColumns + 3. A column of
        // kFieldColumns or more would land in the next row.
        FormationSlot& slot = setup.slots[static_cast<size_t>(row * kFieldColumns + column)];
        slot.unit = unit;
        slot.temporary = temporary;
    }
    // Runs after the defaults, so a case can override them, for example by turning freeTeam off.
    // An empty function is skipped.
    if (prepare) prepare(setup);
    // Set before the start, because the battle is built during it.
    m_scene->GetBattle().SetSeedSource(SceneSeed);
    manager.StartFirstStage(m_scene);
    return *m_scene;
}

void BattleSceneTest::GiveTrait(const std::string& pieceId, const std::string& trait) {
    // The trait's name doubles as the state's id; it is defined on first use and shared by later
    // pieces.
    if (!data.definitions.battleStates.count(trait)) AddState(data.definitions, trait, TraitEffect(trait), trait);
    Battle().AddState(0, pieceId, trait, "", "", "");
}

// Unlike GiveTrait, this defines the state at every call, with that call's add and rate, under the
// kind's name after "S_".
void BattleSceneTest::GiveStatus(const std::string& pieceId, const std::string& kind, int32_t add, float ratePercent) {
    const std::string id = "S_" + kind;
    AddState(data.definitions, id, StatusEffect(kind, add, ratePercent), id);
    Battle().AddState(0, pieceId, id, "", "", "");
}

Lines BattleSceneTest::TakeTrace() {
    Lines lines;
    // Swapping with an empty list hands over the lines and clears the trace in one step, so no
    // line is returned twice.
    lines.swap(g_sceneTrace);
    return lines;
}

void BattleSceneTest::AddMedal(const std::string& id, const std::string& series, int32_t condition) {
    auto& slot = data.definitions.medals[id];
    // A second call with the same id replaces the earlier definition, and pointers to the old one
    // become invalid.
    slot = std::make_unique<CMedalDefinition>();
    slot->id = id;
    slot->name = id + "名";
    slot->series = series;
    slot->condition = condition;
    slot->imageBattle = "Medal\\" + id;
    slot->imageText = "MedalText\\" + id;
}
