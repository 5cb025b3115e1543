/*
 * Reads skills, attributes and the attribute rate table into the database. The two entry handlers
 * answer 0 to an entry of another name and 1 once they have stored theirs. Attributes are numbered
 * as they arrive, attackers by row and defenders by column, and ReadAttributeTable sizes its grid
 * from those two counts, so the attribute entries have to be read before the table.
 */
#include "core/CPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"
#include "script/defs/CDefTokenSource.h"

int OnSkillEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath, DefinitionLoadContext&,
                 CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "skill") return 0;
    std::string id, name, image, icon;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("画像", image),
                      ParamString("アイコン", icon)});
    RequireNewRecord(database.skills, "skill", id, kSkillTechItemSource, 59);
    // Taken before the insertion, so the first skill gets 0 and the third 2.
    const auto ordinal = static_cast<int32_t>(database.skills.size());
    CSkillDefinition& skill = InsertRecord(database.skills, id);
    skill.ordinal = ordinal;
    skill.name = WithId(name, id);
    if (skill.name.empty()) MissingKeyFault(kSkillTechItemSource, 68, "名前");
    skill.image = ResolveDefinitionPath(basePath, WithId(image, id));
    skill.icon = ResolveDefinitionPath(basePath, WithId(icon, id));
    return 1;
}

int OnAttributeEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                     DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "attribute") return 0;
    std::string id, kind, name, list, piece, pieceName, detail;
    GetParams(entry, {ParamString("id", id), ParamString("種類", kind), ParamString("名前", name),
                      ParamString("リスト", list), ParamString("ピース", piece), ParamString("ピース名前", pieceName),
                      ParamString("詳細", detail)});
    RequireNewRecord(database.attributes, "attribute", id, kSkillTechItemSource, 127);
    CAttributeDefinition& attribute = InsertRecord(database.attributes, id);
    const bool attacks = kind == "Both" || kind == "Attack";
    const bool defends = kind == "Both" || kind == "Defense";
    if (!attacks && !defends)
        DefinitionSyntaxFault(kSkillTechItemSource, 151, "種類 = " + kind + " is none of Attack, Defense, Both");
    // Rows and columns are counted apart. Attack, Both and Defense entries in that order give rows
    // 0 and 1 to the first two and columns 0 and 1 to the last two; the side an attribute lacks
    // stays -1.
    if (attacks) attribute.attackRow = database.attackAttributeCount++;
    if (defends) attribute.defenceColumn = database.defenceAttributeCount++;
    attribute.name = WithId(name, id);
    if (attribute.name.empty()) MissingKeyFault(kSkillTechItemSource, 157, "名前");
    attribute.listPicture = ResolveDefinitionPath(basePath, WithId(list, id));
    attribute.piecePicture = ResolveDefinitionPath(basePath, WithId(piece, id));
    attribute.pieceNamePicture = ResolveDefinitionPath(basePath, WithId(pieceName, id));
    attribute.detailPicture = ResolveDefinitionPath(basePath, WithId(detail, id));
    return 1;
}

namespace {
// Reads one row for each call and keeps its place through context.scratch, which points to the row
// counter in ReadAttributeTable.
void ReadAttributeRow(CDefinitionDatabase& database, CDefTokenSource& tokens, const std::string&,
                      DefinitionLoadContext& context) {
    int32_t& row = *static_cast<int32_t*>(context.scratch);
    // Tested before any cell is stored: the grid has exactly attackAttributeCount rows, and a
    // further one would write past its end.
    if (row >= database.attackAttributeCount)
        DefinitionSyntaxFault(kSkillTechItemSource, 215,
                              "the table has more rows than the " + std::to_string(database.attackAttributeCount) +
                                  " attacking attributes");
    const auto columns = static_cast<size_t>(database.defenceAttributeCount);
    for (size_t column = 0; column < columns; ++column) {
        if (column > 0 && tokens.Lexer().ExpectSymbol(",") != 0)
            DefinitionSyntaxFault(kSkillTechItemSource, 231, "\",\" is missing between the rates of a row");
        double percent = 0;
        if (!ReadPercentValue(tokens, percent))
            DefinitionSyntaxFault(kSkillTechItemSource, 223, "a rate of the table is no percent");
        // Row by row storage: with 3 defending attributes, row 1, column 2 is cell 1 * 3 + 2 = 5.
        // A rate of 150 percent is kept as 1.5.
        database.attributeRates[static_cast<size_t>(row) * columns + column] = percent * 0.01;
    }
    ++row;
}
} // namespace

void ReadAttributeTable(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context) {
    if (database.attackAttributeCount == 0)
        DefinitionSyntaxFault(kSkillTechItemSource, 185, "no attacking attribute is defined before the table");
    if (database.defenceAttributeCount == 0)
        DefinitionSyntaxFault(kSkillTechItemSource, 187, "no defending attribute is defined before the table");
    // Both counts come from entries of one file, so their product is small.
    database.attributeRates.assign(static_cast<size_t>(database.attackAttributeCount) *
                                       static_cast<size_t>(database.defenceAttributeCount),
                                   0.0);
    int32_t rows = 0;
    context.scratch = &rows;
    // The counter is a local, so the pointer to it is cleared however the function is left, by
    // return or by exception; otherwise the context would keep a dangling pointer.
    struct CResetScratch {
        DefinitionLoadContext& context;
        ~CResetScratch() { context.scratch = nullptr; }
    } reset{context};
    ReadTableFile(path, database, ReadAttributeRow, context, nullptr);
    // Too many rows are already refused in ReadAttributeRow, so a difference here means too few,
    // whose remaining rates would stay 0.
    if (rows != database.attackAttributeCount)
        DefinitionSyntaxFault(kSkillTechItemSource, 204,
                              "the table has " + std::to_string(rows) + " rows, not one for each of the " +
                                  std::to_string(database.attackAttributeCount) + " attacking attributes");
}
