/*
 * Turns the text entries for techs, abilities and tech kinds into records of the definition
 * database and parses the range diagrams drawn after an entry. An entry handler reads the keys
 * into locals, refuses an id already in use, inserts the record and then fills and checks it.
 * Words for sides, targets and effect kinds become codes by their place in a list. The diagrams
 * are not keys of the entry: the handler pulls them from the lexer afterwards, in a fixed order,
 * so the cell symbols have to be registered before the file is read.
 */
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"

#include <iterator>

namespace {
// Handed to the fault and record checks below together with a number; it has no part in the
// parsing.
constexpr int kSource = kSkillTechItemSource;
// A diagram is at most this many rows of this many cells.
constexpr size_t kMaxDiagramSide = 16;

// The index of a symbol is its cell value, so the order carries the two bits: "○" at 2 is an
// origin out of range, "●" at 3 an origin in range. AddCellSymbols must list the same symbols.
const char* const kCellSymbols[] = {"□", "■", "○", "●"};

// Makes the lexer know the cells as symbols, which ParseRangeDiagram relies on when it asks for
// them with ExpectSymbol.
void AddCellSymbols() {
    static const char* const symbols[] = {"□", "■", "○", "●", ""};
    AddSymbols(symbols);
}

// The code is the 1-based place of the word in the list, so each list passed in must follow the
// order of its enum. The number `line` is only passed on to the fault. A word outside the list,
// the empty one included, ends in the fault, which must not return since no code follows it.
int32_t WordCode(const std::string& word, std::initializer_list<const char*> words, int line) {
    int32_t code = 1;
    for (const char* candidate : words) {
        if (word == candidate) return code;
        ++code;
    }
    DefinitionSyntaxFault(kSource, line);
}

// "Friend" is the third word and gives 3, which is kSideFriend.
int32_t SideCode(const std::string& word, int line) { return WordCode(word, {"None", "All", "Friend", "Enemy"}, line); }

// "UnExist" gives 3 and "Enemy" 6, matching kTargetUnExist and kTargetEnemy. Techs and abilities
// share this list.
int32_t TargetCode(const std::string& word) {
    return WordCode(word, {"None", "All", "UnExist", "Exist", "Friend", "Enemy"}, 734);
}

// The value of "評価" is stored whole; only the types of a few keys are tested.
void CheckRating(const CDefinitionDatabase& database, const CCommand& rating) {
    // The values read below are dropped at once; reading them with a typed parameter is the whole
    // test. A rating with another name passes without a look at its parameters.
    const std::string& name = rating.GetName();
    if (name == "標準" || name == "敵" || name == "兵力損耗") {
        float rate = 0;
        GetParams(rating, {ParamFloat("rate", rate)});
    } else if (name == "状態なし") {
        std::string id;
        GetParams(rating, {ParamString("id", id)});
        (void)database.GetBattleState(id);
    } else if (name == "状態累計") {
        std::string group;
        int32_t level = 0;
        GetParams(rating, {ParamString("group", group), ParamInt("level", level)});
    }
}

// Fills one tech from its entry and then from the two diagrams that follow it in `tokens`. The
// record goes into the table before most of the checks, so a fault further down leaves a partly
// filled tech behind it.
void ReadTech(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath, CTextLexer& tokens) {
    std::string id, name, kind, explanation, selection, effectSide, target;
    // The starting values stand for keys the entry leaves out: level 1, delay 100, the rest 0.
    int32_t level = 1, brave = 0, charge = 0, delay = 100, hero = 0;
    CCommand effect, rating;
    // Read as a plain variant because 演出 may be a command or an empty string, and the type has to
    // be looked at before it is used.
    CVariant presentation;
    bool continuous = false;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("種類", kind),
                      ParamInt("レベル", level), ParamInt("ブレイブ", brave), ParamInt("溜め", charge),
                      ParamInt("ディレイ", delay), ParamCommand("効果", effect), ParamValue("演出", presentation),
                      ParamBool("演出連続", continuous), ParamCommand("評価", rating),
                      ParamString("説明", explanation), ParamString("選択範囲", selection),
                      ParamString("効果範囲", effectSide), ParamString("効果対象", target), ParamInt("英雄技", hero)});
    RequireNewRecord(database.techs, "tech", id, kSource, 392);
    // Taken before the insertion, so the first tech gets 0 and the numbers follow the order of
    // reading.
    const auto ordinal = static_cast<int32_t>(database.techs.size());
    CTechDefinition& tech = InsertRecord(database.techs, id);
    tech.ordinal = ordinal;
    tech.name = WithId(name, id);
    if (tech.name.empty()) MissingKeyFault(kSource, 407, "名前");
    // Kept as a reference because the effect check below needs the kind's effectKind, while the
    // tech itself stores only the id.
    const CTechKindDefinition& techKind = database.GetTechKind(kind);
    tech.techKind = kind;
    tech.level = level;
    tech.brave = brave;
    tech.charge = charge;
    tech.delay = delay;
    tech.effect = effect;
    // The effect's name decides which kinds fit: Move, Shift and Wait go only with その他, while
    // Attack, Self and 英雄召喚 go with a kind of any 系統.
    const std::string& effectName = effect.GetName();
    if (effectName == "Move" || effectName == "Shift" || effectName == "Wait") {
        if (techKind.effectKind != kEffectOther)
            DefinitionSyntaxFault(kSource, 447, "効果 = @" + effectName + " needs a tech kind of 系統 その他");
    } else if (effectName != "Attack" && effectName != "Self" && effectName != "英雄召喚") {
        DefinitionSyntaxFault(kSource, 450,
                              "効果 = @" + effectName + " is none of Attack, Self, 英雄召喚, Move, Shift, Wait");
    }
    // An empty string passes both tests and leaves tech.presentation with its empty name, which
    // stands for none.
    if (presentation.GetCode() == kTypeCommand) {
        tech.presentation = *presentation.ReadCommand();
    } else if (presentation.GetCode() != kTypeString || !presentation.GetString().empty()) {
        DefinitionSyntaxFault(kSource, 459, "演出 is neither a command nor empty");
    }
    tech.continuousPresentation = continuous;
    CheckRating(database, rating);
    tech.rating = rating;
    tech.explanation = explanation;
    // WordCode knows no default, so an entry without 選択範囲, 効果範囲 or 効果対象 is refused here rather
    // than given a side or a target.
    tech.selectionSide = SideCode(selection, 708);
    tech.effectSide = SideCode(effectSide, 720);
    tech.target = TargetCode(target);
    // The lexer moves on past each diagram, so the order of these two calls is the order in the
    // file: selection first, then effect. Swapping them would swap the ranges without a fault.
    ParseRangeDiagram(tokens, tech.selectionRange);
    ParseRangeDiagram(tokens, tech.effectRange);
    tech.heroTech = hero;
    // Tested only now because the points exist after parsing. A diagram must be drawn even when no
    // side is selected, since an empty one is a fault; a single "□" does, as it yields one cell
    // and no points.
    if (tech.selectionSide == kSideNone && !tech.selectionRange.points.empty())
        DefinitionSyntaxFault(kSource, 520, "選択範囲 selects no side, but a selection range is drawn");
}

int OnTechEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath, DefinitionLoadContext&,
                CTextLexer& tokens, const CDefaultsTable&) {
    // Such an entry is reported as handled, but nothing of it is stored. A result of 0 means the
    // entry's name is not one of this handler's.
    if (entry.GetName() == "tech_effect") return 1;
    if (entry.GetName() != "tech") return 0;
    ReadTech(database, entry, basePath, tokens);
    return 1;
}

// Reads one ability and the single diagram after it. As with techs, the id is checked before the
// insertion and the diagram is taken from the lexer last.
int OnAbilityEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                   DefinitionLoadContext&, CTextLexer& tokens, const CDefaultsTable&) {
    if (entry.GetName() != "ability") return 0;
    std::string id, name, icon, explanation, target;
    CCommand first, second;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("アイコン", icon),
                      ParamString("説明", explanation), ParamString("効果対象", target)});
    ReadFirstEffect(entry, first);
    GetParams(entry, {ParamCommand("効果２", second)});
    RequireNewRecord(database.abilities, "ability", id, kSource, 632);
    CAbilityDefinition& ability = InsertRecord(database.abilities, id);
    ability.name = WithId(name, id);
    if (ability.name.empty()) MissingKeyFault(kSource, 646, "名前");
    ability.icon = ResolveDefinitionPath(basePath, WithId(icon, id));
    // Keeps the order of the two effects but skips an unnamed one, so an ability with only 効果２ has
    // it at index 0. References are checked before the effect is stored.
    for (const CCommand* effect : {&first, &second}) {
        if (effect->GetName().empty()) continue;
        RequireEffectReferences(database, *effect, kSource, 660);
        ability.effects.push_back(*effect);
    }
    ability.explanation = explanation;
    ability.target = TargetCode(target);
    ParseRangeDiagram(tokens, ability.effectRange);
    return 1;
}
} // namespace

// Stores the family word as an effect kind, which ReadTech later tests, so a kind has to be in the
// database before the techs that name it.
int OnTechKindEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                    DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "tech_kind") return 0;
    std::string id, name, family, attribute, icon;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("系統", family),
                      ParamString("属性", attribute), ParamString("アイコン", icon)});
    RequireNewRecord(database.techKinds, "tech kind", id, kSource, 279);
    CTechKindDefinition& kind = InsertRecord(database.techKinds, id);
    kind.name = name;
    // The words stand in the order of the kEffect codes: 支援 is third and gives 3, kEffectSupport.
    // It must be set before the attribute check, which depends on it.
    kind.effectKind = WordCode(family, {"攻撃", "回復", "支援", "妨害", "変身", "その他"}, 696);
    // The attribute is optional and belongs to attacking kinds alone. It must name a known
    // attribute whose attackRow is not -1; the lookup fault must not return, as `found` is used
    // right after it.
    if (!attribute.empty()) {
        if (kind.effectKind != kEffectAttack)
            DefinitionSyntaxFault(kSource, 295, "属性 = " + attribute + " is given to a kind whose 系統 is not 攻撃");
        auto found = database.attributes.find(attribute);
        if (found == database.attributes.end()) UnknownRecordFault(database.attributes, "attribute", attribute, kSource, 299);
        if (found->second->attackRow == -1)
            DefinitionSyntaxFault(kSource, 301, "属性 = " + attribute + " is no attacking attribute");
        kind.attribute = attribute;
    }
    kind.icon = ResolveDefinitionPath(basePath, WithId(icon, id));
    return 1;
}

