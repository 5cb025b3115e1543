/*
 * Reads team and battle set entries, with the units and formation grids in their braces, into the
 * database. OnTeamEntry picks the parser by entry name and passes other names to OnUnitEntry. Both
 * parsers read the parameters first, then the body from the same lexer, and share
 * ParseFormationGrid, which differs for them only in the owner id and the battleSet flag. Records
 * named by id are looked up at once, so the countries, battle kinds, cities, items and battle
 * fields an entry names must already be loaded.
 */
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CDefinitionFunctionHost.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"
#include "script/runtime/CScriptEnvironment.h"

#include <set>

namespace {
constexpr int kSource = kUnitSource;

CExpression ConstantTrue() {
    CScriptEnvironment environment(nullptr, nullptr);
    return CompileExpressionText(environment, "true", false);
}

// Strips a leading "★★" or "★" from `text` and answers the mark.
int32_t TakeMark(std::string& text) {
    // The longer mark comes first because "★" is also the start of "★★": tried the other way
    // round, "★★A" would lose one star and leave "★A" as the id.
    for (const auto& [mark, code] : {std::pair<const char*, int32_t>{"★★", kMarkTwoStars}, {"★", kMarkStar}}) {
        const std::string prefix = mark;
        if (text.compare(0, prefix.size(), prefix) == 0) {
            text.erase(0, prefix.size());
            return code;
        }
    }
    return kMarkPlain;
}

// Fills two places: the team's definition and, within the owning country's initial state, the
// team's start state (form, territories, active). The body is a run of unit and form sub-entries.
void ParseTeamEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                    DefinitionLoadContext& context, CTextLexer& tokens, const CDefaultsTable& defaults) {
    std::string id, country, battle, form = "Default", territories, condition;
    int32_t priority = 0;
    CCommand ai;
    bool active = true;
    GetParams(entry, {ParamString("id", id), ParamString("所属", country), ParamString("戦闘", battle),
                      ParamString("陣形", form), ParamString("管轄", territories), ParamString("条件", condition),
                      ParamInt("優先度", priority), ParamCommand("AI", ai), ParamBool("活動", active)});
    RequireNewRecord(database.teams, "team", id, kSource, 1634);
    CTeamDefinition& team = InsertRecord(database.teams, id);
    auto owner = database.countries.find(country);
    if (owner == database.countries.end()) UnknownRecordFault(database.countries, "country", country, kSource, 1648);
    CTeamState& state = owner->second->initialState.teams[id];
    // An omitted battle kind is taken from the owning country, and the check below covers that one
    // as well.
    if (battle.empty()) battle = owner->second->battleKind;
    RequireRecord(database.battleKinds, "battle kind", battle, kSource, 1657);
    team.battleKind = battle;
    state.form = form;
    for (const std::string& city : SjisSplitToSet(territories, ',')) {
        if (city != "*" && city != "+") RequireRecord(database.cities, "city", city, kSource, 1673);
        state.territories.insert(city);
    }
    team.condition = condition.empty()
                         ? ConstantTrue()
                         : CompileDefinitionCondition(context.sceneVariables, context.sceneFunctions, condition);
    team.priority = priority;
    if (ai.GetName() != "攻撃" && ai.GetName() != "防衛")
        DefinitionSyntaxFault(kSource, 1701, "活動 = @" + ai.GetName() + " is neither 攻撃 nor 防衛");
    team.ai = ai;
    state.active = active;
    if (tokens.ExpectSymbol("{") != 0)
        DefinitionSyntaxFault(kSource, 1710, "\"{\" is missing before the team's units and forms");
    while (NextIsName(tokens)) {
        std::string name;
        (void)tokens.ReadIdentifier(name);
        CCommand sub(name);
        ReadEntryParams(tokens, sub, nullptr);
        ApplyDefaults(sub, defaults);
        if (name == "unit") {
            ParseUnitEntry(id, database, sub, basePath, nullptr);
        } else if (name == "form") {
            std::string formId = "Default";
            GetParams(sub, {ParamString("id", formId)});
            if (team.formations.count(formId))
                DefinitionSyntaxFault(kSource, 1745, "the form " + formId + " is given twice");
            auto formation = std::make_unique<CFormation>();
            // The reference is taken before the pointer moves into the map; the formation itself
            // stays where it is, so `kept` remains valid while the grid is read into it.
            CFormation& kept = *formation;
            team.formations.emplace(formId, std::move(formation));
            ParseFormationGrid(database, kept, context, tokens, id, false);
        } else {
            DefinitionSyntaxFault(kSource, 1753, "\"" + name + "\" is neither unit nor form");
        }
    }
    if (tokens.ExpectSymbol("}") != 0)
        DefinitionSyntaxFault(kSource, 1763, "\"}\" is missing after the team's units and forms");
    // Possible only now, as the forms come in the body. A team that names no form needs one with
    // the id "Default", which is also the id of a form given without one.
    if (!team.formations.count(form))
        DefinitionSyntaxFault(kSource, 1769, "形態 = " + form + " names no form of the team");
}
} // namespace

