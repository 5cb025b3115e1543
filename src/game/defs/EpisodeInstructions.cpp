/*
 * Checks the instructions an episode file gives as actions and compiles its operate expressions.
 * An action value is split into commands, and each command is looked up by its word in one static
 * table that says which keys it takes, of what type, and which records their ids must name.
 * Nothing is run here: the values read serve the checks alone, and the commands themselves are
 * copied into the caller's list. An instruction that carries another one is checked by recursion,
 * with a file-wide counter bounding the nesting.
 */
#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/EpisodeReading.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/ScriptContainers.h"

namespace {
constexpr int kSource = kEpisodeSource;
// "条件" runs another instruction, which may be "条件" again.
constexpr int kMaxInstructionDepth = 64;

// kNone asks for no lookup, and kCountryOrEmpty also lets an empty id through. kRelation and
// kInstruction are no record tables: ParseEpisodeInstruction handles them before it turns to
// Defines.
enum class Table {
    kNone, kRoute, kSpot, kCity, kGroup, kUnit, kItem, kCountry, kField, kSuccession, kTrophy, kState, kTech,
    kAttribute, kRelation, kCountryOrEmpty, kInstruction
};
// A new value needs its own case in ReadKeys, whose switch has no default and would leave the key
// unread.
enum class Type { kString, kBool, kInt, kFloat, kPercent, kCommand };

// A null `name` marks the end of a row's keys. `line` is the number given to DefinitionSyntaxFault
// when the id is not in `table`; it is 0 where that fault cannot arise.
struct CInstructionKey {
    const char* name;
    Type type;
    Table table;
    int line;
};

// Keys left out of a row are zero-filled, so their null names end the list. 戦闘_ユニット追加 fills all
// seven, which is why the loops also stop at 7; a longer row needs this array, the one in
// CKeyValues and both loops enlarged together.
struct CInstruction {
    const char* word;
    CInstructionKey keys[7];
};

// Without a table the text is read but not checked further. The 判定 of 条件 is such a key: it must be
// a string, but it is not compiled here.
constexpr CInstructionKey S(const char* name, Table table = Table::kNone, int line = 0) {
    return {name, Type::kString, table, line};
}
constexpr CInstructionKey B(const char* name) { return {name, Type::kBool, Table::kNone, 0}; }
constexpr CInstructionKey I(const char* name) { return {name, Type::kInt, Table::kNone, 0}; }
constexpr CInstructionKey F(const char* name) { return {name, Type::kFloat, Table::kNone, 0}; }
constexpr CInstructionKey P(const char* name) { return {name, Type::kPercent, Table::kNone, 0}; }
// The key that holds the nested instruction. CKeyValues has room for one command, so a row can
// carry just one of these.
constexpr CInstructionKey Run() { return {"実行", Type::kCommand, Table::kInstruction, 0}; }

// The instruction words, their keys and the tables their ids must name.
const CInstruction kInstructions[] = {
    {"道表示", {S("id", Table::kRoute, 1240), B("show")}},
    {"スポット表示", {S("id", Table::kSpot, 1251)}},
    {"都市表示", {S("id", Table::kCity, 1262)}},
    {"地域表示", {S("id", Table::kGroup, 1273)}},
    {"地図移動", {S("spot", Table::kSpot, 1284)}},
    {"地図詳細移動", {I("x"), I("y")}},
    {"英雄獲得", {S("id", Table::kUnit, 1305)}},
    {"英雄獲得静穏", {S("id", Table::kUnit, 1305)}},
    {"英雄変更", {S("id1", Table::kUnit, 1320), S("id2", Table::kUnit, 1322), S("text")}},
    {"英雄除外", {S("id", Table::kUnit, 1333)}},
    {"英雄除外静穏", {S("id", Table::kUnit, 1333)}},
    {"都市獲得", {S("id", Table::kCity, 1344)}},
    {"都市侵略", {S("id", Table::kCity, 1355)}},
    {"宝具獲得", {S("id", Table::kItem, 1366)}},
    {"商品追加", {S("id", Table::kItem, 1383)}},
    {"商品削除", {S("id", Table::kItem, 1400)}},
    {"売却利率", {F("rate")}},
    {"収入補正", {F("rate")}},
    {"資金獲得", {I("num"), P("rate")}},
    {"キャラクリ", {S("id", Table::kUnit, 1437)}},
    {"キャラクリ静穏", {S("id", Table::kUnit, 1450), I("num")}},
    {"兵力設定静穏", {S("id", Table::kUnit, 1463), I("num")}},
    {"英雄所属", {S("id", Table::kUnit, 1476), S("国", Table::kCountry, 1478)}},
    {"英雄活動", {S("id", Table::kUnit, 1491), B("活動")}},
    {"都市所属", {S("id", Table::kCity, 1504), S("国", Table::kCountry, 1506)}},
    {"都市生産", {S("id", Table::kCity, 1519), I("資金")}},
    {"防壁増減", {S("id", Table::kCity, 1532), I("防壁")}},
    {"戦場変更", {S("id", Table::kCity, 1545), S("戦場", Table::kField, 1547)}},
    {"国活動", {S("id", Table::kCountry, 1560), B("活動")}},
    {"国関係", {S("id", Table::kCountry, 1573), S("関係", Table::kRelation)}},
    {"国征服", {S("id", Table::kCountry, 1605), S("征服国", Table::kCountryOrEmpty, 1607), I("表示")}},
    {"首都変更", {S("id", Table::kCountry, 1620), S("首都", Table::kSpot, 1622)}},
    {"自国変更", {S("id", Table::kCountry, 1633)}},
    {"行動ポイント増加", {}},
    {"ゲーム終了", {S("kind")}},
    {"ボーナス", {S("id", Table::kSuccession, 1656)}},
    {"トロフィー獲得", {S("id", Table::kTrophy, 1667)}},
    {"ミッション回数", {S("kind")}},
    {"ムー大陸出現", {}},
    {"ルート読込", {S("route")}},
    {"スタッフロール", {B("true_end"), I("type")}},
    {"条件", {S("判定"), Run()}},
    {"戦闘_ユニット追加",
     {S("unit", Table::kUnit, 1733), B("left"), I("x"), I("y"), I("power"), B("near"), B("lock")}},
    {"戦闘_ユニット削除", {S("unit", Table::kUnit, 1744)}},
    {"戦闘_ユニット全体削除", {B("left")}},
    {"戦闘_兵力全快", {S("unit", Table::kUnit, 1763)}},
    {"戦闘_兵力変化", {S("unit", Table::kUnit, 1776), F("rate")}},
    {"戦闘_兵力全体変化", {B("left"), F("rate")}},
    {"戦闘_状態追加", {S("unit", Table::kUnit, 1801), S("state", Table::kState, 1803), S("name")}},
    {"戦闘_状態全体追加", {B("left"), S("state", Table::kState, 1818), S("name")}},
    {"戦闘_技追加", {S("unit", Table::kUnit, 1831), S("tech", Table::kTech, 1833)}},
    {"戦闘_属性変化", {S("unit", Table::kUnit, 1846), S("attribute", Table::kAttribute, 1848)}},
    {"戦闘_ブレイブ増加", {B("left"), I("point")}},
    {"戦闘_ブレイブボール発生", {B("left"), I("num")}},
    {"戦闘_行動予約", {S("unit", Table::kUnit, 1887), S("tech", Table::kTech, 1889), I("x"), I("y"), I("time")}},
    {"戦闘_自動開始", {}},
    {"戦闘_中断", {}},
    {"戦闘_条件", {S("判定"), Run()}},
    {"戦闘_待ち", {I("time")}},
    {"戦闘_リスト制限", {}},
    {"戦闘_リスト許可", {S("unit", Table::kUnit, 1934), B("valid")}},
};

// The default covers kNone, so free text such as the kind of ゲーム終了 passes. A table added without a
// case here would let every id through as well.
bool Defines(const CDefinitionDatabase& database, Table table, const std::string& id) {
    switch (table) {
    case Table::kRoute: return database.routes.count(id) != 0;
    case Table::kSpot: return database.spots.count(id) != 0;
    case Table::kCity: return database.cities.count(id) != 0;
    case Table::kGroup: return database.mapGroups.count(id) != 0;
    case Table::kUnit: return database.units.count(id) != 0;
    case Table::kItem: return database.items.count(id) != 0;
    case Table::kCountry: return database.countries.count(id) != 0;
    case Table::kCountryOrEmpty: return id.empty() || database.countries.count(id) != 0;
    case Table::kField: return database.battleFields.count(id) != 0;
    case Table::kSuccession: return database.successions.count(id) != 0;
    case Table::kTrophy: return database.trophies.count(id) != 0;
    case Table::kState: return database.battleStates.count(id) != 0;
    case Table::kTech: return database.techs.count(id) != 0;
    case Table::kAttribute: return database.attributes.count(id) != 0;
    default: return true;
    }
}

// The values of the keys, read as their types (a wrong type is the parameter
// reader's fault); the strings kept for the checks.
struct CKeyValues {
    // Indexed like the instruction's keys: text[1] belongs to keys[1]. Entries of keys that are
    // not strings stay empty.
    std::string text[7];
    CCommand command;
};

// Reads the keys one at a time in row order. Bools and numbers land in locals that are dropped,
// since reading them is the whole check; strings and the nested command are kept for
// ParseEpisodeInstruction.
void ReadKeys(const CCommand& command, const CInstruction& instruction, CKeyValues& values) {
    for (int i = 0; i < 7 && instruction.keys[i].name; ++i) {
        const CInstructionKey& key = instruction.keys[i];
        bool flag = false;
        int32_t number = 0;
        float real = 0.0f;
        switch (key.type) {
        case Type::kString: GetParams(command, {ParamString(key.name, values.text[i])}); break;
        case Type::kBool: GetParams(command, {ParamBool(key.name, flag)}); break;
        case Type::kInt: GetParams(command, {ParamInt(key.name, number)}); break;
        case Type::kFloat: GetParams(command, {ParamFloat(key.name, real)}); break;
        case Type::kPercent: GetParams(command, {ParamPercent(key.name, real)}); break;
        case Type::kCommand: GetParams(command, {ParamCommand(key.name, values.command)}); break;
        }
    }
}

// How many instructions enclose the one being checked; 0 for an outermost one.
int g_instructionDepth = 0;
} // namespace

