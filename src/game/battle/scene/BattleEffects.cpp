// The effects the battle script hands the scene: each resolved by its kind,
// attacks and heals through the script's formula functions, and reported to
// the "Effector" decor.
#include "game/battle/scene/CBattleScene.h"

#include "core/Saturate.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CScriptStruct.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {
// The cap on the hate numbers a formula is handed. ClampHate below writes the same 99999999 as an
// integer for the hate stored on a piece, so the two have to change together.
constexpr double kHateLimit = 99999999.0;

// Modifier slots by the effect name they hold.
enum : size_t {
    // Each value indexes the arrays that GetModifiers and GetAttributeModifiers return, so a
    // number here has to follow the layout of those arrays. The gaps are slots that this list does
    // not name.
    kDealt = 6, kAttributeDealt = 7, kCriticalDealt = 8, kAccumulatedHate = 9, kVolatileHate = 10, kTaken = 11,
    kAttributeTaken = 12, kCriticalTaken = 13, kHealing = 14, kDelayDealt = 18, kCriticalDelayDealt = 19,
    kBraveEarned = 21,
};

// Takes the slot first and the number last, so a chain of modifiers reads as steps applied to one
// running value. The index is unchecked and has to stay below kModCountAll.
double M(const std::array<CBattleParamModifier, kModCountAll>& blocks, size_t index, double x) {
    return CBattleParamModifier::Apply(x, blocks[index]);
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. NaN is caught first because std::clamp would
// let it through, and the clamp to 9.0e18 comes before the cast because converting a double
// outside the 64-bit range is undefined.
int32_t Trunc(double value) {
    if (std::isnan(value)) return 0;
    return SaturateToInt32(static_cast<int64_t>(std::clamp(value, -9.0e18, 9.0e18)));
}

// Takes 64 bits so that callers can add or subtract two 32-bit numbers first without overflow; the
// result lies in 0..99999999.
int32_t ClampHate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 99999999)); }

// The members of a formula's result the scene reads, in the order of the
// scene's hints for them.
enum EResultField : size_t {
    // These values index both kResultFields and the hint array of eight that CResultReader takes.
    // A new member needs its place in the enum, its name at the same position in the list, and a
    // larger hint array.
    kResultDamage, kResultCritical, kResultAttributeRate, kResultKnockback, kResultBraveRate,
    kResultOffenceVolatile, kResultOffenceAccumulated, kResultDefenseVolatile,
};
// The names are matched as written against the members of the script's struct, so their spelling
// is part of the contract with the script. A name that is not found reads as the caller's
// fallback, with no fault raised.
const std::string kResultFields[] = {"damage", "critical", "attribute_rate", "knockback", "brave_rate",
                                     "offence_volatile_hate", "offence_accumlate_hate", "defense_volatile_hate"};

// The members of a piece value the scene writes, in the order of its hints.
enum EPieceField : size_t {
    // Indexes kPieceFields and m_pieceHints alike, so the order here and the order of the names
    // below must stay the same.
    kPieceId, kPieceAttribute, kPiecePowerNow, kPiecePowerMax, kPieceAttack, kPieceDefense, kPieceSpeed,
    kPieceCritical, kPieceVolatileHate, kPieceAccumulatedHate,
};
const std::string kPieceFields[] = {"id",      "attribute", "power_now", "power_max",     "attack",
                                    "defense", "speed",     "critical",  "volatile_hate", "accumlate_hate"};

// A member of a formula's result as the scene reads a number.
double NumberOf(const CVariant* value, double fallback) {
    // A missing member and one of a non-numeric type both give the fallback, so a formula may
    // leave a member out. The caller picks a neutral value: 0 for an amount, 1 for a rate.
    if (!value) return fallback;
    if (value->IsInt()) return value->GetInt();
    if (value->IsFloat() || value->GetCode() == kTypePercent) return value->GetFloat();
    return fallback;
}

// The lookup without a hint, used for the healing result, which has a single member to read. A
// missing member counts as 0.
double ReadNumber(const CScriptStruct& result, const char* name) {
    const CTypedVariable* member = result.Find(name);
    return NumberOf(member ? &member->GetValue() : nullptr, 0.0);
}

// A member of a formula's result, converted as the scene reads it.
class CResultReader {
public:
    // Keeps references to both arguments, so the struct and the hints must outlive the reader. In
    // ResolveAttack the struct belongs to the local result variable, which lives to the end of the
    // call.
    CResultReader(const CScriptStruct& result, std::array<CMemberHint, 8>& hints) : m_result(result), m_hints(hints) {}

    double Number(EResultField field, double fallback = 0.0) const { return NumberOf(Member(field), fallback); }
    bool Flag(EResultField field) const {
        const CVariant* value = Member(field);
        return value && value->GetBool();
    }
    std::string Text(EResultField field) const {
        const CVariant* value = Member(field);
        return value ? value->GetString() : std::string();
    }

private:
    const CVariant* Member(EResultField field) const {
        // The hint is passed in by reference and may be updated by the search, which is why the
        // hints live in the scene and not in this short-lived reader.
        const CTypedVariable* member = m_hints[field].Find(m_result, kResultFields[field]);
        return member ? &member->GetValue() : nullptr;
    }

    const CScriptStruct& m_result;
    std::array<CMemberHint, 8>& m_hints;
};

// A value for a member declared as `declared`: numbers follow the declared
// numeric type, anything else is stored as given.
void SetMember(CScriptStruct& value, CMemberHint& hint, const std::string& name, const CVariant& given) {
    CTypedVariable* found = hint.Find(value, name);
    // A member the struct lacks is added, which also covers the case where the script's class was
    // not found and the struct started with no members.
    CTypedVariable& member = found ? *found : value.FindOrAdd(name);
    const int32_t code = member.GetType().GetCode();
    CVariant converted = given;
    // An int member given 12.7 stores 12, and a float member given 12 stores 12.0. Other pairs of
    // types are left alone and judged by the fit test below.
    if (code == kTypeInt && given.IsFloat()) converted.SetInt(Trunc(given.GetFloat()));
    else if (code == kTypeFloat && given.IsInt()) converted.SetFloat(given.GetInt());
    // A member without a type, or one whose declared type does not fit, takes the type of the
    // value together with the value. Otherwise just the value is replaced, so the type the script
    // declared survives.
    if (code == kTypeEmpty || !FitsDeclaredType(member.GetType(), converted)) member.Set(converted.GetType(), converted);
    else member.Value() = std::move(converted);
}

