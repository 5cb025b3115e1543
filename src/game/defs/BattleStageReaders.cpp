/*
 * Turns parsed entries for battle kinds, backs, panels, objects, walls, fields, states and AIs
 * into records of the definition database. Each handler looks at the entry's name, returns 0 when
 * it is not one of its own and 1 once the record is filled. The plain kinds share one routine. A
 * field goes further and reads a block of grids straight from the token stream, so the lexer
 * position is passed on from the field handler to the grid parsers and back. References that are
 * checked are looked up at once, so the records they name must have been read earlier.
 */
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"
#include "script/runtime/CScriptEnvironment.h"

namespace {
constexpr int kSource = kBattleSource;
constexpr size_t kGridRows = 3;
constexpr size_t kMaxGridWidth = 32;
constexpr size_t kMinGridWidth = 6;

// The fault lines of one grid kind, in the order they are checked.
struct CGridLines {
    // The two constants below are filled by position, so moving or inserting a member here shifts
    // the fault numbers of both.
    int open, twice, wide, comma, notString, unknown, narrow, odd, differs, close;
};
constexpr CGridLines kEffectLines{472, 481, 498, 502, 507, 509, 523, 525, 531, 575};
constexpr CGridLines kObjectLines{584, 593, 610, 614, 619, 621, 635, 637, 643, 656};

// The first row alone is tested for its least width and for evenness; later rows only have to
// match it. Because an empty grid is what marks the first row, this must be called before the row
// is appended. A first row of 5 cells faults as too narrow, not as odd; 7 faults as odd; 8 passes,
// and a second row of 6 after it faults as differing.
void CheckWidth(const CFieldGrid& grid, const std::vector<std::string>& row, int narrow, int odd, int differs) {
    if (grid.empty()) {
        if (row.size() < kMinGridWidth) {
            DefinitionSyntaxFault(kSource, narrow,
                                  "a grid row has " + std::to_string(row.size()) + " cells (" +
                                      std::to_string(kMinGridWidth) + " or more)");
        }
        if (row.size() % 2 != 0) {
            DefinitionSyntaxFault(kSource, odd,
                                  "a grid row has " + std::to_string(row.size()) +
                                      " cells, an odd number: the two halves must be as wide");
        }
    } else if (row.size() != grid.front().size()) {
        DefinitionSyntaxFault(kSource, differs,
                              "a grid row has " + std::to_string(row.size()) + " cells, the first " +
                                  std::to_string(grid.front().size()));
    }
}

// Three rows of double-quoted cells separated by ","; a row is the cells of
// one source line. `check` refuses a non-empty cell that names nothing.
template <class Check>
CFieldGrid ReadQuotedGrid(CTextLexer& tokens, const CGridLines& lines, Check check) {
    // Rows are gathered in a local grid, so the field gets its grid only when all three rows have
    // passed their checks.
    CFieldGrid grid;
    for (size_t r = 0; r < kGridRows; ++r) {
        std::vector<std::string> row;
        tokens.SkipBlanks();
        // Blanks are skipped before the line is noted, so empty lines between rows do not count as
        // rows. If the text has already ended, the loop below does not run and the empty row is
        // refused by CheckWidth.
        const int32_t line = tokens.GetLine();
        while (!tokens.IsEnd() && tokens.GetLine() == line) {
            // Tested before the next cell is read: 32 cells pass, and anything more on the same
            // line faults.
            if (row.size() == kMaxGridWidth) DefinitionSyntaxFault(kSource, lines.wide);
            // No comma is wanted before the first cell of a row or after the last. Whatever else
            // stands on the row's line must begin with a comma, so the closing brace has to be on
            // a later line than the third row.
            if (!row.empty() && tokens.ExpectSymbol(",") != 0) DefinitionSyntaxFault(kSource, lines.comma);
            std::string cell;
            if (tokens.ReadString(cell) != 0) DefinitionSyntaxFault(kSource, lines.notString);
            // An empty string is a valid cell that holds nothing. It skips the check but still
            // counts towards the width of the row.
            if (!cell.empty() && !check(cell)) DefinitionSyntaxFault(kSource, lines.unknown);
            row.push_back(std::move(cell));
        }
        CheckWidth(grid, row, lines.narrow, lines.odd, lines.differs);
        grid.push_back(std::move(row));
    }
    return grid;
}

// Handles five entry names for three handlers. The id is tested as new before InsertRecord is
// called, so an entry never writes over an earlier record of its kind. Any other name returns 0
// and leaves the tables untouched.
int SimpleEntries(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath) {
    const std::string& name = entry.GetName();
    std::string id;
    if (name == "battle_kind") {
        std::string preparation, battle;
        GetParams(entry, {ParamString("id", id), ParamString("準備曲", preparation), ParamString("交戦曲", battle)});
        RequireNewRecord(database.battleKinds, "battle kind", id, kSource, 59);
        CBattleKindDefinition& kind = InsertRecord(database.battleKinds, id);
        kind.preparationMusic = ResolveDefinitionPath(basePath, preparation);
        kind.battleMusic = ResolveDefinitionPath(basePath, battle);
    } else if (name == "battle_back") {
        CCommand background;
        GetParams(entry, {ParamString("id", id), ParamCommand("背景", background)});
        RequireNewRecord(database.battleBacks, "battle back", id, kSource, 107);
        InsertRecord(database.battleBacks, id).background = background;
    } else if (name == "panel") {
        CCommand model, stage;
        std::string effect;
        GetParams(entry, {ParamString("id", id), ParamCommand("モデル", model), ParamCommand("舞台", stage),
                          ParamString("効果", effect)});
        RequireNewRecord(database.battlePanels, "battle panel", id, kSource, 166);
        CBattlePanelDefinition& panel = InsertRecord(database.battlePanels, id);
        panel.model = model;
        panel.stage = stage;
        panel.effect = effect;
        // A panel may have no effect, but one that is given must be the id of a known battle
        // state. That is why the states are loaded before the panels.
        if (!effect.empty()) RequireRecord(database.battleStates, "battle state", effect, kSource, 179);
    } else if (name == "object" || name == "wall") {
        // Objects and walls are read alike but kept in separate tables, and each id is tested only
        // against its own table, so an object and a wall may share an id.
        CCommand model;
        std::string shown;
        GetParams(entry, {ParamString("id", id), ParamCommand("モデル", model), ParamString("名前", shown)});
        if (name == "object") {
            RequireNewRecord(database.battleObjects, "battle object", id, kSource, 201);
            CBattleObjectDefinition& object = InsertRecord(database.battleObjects, id);
            object.model = model;
            object.name = shown;
        } else {
            RequireNewRecord(database.battleWalls, "battle wall", id, kSource, 232);
            CBattleWallDefinition& wall = InsertRecord(database.battleWalls, id);
            wall.model = model;
            wall.name = shown;
        }
    } else {
        return 0;
    }
    return 1;
}
} // namespace

