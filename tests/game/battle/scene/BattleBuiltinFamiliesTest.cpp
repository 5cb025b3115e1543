/*
 * Checks the battle functions that scripts can call by compiling short expressions and running
 * them against a live battle scene. A test puts its definitions in place, starts the battle with
 * Fight, then passes tables of expression and wanted text to Run, which goes through Eval and
 * DescribeBattleValue. The rows of a test act on one shared battle, so a row depends on what the
 * rows above it have set, and moving or dropping one changes later answers. Where the script has
 * no getter, the tests look at the battle or scene object directly. The last tests leave the
 * battle to check which names compile in another scene and in voice conditions.
 */
#include "BattleSceneFixture.h"

#include "core/CException.h"
#include "game/battle/scene/BattleModule.h"
#include "game/battle/scene/BattleTerms.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionReader.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/ScriptContainers.h"

namespace {

// The text carries the type as well as the value, so a result of the wrong type fails its row: the
// integer 1 gives 1, the float 1 gives float 1.000000, and the string 1 comes out in quotes. An
// empty string shows as two quotes and so differs from void.
std::string DescribeBattleValue(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool: return value.GetBool() ? "true" : "false";
    case kTypeInt: return std::to_string(value.GetInt());
    case kTypeFloat: return "float " + std::to_string(value.GetFloat());
    case kTypeString: return "\"" + value.GetString() + "\"";
    case kTypePath: return "path " + value.GetPath()->GetText();
    case kTypeCommand: return "@" + value.GetCommand()->GetName();
    case kTypeVoid: return "void";
    // Elements are described by the same function, so nested vectors and quoted strings keep their
    // form. A cell answered as a vector of two integers becomes [1, 0], and an empty vector
    // becomes [].
    case kTypeVector: {
        std::string text = "[";
        const CScriptVector& vector = *value.GetVector();
        for (int32_t i = 0; i < vector.GetCount(); ++i) text += (i ? ", " : "") + DescribeBattleValue(*vector.GetAt(i));
        return text + "]";
    }
    // A type without its own form still gives readable text, so the row fails showing the type's
    // number instead of passing or stopping the test.
    default: return "type " + std::to_string(value.GetCode());
    }
}

// Works on a definition table that maps ids to unique_ptr records. The record type is taken from
// the table itself, so one template serves battle sets, kinds and backs alike.
template <class Table>
auto& DefineRecord(Table& table, const std::string& id) {
    // Indexing creates the slot if the id is new. If it exists, the assignment below destroys the
    // old record, so a reference kept from an earlier call with the same id must not be used
    // again.
    auto& slot = table[id];
    slot = std::make_unique<typename Table::mapped_type::element_type>();
    slot->id = id;
    // The reference is to the heap record and not to the map's slot, so it stays good while other
    // records are added. VictoryTermsByKind relies on this when it edits its battle set after the
    // battle has started.
    return *slot;
}

// An expression of the battle script and what it gives: a value as
// DescribeBattleValue writes it, or "box " and the codes of its boxes.
struct CBattleRow {
    const char* expression;
    const char* want;
};

// Adds to the scene fixture what the tests below share: a standard line-up, evaluation of script
// text, a table runner and a short way to define states. Fight has to come first, because Eval and
// Run work on the scene it starts.
class BattleBuiltinFamiliesTest : public BattleSceneTest {
protected:
    // The scene over the usual three pieces: P剣士 (1, 1), P雑兵 (3, 1) and
    // the temporary T000_盗賊 (5, 2); 弓兵 and 騎兵 stand by.
    CBattleScene& Fight(const std::function<void(BattleSetup&)>& prepare = {}) {
        // The fourth value marks the temporary piece, which is why 盗賊 gets a numbered T id while
        // the other two are called P and the unit's name. Changes to the set-up, such as a field
        // length or a battle set, go in through prepare.
        CBattleScene& scene = StartBattle({{"剣士", 1, 1, false}, {"雑兵", 3, 1, false}, {"盗賊", 5, 2, true}}, prepare);
        (void)TakeTrace();
        return scene;
    }
    // Compiled by the real compiler in the scene's environment, then run.
    std::string Eval(const std::string& text) {
        // A new environment is built for each expression, with the scene given for both arguments.
        // What carries over from one call to the next is therefore the state of the battle and
        // scene, not of the environment.
        CScriptEnvironment environment(m_scene, m_scene);
        const CExpression expression = CompileExpressionText(environment, text, false);
        // An expression that does not compile comes back empty and must not be evaluated. The word
        // refused keeps this apart from a box raised while running: passing 1.5 where a whole
        // power is wanted is refused, while an unknown piece id compiles and then raises a box.
        if (expression.IsEmpty()) return "refused";
        return DescribeBattleValue(EvaluateExpression(environment, expression));
    }
    // Rows run from top to bottom on the same battle. A mismatch is recorded with EXPECT, so the
    // remaining rows still run, and one failed setter can make several later rows fail too; look
    // at the first failure.
    void Run(const std::vector<CBattleRow>& rows) {
        for (const CBattleRow& row : rows) {
            const std::string want = row.want;
            std::string got;
            // A want that starts with box switches the row from comparing the value to comparing
            // the codes of the boxes raised. Something like box 40035-468 is therefore never taken
            // for a returned string, which would be in quotes.
            if (want.rfind("box ", 0) == 0) {
                // The right side is finished before the outer assignment, so the value stored by
                // the lambda is overwritten by the box text. For such a row the codes alone
                // decide.
                got = "box " + BoxCodes([&] { got = Eval(row.expression); });
            } else {
                got = Eval(row.expression);
            }
            // Compares first and prints by hand, so that the texts in the message pass through
            // EngineTextToNative; EXPECT_EQ would print the unconverted strings as well.
            EXPECT_TRUE(got == want) << EngineTextToNative(row.expression) << "\n  gives " << EngineTextToNative(got)
                                     << "\n  wanted " << EngineTextToNative(want);
        }
    }
    // The state's explanation is built from its id, so a row can tell when the written text was
    // used: 反 answers 反の説明. The returned reference lets the caller set further fields, such as
    // className or stack, in the same statement.
    CBattleStateDefinition& DefineStatus(const std::string& id, const std::string& kind, const CCommand& effect) {
        CBattleStateDefinition& state = AddState(data.definitions, id, effect, kind);
        state.explanation = id + "の説明";
        return state;
    }
};

