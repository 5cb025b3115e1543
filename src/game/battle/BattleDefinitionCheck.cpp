#include "game/battle/BattleDefinitionCheck.h"

#include "core/ErrorCause.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/CBattle.h"
#include "game/battle/BattleControls.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/ParamFaultPlace.h"

namespace {
std::string g_subject;

std::string Subject() { return g_subject; }
std::string Place() { return "\n" + g_subject; }

// Names the record for every box raised while it is checked.
class CSubjectScope {
public:
    CSubjectScope() {
        SetBattleFaultSubject(&Subject);
        SetParamFaultPlace(&Place);
    }
    ~CSubjectScope() {
        SetBattleFaultSubject(nullptr);
        SetParamFaultPlace(nullptr);
        g_subject.clear();
    }
    CSubjectScope(const CSubjectScope&) = delete;
    CSubjectScope& operator=(const CSubjectScope&) = delete;

    void Name(const std::string& file, const std::string& what, const std::string& id) {
        g_subject = file + ": " + what + " " + id;
        // Faults raised below the battle (an unknown need word) take this.
        SetErrorCause(g_subject);
    }
};

void CheckPreparation(const CBattleStateDefinition& state) {
    if (state.effect.GetName() != "戦闘準備") return;
    std::string kind;
    CVariant add;
    GetParams(state.effect, {ParamString("kind", kind), ParamValue("add", add)});
    if (!add.IsEmpty() && add.GetCode() != kTypeInt && add.GetCode() != kTypePercent) {
        BattleSyntaxFault(kBattleModelSource, 2632, "the add of 戦闘準備 is neither int nor percent");
    }
    static const char* const kKinds[] = {"ターンブレイブ", "戦闘ターン数", "開始ブレイブ", "最速行動", "開始兵力", "揮発へイト"};
    for (const char* known : kKinds) {
        if (kind == known) return;
    }
    BattleFault(kBattleModelSource, 2678, "unknown 戦闘準備 kind " + kind);
}

// The power given back or taken at each turn is reckoned on 1.0 (the
// battle multiplies full power by the cure's excess, and the power left by
// the loss's result), so a whole-number add is that many full powers: a
// cure of add = 5 fills the piece at once and a loss of add = 3 quadruples
// what is left. Such an add is always a slip for a percent.
void CheckTurnPower(const CBattleStateDefinition& state) {
    const std::string& name = state.effect.GetName();
    if (name != "ステータス" && name != "戦闘計算") return;
    std::string kind;
    CVariant add;
    GetParams(state.effect, {ParamString("kind", kind), ParamValue("add", add)});
    if (kind != "ターン兵力回復" && kind != "ターン兵力減少") return;
    if (add.GetCode() != kTypeInt || add.GetInt() == 0) return;
    const std::string example = kind == "ターン兵力回復" ? "add = 5%" : "add = -5%";
    BattleSyntaxFault(kBattleModelSource, 927,
                      "the add of " + kind + " is the whole number " + std::to_string(add.GetInt()) +
                          ", so many full powers at each turn: write a share of power as a percent (" + example +
                          ")");
}

void CheckAi(CBattle& battle, const CCommand& ai, int line) {
    if (ai.GetName() == "Random") return;
    if (ai.GetName() != "Total") BattleFault(kBattleModelSource, line, "the AI is @" + ai.GetName() + ", not Random or Total");
    CPieceControlTotal control(battle, nullptr, 0);
    ParsePieceAiSettings(control, ai);
}
} // namespace

void CheckBattleDefinitions(const CDefinitionDatabase& definitions) {
    CSubjectScope scope;
    for (const auto& [id, state] : definitions.battleStates) {
        scope.Name("BattleState.txt", "state", id);
        std::unique_ptr<CBattleStateEntry> created;
        (void)ParseBattleStateEffect(true, state->effect, nullptr, created);
        CheckPreparation(*state);
        CheckTurnPower(*state);
    }
    CBattle battle;
    for (const auto& [id, ai] : definitions.battleAIs) {
        // A root other than Random or Total is reported with the units
        // that use it; an AI no unit uses is still read as settings.
        scope.Name("BattleAI.txt", "AI", id);
        if (ai->think.GetName() == "Total") CheckAi(battle, ai->think, 394);
    }
    for (const auto& [id, unit] : definitions.units) {
        scope.Name("Unit.txt", "unit", id);
        CheckAi(battle, unit->ai, 394);
    }
    CBattlePiece actor, target;
    target.side = false;
    for (const auto& [id, tech] : definitions.techs) {
        scope.Name("Tech.txt", "tech", id);
        (void)EvaluateTech(battle, *tech, actor, &target);
    }
    for (const auto& [id, ability] : definitions.abilities) {
        scope.Name("Ability.txt", "ability", id);
        if (ability->target < kTargetNone || ability->target > kTargetEnemy) {
            BattleFault(kBattleModelSource, 1341, "an unknown effect side");
        }
        for (const CCommand& effect : ability->effects) {
            if (effect.GetName() != "戦闘状態") {
                BattleFault(kBattleModelSource, 1367, "the effect @" + effect.GetName() + " is not 戦闘状態");
            }
            std::string state;
            GetParams(effect, {ParamString("id", state)});
            (void)definitions.GetBattleState(state);
        }
    }
}