CVariant IntValue(int32_t n) {
    CVariant value;
    value.SetInt(n);
    return value;
}
CVariant FloatValue(double x) {
    CVariant value;
    value.SetFloat(x);
    return value;
}
CVariant TextValue(const std::string& text) {
    CVariant value;
    value.SetString(text);
    return value;
}
CVariant CommandValue(const CCommand& command) {
    CVariant value;
    value.SetCommand(command);
    return value;
}

// The same for an int or a float, set in place when the member is declared
// of that kind and holds one (the usual case: a value kept from the last
// call).
template <int32_t kCode, class Number>
void SetMemberNumber(CScriptStruct& value, CMemberHint& hint, const std::string& name, Number n) {
    static_assert(kCode == kTypeInt || kCode == kTypeFloat);
    CTypedVariable* member = hint.Find(value, name);
    // Both tests are needed: the declared type says what may be stored, the held value says what
    // is there now. If either differs, SetMember does the conversion or adds the member.
    const bool inPlace = member && member->GetType().GetCode() == kCode && member->GetValue().GetCode() == kCode;
    if constexpr (kCode == kTypeInt) {
        if (inPlace) member->Value().SetInt(n);
        else SetMember(value, hint, name, IntValue(n));
    } else {
        if (inPlace) member->Value().SetFloat(n);
        else SetMember(value, hint, name, FloatValue(n));
    }
}

// The states that the trait 状態異常回避 wards off and that count for the confusion medal in
// ApplyStateSetEffect. An id added here changes both.
bool IsAilment(const std::string& state) {
    for (const char* id : {"毒", "猛毒", "麻痺", "呪い", "呪怨", "封印"}) {
        if (state == id) return true;
    }
    return false;
}
} // namespace

// ---- formulas

bool CBattleScene::CallFormula(EFormula formula,
                               std::initializer_list<std::reference_wrapper<const CVariant>> arguments,
                               CVariant& result) {
    // Indexed by EFormula, as m_formulaSites is, so the names must follow the order of that enum.
    static const std::string kNames[kFormulaCount] = {"SystemCallBack_GetAttackResult", "SystemCallBack_GetBrave",
                                                      "SystemCallBack_GetHealingResult"};
    // The formulas take their arguments by position. The list keeps its
    // room from call to call; a formula that leads to another formula call
    // finds it lent out and that call makes its own.
    std::vector<CVariant> list = std::move(m_formulaArguments);
    // A vector that was moved from has unspecified contents, and after a call that threw the
    // member is still in that state. Clearing makes the list usable in either case.
    list.clear();
    for (const CVariant& argument : arguments) list.push_back(argument);
    const bool found = CallSceneFunctionWithArguments(kNames[formula], list, result, &m_formulaSites[formula]);
    // Drops the copies of the arguments before the list is put away. A piece value still shared
    // with the list would have to be copied the next time PieceValue edits it.
    list.clear();
    m_formulaArguments = std::move(list);
    return found;
}

// Returns a reference into the slot's own storage, good until the slot gets another text. Two
// texts of one call therefore need two slots: ResolveAttack uses 0 for the tech and 1 for the
// attribute.
const CVariant& CBattleScene::FormulaText(size_t slot, const std::string& text) {
    CVariant& kept = m_formulaTexts[slot];
    if (kept.GetCode() != kTypeString || kept.GetString() != text) kept = TextValue(text);
    return kept;
}

CScriptClass* CBattleScene::PieceClass() {
    const CProgramTable& table = GetProgramTable();
    CScriptProgram* program = table.Find(GetScriptPath());
    // The generation is compared as well as the pointer, since a program loaded again may land at
    // the address of the old one and the kept class would then be stale.
    if (program != m_pieceClassProgram || table.GetGeneration() != m_pieceClassGeneration) {
        // Null when the script has no program or does not declare the class; PieceValue then
        // builds the struct member by member.
        m_pieceClass = program ? program->FindClassType("SSystem_Piece") : nullptr;
        m_pieceClassProgram = program;
        m_pieceClassGeneration = table.GetGeneration();
    }
    return m_pieceClass;
}

