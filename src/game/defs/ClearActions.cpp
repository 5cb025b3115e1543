/*
 * Turns the text of a unit's clear actions into numbered groups of commands, and later plays those
 * commands onto a unit state. ParseClearActions reads the braces and pairs and hands each pair to
 * BuildAction, which checks ids against the database and picks the command's name and parameters.
 * ApplyClearActionGroups chooses groups by the state's likeNow, and ApplyClearAction matches on
 * the same command names, so a command added on one side needs a branch on the other.
 */
#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"

#include <limits>

namespace {
constexpr int kSource = kUnitSource;

// The fault lines of the clear-action text; the loader and the reload report
// the same faults under different lines.
struct CClearActionLines {
    // The two tables below are filled by position, so their numbers must follow this member order.
    int open, key, colon, value, tech, item, ability, slot, param, skillValue, unknownKey, afterPair, badSymbol;
};
constexpr CClearActionLines kLoaderLines{712, 733, 738, 744, 750, 759, 773, 783, 804, 816, 825, 832, 836};
constexpr CClearActionLines kReloadLines{1082, 1103, 1108, 1114, 1120, 1129, 1144, 1154, 1175, 1187, 1196, 1203, 1207};

struct CParamKey {
    const char* key;
    const char* kind;
};
// The kind texts must stay equal to those compared in ApplyClearAction, where an unknown kind ends
// in a fault.
constexpr CParamKey kParamKeys[] = {{"攻", "Attack"}, {"防", "Defense"},  {"速", "Speed"},
                                    {"運", "Critical"}, {"治", "Recover"}, {"兵", "PowerMax"}};

// Takes only an integer token whose text ParseDecimal can turn into 32 bits; a word after 攻 faults
// under the line the caller passes.
int32_t IntegerValue(int32_t tokenKind, const std::string& text, int line) {
    int32_t value = 0;
    if (tokenKind != LexerCode::kInteger || !ParseDecimal(text, value)) DefinitionSyntaxFault(kSource, line);
    return value;
}

CCommand IdAction(const char* name, const std::string& id) {
    CCommand action(name);
    action.AddStringParam("id", id);
    return action;
}

// Fixed keys are tried first and whatever remains is taken as a skill id, so a skill named like a
// fixed key cannot be reached. For example 攻:50 becomes Param with kind Attack and value 50. The
// tech, item, ability and skill tables must be filled before this runs.
CCommand BuildAction(const CDefinitionDatabase& database, const std::string& key, int32_t kind,
                     const std::string& value, const CClearActionLines& lines) {
    if (key == "技") {
        RequireRecord(database.techs, "tech", value, kSource, lines.tech);
        return IdAction("Tech", value);
    }
    if (key == "宝") {
        RequireRecord(database.items, "item", value, kSource, lines.item);
        return IdAction("Item", value);
    }
    if (key == "特性") {
        RequireRecord(database.abilities, "ability", value, kSource, lines.ability);
        return IdAction("Ability", value);
    }
    if (key == "装備枠") {
        CCommand action("Slot");
        action.AddIntParam("num", IntegerValue(kind, value, lines.slot));
        return action;
    }
    for (const CParamKey& param : kParamKeys) {
        if (key != param.key) continue;
        CCommand action("Param");
        action.AddStringParam("kind", param.kind);
        action.AddIntParam("value", IntegerValue(kind, value, lines.param));
        return action;
    }
    RequireRecord(database.skills, "skill", key, kSource, lines.unknownKey);
    CCommand action("Skill");
    action.AddStringParam("kind", key);
    action.AddIntParam("value", IntegerValue(kind, value, lines.skillValue));
    return action;
}

// The sum is formed in 64 bits so that it cannot overflow before the comparison: 2147483647 + 1
// stays 2147483647.
int32_t AddSaturated(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}
} // namespace