// Checks the limits of a piece's numbers by writing past them and reading back. Setters, adders
// and multipliers are mixed on purpose, since each must clamp its own result.
TEST_F(BattleBuiltinFamiliesTest, PowerAndParameters) {
    // Set before the battle starts and read back by Battle_GetPieceSlotNum, which must answer this
    // 3.
    data.user.current.play.units["剣士"].slotNum = 3;
    Fight();
    // This state separates base from effective attack: a base of 20 reads 25 with it, while a base
    // of 99 still reads 99, so the effective value is limited too.
    GiveStatus("P剣士", "攻", 5);
    // The critical rate counts these 50 points five times: a base of 100 gives 100 + 50 × 5 = 350.
    // The base stops at 100 but the effective value does not.
    GiveStatus("P剣士", "運", 50);
    // Power now stays within 0 and the maximum, and lowering the maximum pulls it down: 250 with a
    // new maximum of 100 reads 100. Multiplying rounds, so 7 × 0.5 = 3.5 gives 4. A maximum of 0
    // gives rate 0 and not a division. Attack, defence and speed clamp on every write: speed 100
    // is stored as 99, so adding -1 gives 98. The wait count may be set to -1, but adding -5 to 3
    // stops at 0. The recover rows pass false for the side of P雑兵 and true for that of P剣士.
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
    // Rates of ±1e300 saturate, then clamp.
    const std::string huge = "1" + std::string(300, '0') + ".0";
    // The order matters. The first call lifts the maximum from 200 to 99999999, without which the
    // second could not bring the current power that high. The last two drive the current power and
    // then the maximum to 0.
    const std::string hostile[][2] = {
        {"Battle_PiecePowerMaxMultiply(\"P剣士\", " + huge + ")", "99999999"},
        {"Battle_PiecePowerNowMultiply(\"P剣士\", " + huge + ")", "99999999"},
        {"Battle_PiecePowerNowMultiply(\"P剣士\", -" + huge + ")", "0"},
        {"Battle_PiecePowerMaxMultiply(\"P剣士\", -" + huge + ")", "0"},
    };
    for (const auto& [call, want] : hostile) {
        // The message is cut to 40 bytes because the rate is written out with some 300 digits.
        EXPECT_EQ(Eval(call), "void") << call.substr(0, 40);
        // Picks the getter from the call's own text: a call with Max in its name is checked
        // against the maximum, the others against the current power.
        EXPECT_EQ(Eval(call.find("Max") != std::string::npos ? "Battle_GetPiecePowerMax(\"P剣士\")"
                                                             : "Battle_GetPiecePowerNow(\"P剣士\")"),
                  want);
    }
}

// Follows the lists a piece carries, its techs, abilities and four blocks of states, through
// adding, counting, reading by index or key, and removing.
TEST_F(BattleBuiltinFamiliesTest, TechsAbilitiesAndStates) {
    // The class name and the level on the next line are there for the group rows, which ask for
    // 強化系 with a level: 1 answers false and 2 answers true for this state of level 2.
    DefineStatus("力", "強化", StatusEffect("攻", 3)).className = "強化系";
    data.definitions.battleStates["力"]->level = 2;
    // This and the next state give the other two forms of explanation: an add below zero reads
    // 防－20, and a rate of 150 with no add reads 速＋150％.
    DefineStatus("守", "守備", StatusEffect("防", -20));
    DefineStatus("速", "加速", StatusEffect("速", 0, 150.0F));
    // The true marks the trait as volatile: the behaviour check further down uses it up. The next
    // state is defined without it and stays after being asked twice.
    DefineStatus("反", "反撃", TraitEffect("反撃", true));
    DefineStatus("臆", "臆病", TraitEffect("ブレイブ不可"));
    // This item is the factor of the states put into blocks 1 to 3. Its effect names the state 力,
    // which links the item to the state that the item rows ask about.
    auto& sword = data.definitions.items["名剣"];
    sword = std::make_unique<CItemDefinition>();
    sword->id = "名剣";
    CCommand granted("戦闘状態");
    granted.AddStringParam("id", "力");
    sword->effects.push_back(granted);
    Fight();
    // The same state in each of the four blocks, under each block's key.
    for (int block = 1; block < kStateBlockCount; ++block) Battle().AddState(block, "P剣士", "力", "源", "名剣", "名");
    // In block 0 a state's key is its kind, 強化. In block 1 the key joins kind, factor and source
    // as 強化＠名剣＠源, so the same state from another source would get a key of its own. The keys of
    // blocks 2 and 3 are fetched by nested calls and not spelled out. Adding an ability twice
    // leaves one, and removing a missing tech or state does nothing. Counts and existence tests
    // accept a bad block number, while lookups raise a box whose second code differs by function.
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
    // The default modifier changes nothing. The cast needs an entry made from a ステータス effect;
    // block 1 holds the one entry of 力 added above, and removing 力 by script has left it there.
    entry.value = CBattleParamModifier{};
    Run({{"Battle_GetPieceStateExplain(\"P剣士\", 1, \"強化＠名剣＠源\")", "\"攻3\""}});
    // The add now has a minus, yet the wanted text stays 攻3, since this fallback writes the number
    // without its sign.
    data.definitions.battleStates["力"]->effect = StatusEffect("攻", -3);
    Run({{"Battle_GetPieceStateExplain(\"P剣士\", 1, \"強化＠名剣＠源\")", "\"攻3\""}});
}