// Builds or refreshes the script's view of a piece in one of the scene's kept values and returns a
// reference to it, which the next call for the same slot overwrites. An attack uses slot 0 for the
// attacker and 1 for the target, healing uses 2. The luck comes as an argument because an attack
// may raise it without changing the piece. With healerOnly just the id, both powers and the attack
// are set.
const CVariant& CBattleScene::PieceValue(CBattlePiece& piece, int32_t luck, bool healerOnly, size_t slot) {
    CScriptClass* declared = PieceClass();
    CVariant& value = m_pieceValues[slot];
    // A value made from another class (a program loaded again) starts
    // afresh from the class's members; otherwise its members are set in
    // place, as their names are already there.
    if (value.GetCode() != kTypeStruct || m_pieceClasses[slot] != declared) {
        value.SetStruct("SSystem_Piece", declared ? declared->Members() : CScriptStruct());
        m_pieceClasses[slot] = declared;
        // The members have gone back to the class's defaults, so the remembered inputs no longer
        // describe them and every member this call handles must be written again.
        m_pieceInputs[slot].made = false;
    }
    CScriptStruct& members = *value.EditStruct();
    const auto set = [&](EPieceField field, const CVariant& given) {
        SetMember(members, m_pieceHints[field], kPieceFields[field], given);
    };
    const auto setInt = [&](EPieceField field, int32_t n) {
        SetMemberNumber<kTypeInt>(members, m_pieceHints[field], kPieceFields[field], n);
    };
    const auto setFloat = [&](EPieceField field, double x) {
        SetMemberNumber<kTypeFloat>(members, m_pieceHints[field], kPieceFields[field], x);
    };
    const auto setText = [&](EPieceField field, const std::string& text) {
        // The same text again (the usual case: the same piece) is kept as it
        // is rather than made anew.
        const CTypedVariable* member = m_pieceHints[field].Find(members, kPieceFields[field]);
        // The declared type is checked beside the held text, so a member declared as something
        // else still goes through SetMember.
        if (member && member->GetValue().GetCode() == kTypeString && member->GetValue().GetString() == text &&
            member->GetType().GetCode() == kTypeString) {
            return;
        }
        set(field, TextValue(text));
    };
    const auto& blocks = m_battle.GetModifiers(piece);
    PieceInputs inputs;
    inputs.healerOnly = healerOnly;
    inputs.powerNow = piece.powerNow;
    inputs.powerMax = piece.powerMax;
    // The limits apply after the modifiers: an attack raised to 120 is shown to the formula as 99,
    // and one pushed below zero as 0. Defense and speed share this range, while luck runs to
    // 10000.
    inputs.attack = std::clamp(M(blocks, kModAtk, piece.attack), 0.0, 99.0);
    if (!healerOnly) {
        inputs.defense = std::clamp(M(blocks, kModDef, piece.defense), 0.0, 99.0);
        inputs.speed = std::clamp(M(blocks, kModSpd, piece.speed), 0.0, 99.0);
        inputs.critical = std::clamp(M(blocks, kModLuck, luck), 0.0, 10000.0);
        inputs.volatileHate = std::clamp<double>(piece.volatileHate, 0.0, kHateLimit);
        inputs.accumulatedHate = std::clamp<double>(piece.accumulatedHate, 0.0, kHateLimit);
    }
    // The value the formulas were lent last time still holds what it was
    // set from: a formula works on its own copy of it (a change to a shared
    // struct copies first). Only the members whose source changed since are
    // set again; setting the same value again would change nothing.
    PieceInputs& kept = m_pieceInputs[slot];
    // The inputs count as known only for the same healerOnly setting. A healer's inputs leave
    // defense, speed and the rest at their defaults, so comparing a full value against them could
    // skip a member that was never written.
    const bool known = g_battleReadCaches && kept.made && kept.healerOnly == healerOnly;
    kept.made = false; // until every member below is set
    // Compares bits, not numbers: a NaN equals itself here and is not written again on each call,
    // while 0.0 and -0.0 count as different.
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    const bool newId = !known || kept.id != piece.id;
    const bool newAttribute = !healerOnly && (!known || kept.attribute != piece.attribute);
    if (newId) setText(kPieceId, piece.id);
    if (newAttribute) setText(kPieceAttribute, piece.attribute);
    if (!known || kept.powerNow != inputs.powerNow) setInt(kPiecePowerNow, inputs.powerNow);
    if (!known || kept.powerMax != inputs.powerMax) setInt(kPiecePowerMax, inputs.powerMax);
    if (!known || !same(kept.attack, inputs.attack)) setFloat(kPieceAttack, inputs.attack);
    if (!healerOnly) {
        if (!known || !same(kept.defense, inputs.defense)) setFloat(kPieceDefense, inputs.defense);
        if (!known || !same(kept.speed, inputs.speed)) setFloat(kPieceSpeed, inputs.speed);
        if (!known || !same(kept.critical, inputs.critical)) setFloat(kPieceCritical, inputs.critical);
        if (!known || !same(kept.volatileHate, inputs.volatileHate)) setFloat(kPieceVolatileHate, inputs.volatileHate);
        if (!known || !same(kept.accumulatedHate, inputs.accumulatedHate)) {
            setFloat(kPieceAccumulatedHate, inputs.accumulatedHate);
        }
    }
    // The texts stay where they are kept unless they changed.
    if (newId) kept.id = piece.id;
    if (newAttribute) kept.attribute = piece.attribute;
    kept.healerOnly = inputs.healerOnly;
    kept.powerNow = inputs.powerNow;
    kept.powerMax = inputs.powerMax;
    kept.attack = inputs.attack;
    kept.defense = inputs.defense;
    kept.speed = inputs.speed;
    kept.critical = inputs.critical;
    kept.volatileHate = inputs.volatileHate;
    kept.accumulatedHate = inputs.accumulatedHate;
    // Raised last, so a fault thrown on the way leaves the slot marked as unmade and the next call
    // writes its members anew.
    kept.made = true;
    return value;
}

// ---- dispatch

void CBattleScene::ApplyBattleEffect(const CCommand& effect) {
    // The handlers take their default target from m_effectTarget and the tech from m_currentTech,
    // so both must be set before an effect is dispatched.
    const std::string& kind = effect.GetName();
    if (kind == "Attack") return ApplyAttackEffect(effect);
    // A known kind that changes nothing here; without this line it would run into the fault at the
    // end.
    if (kind == "Damage") return;
    if (kind == "Healing") return ApplyHealing(effect, false);
    if (kind == "Kill") return ApplyKillEffect(effect);
    if (kind == "Revive") return ApplyReviveEffect(effect);
    if (kind == "StateSet") return ApplyStateSetEffect(effect);
    if (kind == "StateRemove") return ApplyStateRemoveEffect(effect);
    if (kind == "PreparingCancel") return ApplyPreparingCancelEffect(effect);
    if (kind == "Delay") return ApplyDelayEffect(effect);
    if (kind == "BraveAdd" || kind == "BraveSub") {
        bool left = true;
        int32_t point = 0, subPoint = 0;
        GetParams(effect, {ParamBool("left", left), ParamInt("point", point), ParamInt("sub_point", subPoint), ParamEnd()});
        return;
    }
    if (kind == "BraveBallBorn") return ApplyBraveBallBornEffect(effect);
    if (kind == "順番入れ替え") return ApplyOrderSwapEffect(effect);
    if (kind == "DirectAction") return ApplyDirectActionEffect(effect);
    // Reached by a name that matched nothing above, so a misspelt kind in the script stops the
    // battle instead of being lost silently.
    BattleFault(kBattleEffectSource, 45, "unknown battle effect " + kind);
}