// The symbols are registered first because reading the file already runs its text, diagrams
// included, through the lexer.
void ReadTechFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context) {
    AddCellSymbols();
    ReadDefinitionFile(database, path, context, OnTechEntry);
}

void ReadAbilityFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context) {
    AddCellSymbols();
    ReadDefinitionFile(database, path, context, OnAbilityEntry);
}

// Reads rows of cells up to a lone backslash and checks them while reading; the diagram's cells
// and points are built only once the whole shape is known, since the origin may stand in a later
// row than cells in range. For the rows "□■" and "●■" the origin is (0, 1), the cells are 0, 1, 3,
// 1 and the points are (1, -1), (0, 0) and (1, 0).
void ParseRangeDiagram(CTextLexer& tokens, CRangeDiagram& diagram) {
    std::vector<std::vector<int32_t>> rows;
    bool hasOrigin = false;
    for (;;) {
        std::string token;
        tokens.SkipBlanks();
        if (IsLexerError(tokens.PeekToken(token)))
            DefinitionSyntaxFault(kSource, 755, "a range diagram holds a character that starts nothing");
        // The backslash is looked for only at the start of a row. Behind a cell on the same line
        // it would be taken for a cell and refused.
        if (tokens.ExpectSymbol("\\") == 0) break;
        // Tested after the end mark, so a diagram of exactly 16 rows still closes and a 17th row
        // is the fault.
        if (rows.size() == kMaxDiagramSide)
            DefinitionSyntaxFault(kSource, 763,
                                  "a range diagram has more than " + std::to_string(kMaxDiagramSide) + " rows");
        std::vector<int32_t> row;
        const int32_t line = tokens.GetLine();
        // Cells run while they stand on the row's first line.
        while (!tokens.IsEnd() && tokens.GetLine() == line) {
            // Tested before the next cell is read: 16 cells pass, and anything more on the line is
            // a fault.
            if (row.size() == kMaxDiagramSide)
                DefinitionSyntaxFault(kSource, 776,
                                      "a row of a range diagram is wider than " + std::to_string(kMaxDiagramSide) +
                                          " cells");
            // Stays -1 when none of the symbols matches, which tells an unknown token from "□"
            // with its value 0.
            int32_t cell = -1;
            for (int32_t i = 0; i < static_cast<int32_t>(std::size(kCellSymbols)); ++i) {
                if (tokens.ExpectSymbol(kCellSymbols[i]) == 0) {
                    cell = i;
                    break;
                }
            }
            if (cell < 0) {
                // The cell symbols are double-byte, which the tokenizer would
                // otherwise take as the start of a name.
                const int line = tokens.PeekToken(token) == LexerCode::kSymbol ? 787 : 780;
                DefinitionSyntaxFault(kSource, line, "\"" + token + "\" in a range diagram is none of □, ■, ○, ●");
            }
            // Values 2 and 3 carry the origin bit. The cell is not yet in `row` and the row not
            // yet in `rows`, so the two sizes are its zero-based column and row.
            if (cell >= 2) {
                if (hasOrigin) DefinitionSyntaxFault(kSource, 793, "a range diagram has two origins");
                hasOrigin = true;
                diagram.originX = static_cast<int32_t>(row.size());
                diagram.originY = static_cast<int32_t>(rows.size());
            }
            row.push_back(cell);
        }
        // Each row is held against the first one, so width times height is the exact number of
        // cells and the loops below can index any row up to the width.
        if (!rows.empty() && row.size() != rows.front().size())
            DefinitionSyntaxFault(kSource, 804, "the rows of a range diagram differ in width");
        rows.push_back(std::move(row));
    }
    if (rows.empty() || rows.front().empty()) DefinitionSyntaxFault(kSource, 811, "a range diagram is empty");
    diagram.width = static_cast<int32_t>(rows.front().size());
    diagram.height = static_cast<int32_t>(rows.size());
    // Without an origin the points are positions in the drawing itself, marked as not relative,
    // and the origin fields are set to 0.
    if (!hasOrigin) diagram.originX = diagram.originY = 0;
    diagram.cells.clear();
    diagram.points.clear();
    for (int32_t y = 0; y < diagram.height; ++y) {
        for (int32_t x = 0; x < diagram.width; ++x) {
            const int32_t cell = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            diagram.cells.push_back(cell);
            // Bit 0 means in range, so "■" and "●" give a point and "○" marks the origin without
            // being a target cell.
            if (cell & 1) {
                diagram.points.push_back(hasOrigin ? CRangeDiagram::CPoint{true, x - diagram.originX, y - diagram.originY}
                                                   : CRangeDiagram::CPoint{false, x, y});
            }
        }
    }
}