// The explanation of a value state by the first of its value block's add,
// add rate and rate that moves the value, whichever form its "add" takes: a
// whole number adds to the value, a percent (the sample's 闘志, add = 10%) to
// its rate. Each row is a state of its own 種別, so of its own key in block
// 0, added as often as the row says (stacks merge into one entry).
TEST_F(BattleBuiltinFamiliesTest, ExplanationsReadBothFormsOfAdd) {
    // Makes the whole-number form of add, which moves the value itself: 3 on attack means three
    // points.
    auto whole = [](int32_t n) {
        CVariant v;
        v.SetInt(n);
        return v;
    };
    // Makes the percent form, which moves the rate. The argument is in hundredths, so 10.0 stands
    // for 10%.
    auto percent = [](double p) {
        CVariant v;
        v.SetPercent(p);
        return v;
    };
    // A rate of 100 leaves the value alone, so those rows are explained by their add. A zero add
    // of either form is passed over and the rate is shown instead. The sign before a rate is that
    // of the rate, not of the change, so 80 reads ＋80％ although it lowers the value. Fractions are
    // cut: -12.5 reads －12％.
    const struct {
        const char* kind;
        CVariant add; // empty: no add written
        float rate;
        int times;
        const char* want;
    } rows[] = {
        // An add: its sign and digits.
        {"攻", whole(3), 100.0F, 1, "攻＋3"},
        {"防", whole(-20), 100.0F, 1, "防－20"},
        {"攻", whole(3), 100.0F, 2, "攻＋6"},
        // An add rate (a percent add): its sign, hundredths and ％.
        {"攻", percent(25.0), 100.0F, 1, "攻＋25％"},
        {"攻", percent(10.0), 100.0F, 1, "攻＋10％"},
        {"速", percent(-12.5), 100.0F, 1, "速－12％"},
        {"攻", percent(10.0), 100.0F, 2, "攻＋20％"},
        // A rate other than 1: the rate in hundredths with ％.
        {"速", CVariant(), 150.0F, 1, "速＋150％"},
        {"防", whole(0), 80.0F, 1, "防＋80％"},
        {"防", percent(0.0), 50.0F, 1, "防＋50％"},
    };
    // Filled in the order of the rows, so keys[i] belongs to rows[i]. Its size while filling also
    // numbers the ids, 試0, 試1 and so on.
    std::vector<std::string> keys;
    for (const auto& row : rows) {
        CCommand effect("ステータス");
        effect.AddStringParam("kind", row.kind);
        // An empty variant means that the effect has no add parameter, which is a different case
        // from an add of 0; the table has both.
        if (!row.add.IsEmpty()) effect.AddParam("add", row.add);
        // The rate is written even when it is 100, so the rows differ in their values and not in
        // whether a rate is present.
        effect.AddPercentParam("rate", row.rate);
        const std::string id = "試" + std::to_string(keys.size());
        // A stack of 3 leaves room for the rows that add their state twice. Two adds of 3 then
        // read 攻＋6, and two of 10% read 攻＋20％. The kind is unique to the row, so no state merges
        // with that of another row.
        DefineStatus(id, id + "種", effect).stack = 3;
        keys.push_back(id);
    }
    Fight();
    for (size_t i = 0; i < keys.size(); ++i) {
        // Source, factor and name are left empty. Block 0 uses the kind as key, which is why the
        // lookup below asks for the id followed by 種.
        for (int n = 0; n < rows[i].times; ++n) Battle().AddState(0, "P剣士", keys[i], "", "", "");
        EXPECT_EQ(Eval("Battle_GetPieceStateExplain(\"P剣士\", 0, \"" + keys[i] + "種\")"),
                  "\"" + std::string(rows[i].want) + "\"")
            << EngineTextToNative(rows[i].want);
    }
    // A value block that moves nothing shows the 効果's add as written, a
    // percent with its ％ (the entry's block is set neutral by hand).
    for (const auto& [add, want] : {std::pair{whole(-7), "\"攻7\""}, std::pair{percent(15.0), "\"攻15％\""}}) {
        CCommand effect("ステータス");
        effect.AddStringParam("kind", "攻");
        effect.AddParam("add", add);
        // Swaps the effect in the definition while the state is already on the piece. The new add
        // shows up in the answer, so this fallback reads the definition at the time of the call
        // and not a copy made when the state was added.
        data.definitions.battleStates.at("試0")->effect = effect;
        // The entry from the first row is used again in both rounds; at() throws if the key is not
        // there.
        auto& entry = static_cast<CBattleStateValueEntry&>(*Battle().GetPiece("P剣士").states[0].at("試0種"));
        // Without this reset the entry would still hold the 3 added in the first row and be
        // explained as 攻＋3, and the definition's add would not be consulted.
        entry.value = CBattleParamModifier{};
        EXPECT_EQ(Eval("Battle_GetPieceStateExplain(\"P剣士\", 0, \"試0種\")"), want);
    }
}