// The flag changes no step of the healing. It selects the numbers that ApplyHealing passes with
// its faults, which tell the two entries apart.
void CBattleScene::ApplySelfHealing(const CCommand& effect) { ApplyHealing(effect, true); }

// ---- attack

AttackOutcome CBattleScene::ResolveAttack(const std::string& techId, CBattlePiece& attacker, CBattlePiece& target,
                                          const std::string& attribute, const CCommand& option) {
    // Works out one blow and applies its side effects: the push, the states of a critical hit and
    // the delay. Power, brave and hate are only returned in the outcome, for ApplyAttackEffect to
    // apply. A piece with no maximum power gets the ratio 0, which avoids a division by zero.
    const double targetRatio = target.powerMax != 0 ? static_cast<double>(target.powerNow) / target.powerMax : 0.0;
    m_battle.opponentPowerRatio = static_cast<float>(targetRatio);
    // The ratio above belongs to this target, so it is stored and the recompute flag raised before
    // the attacker's modifiers are asked for.
    attacker.forceRecompute = true;
    (void)m_battle.GetModifiers(attacker);
    (void)m_battle.GetModifiers(target);
    int32_t luck = attacker.critical;
    // Counts only against a target at full power or above: a critical value of 30 becomes 50. The
    // sum is made in 64 bits so it cannot overflow, and PieceValue still applies the modifiers and
    // limits to it.
    if (targetRatio >= 1.0 && m_battle.HasTrait(attacker, "敵１００％時運＋４", false)) luck = SaturateToInt32(int64_t{luck} + 20);
    // Both references are in use at once in the formula call, so the two pieces need different
    // slots.
    const CVariant& attackerValue = PieceValue(attacker, luck, false, 0);
    const CVariant& targetValue = PieceValue(target, target.critical, false, 1);

    CVariant result;
    // The option is passed as the value made before while it is the same.
    const CCommand* keptOption = m_formulaOption.ReadCommand();
    if (!keptOption || !CCommand::Equals(*keptOption, option)) m_formulaOption = CommandValue(option);
    if (!CallFormula(kAttackFormula,
                     {FormulaText(0, techId), attackerValue, targetValue, FormulaText(1, attribute), m_formulaOption},
                     result)) {
        BattleFault(kBattleEffectSource, 123, "the battle script has no SystemCallBack_GetAttackResult");
    }
    const CScriptStruct* answer = result.GetCode() == kTypeStruct ? result.GetStruct() : nullptr;
    // Being a struct is not enough: one of another class would pass as an answer whose members are
    // all missing, and the attack would quietly do no damage.
    if (!answer || result.GetType().ClassName() != "SSystem_AttackResult") {
        BattleFault(kBattleEffectSource, 125, "SystemCallBack_GetAttackResult gave no SSystem_AttackResult");
    }
    AttackOutcome outcome;
    const CResultReader read(*answer, m_resultHints);
    // Missing members fall back to what leaves the attack unchanged: no damage, hate or push, but
    // a rate of 1 for the attribute and the brave.
    double d = read.Number(kResultDamage);
    outcome.critical = read.Flag(kResultCritical);
    outcome.attributeRate = read.Number(kResultAttributeRate, 1.0);
    const std::string knockback = read.Text(kResultKnockback);
    const double braveRate = read.Number(kResultBraveRate, 1.0);
    const int32_t offenceVolatile = Trunc(read.Number(kResultOffenceVolatile));
    const int32_t offenceAccumulated = Trunc(read.Number(kResultOffenceAccumulated));
    const int32_t defenseVolatile = Trunc(read.Number(kResultDefenseVolatile));

    // The shown-only states name no piece: the knockback's own report
    // beside them names the piece pushed.
    auto visual = [this](const char* id) {
        CCommand report("OnBattleEffect_StateSet");
        report.AddStringParam("piece", "");
        report.AddStringParam("id", id);
        report.AddBoolParam("visualonly", true);
        SendEffectorCommand(report);
    };
    if (!knockback.empty()) {
        visual("強制移動");
        // A push that could not be carried out counts as a collision and adds a tenth, so 1000
        // becomes 1100. This comes before the modifiers, which therefore act on the raised damage.
        // A push that succeeds has already moved the target when the steps below run.
        if (!m_battle.KnockBack(target.id, attacker.side, knockback)) {
            d *= 1.1;
            visual("衝突ダメージ");
        }
    }
    if (m_battle.HasTrait(attacker, "バーサーク", false)) d *= 2;
    if (outcome.critical) {
        static const char* const kCriticalStates[][2] = {
            {"会心与麻痺", "麻痺"}, {"会心与呪い", "呪い"}, {"会心与毒", "毒"}, {"会心与封印", "封印"}};
        // Every trait the attacker holds is tried, so one critical hit can set several states.
        // They go through ApplyStateSetEffect so that the target's avoiding traits still count,
        // and the trait's source is passed as the name to stand in for the current tech.
        for (const auto& [trait, state] : kCriticalStates) {
            if (!m_battle.HasTrait(attacker, trait, false)) continue;
            CCommand set("Effect_StateSet");
            set.AddStringParam("piece", target.id);
            set.AddStringParam("id", state);
            set.AddStringParam("name", m_battle.GetTraitSource(attacker.id, trait));
            ApplyStateSetEffect(set);
        }
    }
    static const std::string kNoKind;
    // Points at a static string so that the pointer stays valid when there is no game data or the
    // tech is not listed.
    const std::string* attackKind = &kNoKind;
    if (HasGameData()) {
        const CDefinitionDatabase& definitions = GetGameData().GetDefinitions();
        const auto tech = definitions.techs.find(techId);
        // A tech listed without its record faults as GetTech says.
        if (tech != definitions.techs.end()) attackKind = &(tech->second ? *tech->second : definitions.GetTech(techId)).techKind;
    }
    // Asked for after the push and the critical hit's states, both of which may have changed the
    // pieces since the modifiers were read above.
    const auto& dealt = m_battle.GetAttributeModifiers(attacker, *attackKind);
    const auto& taken = m_battle.GetAttributeModifiers(target, *attackKind);
    d = M(dealt, kDealt, d);
    d = M(dealt, kAttributeDealt, d);
    if (outcome.critical) d = M(dealt, kCriticalDealt, d);
    // The small margin over 1 keeps a neutral rate with a rounding error from counting as an
    // advantage.
    if (outcome.attributeRate > 1.001) {
        d = M(dealt, kAttributeDealt, d);
        d = M(taken, kAttributeTaken, d);
    }
    if (outcome.critical) d = M(taken, kCriticalTaken, d);
    d = M(taken, kTaken, d);
    d = M(taken, kAttributeTaken, d);
    // The flat bonus comes before the doublings, so it is doubled too: 500 becomes 1500, then
    // 3000. With both of the target's doublings as well it ends at 12000.
    if (m_battle.HasTrait(attacker, "与ダメージ＋１０００", false)) d += 1000;
    if (m_battle.HasTrait(attacker, "与ダメージ２倍", false)) d *= 2;
    if (m_battle.HasTrait(target, "バーサーク", false)) d *= 2;
    if (m_battle.HasTrait(target, "被ダメージ２倍", false)) d *= 2;
    if (outcome.critical && d > 0 && m_battle.HasTrait(target, "会心ダメ０", false)) d = 0;
    // NaN is tested first because std::clamp would return it unchanged. Modifiers that drove the
    // damage below zero end at 0, not in healing.
    d = std::isnan(d) ? 0.0 : std::clamp(d, 0.0, 99999999.0);

    bool nullified = false;
    const auto has = [&](const char* trait) { return m_battle.HasTrait(target, trait, false); };
    // Each reduction is tried only while damage remains.
    if (d > 0 && d <= 1000 && has("被ダメージ－１０００")) d -= 1000;
    // A flat reduction that covers the whole blow is tried before the stronger traits. A blow of
    // 1500 drops to -500 here, so the checks that need damage above 0 are passed over, and the
    // result is raised to 0 further down.
    if (d > 0 && d <= 2000 && has("被ダメージ－２０００")) d -= 2000;
    if (d > 0 && has("被ダメージ０")) {
        d = 0;
        nullified = true;
    }
    if (!nullified) {
        // Halving comes before the flat reductions: 7000 becomes 3500, then 1500 after the 2000
        // and 500 after the 1000. In the other order the same blow would end at 2000.
        if (d > 0 && has("被ダメージ半")) d *= 0.5;
        if (d > 0 && d <= 1000 && has("被ダメージ－１０００")) d -= 1000;
        if (d > 0 && has("被ダメージ－２０００")) d -= 2000;
        if (d > 0 && has("被ダメージ－１０００")) d -= 1000;
        if (d < 0) d = 0;
        // A blow that leaves no damage neither delays the target nor breaks its preparation
        // through the attacker's trait.
        if (d > 0) {
            int32_t n = Trunc(M(dealt, kDelayDealt, 0.0));
            // The critical modifier works on the delay found just before, so both kinds add up in
            // one wait and one report.
            if (outcome.critical) n = Trunc(M(dealt, kCriticalDelayDealt, n));
            if (n != 0) {
                m_battle.AddPieceWait(target.id, n);
                CCommand report("OnBattleEffect_Delay");
                report.AddStringParam("piece", target.id);
                report.AddIntParam("add", n);
                SendEffectorCommand(report);
            }
            outcome.cancelPreparation = m_battle.HasTrait(attacker, "準備解除", false);
        }
    }
    outcome.damage = Trunc(d);

    CVariant brave;
    // The brave formula sees the final whole damage, after every reduction, so a nullified blow is
    // judged as 0.
    const CVariant damage = IntValue(outcome.damage);
    if (!CallFormula(kBraveFormula, {damage}, brave)) {
        BattleFault(kBattleEffectSource, 346, "the battle script has no SystemCallBack_GetBrave");
    }
    if (!brave.IsInt()) BattleFault(kBattleEffectSource, 348, "SystemCallBack_GetBrave gave no int");
    int32_t b = Trunc(brave.GetInt() * braveRate);
    const auto& attackerBlocks = m_battle.GetModifiers(attacker);
    // Only brave earned is modified. A negative amount goes to the other side in ApplyAttackEffect
    // and must not be changed by the attacker's bonus.
    if (b >= 0) b = Trunc(M(attackerBlocks, kBraveEarned, b));
    outcome.brave = b;
    outcome.attackerVolatileGain = Trunc(M(attackerBlocks, kVolatileHate, offenceVolatile));
    outcome.attackerAccumulatedGain = Trunc(M(attackerBlocks, kAccumulatedHate, offenceAccumulated));
    // The target's loss is taken as the formula gave it, while the attacker's two gains pass
    // through the attacker's modifiers.
    outcome.targetVolatileLoss = defenseVolatile;
    return outcome;
}

