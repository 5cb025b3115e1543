#include "BattleSceneFixture.h"

#include "core/CException.h"
#include "game/battle/scene/BattleTerms.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/ScriptContainers.h"

namespace {

std::string DescribeBattleValue(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool: return value.GetBool() ? "true" : "false";
    case kTypeInt: return std::to_string(value.GetInt());
    case kTypeFloat: return "float " + std::to_string(value.GetFloat());
    case kTypeString: return "\"" + value.GetString() + "\"";
    case kTypePath: return "path " + value.GetPath()->GetText();
    case kTypeCommand: return "@" + value.GetCommand()->GetName();
    case kTypeVoid: return "void";
    case kTypeVector: {
        std::string text = "[";
        const CScriptVector& vector = *value.GetVector();
        for (int32_t i = 0; i < vector.GetCount(); ++i) text += (i ? ", " : "") + DescribeBattleValue(*vector.GetAt(i));
        return text + "]";
    }
    default: return "type " + std::to_string(value.GetCode());
    }
}

template <class Table>
auto& DefineRecord(Table& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<typename Table::mapped_type::element_type>();
    slot->id = id;
    return *slot;
}

// An expression of the battle script and what it gives: a value as
// DescribeBattleValue writes it, or "box " and the codes of its boxes.
struct CBattleRow {
    const char* expression;
    const char* want;
};

class BattleBuiltinFamiliesTest : public BattleSceneTest {
protected:
    // The scene over the usual three pieces: P剣士 (1, 1), P雑兵 (3, 1) and
    // the temporary T000_盗賊 (5, 2); 弓兵 and 騎兵 stand by.
    CBattleScene& Fight(const std::function<void(BattleSetup&)>& prepare = {}) {
        CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}, {"盗賊", 5, 2, true}}, prepare);
        (void)TakeTrace();
        return scene;
    }
    // Compiled by the real compiler in the scene's environment, then run.
    std::string Eval(const std::string& text) {
        CScriptEnvironment environment(m_scene, m_scene);
        const CExpression expression = CompileExpressionText(environment, text, false);
        if (expression.IsEmpty()) return "refused";
        return DescribeBattleValue(EvaluateExpression(environment, expression));
    }
    void Run(const std::vector<CBattleRow>& rows) {
        for (const CBattleRow& row : rows) {
            const std::string want = row.want;
            std::string got;
            if (want.rfind("box ", 0) == 0) {
                got = "box " + BoxCodes([&] { got = Eval(row.expression); });
            } else {
                got = Eval(row.expression);
            }
            EXPECT_TRUE(got == want) << EngineTextToNative(row.expression) << "\n  gives " << EngineTextToNative(got)
                                     << "\n  wanted " << EngineTextToNative(want);
        }
    }
    CBattleStateDefinition& DefineStatus(const std::string& id, const std::string& kind, const CCommand& effect) {
        CBattleStateDefinition& state = AddState(data.definitions, id, effect, kind);
        state.explanation = id + "の説明";
        return state;
    }
};