// Covers cells, free spaces, temporary pieces, transformation and pieces standing by, with the
// side's own records checked at the end.
TEST_F(BattleBuiltinFamiliesTest, FieldPiecesAndStandBy) {
    // Battle_GetBack goes from the field to its back and on to that record's background command,
    // so the field's name for it and the id defined on the next line must match. The wanted answer
    // is @空.
    data.definitions.battleFields["草原"]->back = "青空";
    DefineRecord(data.definitions.battleBacks, "青空").background = CCommand("空");
    // The three units get different troop commands so that the party rows show whose troop was
    // taken.
    data.definitions.units["旅人"]->troop = CCommand("旅団");
    data.definitions.units["騎兵"]->troop = CCommand("騎馬隊");
    data.definitions.units["剣士"]->troop = CCommand("剣士隊");
    // With length 5 the cells run from 0 to 5 across and 0 to 2 down, as the rows with 6 and 3
    // show by raising a box.
    Fight([](BattleSetup& setup) { setup.fieldLength = 5; });
    // Battle_PieceTransform names no piece and changes the acting one, so P剣士 has to be acting
    // before the rows run.
    CBattleTestAccess::SetActing(Battle(), "P剣士");
    // An x out of range raises a different box from a bad y, and x is tested first. FieldPieceSet
    // answers the id of the piece it pushes off, or an empty string; moving P弓兵 from (0, 0) to (0,
    // 1) also frees its old cell. Taking a piece off the field keeps it in the battle until
    // DeletePiece, after which a second delete raises a box. Temporary ids count on from T000.
    // After the transformation P剣士 keeps its unit id 剣士, but its party is that of 騎兵.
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
    // The lock and the freed id have no getter among the rows, so they are read from the side.
    // Both land on the left side, that of the acting piece P剣士.
    EXPECT_TRUE(Battle().GetSide(true).listLock);
    EXPECT_EQ(Battle().GetSide(true).freedIds, (std::vector<std::string>{"P騎兵"}));
    // Cells, piece list and stand-by pieces have been changed many times above; an empty answer
    // means the battle found no contradiction between them.
    EXPECT_EQ(Battle().CheckInvariants(), "");
}

// A deleted piece leaves the scene's reservation and selection behind it.
TEST_F(BattleBuiltinFamiliesTest, ADeletedPieceLeavesTheScenesLists) {
    Fight();
    // The two reservations let the test see that deleting one piece drops its own and leaves the
    // other. Each piece is taken off the field before it is deleted.
    Run({{"Battle_ReservePieceAction(\"T000_盗賊\", \"斬撃\", 1, 1, 5)", "void"},
         {"Battle_ReservePieceAction(\"P雑兵\", \"斬撃\", 1, 1, 5)", "void"},
         {"Battle_FieldPieceRemove(\"T000_盗賊\")", "void"},
         {"Battle_DeletePiece(\"T000_盗賊\")", "void"}});
    EXPECT_EQ(m_scene->GetReservedActions().count("T000_盗賊"), 0u);
    EXPECT_EQ(m_scene->GetReservedActions().count("P雑兵"), 1u);
    // The target is set while the piece still exists, so the empty target below can come only from
    // the removal or deletion that follows.
    m_scene->SetEffectTarget("P雑兵");
    Run({{"Battle_FieldPieceRemove(\"P雑兵\")", "void"}, {"Battle_DeletePiece(\"P雑兵\")", "void"}});
    EXPECT_TRUE(m_scene->GetReservedActions().empty());
    EXPECT_EQ(m_scene->GetEffectTarget(), "");
    EXPECT_EQ(Battle().CheckInvariants(), "");
}

} // namespace