// The name is tested here although SimpleEntries tests it again: that routine accepts all five
// names, and without this gate a panel entry would be taken by the battle kind handler.
int OnBattleKindEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                      DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    return entry.GetName() == "battle_kind" ? SimpleEntries(database, entry, basePath) : 0;
}

int OnBattleBackEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                      DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    return entry.GetName() == "battle_back" ? SimpleEntries(database, entry, basePath) : 0;
}

// One handler serves three entry names, so panels, objects and walls can stand in the same
// definition file in any order.
int OnBattlePanelEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                       DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    const std::string& name = entry.GetName();
    return name == "panel" || name == "object" || name == "wall" ? SimpleEntries(database, entry, basePath) : 0;
}

// Reads the panel grid as bare characters, one cell each, without quotes or commas. The base panel
// must already be set in the field, because the cell "□" is replaced by it here and the mark
// itself is not kept. With the base panel "A", the row "□□BB□□" is stored as A, A, B, B, A, A.
void ParseFieldPanelGrid(CDefinitionDatabase& database, const CCommand&, CTextLexer& tokens,
                         CBattleFieldDefinition& field) {
    if (tokens.ExpectSymbol("{") != 0) DefinitionSyntaxFault(kSource, 388, "\"{\" is missing before the panel grid");
    // A grid copied from a base field counts as given too, so a derived field cannot replace its
    // base's panel grid.
    if (!field.panelGrid.empty()) DefinitionSyntaxFault(kSource, 397, "the panel grid is given twice");
    CFieldGrid grid;
    for (size_t r = 0; r < kGridRows; ++r) {
        std::vector<std::string> row;
        tokens.SkipBlanks();
        const int32_t line = tokens.GetLine();
        for (;;) {
            tokens.SkipBlanks();
            CLexerPosition position;
            tokens.GetPosition(position);
            // The row ends when the next character that is not blank lies on another line. Blanks
            // inside a row are therefore ignored, while a closing brace on the same line would be
            // read as one more cell.
            if (position.index != line) break;
            if (tokens.IsEnd()) DefinitionSyntaxFault(kSource, 418, "the panel grid ends before its \"}\"");
            if (row.size() == kMaxGridWidth)
                DefinitionSyntaxFault(
                    kSource, 414, "a row of the panel grid is wider than " + std::to_string(kMaxGridWidth) + " cells");
            // One character per cell, split as the rest of the engine splits
            // Shift-JIS (half-width kana are characters of their own). File
            // texts end with a 0 byte, so a lead byte at the very end is read
            // as a character alone.
            const char* p = position.position;
            const size_t length = IsSjisLeadByte(*p) && p[1] != '\0' ? 2 : 1;
            std::string cell(p, length);
            // Only the pointer is moved, by one or two bytes. The line index stays as it was,
            // since a cell lies wholly within its line.
            position.position = p + length;
            tokens.SetPosition(position);
            // The cell holds at most two bytes, so this comparison can match only if the literal
            // is compiled to its Shift-JIS bytes.
            if (cell == "□") {
                cell = field.basePanel;
            } else if (!database.battlePanels.count(cell)) {
                DefinitionSyntaxFault(kSource, 422, "the panel " + cell + " of the grid is not defined");
            }
            row.push_back(std::move(cell));
        }
        CheckWidth(grid, row, 436, 438, 444);
        grid.push_back(std::move(row));
    }
    field.panelGrid = std::move(grid);
    if (tokens.ExpectSymbol("}") != 0) DefinitionSyntaxFault(kSource, 457, "\"}\" is missing after the panel grid");
}