// Finds the command's row, reads all its keys, then checks the ids in key order. Because reading
// comes first, a key of the wrong type faults before an unknown id does: 道表示 with a bad `show` and
// an unknown `id` stops at `show`.
void ParseEpisodeInstruction(const CDefinitionDatabase& database, const CCommand& command) {
    const CInstruction* instruction = nullptr;
    for (const CInstruction& candidate : kInstructions) {
        // The whole word must match, so 英雄獲得静穏 is not taken for 英雄獲得.
        if (command.GetName() == candidate.word) {
            instruction = &candidate;
            break;
        }
    }
    // The outermost instruction is at depth 0, so a chain of 64 passes and the 65th faults, before
    // its keys are read. The code below dereferences `instruction` and so relies on the fault not
    // returning.
    if (!instruction || g_instructionDepth >= kMaxInstructionDepth)
        DefinitionSyntaxFault(kSource, 1938,
                              !instruction
                                  ? "no instruction " + command.GetName()
                                  : "instructions nest more than " + std::to_string(kMaxInstructionDepth) + " deep");
    CKeyValues values;
    ReadKeys(command, *instruction, values);
    for (int i = 0; i < 7 && instruction->keys[i].name; ++i) {
        const CInstructionKey& key = instruction->keys[i];
        if (key.table == Table::kRelation) {
            (void)ParseCountryRelation(values.text[i]);
        } else if (key.table == Table::kInstruction) {
            ++g_instructionDepth;
            // The destructor lowers the counter however the recursive call is left, an exception
            // included. Otherwise one fault would leave later instructions with less depth to use.
            struct CDepth {
                ~CDepth() { --g_instructionDepth; }
            } depth;
            ParseEpisodeInstruction(database, values.command);
        } else if (!Defines(database, key.table, values.text[i])) {
            DefinitionSyntaxFault(kSource, key.line);
        }
    }
}