// Gives back the brave held by the prepared tech and ends the preparation. It does not look at the
// preparing flag itself, so a caller has to check that first, or brave would be returned for a
// piece that prepares nothing.
void CBattleScene::CancelPreparation(CBattlePiece& piece) {
    if (piece.preparedBrave >= 1) {
        m_battle.AddBrave(piece.side, piece.preparedBrave);
        CCommand back("AddBrave");
        back.AddBoolParam("player", piece.side);
        back.AddIntParam("point", piece.preparedBrave);
        SendEffectorCommand(back);
    }
    piece.preparing = false;
    CCommand report("OnBattleEffect_PreparingCancel");
    report.AddStringParam("piece", piece.id);
    SendEffectorCommand(report);
}

void CBattleScene::ApplyAttackEffect(const CCommand& effect) {
    std::string attribute;
    CCommand option;
    GetParams(effect, {ParamString("attribute", attribute), ParamCommand("option", option), ParamEnd()});
    // The acting piece is held by the battle; its id is looked up only when
    // none is held, and then faults as before.
    CBattlePiece* acting = m_battle.GetActingPiece();
    // With an acting piece at hand no lookup is made, and the attacker is the battle's own object,
    // so the hate written below stays on it.
    CBattlePiece& attacker = acting ? *acting : m_battle.GetPiece(m_battle.GetActingPieceId());
    CBattlePiece& target = m_battle.GetPiece(m_effectTarget);
    // Put into the option before the attack is resolved, so the formula sees it; the damage report
    // at the end carries the same option.
    if (m_battle.HasTrait(attacker, "会心確定", false)) option.AddBoolParam("force_critical", true);
    const AttackOutcome outcome = ResolveAttack(m_currentTech, attacker, target, attribute, option);
    const int32_t damage = outcome.damage;

    (void)CheckMedalFirstAttack(damage, attacker);
    (void)CheckMedalOverKill(target, damage, attacker);
    (void)CheckMedalFinish(target, damage, m_currentTech, attacker);
    // The result and the MVP count the life a blow took, not its force: a
    // blow past a piece's last troops takes only what was left.
    const int32_t lifeTaken = std::min(damage, std::max(target.powerNow, 0));
    AddDamageTaken(lifeTaken, target);
    AddDamageDealt(lifeTaken, attacker);
    // Must follow the lines above, which work from the power before the blow. With 300 left and a
    // blow of 1000, 300 is counted as life taken and the power stops at 0. The difference is made
    // in 64 bits.
    target.powerNow = static_cast<int32_t>(std::clamp<int64_t>(int64_t{target.powerNow} - damage, 0, target.powerMax));

    // Measured by the force of the blow, not by the life it took, and only for pieces of the left
    // side.
    if (attacker.side && damage >= 10000) {
        CCommand trophy("OnBattleEffect_CheckTrophy");
        trophy.AddStringParam("type", "破壊者");
        trophy.AddStringParam("piece", attacker.id);
        SendEffectorCommand(trophy);
    }
    // Cleared on every attack so that a mark from an earlier blow cannot linger. It is set again
    // only when this blow leaves no power, the tech has a heroTech of at least 1, and the shown
    // unit's definition asks for it.
    target.purgeCritical = false;
    const CDefinitionDatabase& definitions = m_battle.Definitions();
    const auto tech = definitions.techs.find(m_currentTech);
    if (target.powerNow <= 0 && tech != definitions.techs.end() && tech->second && tech->second->heroTech >= 1) {
        const auto unit = definitions.units.find(target.ShownUnit());
        if (unit != definitions.units.end() && unit->second) target.purgeCritical = unit->second->purge;
    }
    int32_t n = outcome.brave;
    bool side = m_battle.GetActingSide();
    if (n < 0) {
        // A negative amount becomes a gain for the other side: -2 for the left gives the right 2.
        // The lowest 32-bit number has no positive counterpart, so it turns into the highest. The
        // report below uses the changed side and amount.
        n = n == INT32_MIN ? INT32_MAX : -n;
        side = !side;
    }
    m_battle.AddBraveBall(side, n);
    // Each sum is made in 64 bits before it is cut to 32, so large gains stop at the limit and a
    // loss greater than the hate held stops at 0.
    attacker.volatileHate = ClampHate(int64_t{attacker.volatileHate} + outcome.attackerVolatileGain);
    attacker.accumulatedHate = ClampHate(int64_t{attacker.accumulatedHate} + outcome.attackerAccumulatedGain);
    target.volatileHate = ClampHate(int64_t{target.volatileHate} - outcome.targetVolatileLoss);
    // A critical hit breaks a preparation even when no damage was left, while the attacker's trait
    // counts only if some was.
    if (target.preparing && (outcome.critical || outcome.cancelPreparation)) CancelPreparation(target);
    if (CPlayData* play = m_battle.GetPlayData()) play->maxDamage = std::max(play->maxDamage, damage);

    // The one report every attack sends; made only when someone hears it.
    if (!EffectorListens()) return;
    CCommand report("OnBattleEffect_Damage");
    report.AddStringParam("piece", target.id);
    report.AddIntParam("damage", damage);
    report.AddBoolParam("critical", outcome.critical);
    report.AddBoolParam("purge_critical", target.purgeCritical);
    report.AddFloatParam("attribute_rate", static_cast<float>(outcome.attributeRate));
    report.AddBoolParam("brave_left", side);
    report.AddIntParam("brave_ball", n);
    report.AddCommandParam("option", option);
    SendEffectorCommand(report);
}