namespace {

// Covers the order of turns, brave, the selection and reserved actions, first before an order
// exists and then with one built.
TEST_F(BattleBuiltinFamiliesTest, TurnOrderBraveAndSelection) {
    Fight();
    // Before a turn has begun the acting piece is an empty string and not a fault. The turn limit
    // is stored as given, with neither 0 nor a negative number clamped.
    Run({
        {"Battle_GetTurnPiece()", "\"\""},
        {"Battle_IsTurnUnit(\"\")", "false"},
        {"Battle_GetTurnLimit()", "50"},
        {"Battle_SetTurnLimit(0)", "void"},
        {"Battle_GetTurnLimit()", "0"},
        {"Battle_SetTurnLimit(-2147483647)", "void"},
        {"Battle_GetTurnLimit()", "-2147483647"},
    });
    // The order rows need a built order. The acting piece is then set by hand, so the turn rows do
    // not depend on who comes first.
    Battle().BuildOrder();
    CBattleTestAccess::SetActing(Battle(), "P雑兵");
    // The first piece and the length of the order are noted before the rows and compared
    // afterwards, which also shows that the reservations and other calls in between leave the
    // order's head and size as they were.
    const std::string first = Battle().GetOrderPieceId(0);
    const int32_t count = static_cast<int32_t>(Battle().GetOrder().size());
    // Stops the test here if the order is empty, since the rows about position 0 would then have
    // no piece to speak of.
    ASSERT_GT(count, 0);
    // Positions outside the order answer an empty string, and a piece without a place answers -1.
    // Brave is kept from 0 to 10: 3 + 15 reads 10, and 0 - 20 reads 0. The last argument of a
    // reservation becomes the piece's wait count, kept from -1 to 10000, so 20000 reads 10000 and
    // -7 reads -1. The battle speed is stored unchanged, 25 included.
    Run({
        {"Battle_GetTurn()", "1"},
        {"Battle_GetTurnPiece()", "\"P雑兵\""},
        {"Battle_IsTurnPlayer()", "false"},
        {"Battle_IsTurnUnit(\"雑兵\")", "true"},
        {"Battle_IsTurnUnit(\"剣士\")", "false"},
        {"Battle_GetOrderPiece(-1)", "\"\""},
        {"Battle_GetOrderPiece(Battle_GetOrderPieceNum())", "\"\""},
        {"Battle_GetOrderPiece(2147483647)", "\"\""},
        {"Battle_GetOrderByPiece(\"P弓兵\")", "-1"},
        {"Battle_GetOrderByPiece(Battle_GetOrderPiece(0)) == 0", "true"},
        {"Battle_GetOrderEstimate(\"無\", \"斬撃\") == Battle_GetOrderEstimate(\"P剣士\", \"斬撃\")", "true"},
        {"Battle_GetOrderEstimate(\"P剣士\", \"無い技\")", "box 40055-533"},
        {"Battle_GetBrave(true)", "0"},
        {"Battle_BraveAdd(true, 3)", "void"},
        {"Battle_BraveAdd(true, 15)", "void"},
        {"Battle_GetBrave(true)", "10"},
        {"Battle_BraveAdd(true, 2147483647)", "void"},
        {"Battle_GetBrave(true)", "10"},
        {"Battle_BraveAdd(false, -20)", "void"},
        {"Battle_GetBrave(false)", "0"},
        {"Battle_GetSubBrave(true)", "0"},
        {"Battle_GetSelectPiece()", "\"\""},
        {"Battle_IsSelectPiece(\"\")", "true"},
        {"Battle_IsSelectPiece(\"P剣士\")", "false"},
        {"Battle_GetSelectCommand()", "\"\""},
        // Set-up puts the target and summon cells on (1, 1).
        {"Battle_GetSelectFieldX()", "1"},
        {"Battle_GetSelectFieldY()", "1"},
        {"Battle_GetSetupX()", "1"},
        {"Battle_GetSetupY()", "1"},
        {"Battle_GetSummonUnitID()", "\"\""},
        {"Battle_IsPiecePreparing(\"P剣士\")", "false"},
        {"Battle_IsPiecePreparing(\"無\")", "box 40035-468"},
        {"Battle_ReservePieceAction(\"P剣士\", \"斬撃\", 3, 1, 20000)", "void"},
        {"Battle_GetPieceWaitCount(\"P剣士\")", "10000"},
        {"Battle_ReservePieceAction(\"P剣士\", \"突き\", 4, 2, -7)", "void"},
        {"Battle_GetPieceWaitCount(\"P剣士\")", "-1"},
        {"Battle_ReservePieceAction(\"無\", \"斬撃\", 3, 1, 0)", "box 40035-468"},
        {"Battle_ReserveAutoStart(true)", "void"},
        {"Battle_GetBattleSpeed()", "float 1.000000"},
        {"Battle_SetBattleSpeed(25.0)", "void"},
        {"Battle_GetBattleSpeed()", "float 25.000000"},
    });
    EXPECT_EQ(Eval("Battle_GetOrderPieceNum()"), std::to_string(count));
    EXPECT_EQ(Eval("Battle_GetOrderPiece(0)"), "\"" + first + "\"");
    // The tech is chosen through the scene here, to check that the two script functions read the
    // scene's selection.
    m_scene->SetCurrentTech("斬撃");
    EXPECT_EQ(Eval("Battle_IsSelectCommand(\"斬撃\")"), "true");
    EXPECT_EQ(Eval("Battle_GetSelectCommand()"), "\"斬撃\"");
    // P剣士 was reserved twice above. The entry must hold the second call's tech and cell, so a new
    // reservation replaces the old one.
    const ReservedAction& reserved = m_scene->GetReservedActions().at("P剣士");
    EXPECT_EQ(reserved.tech, "突き");
    EXPECT_EQ(reserved.x, 4);
    EXPECT_EQ(reserved.y, 2);
    EXPECT_TRUE(m_scene->IsAutoStartReserved());
    // The limit on speed is applied here and not when it is set: the script read back 25, and
    // after this call the effective speed is 10.
    m_scene->ClampBattleSpeed();
    EXPECT_EQ(m_scene->GetEffectiveSpeed(), 10.0);
}

// Checks what the script learns about the battle as a whole, mostly with nothing special set up,
// so that the default answers are seen.
TEST_F(BattleBuiltinFamiliesTest, InformationTermsResultAndMedals) {
    // The name is made different from the id, because Battle_GetCountry answers the id 敵国 and
    // Battle_GetEnemyName the name 敵の国.
    data.definitions.countries["敵国"]->name = "敵の国";
    // This kind and the battle set below are defined, but the battle is started without naming
    // them. The empty music paths and empty terms in the rows show that a definition is not picked
    // up merely because it exists.
    DefineRecord(data.definitions.battleKinds, "野戦").preparationMusic = CPath("Sound\\準備.ogg");
    data.definitions.battleKinds["野戦"]->battleMusic = CPath("Sound\\交戦.ogg");
    CBattleSetDefinition& set = DefineRecord(data.definitions.battleSets, "初陣");
    set.victoryTerms = CCommand("撃破戦");
    set.victoryTerms.AddStringParam("target", "雑兵");
    // A medal that is defined but not won, for the row that wants false for 勲.
    AddMedal("勲", "系", 1);
    Fight();
    // Without a battle set, a kind or a name the defaults answer.
    Run({
        {"Battle_GetCountry(true)", "\"自国\""},
        {"Battle_GetCountry(false)", "\"敵国\""},
        {"Battle_GetCountryLevel(false)", "1"},
        {"Battle_GetEnemyName()", "\"敵の国\""},
        {"Battle_GetPieceLimit()", "6"},
        {"Battle_IsEscapable()", "false"},
        {"Battle_IsFreeTeam()", "true"},
        {"Battle_GetSetupBGM()", "path "},
        {"Battle_GetBattleBGM()", "path "},
        {"Battle_GetTermsWin()", "\"\""},
        {"Battle_GetTermsTarget()", "\"\""},
        {"Battle_GetTermsTurn()", "50"},
        {"Battle_GetTermsX()", "-1"},
        {"Battle_GetTermsY()", "-1"},
        {"Battle_IsEnd()", "false"},
        {"Battle_ReserveFinish(\"Win\")", "void"},
        {"Battle_ReserveFinish(\"win\")", "box 40223-3726"},
        {"Battle_ReserveFinish(\"\")", "box 40223-3726"},
        {"Battle_GetMedalExistID(0)", "\"\""},
        {"Battle_IsMedalExist(\"勲\")", "false"},
        {"Battle_GetMedalBonusNum(\"無\")", "0"},
        {"Battle_GetMedalBonus(\"無\")", "\"\""},
        {"Battle_GetMedalName(\"無\")", "\"\""},
        {"Battle_GetMedalExplain(\"無\")", "\"\""},
        {"Battle_GetTotalAttack()", "0"},
        {"Battle_GetTotalDied()", "0"},
    });
    // The 1 comes from the Win row. The two refused names after it, win in lower case and the
    // empty string, must not disturb the reservation.
    EXPECT_EQ(m_scene->GetReservedResult(), 1);
    // An unknown medal id enters the won-map and is counted from then on.
    const std::string medals = Eval("Battle_GetMedalNum()");
    // This question changes state: asking about an id not yet known adds it. The count was taken
    // just before, so that the next line can expect exactly one more.
    EXPECT_EQ(Eval("Battle_IsMedalExist(\"無い章\")"), "false");
    EXPECT_EQ(Eval("Battle_GetMedalNum()"), std::to_string(std::stoi(medals) + 1));
    // What the scene answers, the built-ins answer unchanged.
    EXPECT_EQ(Eval("Battle_GetRank()"), "\"" + m_scene->GetRank() + "\"");
    EXPECT_EQ(Eval("Battle_GetMVP()"), "\"" + m_scene->GetMvp() + "\"");
    EXPECT_EQ(Eval("Battle_AddMoneyBonus()"), std::to_string(m_scene->GetMoneyBonus()));
    EXPECT_EQ(Eval("Battle_GetDropItem()"), "\"" + m_scene->GetDropItem() + "\"");
    EXPECT_EQ(Eval("Battle_CheckMedalPeaceFull()"), m_scene->CheckMedalPeaceful() ? "true" : "false");
    EXPECT_EQ(Eval("Battle_GetCityNum()"),
              std::to_string(data.user.current.play.GetPlayerCountryState().cities.size()));
    // Result 3 ends the battle but is neither a win nor a stop, so the three questions are shown
    // to be separate.
    Battle().RecordResult(3);
    Run({{"Battle_IsEnd()", "true"}, {"Battle_IsWin()", "false"}, {"Battle_IsStop()", "false"}});
}

// The terms of each kind, read back from the battle set.
TEST_F(BattleBuiltinFamiliesTest, VictoryTermsByKind) {
    // The reference is kept so that the terms can be replaced during the battle. The built-ins
    // read them from this record at each call, which lets one battle serve all the cases.
    CBattleSetDefinition& set = DefineRecord(data.definitions.battleSets, "初陣");
    DefineRecord(data.definitions.battleKinds, "野戦").preparationMusic = CPath("Sound\\準備.ogg");
    // Names the set and the kind this time, in contrast to the test before. The country name given
    // here also takes the place of the enemy country's own name.
    Fight([](BattleSetup& setup) {
        setup.battleSet = "初陣";
        setup.battleKind = "野戦";
        setup.countryName = "魔王軍";
    });
    EXPECT_EQ(Eval("Battle_GetEnemyName()"), "\"魔王軍\"");
    EXPECT_EQ(Eval("Battle_GetSetupBGM()"), "path Sound\\準備.ogg");
    // The wanted text is the terms' name, target, turn, x and y, joined by spaces; an empty target
    // leaves two spaces in a row. A missing turn reads 0. 制圧戦 answers the cell (5, 1), and unknown
    // terms ignore their turn, so 3 reads 0.
    const struct {
        const char* terms;
        const char* target;
        int32_t turn; // -1: none
        const char* want;
    } cases[] = {
        {"撃破戦", "雑兵", -1, "撃破戦 雑兵 0 0 0"},
        {"電撃戦", "雑兵", 5, "電撃戦 雑兵 5 0 0"},
        {"電撃戦", "雑兵", -1, "電撃戦 雑兵 0 0 0"},
        {"護衛戦", "剣士", 7, "護衛戦 剣士 7 0 0"},
        {"防衛戦", "", 8, "防衛戦  8 0 0"},
        {"防衛戦", "", -1, "防衛戦  0 0 0"},
        {"制圧戦", "", -1, "制圧戦  0 5 1"},
        {"謎の戦", "", 3, "謎の戦  0 0 0"},
    };
    for (const auto& c : cases) {
        // A fresh command for each case, so that no target or turn is left over from the case
        // before.
        set.victoryTerms = CCommand(c.terms);
        // Leaves the parameter out when the case has none, instead of writing an empty target; the
        // next line does the same for a turn of -1.
        if (*c.target) set.victoryTerms.AddStringParam("target", c.target);
        if (c.turn >= 0) set.victoryTerms.AddIntParam("turn", c.turn);
        // Takes off the quotes that DescribeBattleValue puts around strings. The length test keeps
        // substr from being given a start beyond the end of a shorter text.
        auto strip = [](std::string text) { return text.size() >= 2 ? text.substr(1, text.size() - 2) : text; };
        const std::string got = strip(Eval("Battle_GetTermsWin()")) + " " + strip(Eval("Battle_GetTermsTarget()")) + " " +
                                Eval("Battle_GetTermsTurn()") + " " + Eval("Battle_GetTermsX()") + " " +
                                Eval("Battle_GetTermsY()");
        EXPECT_EQ(got, c.want) << EngineTextToNative(c.terms);
    }
    // A target without a piece is the terms reader's fault.
    set.victoryTerms = CCommand("撃破戦");
    // 旅人 is a defined unit but has no piece in this battle. Asking for the target raises the box,
    // while the name of the terms can still be read, as the last line checks.
    set.victoryTerms.AddStringParam("target", "旅人");
    EXPECT_EQ(BoxCodes([&] { (void)Eval("Battle_GetTermsTarget()"); }), "40223-3365");
    EXPECT_EQ(Eval("Battle_GetTermsWin()"), "\"撃破戦\"");
}

// Σ now ÷ Σ max over a side, on and off the field, in 64 bits.
TEST_F(BattleBuiltinFamiliesTest, CountryPowerRateSumsWide) {
    Fight();
    // P弓兵 and P騎兵 stand by, so the result shows that pieces off the field count as well: (30 + 70
    // + 50) / 300 = 0.5.
    for (const char* id : {"P剣士", "P弓兵", "P騎兵"}) Battle().GetPiece(id).powerMax = 100;
    Battle().GetPiece("P剣士").powerNow = 30;
    Battle().GetPiece("P弓兵").powerNow = 70;
    Battle().GetPiece("P騎兵").powerNow = 50;
    EXPECT_EQ(Eval("Battle_GetCountryPowerRate(true)"), "float 0.500000");
    // 25 pieces of 99999999 add up to 2499999975, above 2147483647, the largest signed 32-bit
    // number. With a narrower sum the rate would not come out as 1.
    for (int i = 0; i < 25; ++i) {
        // The cell (-1, -1) keeps the new pieces off the field, so their number is not bound by
        // its free cells.
        CBattlePiece* piece = Battle().CreatePiece("W" + std::to_string(i), "騎兵", true, -1, -1, true);
        // ASSERT and not EXPECT, because the pointer is used on the next line.
        ASSERT_NE(piece, nullptr);
        piece->powerMax = piece->powerNow = 99999999;
    }
    // Fills the three original pieces again, so that current and maximum sums are equal on this
    // side.
    for (const char* id : {"P剣士", "P弓兵", "P騎兵"}) Battle().GetPiece(id).powerNow = 100;
    EXPECT_EQ(Eval("Battle_GetCountryPowerRate(true)"), "float 1.000000");
    // Sets the whole right side to a maximum of 0. The rate must then be 0 and not the result of
    // dividing by zero.
    for (CBattlePiece* piece : Battle().GetPieceList()) {
        if (!piece->side) piece->powerMax = piece->powerNow = 0;
    }
    EXPECT_EQ(Eval("Battle_GetCountryPowerRate(false)"), "float 0.000000");
}

// In another game scene only the game module's four stand-ins answer.
TEST_F(BattleBuiltinFamiliesTest, OutsideTheBattleFourNamesAnswerConstants) {
    // Registers the battle's names but starts a plain game scene. The last line shows that
    // registering does not make them usable in such a scene.
    RegisterBattleBuiltins();
    CGameScene* scene = new CGameScene(Script("Plain.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    CScriptEnvironment environment(scene, scene);
    // The arguments do not matter here. P雑兵 counts as a player's piece although the battle answers
    // false for it, and an empty id gives row 0 without a box.
    for (const auto& [text, want] : std::vector<std::pair<std::string, std::string>>{
             {"Battle_IsPiecePlayer(\"P雑兵\")", "true"},
             {"Battle_GetFieldPieceX(\"P雑兵\")", "0"},
             {"Battle_GetFieldPieceY(\"\")", "0"},
             {"Battle_IsFieldOnPiece(\"P剣士\")", "false"}}) {
        const CExpression expression = CompileExpressionText(environment, text, false);
        // An empty expression must not be evaluated, so a name that fails to compile ends the test
        // here.
        ASSERT_FALSE(expression.IsEmpty()) << text;
        EXPECT_EQ(DescribeBattleValue(EvaluateExpression(environment, expression)), want);
    }
    // A battle function outside the four does not compile in this scene, and so fails when the
    // script is compiled and not when it runs.
    EXPECT_TRUE(CompileExpressionText(environment, "Battle_GetTurn()", false).IsEmpty());
}

} // namespace

namespace {

// A minimal table that knows one voice unit, the one named as config in the voice sets written by
// the next test.
class CBattleVoiceUnits : public CVoiceUnitTable {
public:
    bool HasVoiceUnit(const std::string& id) const override { return id == "声A"; }
};

// Voices of battle situations (10..19) compile their conditions with the
// battle's names in front of the reader's; the situation before them
// compiles against the reader's names alone.
TEST_F(BattleBuiltinFamiliesTest, BattleConditionsOfDefinitionsCompile) {
    InstallBattleFunctionSource();
    // Lives on the stack of this test while a global pointer to it is set, so the pointer has to
    // be cleared before the test ends.
    CBattleVoiceUnits units;
    SetVoiceUnitTable(&units);
    CGameScene* scene = new CGameScene(Script("Plain.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    DefinitionLoadContext context;
    context.database = &data.definitions;
    // Gives the reader the plain game scene for its functions. The battle's names do not come from
    // this scene but from the source installed at the top.
    context.sceneFunctions = scene;
    // Writes a voice file with one situation and one condition, reads it through the real
    // definition reader and answers the box codes, or ok if there were none. The condition is
    // placed between quotes, so it must not contain quotes itself.
    auto read = [&](const char* situation, const char* condition) {
        // Removes the set from the read before, so that A is defined anew each time and
        // voices.back() later belongs to the last read.
        data.definitions.voiceSets.erase("A");
        WriteNative("ZELGame\\Define\\Voice.txt",
                    WithCrLf(std::string("voice_set id = \"A\", config = \"声A\" {\n  voice 種類 = \"") + situation +
                             "\", 条件 = \"" + condition + "\"\n}\n"));
        return BoxCodes([&] {
            ReadDefinitionFile(data.definitions, CPath("ZELGame\\Define\\Voice.txt"), context, OnVoiceSetEntry);
        });
    };
    EXPECT_EQ(read("戦闘ターン開始", "Battle_GetTurn() > 1 && Battle_IsTurnPlayer()"), "ok");
    // Joins a battle name with one of the reader's own, since the battle's names are put in front
    // and do not replace them.
    EXPECT_EQ(read("戦闘ターン開始", "Battle_GetTurn() > 1 && GetConfig_SEVolume() == GetConfig_SEVolume()"), "ok");
    // Situation 9, the last before the battle's: the reader's names only.
    EXPECT_EQ(read("戦闘全軍前進", "Battle_GetTurn() > 1"), "40047-114");
    // The same situation accepts a reader's name, so the box above is due to the battle name and
    // not to the situation.
    EXPECT_EQ(read("戦闘全軍前進", "GetConfig_SEVolume() == GetConfig_SEVolume()"), "ok");
    EXPECT_EQ(read("戦闘英雄選択", "Battle_GetTurn() > 1"), "ok");
    // Evaluated in the battle, the compiled condition reads the battle.
    ASSERT_EQ(read("戦闘ターン開始", "Battle_GetTurn() == 1 && !Battle_IsTurnPlayer()"), "ok");
    // Takes a copy, since the test goes on to use the condition after the scene it was read under
    // has been stopped.
    const CExpression condition = data.definitions.GetVoiceSet("A").voices.back()->condition;
    // Both global pointers are cleared before the next scene starts; the voice units would
    // otherwise be referred to after this function returns.
    SetVoiceUnitTable(nullptr);
    SetBattleFunctionSource(nullptr);
    // Ends the plain scene so that Fight can start the battle.
    manager.Stop();
    Fight();
    // P雑兵 is on the enemy side, so in turn 1 both halves of the condition hold and the answer is
    // true.
    CBattleTestAccess::SetActing(Battle(), "P雑兵");
    CScriptEnvironment environment(m_scene, m_scene);
    CVariant holds;
    // The condition was compiled under the plain scene but gets the battle's environment here. Its
    // functions must therefore find the battle when it is evaluated, not when it is read.
    condition.Evaluate(holds, environment);
    EXPECT_EQ(DescribeBattleValue(holds), "true");
}

} // namespace