// Reads the effect grid and, when a decoration is named, derives objects and walls from it. The
// barrier is used only together with a decoration.
void ParseFieldEffectGrid(CDefinitionDatabase& database, const CCommand& entry, CTextLexer& tokens,
                          CBattleFieldDefinition& field) {
    std::string decoration, barrier;
    GetParams(entry, {ParamString("装飾", decoration), ParamString("防壁", barrier)});
    if (tokens.ExpectSymbol("{") != 0) DefinitionSyntaxFault(kSource, kEffectLines.open);
    if (!field.effectGrid.empty()) DefinitionSyntaxFault(kSource, kEffectLines.twice);
    // Each cell that is not empty must be a battle state id. This goes for "壁" and "的" as well,
    // which have a further meaning below.
    field.effectGrid = ReadQuotedGrid(tokens, kEffectLines,
                                      [&](const std::string& cell) { return database.battleStates.count(cell) != 0; });
    if (!decoration.empty()) {
        const size_t width = field.effectGrid.front().size();
        // Both grids are brought to the size of the effect grid before cells are written by index.
        // Cells already there within that size are kept, so an object grid given earlier is added
        // to. One given later faults as given twice, because the object grid is no longer empty.
        for (CFieldGrid* grid : {&field.objectGrid, &field.wallGrid}) {
            grid->resize(kGridRows);
            for (auto& row : *grid) row.resize(width);
        }
        for (size_t r = 0; r < kGridRows; ++r) {
            for (size_t c = 0; c < width; ++c) {
                const std::string& cell = field.effectGrid[r][c];
                if (cell.empty()) continue;
                // A "壁" cell becomes a wall if a barrier is named and otherwise places nothing; a
                // "的" cell places the object of that name; any other state places the decoration.
                // For the cells "壁", "", "的" with decoration "X" and barrier "Y", the wall row
                // gets "Y" in the first cell and the object row gets "的" in the third.
                if (cell == "壁") {
                    if (!barrier.empty()) field.wallGrid[r][c] = barrier;
                } else if (cell == "的") {
                    field.objectGrid[r][c] = "的";
                } else {
                    field.objectGrid[r][c] = decoration;
                }
            }
        }
    }
    if (tokens.ExpectSymbol("}") != 0) DefinitionSyntaxFault(kSource, kEffectLines.close);
}