// Reads kRows rows, one to a line of text, as the line break is what ends a row. The closing "}"
// needs a later line: on the last row's line it would be read as a further cell and refused.
void ParseFormationGrid(CDefinitionDatabase& database, CFormation& formation, DefinitionLoadContext& context,
                        CTextLexer& tokens, const std::string& owner, bool battleSet) {
    if (tokens.ExpectSymbol("{") != 0) DefinitionSyntaxFault(kSource, 1777, "a formation begins with \"{\"");
    std::set<std::string> used;
    for (int row = 0; row < CFormation::kRows; ++row) {
        tokens.SkipBlanks();
        const int32_t line = tokens.GetLine();
        int32_t column = 0;
        while (!tokens.IsEnd() && tokens.GetLine() == line) {
            if (column == CFormation::kColumns) {
                DefinitionSyntaxFault(kSource, 1797, "a formation row has " + std::to_string(CFormation::kColumns) + " cells");
            }
            if (column > 0 && tokens.ExpectSymbol(",") != 0) DefinitionSyntaxFault(kSource, 1801, "the cells of a formation row are separated by \",\"");
            std::string text;
            if (tokens.ReadString(text) != 0) {
                DefinitionSyntaxFault(kSource, 1806, "a formation cell is a quoted unit id, \"\" or \"×\" (is a row or the \"}\" missing?)");
            }
            // Rows are kColumns slots apart whatever the form's width, so a narrow form leaves the
            // slots at the end of each row untouched. Row 1, column 2 is slot kColumns + 2.
            CFormationSlot& slot = formation.slots[static_cast<size_t>(row * CFormation::kColumns + column)];
            slot.unit = text;
            slot.battleSet = battleSet;
            const bool crossed = text == "×";
            // "×" and "" both leave the slot without a unit, but "×" takes no condition: a "["
            // after it is met where a comma is due.
            if (crossed) {
                slot.unit.clear();
            } else if (!text.empty()) {
                slot.mark = TakeMark(text);
                // The id is compared without its mark, so "A" and "★A" in one form count as the
                // same unit placed twice.
                if (!used.insert(text).second)
                    DefinitionSyntaxFault(kSource, 1843, "the cell " + text + " is placed twice in the form");
                // The owner's own unit comes before a general one of the same name: for owner T
                // and cell "★A" the mark is taken off, then T＠A is looked for, then A. The look-up
                // is made now, so an own unit has to be in the database before the form that
                // places it.
                const std::string local = owner + "＠" + text;
                if (database.units.count(local)) {
                    slot.unit = local;
                } else {
                    RequireRecord(database.units, "unit", text, kSource, 1854);
                    slot.unit = text;
                }
            }
            if (!crossed && NextIsSymbol(tokens, "[")) {
                tokens.SkipToken();
                CScriptEnvironment environment(context.sceneFunctions, context.sceneVariables);
                slot.condition = CompileExpression(tokens, environment, false);
                RequireBoolCondition(environment, slot.condition, std::string());
                slot.condition = PlacedCondition(slot.condition);
                if (tokens.ExpectSymbol("]") != 0)
                    DefinitionSyntaxFault(kSource, 1872, "\"]\" is missing after a cell's condition");
            }
            ++column;
        }
        // The first row sets the width, from 3 to kColumns, and the later rows must match it.
        if (row == 0) {
            if (column < 3)
                DefinitionSyntaxFault(kSource, 1884,
                                      "the form's first row has " + std::to_string(column) + " cells (3 or more)");
            formation.width = column;
        } else if (column != formation.width) {
            DefinitionSyntaxFault(kSource, 1892,
                                  "a row of the form has " + std::to_string(column) + " cells, the first " +
                                      std::to_string(formation.width));
        }
    }
    if (tokens.ExpectSymbol("}") != 0) DefinitionSyntaxFault(kSource, 1898, "\"}\" is missing after the form");
}