// ---- healing

void CBattleScene::ApplyHealing(const CCommand& effect, bool self) {
    // The effect's own target stands unless the command names another piece.
    std::string pieceId = m_effectTarget;
    CVariant add;
    float rate = 1.0F;
    bool visible = true;
    GetParams(effect, {ParamString("piece", pieceId), ParamValue("add", add), ParamFloat("rate", rate),
                       ParamBool("visible", visible), ParamEnd()});
    CBattlePiece& healed = m_battle.GetPiece(pieceId);
    double amount = 0.0;
    if (add.IsInt()) amount = add.GetInt();
    else if (add.GetCode() == kTypePercent) amount = healed.powerMax * add.GetFloat() * 0.01;
    else BattleFault(kBattleEffectSource, self ? 692 : 567, "a Healing effect needs add as an int or a percent");
    CBattlePiece* healer = m_battle.FindPiece(m_battle.GetActingPieceId());
    // An amount of 0 asks the script's formula to decide. Only this path needs an acting piece; a
    // fixed amount heals without one, and then nobody is credited.
    if (amount == 0) {
        if (!healer) BattleFault(kBattleEffectSource, self ? 692 : 567, "a Healing effect by the formula needs an acting piece");
        // The formula takes its arguments by position, so an empty struct fills the target's
        // place. The healer's value also carries just the members set for healerOnly.
        CScriptStruct none;
        CVariant empty;
        empty.SetStruct("SSystem_Piece", none);
        CCommand option;
        option.AddFloatParam("rate", rate);
        option.AddBoolParam("max_base", false);
        CVariant result;
        const CVariant optionValue = CommandValue(option);
        if (!CallFormula(kHealingFormula,
                         {FormulaText(0, m_currentTech), PieceValue(*healer, healer->critical, true, 2), empty,
                          optionValue},
                         result)) {
            BattleFault(kBattleEffectSource, self ? 732 : 607, "the battle script has no SystemCallBack_GetHealingResult");
        }
        const CScriptStruct* answer = result.GetCode() == kTypeStruct ? result.GetStruct() : nullptr;
        if (!answer || result.GetType().ClassName() != "SSystem_HealingResult") {
            BattleFault(kBattleEffectSource, self ? 734 : 609,
                        "SystemCallBack_GetHealingResult gave no SSystem_HealingResult");
        }
        amount = std::trunc(ReadNumber(*answer, "heal"));
    }
    // The healed piece's modifiers apply to a fixed amount and to the formula's result alike.
    amount = M(m_battle.GetModifiers(healed), kHealing, amount);
    if (std::isnan(amount)) amount = 0;
    // The two traits work on the act of healing, whatever its amount, so they also take effect
    // when it comes to 0 or the piece is already full.
    if (m_battle.HasTrait(healed, "回復ディレイ－５", false)) {
        m_battle.AddPieceWait(healed.id, -5);
        CCommand report("OnBattleEffect_Delay");
        report.AddStringParam("piece", healed.id);
        report.AddIntParam("add", -5);
        SendEffectorCommand(report);
    }
    if (m_battle.HasTrait(healed, "回復異常解除", false)) {
        m_battle.RemoveStatesByClass(healed.id, 0, "Bad", 99);
        CCommand report("OnBattleEffect_StateRemove");
        report.AddStringParam("piece", healed.id);
        report.AddStringParam("group", "Bad");
        SendEffectorCommand(report);
    }
    // Rounded up, so a fraction still heals one point: 0.2 gives 1. A negative amount would lower
    // the power, down to 0 at the least.
    const int32_t gain = Trunc(std::ceil(amount));
    healed.powerNow = static_cast<int32_t>(std::clamp<int64_t>(int64_t{healed.powerNow} + gain, 0, healed.powerMax));
    if (healer) AddHealingDone(gain, *healer);
    if (visible) {
        CCommand report("OnBattleEffect_Healing");
        report.AddStringParam("piece", healed.id);
        report.AddIntParam("add", Trunc(amount));
        SendEffectorCommand(report);
    }
}