// Unlike the effect grid, this one takes no parameters, and its cells must be ids of battle
// objects already read.
void ParseFieldObjectGrid(CDefinitionDatabase& database, const CCommand&, CTextLexer& tokens,
                          CBattleFieldDefinition& field) {
    if (tokens.ExpectSymbol("{") != 0) DefinitionSyntaxFault(kSource, kObjectLines.open);
    if (!field.objectGrid.empty()) DefinitionSyntaxFault(kSource, kObjectLines.twice);
    field.objectGrid = ReadQuotedGrid(tokens, kObjectLines,
                                      [&](const std::string& cell) { return database.battleObjects.count(cell) != 0; });
    if (tokens.ExpectSymbol("}") != 0) DefinitionSyntaxFault(kSource, kObjectLines.close);
}

// The field consists of strings and vectors of strings, so the copy shares nothing with the
// original. The caller owns it and may change it without touching the database.
std::unique_ptr<CBattleFieldDefinition> CloneBattleField(const CBattleFieldDefinition& field) {
    return std::make_unique<CBattleFieldDefinition>(field);
}

// Builds a field in layers: first the copy of a base field, then the back of a spot, then the back
// and base panel given in the entry itself, each replacing what came before. The grids are read
// last, since the panel grid needs the final base panel.
int OnBattleFieldEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                       CTextLexer& tokens, const CDefaultsTable& defaults) {
    if (entry.GetName() != "field") return 0;
    std::string id, baseField, spot, back, basePanel;
    GetParams(entry, {ParamString("id", id), ParamString("基本", baseField), ParamString("スポット", spot),
                      ParamString("背景", back), ParamString("基本パネル", basePanel)});
    RequireNewRecord(database.battleFields, "battle field", id, kSource, 285);
    CBattleFieldDefinition& field = InsertRecord(database.battleFields, id);
    if (!baseField.empty()) {
        // The base must already be in the table, so it has to stand before the fields drawn from
        // it. Its panel grid is copied with the base panel already filled in, so another base
        // panel in the derived field does not change the inherited cells.
        const CBattleFieldDefinition& base = database.GetBattleField(baseField);
        field.back = base.back;
        field.basePanel = base.basePanel;
        field.panelGrid = base.panelGrid;
        field.effectGrid = base.effectGrid;
        field.objectGrid = base.objectGrid;
        // The fences come from the base's effect grid, which the derived field
        // takes and may not give again: without them a field drawn from a
        // fenced one stood open wherever its base was walled.
        field.wallGrid = base.wallGrid;
    }
    if (!spot.empty()) {
        const CSpotDefinition& place = database.GetSpot(WithId(spot, id));
        // A spot gives its back in two steps: the spot names a spot back, and that record names
        // the battle back. An explicit back in the entry still overrides it below.
        field.back = database.GetSpotBack(place.back).battle;
    }
    if (!back.empty()) {
        back = WithId(back, id);
        RequireRecord(database.battleBacks, "battle back", back, kSource, 315);
        field.back = back;
    }
    if (!basePanel.empty()) {
        RequireRecord(database.battlePanels, "battle panel", basePanel, kSource, 323);
        field.basePanel = basePanel;
    }
    // The block may be left out, but then the panel grid has to come from a base field, or the
    // check at the end faults.
    if (NextIsSymbol(tokens, "{")) {
        tokens.SkipToken();
        for (;;) {
            std::string name;
            if (NextIsName(tokens)) {
                (void)tokens.ReadIdentifier(name);
                CCommand sub(name);
                // Only the core functions: a field block has no definition context.
                CScriptEnvironment environment(nullptr, nullptr);
                // The parameters must be read before the grid parser runs, as they stand between
                // the grid's name and its opening brace. Of the three grids only the effect grid
                // uses them.
                ReadEntryParams(tokens, sub, &environment);
                ApplyDefaults(sub, defaults);
                if (name == "panel") {
                    ParseFieldPanelGrid(database, sub, tokens, field);
                } else if (name == "effect") {
                    ParseFieldEffectGrid(database, sub, tokens, field);
                } else if (name == "object") {
                    ParseFieldObjectGrid(database, sub, tokens, field);
                } else {
                    DefinitionSyntaxFault(kSource, 359, "\"" + name + "\" is none of panel, effect, object");
                }
            } else if (NextIsSymbol(tokens, "}")) {
                tokens.SkipToken();
                break;
            } else {
                DefinitionSyntaxFault(kSource, 368, "a grid or \"}\" is expected");
            }
        }
    }
    // These checks wait until the end because each value can come from more than one source. An
    // entry without a back is complete if its base or spot supplied one.
    if (field.back.empty()) MissingKeyFault(kSource, 375, "背景");
    if (field.basePanel.empty()) MissingKeyFault(kSource, 377, "基本パネル");
    if (field.panelGrid.empty()) DefinitionSyntaxFault(kSource, 379, "the field has no panel grid");
    return 1;
}