// With a team, the battle uses that team's formation and the entry has no body. Without one, a
// country is required and the units, the formation and changes to the field come from the braces.
void ParseBattleSetEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                         DefinitionLoadContext& context, CTextLexer& tokens, const CDefaultsTable& defaults) {
    constexpr int kBattle = kBattleSource;
    std::string id, kind, country, team, form, fieldId, force = "標準", shown, dropItem;
    // A variant because the turn limit may be a number or a word; left out, it is the number 50.
    CVariant turn;
    turn.SetInt(50);
    int32_t pieces = 6, dropTurn = 999;
    bool temp = true, attack = true, decisive = false, retreat = false, defeat = false;
    float dropRate = 1.0f;
    CCommand victory;
    GetParams(entry, {ParamString("id", id), ParamString("種類", kind), ParamString("国", country),
                      ParamString("軍団", team), ParamString("陣形", form), ParamString("戦場", fieldId),
                      ParamValue("ターン", turn), ParamInt("人数", pieces), ParamBool("temp", temp),
                      ParamBool("攻撃戦", attack), ParamBool("決戦", decisive), ParamBool("退却可", retreat),
                      ParamBool("敗北可", defeat), ParamString("兵力", force), ParamString("国名", shown),
                      ParamString("ドロップアイテム", dropItem), ParamInt("ドロップターン", dropTurn),
                      ParamFloat("ドロップ確率", dropRate), ParamCommand("勝利条件", victory)});
    RequireNewRecord(database.battleSets, "battle set", id, kBattle, 912);
    CBattleSetDefinition& set = InsertRecord(database.battleSets, id);
    if (!dropItem.empty()) RequireRecord(database.items, "item", dropItem, kBattle, 927);
    set.dropItem = dropItem;
    set.dropTurn = dropTurn;
    set.dropRate = dropRate;
    RequireRecord(database.battleKinds, "battle kind", kind, kBattle, 940);
    set.kind = kind;
    if (!country.empty()) {
        RequireRecord(database.countries, "country", country, kBattle, 947);
        set.country = country;
    }
    if (!team.empty()) {
        auto found = database.teams.find(team);
        if (found == database.teams.end()) UnknownRecordFault(database.teams, "team", team, kBattle, 957);
        set.team = team;
        // Only a team has forms to choose from, so the form falls back to "Default" here and is
        // refused further down when no team is given.
        if (form.empty()) form = "Default";
        if (!found->second->formations.count(form)) DefinitionSyntaxFault(kBattle, 970);
        set.formationId = form;
    } else if (!form.empty()) {
        DefinitionSyntaxFault(kBattle, 977);
    }
    RequireRecord(database.battleFields, "battle field", fieldId, kBattle, 982);
    set.field = fieldId;
    // A number is the limit itself and 無限 becomes -1; anything else is a fault.
    if (turn.GetCode() == kTypeInt) {
        set.turnLimit = turn.GetInt();
    } else if (turn.GetCode() == kTypeString && turn.GetString() == "無限") {
        set.turnLimit = -1;
    } else {
        DefinitionSyntaxFault(kBattle, 992);
    }
    set.pieceCount = pieces;
    set.attackBattle = attack;
    set.decisiveBattle = decisive;
    set.retreatAllowed = retreat;
    set.defeatAllowed = defeat;
    if (force == "標準") {
        set.forceMode = kForceStandard;
    } else if (force == "絶対") {
        set.forceMode = kForceAbsolute;
    } else if (force == "相対") {
        set.forceMode = kForceRelative;
    } else if (force == "難易度") {
        set.forceMode = kForceDifficulty;
    } else {
        DefinitionSyntaxFault(kBattle, 1014);
    }
    set.displayName = shown;
    set.victoryTerms = victory;
    if (!set.team.empty()) return;
    if (set.country.empty()) DefinitionSyntaxFault(kBattle, 1027);
    if (tokens.ExpectSymbol("{") != 0) DefinitionSyntaxFault(kBattle, 1031);
    while (NextIsName(tokens)) {
        std::string name;
        (void)tokens.ReadIdentifier(name);
        CCommand sub(name);
        // Made anew for each sub-entry because the host is pointed at this `sub`, which lives for
        // one pass of the loop.
        CDefinitionFunctionHost host(nullptr, &database);
        host.SetBasePath(basePath);
        host.SetEntry(&sub);
        CScriptEnvironment environment(&host, nullptr);
        ReadEntryParams(tokens, sub, &environment);
        ApplyDefaults(sub, defaults);
        if (name == "unit") {
            ParseUnitEntry(id, database, sub, basePath, &set);
        } else if (name == "form") {
            // The set's id is the owner here, so own units are looked up as id＠name.
            ParseFormationGrid(database, set.ownFormation, context, tokens, id, true);
        } else if (name == "panel" || name == "effect" || name == "object") {
            // The set changes its own copy of the field, made at the first such sub-entry and used
            // by the later ones, so the field in the database stays as defined for other battles.
            if (!set.fieldOverride) set.fieldOverride = CloneBattleField(database.GetBattleField(set.field));
            CBattleFieldDefinition& field = *set.fieldOverride;
            if (name == "panel") {
                field.panelGrid.clear();
                ParseFieldPanelGrid(database, sub, tokens, field);
            } else if (name == "effect") {
                // The objects are dropped along with the effects, so an "object" sub-entry counts
                // only when it comes after the "effect" one.
                field.effectGrid.clear();
                field.objectGrid.clear();
                ParseFieldEffectGrid(database, sub, tokens, field);
            } else {
                field.objectGrid.clear();
                ParseFieldObjectGrid(database, sub, tokens, field);
            }
        } else {
            DefinitionSyntaxFault(kBattle, 1098);
        }
    }
    if (tokens.ExpectSymbol("}") != 0) DefinitionSyntaxFault(kBattle, 1108);
}

int OnTeamEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                DefinitionLoadContext& context, CTextLexer& tokens, const CDefaultsTable& defaults) {
    const std::string& name = entry.GetName();
    if (name == "team") {
        ParseTeamEntry(database, entry, basePath, context, tokens, defaults);
        return 1;
    }
    if (name == "battle") {
        ParseBattleSetEntry(database, entry, basePath, context, tokens, defaults);
        return 1;
    }
    // Passing the answer on lets a team file also hold the entries that OnUnitEntry accepts.
    return OnUnitEntry(database, entry, basePath, context, tokens, defaults);
}

void ReadTeamFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context) {
    ReadDefinitionFile(database, path, context, OnTeamEntry);
}