// ---- the other kinds

void CBattleScene::ApplyKillEffect(const CCommand& effect) {
    std::string pieceId = m_effectTarget;
    GetParams(effect, {ParamString("piece", pieceId), ParamEnd()});
    // Only the power is set; the piece keeps its cell and stays in the battle's lists after this
    // handler.
    m_battle.GetPiece(pieceId).powerNow = 0;
    CCommand report("OnBattleEffect_Kill");
    report.AddStringParam("piece", pieceId);
    SendEffectorCommand(report);
}

void CBattleScene::ApplyReviveEffect(const CCommand& effect) {
    std::string pieceId = m_effectTarget;
    int32_t x = 0, y = 0;
    CVariant power;
    GetParams(effect, {ParamString("piece", pieceId), ParamInt("x", x), ParamInt("y", y), ParamValue("power", power),
                       ParamEnd()});
    CBattlePiece& piece = m_battle.GetPiece(pieceId);
    // A piece with power left would be placed a second time, so a revival demands exactly 0.
    if (piece.powerNow != 0) BattleFault(kBattleEffectSource, 822, "Revive of " + pieceId + ", which is not down");
    // Checked before the cell is fetched, and limited to the columns on screen although the field
    // has more slots.
    if (x < 0 || x >= kVisibleColumns || y < 0 || y >= kFieldRows) {
        BattleFault(kBattleEffectSource, 825, "Revive onto a cell off the field");
    }
    const CFieldCell& cell = m_battle.GetFieldCell(x, y);
    // A piece or a wall blocks the cell; an object or a field effect does not.
    if (!cell.occupant.empty() || !cell.wall.empty()) BattleFault(kBattleEffectSource, 825, "Revive onto a taken cell");
    int32_t value = 0;
    if (power.IsInt()) value = power.GetInt();
    else if (power.GetCode() == kTypePercent) value = Trunc(std::ceil(piece.powerMax * power.GetFloat() * 0.01));
    else BattleFault(kBattleEffectSource, 834, "a Revive effect needs power as an int or a percent");
    (void)m_battle.PlacePiece(x, y, pieceId);
    m_battle.SetPiecePower(pieceId, value);
    CCommand report("OnBattleEffect_Revive");
    report.AddStringParam("piece", pieceId);
    report.AddIntParam("power", value);
    SendEffectorCommand(report);
}