// Appends the checked commands to `list`, in order and behind what it already holds. An empty
// value adds nothing, and a single command counts as a list of one.
void ParseActionList(const CDefinitionDatabase& database, const CVariant& value, std::vector<CCommand>& list) {
    if (value.IsEmpty()) return;
    if (value.GetCode() == kTypeCommand) {
        ParseEpisodeInstruction(database, *value.ReadCommand());
        list.push_back(*value.ReadCommand());
        return;
    }
    if (value.GetCode() != kTypeVector)
        DefinitionSyntaxFault(kSource, 1192, "the actions are neither a command nor a list of commands");
    const CScriptVector& actions = *value.ReadVector();
    // A separate first pass over the types, so a list with a wrong element faults before any of
    // its instructions is checked or appended. A list inside the list is a wrong element too.
    for (const auto& element : actions.GetElements()) {
        if (element->GetCode() != kTypeCommand)
            DefinitionSyntaxFault(kSource, 1174, "an action of the list is no command");
    }
    for (const auto& element : actions.GetElements()) {
        ParseEpisodeInstruction(database, *element->ReadCommand());
        list.push_back(*element->ReadCommand());
    }
}

// Compiles comma-separated expressions from one lexer. For "a,b" the first round compiles a and
// takes the comma; the second compiles b, finds the end and returns. Empty text adds nothing.
void ParseOperateList(const std::string& text, CScriptEnvironment& env, std::vector<CExpression>& list) {
    if (text.empty()) return;
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    for (;;) {
        CExpression expression = CompileExpression(lexer, env, false);
        if (expression.IsEmpty())
            DefinitionSyntaxFault(kSource, 2130,
                                  "an expression of \"" + text + "\" does not compile: " + env.GetErrorText());
        list.push_back(std::move(expression));
        if (lexer.IsEnd()) return;
        // CompileExpression leaves the lexer behind what it consumed, so anything left over must
        // begin with a separator. Once a comma is taken, the loop compiles again without testing
        // for the end.
        if (lexer.ExpectSymbol(",") != LexerCode::kOk)
            DefinitionSyntaxFault(kSource, 2140, "\",\" is missing between the expressions of \"" + text + "\"");
    }
}