// The kind is required and is tested after WithId has been applied. The level starts at 0 and the
// stack at 1, the same values as in a fresh record.
int OnBattleStateEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                       DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "state") return 0;
    std::string id, kind, className, group, icon, name, explanation;
    int32_t level = 0, stack = 1;
    CCommand effect;
    GetParams(entry, {ParamString("id", id), ParamString("種別", kind), ParamString("分類", className),
                      ParamInt("レベル", level), ParamString("系統", group), ParamInt("重ね", stack),
                      ParamString("アイコン", icon), ParamString("名前", name), ParamString("説明", explanation),
                      ParamCommand("効果", effect)});
    RequireNewRecord(database.battleStates, "battle state", id, kSource, 714);
    CBattleStateDefinition& state = InsertRecord(database.battleStates, id);
    state.kind = WithId(kind, id);
    if (state.kind.empty()) MissingKeyFault(kSource, 723, "種別");
    state.className = className;
    state.level = level;
    state.group = group;
    state.stack = stack;
    state.icon = ResolveDefinitionPath(basePath, icon);
    state.name = WithId(name, id);
    state.explanation = WithId(explanation, id);
    state.effect = effect;
    return 1;
}

// Stores the think command of an AI, either as written or laid over the command of another AI that
// it names.
int OnBattleAIEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                    CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "battle_AI") return 0;
    std::string id;
    CCommand think;
    GetParams(entry, {ParamString("id", id), ParamCommand("思考", think)});
    RequireNewRecord(database.battleAIs, "battle AI", id, kSource, 792);
    CBattleAIDefinition& ai = InsertRecord(database.battleAIs, id);
    // The think command may be named after an earlier entry: it then derives
    // from that entry's combined command.
    auto found = database.battleAIs.find(think.GetName());
    if (found != database.battleAIs.end()) {
        // The merge works on a copy, so the AI it derives from keeps its own command. That command
        // is already combined, so a chain of three entries needs only one step here: the third
        // takes what the second has gathered from the first.
        CCommand combined = found->second->think;
        CCommand::MergeParams(combined, think);
        ai.think = combined;
    } else {
        ai.think = think;
    }
    return 1;
}