void CBattleScene::ApplyStateSetEffect(const CCommand& effect) {
    std::string pieceId = m_effectTarget, stateId, name;
    GetParams(effect, {ParamString("piece", pieceId), ParamString("id", stateId), ParamString("name", name), ParamEnd()});
    CBattlePiece& piece = m_battle.GetPiece(pieceId);
    const auto is = [&](std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            if (stateId == id) return true;
        }
        return false;
    };
    // Pairs a test of the state with the trait that wards it off, from the narrow traits to the
    // one that stops anything. The order decides which trait is shown.
    const struct {
        bool applies;
        const char* trait;
    } checks[] = {
        {is({"呪い"}), "呪い回避"},
        {is({"封印"}), "封印回避"},
        {is({"麻痺"}), "麻痺回避"},
        {is({"毒", "猛毒"}), "毒回避"},
        {is({"毒", "猛毒", "麻痺"}), "麻痺毒回避"},
        {is({"呪い", "呪怨", "封印"}), "呪縛回避"},
        {IsAilment(stateId), "状態異常回避"},
        {true, "状態異常弱体回避"},
    };
    const char* avoided = nullptr;
    for (const auto& check : checks) {
        // The search does not stop at a match, so the last one wins. A piece holding both 毒回避 and
        // 状態異常回避 that is given 毒 reports the latter.
        if (check.applies && m_battle.HasTrait(piece, check.trait, false)) avoided = check.trait;
    }
    CCommand report("OnBattleEffect_StateSet");
    report.AddStringParam("piece", pieceId);
    if (avoided) {
        report.AddStringParam("id", avoided);
        // An avoided state is never added to the piece; the report carries the avoiding trait in
        // its place, for show only.
        report.AddBoolParam("visualonly", true);
        SendEffectorCommand(report);
        return;
    }
    // The name given with the effect comes first as the source, as when a critical hit's trait
    // sets the state; otherwise the current tech is recorded.
    m_battle.AddState(0, pieceId, stateId, m_battle.GetActingPieceId(), "", name.empty() ? m_currentTech : name);
    report.AddStringParam("id", m_battle.Definitions().GetBattleState(stateId).id);
    SendEffectorCommand(report);
    // Counted only for ailments that got past the checks above, and only on right-side pieces.
    if (!piece.side && IsAilment(stateId)) (void)CheckMedalConfusion(1);
}

void CBattleScene::ApplyStateRemoveEffect(const CCommand& effect) {
    std::string pieceId = m_effectTarget, id, kind, group;
    // Minus one marks a level that was not given, since 0 is a level that can be asked for.
    int32_t level = -1;
    GetParams(effect, {ParamString("piece", pieceId), ParamString("id", id), ParamString("kind", kind),
                       ParamString("group", group), ParamInt("level", level), ParamEnd()});
    (void)m_battle.GetPiece(pieceId);
    // The three filters are independent, and one command may use them all. The last runs when
    // either a group or a level is given, with the other passed on as it stands.
    if (!id.empty()) m_battle.RemoveStateById(pieceId, 0, id);
    if (!kind.empty()) m_battle.RemoveStateByKind(pieceId, 0, kind);
    if (level >= 0 || !group.empty()) m_battle.RemoveStatesByClass(pieceId, 0, group, level);
    CCommand report("OnBattleEffect_StateRemove");
    report.AddStringParam("piece", pieceId);
    report.AddStringParam("id", id);
    report.AddStringParam("kind", kind);
    report.AddStringParam("group", group);
    report.AddIntParam("level", level);
    SendEffectorCommand(report);
}

void CBattleScene::ApplyPreparingCancelEffect(const CCommand& effect) {
    std::string pieceId = m_effectTarget;
    GetParams(effect, {ParamString("piece", pieceId), ParamEnd()});
    CBattlePiece& piece = m_battle.GetPiece(pieceId);
    // A piece that prepares nothing gets neither brave back nor a report.
    if (piece.preparing) CancelPreparation(piece);
}

void CBattleScene::ApplyDelayEffect(const CCommand& effect) {
    std::string pieceId = m_effectTarget;
    float rate = 100.0F;
    int32_t add = 0;
    GetParams(effect, {ParamString("piece", pieceId), ParamPercent("rate", rate), ParamInt("add", add), ParamEnd()});
    CBattlePiece& piece = m_battle.GetPiece(pieceId);
    // The neutral pair would leave the wait as it is, so nothing is changed or reported.
    if (add == 0 && rate == 100.0F) return;
    // The wait is scaled first and the fixed part added after: a wait of 80 at 150 percent plus 10
    // gives 130.
    const double wait = std::trunc(piece.wait * static_cast<double>(rate) * 0.01 + add);
    // Kept in -1..10000 before the conversion, with NaN turned to 0 because the clamp would not
    // catch it.
    piece.wait = static_cast<int32_t>(std::isnan(wait) ? 0.0 : std::clamp(wait, -1.0, 10000.0));
    CCommand report("OnBattleEffect_Delay");
    report.AddStringParam("piece", pieceId);
    report.AddIntParam("add", add);
    SendEffectorCommand(report);
}

void CBattleScene::ApplyBraveBallBornEffect(const CCommand& effect) {
    bool left = true;
    int32_t num = 0;
    GetParams(effect, {ParamBool("left", left), ParamInt("num", num), ParamEnd()});
    m_battle.AddBraveBall(left, num);
    CCommand report("OnBattleEffect_BraveBallBorn");
    report.AddBoolParam("left", left);
    report.AddIntParam("num", num);
    SendEffectorCommand(report);
}

void CBattleScene::ApplyOrderSwapEffect(const CCommand& effect) {
    bool left = true;
    GetParams(effect, {ParamBool("left", left), ParamEnd()});
    // The battle's own generator, so one battle seed replays the shuffle.
    for (const auto& [id, piece] : m_battle.GetPieces()) {
        // The favoured side draws from 0..49 and the other from 50..99, so the whole favoured side
        // comes first and the order within a side is shuffled. The pieces are visited in the order
        // of their ids, which keeps the draws repeatable.
        piece->wait = static_cast<int32_t>(m_orderRandom.Next() % 50) + (piece->side != left ? 50 : 0);
    }
}

void CBattleScene::ApplyDirectActionEffect(const CCommand&) {
    CBattlePiece& target = m_battle.GetPiece(m_effectTarget);
    target.wait = 0;
    const std::string acting = m_battle.GetActingPieceId();
    // A piece that grants the action to itself also receives this state, beside the wait of 0 that
    // any target gets.
    if (target.id == acting) m_battle.AddState(0, target.id, "１回ディレイ０", acting, "", m_currentTech);
    CCommand report("OnBattleEffect_DirectAction");
    report.AddStringParam("piece", target.id);
    SendEffectorCommand(report);
}