// Groups are numbered from 1 in text order and an empty pair of braces still uses up a number:
// {技:a}{}{攻:5} fills 1, leaves 2 without actions and fills 3. An entry already stored under the
// same number is replaced.
void ParseClearActions(const CDefinitionDatabase& database, const std::string& text, CClearActionTable& groups,
                       bool reload) {
    const CClearActionLines& lines = reload ? kReloadLines : kLoaderLines;
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    int32_t number = 1;
    while (!lexer.IsEnd()) {
        if (lexer.ExpectSymbol("{") != 0) DefinitionSyntaxFault(kSource, lines.open);
        auto group = std::make_unique<CClearActionGroup>();
        CClearActionGroup& actions = *group;
        // The table owns the group before its actions are read; the reference stays valid because
        // moving the pointer does not move the group.
        groups[number] = std::move(group);
        number = AddSaturated(number, 1);
        if (lexer.ExpectSymbol("}") == 0) continue;
        for (;;) {
            std::string key;
            if (lexer.ReadIdentifier(key) != LexerCode::kOk) DefinitionSyntaxFault(kSource, lines.key);
            if (lexer.ExpectSymbol(":") != LexerCode::kOk) DefinitionSyntaxFault(kSource, lines.colon);
            std::string value;
            const int32_t kind = lexer.NextToken(value);
            if (IsLexerError(kind)) DefinitionSyntaxFault(kSource, lines.value);
            actions.actions.push_back(BuildAction(database, key, kind, value, lines));
            std::string symbol;
            if (lexer.NextToken(symbol) != LexerCode::kSymbol) DefinitionSyntaxFault(kSource, lines.afterPair);
            // After a comma the loop goes back to reading a key, so a comma must be followed by
            // another pair.
            if (symbol == "}") break;
            if (symbol != ",") DefinitionSyntaxFault(kSource, lines.badSymbol);
        }
    }
}

void ApplyClearAction(CUnitState& state, const CCommand& action) {
    const std::string& name = action.GetName();
    if (name == "Param") {
        std::string kind;
        int32_t value = 0;
        GetParams(action, {ParamString("kind", kind), ParamInt("value", value)});
        if (kind == "Attack") {
            state.attack = AddSaturated(state.attack, value);
        } else if (kind == "Defense") {
            state.defense = AddSaturated(state.defense, value);
        } else if (kind == "Speed") {
            state.speed = AddSaturated(state.speed, value);
        } else if (kind == "Critical") {
            state.critical = AddSaturated(state.critical, value);
        } else if (kind == "PowerMax") {
            // Both values rise together: 300 of 500 with +200 becomes 500 of 700.
            state.powerNow = AddSaturated(state.powerNow, value);
            state.powerMax = AddSaturated(state.powerMax, value);
        } else if (kind != "Recover") {
            // Recover is an accepted kind that leaves the state as it is.
            DefinitionSyntaxFault(kSource, 1280,
                                  "the clear action Param has kind = " + kind +
                                      " (Attack, Defense, Speed, Critical, PowerMax or Recover)");
        }
    } else if (name == "Tech" || name == "Ability") {
        std::string id;
        GetParams(action, {ParamString("id", id)});
        (name == "Tech" ? state.techs : state.abilities).push_back(id);
    } else if (name == "Slot") {
        int32_t count = 0;
        GetParams(action, {ParamInt("num", count)});
        state.slotNum = AddSaturated(state.slotNum, count);
    } else if (name != "Skill" && name != "Item") {
        // Skill and Item are known names too, but they change nothing in this state.
        DefinitionInternalFault(kSource, 1337);
    }
}

// Applies the groups numbered above likeNow: with likeNow 2 and groups 1 to 4, groups 3 and 4 run.
// The effects add up and likeNow is not changed here, so a second call on the same state adds them
// again.
void ApplyClearActionGroups(const CUnitDefinition& base, CUnitState& state) {
    for (const auto& [number, group] : base.ClearActions()) {
        if (number <= state.likeNow) continue;
        for (const CCommand& action : group->actions) ApplyClearAction(state, action);
    }
}