TEST_F(BattleBuiltinFamiliesTest, PowerAndParameters) {
    data.user.current.play.units["剣士"].slotNum = 3;
    Fight();
    GiveStatus("P剣士", "攻", 5);
    GiveStatus("P剣士", "運", 50);
    Run({
        {"Battle_PiecePowerNowSet(\"P剣士\", 500)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "100"},
        {"Battle_PiecePowerNowSet(\"P剣士\", -5)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "0"},
        {"Battle_PiecePowerNowSet(\"P剣士\", 7)", "void"},
        {"Battle_PiecePowerNowMultiply(\"P剣士\", 0.5)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "4"},
        // Summed in 64 bits: a 32-bit sum would wrap below zero.
        {"Battle_PiecePowerNowAdd(\"P剣士\", 2147483647)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "100"},
        {"Battle_PiecePowerNowMultiply(\"P剣士\", -100000000000.0)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "0"},
        {"Battle_PiecePowerMaxSet(\"P剣士\", 200000000)", "void"},
        {"Battle_GetPiecePowerMax(\"P剣士\")", "99999999"},
        {"Battle_PiecePowerNowSet(\"P剣士\", 250)", "void"},
        {"Battle_PiecePowerMaxSet(\"P剣士\", 100)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "100"},
        {"Battle_PiecePowerMaxMultiply(\"P剣士\", 100000000000.0)", "void"},
        {"Battle_GetPiecePowerMax(\"P剣士\")", "99999999"},
        {"Battle_PiecePowerMaxAdd(\"P剣士\", -99999899)", "void"},
        {"Battle_GetPiecePowerMax(\"P剣士\")", "100"},
        {"Battle_PiecePowerMaxMultiply(\"P剣士\", 1.5)", "void"},
        {"Battle_GetPiecePowerMax(\"P剣士\")", "150"},
        {"Battle_PiecePowerMaxAdd(\"P剣士\", 2147483647)", "void"},
        {"Battle_GetPiecePowerMax(\"P剣士\")", "99999999"},
        {"Battle_PiecePowerMaxSet(\"P剣士\", 200)", "void"},
        {"Battle_PiecePowerNowSet(\"P剣士\", 150)", "void"},
        {"Battle_GetPiecePowerRate(\"P剣士\")", "float 0.750000"},
        {"Battle_PiecePowerMaxSet(\"P雑兵\", 0)", "void"},
        {"Battle_GetPiecePowerRate(\"P雑兵\")", "float 0.000000"},
        {"Battle_PiecePowerMaxSet(\"P雑兵\", 40)", "void"},
        {"Battle_PiecePowerRecoverAll(false)", "void"},
        {"Battle_GetPiecePowerNow(\"P雑兵\")", "40"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "150"},
        {"Battle_PiecePowerRecoverAll(true)", "void"},
        {"Battle_GetPiecePowerNow(\"P剣士\")", "200"},
        {"Battle_PieceAttackSet(\"P剣士\", 120)", "void"},
        {"Battle_GetPieceBaseAttack(\"P剣士\")", "99"},
        {"Battle_PieceAttackAdd(\"P剣士\", 2147483647)", "void"},
        {"Battle_GetPieceBaseAttack(\"P剣士\")", "99"},
        {"Battle_GetPieceEffectAttack(\"P剣士\")", "99"},
        {"Battle_PieceAttackSet(\"P剣士\", 20)", "void"},
        {"Battle_GetPieceEffectAttack(\"P剣士\")", "25"},
        {"Battle_PieceDefenseSet(\"P剣士\", -3)", "void"},
        {"Battle_GetPieceBaseDefense(\"P剣士\")", "0"},
        {"Battle_PieceDefenseAdd(\"P剣士\", 7)", "void"},
        {"Battle_GetPieceEffectDefense(\"P剣士\")", "7"},
        {"Battle_PieceSpeedSet(\"P剣士\", 100)", "void"},
        {"Battle_PieceSpeedAdd(\"P剣士\", -1)", "void"},
        {"Battle_GetPieceBaseSpeed(\"P剣士\")", "98"},
        {"Battle_GetPieceEffectSpeed(\"P剣士\")", "98"},
        {"Battle_PieceCriticalAdd(\"P剣士\", 1000)", "void"},
        {"Battle_GetPieceBaseCritical(\"P剣士\")", "100"},
        // Luck counts five times over: past the base's own limit.
        {"Battle_GetPieceEffectCritical(\"P剣士\")", "350"},
        {"Battle_PieceCriticalSet(\"P剣士\", -1)", "void"},
        {"Battle_GetPieceBaseCritical(\"P剣士\")", "0"},
        {"Battle_PieceTimeCountSet(\"P剣士\", -1)", "void"},
        {"Battle_GetPieceWaitCount(\"P剣士\")", "-1"},
        {"Battle_PieceTimeCountSet(\"P剣士\", 3)", "void"},
        {"Battle_PieceTimeCountAdd(\"P剣士\", -5)", "void"},
        {"Battle_GetPieceWaitCount(\"P剣士\")", "0"},
        {"Battle_PieceTimeCountSet(\"P剣士\", 2147483647)", "void"},
        {"Battle_GetPieceWaitCount(\"P剣士\")", "10000"},
        {"Battle_PieceVolatileHateSet(\"P剣士\", 200000000)", "void"},
        {"Battle_GetPieceBaseVolatileHate(\"P剣士\")", "99999999"},
        {"Battle_PieceVolatileHateAdd(\"P剣士\", 2147483647)", "void"},
        {"Battle_GetPieceEffectVolatileHate(\"P剣士\")", "99999999"},
        {"Battle_PieceAccumlateHateAdd(\"P剣士\", -5)", "void"},
        {"Battle_GetPieceBaseAccumlateHate(\"P剣士\")", "0"},
        {"Battle_PieceAccumlateHateSet(\"P剣士\", 12)", "void"},
        {"Battle_GetPieceEffectAccumlateHate(\"P剣士\")", "12"},
        {"Battle_GetPieceLevel(\"P剣士\")", "1"},
        {"Battle_GetPieceSlotNum(\"P剣士\")", "3"},
        {"Battle_GetUnitPowerRate(\"弓兵\")", "float 1.000000"},
        {"Battle_GetUnitPowerRate(\"旅人\")", "float 0.000000"},
        {"Battle_GetPiecePowerNow(\"無\")", "box 40035-468"},
        {"Battle_PieceAttackSet(\"\", 1)", "box 40035-468"},
        {"Battle_PiecePowerNowSet(\"P剣士\", 1.5)", "refused"},
    });
}

TEST_F(BattleBuiltinFamiliesTest, TechsAbilitiesAndStates) {
    DefineStatus("力", "強化", StatusEffect("攻", 3)).className = "強化系";
    data.definitions.battleStates["力"]->level = 2;
    DefineStatus("守", "守備", StatusEffect("防", -20));
    DefineStatus("速", "加速", StatusEffect("速", 0, 150.0F));
    DefineStatus("反", "反撃", TraitEffect("反撃", true));
    DefineStatus("臆", "臆病", TraitEffect("ブレイブ不可"));
    auto& sword = data.definitions.items["名剣"];
    sword = std::make_unique<CItemDefinition>();
    sword->id = "名剣";
    CCommand granted("戦闘状態");
    granted.AddStringParam("id", "力");
    sword->effects.push_back(granted);
    Fight();
    // The same state in each of the four blocks, under each block's key.
    for (int block = 1; block < kStateBlockCount; ++block) Battle().AddState(block, "P剣士", "力", "源", "名剣", "名");
    Run({
        {"Battle_PieceTechAdd(\"P剣士\", \"斬撃\")", "void"},
        {"Battle_GetPieceTechNum(\"P剣士\")", "4"},
        {"Battle_PieceTechAdd(\"P剣士\", \"新技\")", "void"},
        {"Battle_GetPieceTechKind(\"P剣士\", 4)", "\"新技\""},
        {"Battle_PieceTechRemove(\"P剣士\", \"新技\")", "void"},
        {"Battle_PieceTechRemove(\"P剣士\", \"無い技\")", "void"},
        {"Battle_GetPieceTechNum(\"P剣士\")", "4"},
        {"Battle_GetPieceTechKind(\"P剣士\", 0)", "\"斬撃\""},
        {"Battle_GetPieceTechKind(\"P剣士\", -1)", "box 40222-2488"},
        {"Battle_GetPieceTechKind(\"P剣士\", 4)", "box 40222-2488"},
        {"Battle_GetPieceAbilityNum(\"P剣士\")", "0"},
        {"Battle_GetPieceAbilityKind(\"P剣士\", 0)", "box 40222-2532"},
        {"Battle_PieceAbilityAdd(\"P剣士\", \"見切り\")", "void"},
        {"Battle_PieceAbilityAdd(\"P剣士\", \"見切り\")", "void"},
        {"Battle_GetPieceAbilityNum(\"P剣士\")", "1"},
        {"Battle_GetPieceAbilityKind(\"P剣士\", 0)", "\"見切り\""},
        {"Battle_PieceAbilityRemove(\"P剣士\", \"見切り\")", "void"},
        {"Battle_GetPieceAbilityNum(\"P剣士\")", "0"},
        {"Battle_PieceAttributeSet(\"P剣士\", \"水\")", "void"},
        {"Battle_GetPieceAttribute(\"P剣士\")", "\"水\""},
        {"Battle_GetPieceStateNum(\"P剣士\", 0)", "0"},
        {"Battle_GetPieceStateKey(\"P剣士\", 0, 0)", "box 40222-2632"},
        {"Battle_PieceStateAdd(\"P剣士\", \"力\", \"鼓舞\")", "void"},
        {"Battle_GetPieceStateNum(\"P剣士\", 0)", "1"},
        {"Battle_GetPieceStateKey(\"P剣士\", 0, 0)", "\"強化\""},
        {"Battle_GetPieceStateID(\"P剣士\", 0, \"強化\")", "\"力\""},
        {"Battle_GetPieceStateKind(\"P剣士\", 0, \"強化\")", "\"強化\""},
        {"Battle_GetPieceStateSource(\"P剣士\", 0, \"強化\")", "\"\""},
        {"Battle_GetPieceStateFactor(\"P剣士\", 0, \"強化\")", "\"\""},
        {"Battle_GetPieceStateName(\"P剣士\", 0, \"強化\")", "\"鼓舞\""},
        {"Battle_GetPieceStateExplain(\"P剣士\", 0, \"強化\")", "\"攻＋3\""},
        {"Battle_IsPieceStateExistKey(\"P剣士\", 0, \"強化\")", "true"},
        {"Battle_IsPieceStateExistKey(\"P剣士\", 0, \"無\")", "false"},
        {"Battle_IsPieceStateExistID(\"P剣士\", 0, \"力\")", "true"},
        {"Battle_IsPieceStateExistKind(\"P剣士\", 0, \"強化\")", "true"},
        {"Battle_IsPieceStateExistKind(\"P剣士\", 0, \"守備\")", "false"},
        {"Battle_IsPieceStateExistGroup(\"P剣士\", 0, \"強化系\", 1)", "false"},
        {"Battle_IsPieceStateExistGroup(\"P剣士\", 0, \"強化系\", 2)", "true"},
        {"Battle_IsPieceStateExistItem(\"P剣士\", 0, \"強化\")", "true"},
        // The other three blocks: counted, walked, read and asked alike.
        {"Battle_GetPieceStateNum(\"P剣士\", 1)", "1"},
        {"Battle_GetPieceStateKey(\"P剣士\", 1, 0)", "\"強化＠名剣＠源\""},
        {"Battle_GetPieceStateSource(\"P剣士\", 1, \"強化＠名剣＠源\")", "\"源\""},
        {"Battle_GetPieceStateFactor(\"P剣士\", 1, \"強化＠名剣＠源\")", "\"名剣\""},
        {"Battle_GetPieceStateName(\"P剣士\", 2, Battle_GetPieceStateKey(\"P剣士\", 2, 0))", "\"名\""},
        {"Battle_IsPieceStateExistID(\"P剣士\", 3, \"力\")", "true"},
        {"Battle_IsPieceStateExistItem(\"P剣士\", 1, \"強化＠名剣＠源\")", "true"},
        {"Battle_IsPieceStateExistItem(\"P剣士\", 2, Battle_GetPieceStateKey(\"P剣士\", 2, 0))", "true"},
        {"Battle_IsPieceStateExistItem(\"P剣士\", 3, Battle_GetPieceStateKey(\"P剣士\", 3, 0))", "true"},
        {"Battle_IsPieceStateExistItem(\"P剣士\", 1, \"無\")", "box 40222-2853"},
        // Blocks outside 0..3: empty to counts and tests, faults to lookups.
        {"Battle_GetPieceStateNum(\"P剣士\", -1)", "0"},
        {"Battle_GetPieceStateNum(\"P剣士\", 6)", "0"},
        {"Battle_GetPieceStateNum(\"P剣士\", 2147483647)", "0"},
        {"Battle_IsPieceStateExistKey(\"P剣士\", 4, \"強化\")", "false"},
        {"Battle_IsPieceStateExistID(\"P剣士\", -1, \"力\")", "false"},
        {"Battle_IsPieceStateExistKind(\"P剣士\", 6, \"強化\")", "false"},
        {"Battle_IsPieceStateExistGroup(\"P剣士\", 2147483647, \"強化系\", 9)", "false"},
        {"Battle_GetPieceStateKey(\"P剣士\", 6, 0)", "box 40222-2632"},
        {"Battle_GetPieceStateKey(\"P剣士\", 0, -1)", "box 40222-2632"},
        {"Battle_GetPieceStateID(\"P剣士\", -1, \"強化\")", "box 40222-2660"},
        {"Battle_GetPieceStateID(\"P剣士\", 0, \"無\")", "box 40222-2660"},
        {"Battle_GetPieceStateKind(\"P剣士\", 0, \"\")", "box 40222-2687"},
        {"Battle_GetPieceStateSource(\"P剣士\", 4, \"強化\")", "box 40222-2714"},
        {"Battle_GetPieceStateFactor(\"P剣士\", 0, \"無\")", "box 40222-2741"},
        {"Battle_GetPieceStateName(\"P剣士\", 0, \"無\")", "box 40222-2768"},
        {"Battle_GetPieceStateExplain(\"P剣士\", 6, \"強化\")", "box 40222-2795"},
        {"Battle_IsPieceStateExistItem(\"P剣士\", -1, \"強化\")", "box 40222-2853"},
        // Explanations: ＋, －, ％ by the value block; others the 説明.
        {"Battle_PieceStateAdd(\"P剣士\", \"守\", \"\")", "void"},
        {"Battle_GetPieceStateExplain(\"P剣士\", 0, \"守備\")", "\"防－20\""},
        {"Battle_PieceStateAdd(\"P剣士\", \"速\", \"\")", "void"},
        {"Battle_GetPieceStateExplain(\"P剣士\", 0, \"加速\")", "\"速＋150％\""},
        {"Battle_PieceStateAdd(\"P剣士\", \"反\", \"\")", "void"},
        {"Battle_GetPieceStateExplain(\"P剣士\", 0, \"反撃\")", "\"反の説明\""},
        {"Battle_PieceStateRemove(\"P剣士\", \"力\")", "void"},
        {"Battle_PieceStateRemove(\"P剣士\", \"無\")", "void"},
        {"Battle_IsPieceStateExistID(\"P剣士\", 0, \"力\")", "false"},
        // A volatile trait is used up by the test; ブレイブ不可 is kept.
        {"Battle_PieceStateCheckBehavior(\"P剣士\", \"反撃\")", "void"},
        {"Battle_IsPieceStateExistKey(\"P剣士\", 0, \"反撃\")", "false"},
        {"Battle_IsUseBrave(\"P剣士\")", "true"},
        {"Battle_PieceStateAdd(\"P剣士\", \"臆\", \"\")", "void"},
        {"Battle_IsUseBrave(\"P剣士\")", "false"},
        {"Battle_IsUseBrave(\"P剣士\")", "false"},
        {"Battle_GetPieceTechNum(\"無\")", "box 40035-468"},
        {"Battle_GetPieceStateNum(\"\", 0)", "box 40035-468"},
    });
    // A value block that leaves the value alone explains by the 効果's add.
    auto& entry = static_cast<CBattleStateValueEntry&>(*Battle().GetPiece("P剣士").states[1].begin()->second);
    entry.value = CBattleParamModifier{};
    Run({{"Battle_GetPieceStateExplain(\"P剣士\", 1, \"強化＠名剣＠源\")", "\"攻3\""}});
    data.definitions.battleStates["力"]->effect = StatusEffect("攻", -3);
    Run({{"Battle_GetPieceStateExplain(\"P剣士\", 1, \"強化＠名剣＠源\")", "\"攻3\""}});
}

TEST_F(BattleBuiltinFamiliesTest, FieldPiecesAndStandBy) {
    data.definitions.battleFields["草原"]->back = "青空";
    DefineRecord(data.definitions.battleBacks, "青空").background = CCommand("空");
    data.definitions.units["旅人"]->troop = CCommand("旅団");
    data.definitions.units["騎兵"]->troop = CCommand("騎馬隊");
    data.definitions.units["剣士"]->troop = CCommand("剣士隊");
    Fight([](BattleSetup& setup) { setup.fieldLength = 5; });
    CBattleTestAccess::SetActing(Battle(), "P剣士");
    Run({
        {"Battle_GetFieldPiece(1, 1)", "\"P剣士\""},
        {"Battle_GetFieldPiece(5, 2)", "\"T000_盗賊\""},
        {"Battle_GetFieldPiece(5, 0)", "\"\""},
        {"Battle_GetFieldPiece(6, 0)", "box 40035-2289"},
        {"Battle_GetFieldPanel(0, 3)", "box 40035-2291"},
        {"Battle_GetFieldEffect(-1, 0)", "box 40035-2289"},
        {"Battle_GetFieldObject(2147483647, 2147483647)", "box 40035-2289"},
        {"Battle_GetFieldWall(0, -1)", "box 40035-2291"},
        {"Battle_GetFieldPanel(1, 2)", "\"林\""},
        {"Battle_GetFieldPanel(0, 0)", "\"草\""},
        {"Battle_GetFieldWall(4, 0)", "\"柵\""},
        {"Battle_GetFieldObject(5, 1)", "\"的\""},
        {"Battle_GetFieldPieceX(\"P剣士\")", "1"},
        {"Battle_GetFieldPieceY(\"T000_盗賊\")", "2"},
        {"Battle_GetFieldPieceX(\"P弓兵\")", "box 40222-1891"},
        {"Battle_GetFieldPieceY(\"P弓兵\")", "box 40222-1913"},
        {"Battle_GetFieldPieceX(\"無\")", "box 40035-2318"},
        {"Battle_IsFieldOnPiece(\"P剣士\")", "true"},
        {"Battle_IsFieldOnPiece(\"P弓兵\")", "false"},
        {"Battle_IsFieldOnPiece(\"無\")", "false"},
        {"Battle_IsFieldOnUnit(\"雑兵\")", "true"},
        {"Battle_IsFieldOnUnit(\"弓兵\")", "false"},
        {"Battle_GetFieldPieceNum(true)", "1"},
        {"Battle_GetFieldPieceNum(false)", "2"},
        {"Battle_GetShortFieldPieceNum(false)", "2"},
        {"Battle_GetFieldSpaceNum(true)", "8"},
        {"Battle_GetFieldSpaceNum(false)", "6"},
        {"Battle_GetFieldNearSpace(true, 1, 1)", "[1, 0]"},
        {"Battle_GetFieldNearSpace(true, 0, 0)", "[0, 0]"},
        {"Battle_GetFieldNearSpace(true, 6, 0)", "box 40035-2289"},
        {"Battle_GetFieldLengs(true)", "3"},
        {"Battle_GetFieldLengs(false)", "5"},
        {"Battle_IsValidFieldShift(true)", "false"},
        {"Battle_FieldPieceAdd(true, 0, 0, \"騎兵\", true)", "\"T001_騎兵\""},
        {"Battle_FieldPieceAdd(true, 0, 2, \"騎兵\", true)", "\"T002_騎兵\""},
        {"Battle_GetFieldPiece(0, 0)", "\"T001_騎兵\""},
        {"Battle_GetFieldPieceNum(true)", "3"},
        {"Battle_GetFieldNearSpace(true, 0, 0)", "[0, 1]"},
        // The piece standing there is taken off.
        {"Battle_FieldPieceSet(\"P弓兵\", 0, 0)", "\"T001_騎兵\""},
        {"Battle_IsFieldOnPiece(\"T001_騎兵\")", "false"},
        {"Battle_FieldPieceSet(\"P弓兵\", 0, 1)", "\"\""},
        {"Battle_GetFieldPiece(0, 0)", "\"\""},
        {"Battle_FieldPieceSet(\"P弓兵\", 70, 1)", "box 40035-2289"},
        {"Battle_FieldPieceRemove(\"P弓兵\")", "void"},
        {"Battle_FieldPieceRemove(\"P弓兵\")", "void"},
        {"Battle_GetFieldPiece(0, 1)", "\"\""},
        {"Battle_FieldPieceRemove(\"無\")", "box 40035-2318"},
        {"Battle_IsPieceExist(\"T002_騎兵\")", "true"},
        {"Battle_FieldPieceRemove(\"T002_騎兵\")", "void"},
        {"Battle_DeletePiece(\"T002_騎兵\")", "void"},
        {"Battle_IsPieceExist(\"T002_騎兵\")", "false"},
        {"Battle_DeletePiece(\"T002_騎兵\")", "box 40035-452"},
        {"Battle_IsPieceFieldLock(\"\")", "false"},
        {"Battle_IsFieldLock(\"\")", "box 40035-468"},
        {"Battle_IsPieceFieldLock(\"P剣士\")", "false"},
        {"Battle_PieceFieldLock(\"P剣士\")", "void"},
        {"Battle_IsFieldLock(\"P剣士\")", "true"},
        {"Battle_IsPiecePlayer(\"P雑兵\")", "false"},
        {"Battle_IsPieceLeft(\"P雑兵\")", "false"},
        {"Battle_IsPiecePlayer(\"P剣士\")", "true"},
        {"Battle_IsPieceLeft(\"P剣士\")", "true"},
        {"Battle_GetUnitBattleParty(\"剣士\")", "@剣士隊"},
        {"Battle_PieceTransform(\"騎兵\")", "void"},
        {"Battle_GetPieceUnitID(\"P剣士\")", "\"剣士\""},
        {"Battle_GetPieceTransformID(\"P剣士\")", "\"騎兵\""},
        {"Battle_GetUnitBattleParty(\"剣士\")", "@騎馬隊"},
        {"Battle_GetUnitBattleParty(\"旅人\")", "@旅団"},
        {"Battle_GetUnitBattleParty(\"無\")", "box 40055-597"},
        {"Battle_IsExistUnit(\"雑兵\")", "true"},
        {"Battle_IsExistUnit(\"旅人\")", "false"},
        {"Battle_GetUnitPieceID(\"雑兵\")", "\"P雑兵\""},
        {"Battle_GetUnitPieceID(\"旅人\")", "box 40222-3094"},
        {"Battle_GetStandByPieceNum()", "2"},
        {"Battle_IsStandByPiece(\"弓兵\")", "true"},
        {"Battle_IsStandByPiece(\"剣士\")", "false"},
        {"Battle_PieceListLock()", "void"},
        {"Battle_AddPieceListFree(\"P騎兵\")", "\"P騎兵\""},
        {"Battle_GetBack()", "@空"},
    });
    EXPECT_TRUE(Battle().GetSide(true).listLock);
    EXPECT_EQ(Battle().GetSide(true).freedIds, (std::vector<std::string>{"P騎兵"}));
    EXPECT_EQ(Battle().CheckInvariants(), "");
}

// A deleted piece leaves the scene's reservation and selection behind it.
TEST_F(BattleBuiltinFamiliesTest, ADeletedPieceLeavesTheScenesLists) {
    Fight();
    Run({{"Battle_ReservePieceAction(\"T000_盗賊\", \"斬撃\", 1, 1, 5)", "void"},
         {"Battle_ReservePieceAction(\"P雑兵\", \"斬撃\", 1, 1, 5)", "void"},
         {"Battle_FieldPieceRemove(\"T000_盗賊\")", "void"},
         {"Battle_DeletePiece(\"T000_盗賊\")", "void"}});
    EXPECT_EQ(m_scene->GetReservedActions().count("T000_盗賊"), 0u);
    EXPECT_EQ(m_scene->GetReservedActions().count("P雑兵"), 1u);
    m_scene->SetEffectTarget("P雑兵");
    Run({{"Battle_FieldPieceRemove(\"P雑兵\")", "void"}, {"Battle_DeletePiece(\"P雑兵\")", "void"}});
    EXPECT_TRUE(m_scene->GetReservedActions().empty());
    EXPECT_EQ(m_scene->GetEffectTarget(), "");
    EXPECT_EQ(Battle().CheckInvariants(), "");
}

} // namespace
