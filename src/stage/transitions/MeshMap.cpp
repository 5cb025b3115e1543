/*
 * Reads a mesh map from text into a flat list of vertex offsets, stored row after row.
 * ParseMeshMap sets up the token set and the lexer, then Parse walks the grammar once from front
 * to back, and each broken rule raises a fault with its own line number.
 */
#include "stage/transitions/MeshMap.h"

#include "core/CException.h"
#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "script/defs/LiteralReader.h"
#include "stage/transitions/TransitionErrors.h"

namespace {
[[noreturn]] void Fault(int line) { ThrowTransitionSyntax(kMeshMapSource, line); }

void Expect(CLexer& lexer, const char* symbol, int line) {
    if (lexer.ExpectSymbol(symbol) != LexerCode::kOk) Fault(line);
}

void Parse(CLexer& lexer, int32_t& columns, int32_t& rows, std::vector<CMeshOffset>& offsets) {
    std::string word;
    if (lexer.ReadIdentifier(word) != LexerCode::kOk || word != "map") Fault(322);
    const int32_t mapColumns = ReadSignedNumber(lexer);
    Expect(lexer, ",", 325);
    const int32_t mapRows = ReadSignedNumber(lexer);
    // Both limits are needed: 4096 x 4096 passes the side check but is 16777216 points, above the
    // 1048576 allowed.
    if (mapColumns < 2 || mapRows < 2 || mapColumns > kMaxMeshSide || mapRows > kMaxMeshSide ||
        static_cast<int64_t>(mapColumns) * mapRows > kMaxMeshPoints) {
        Fault(330);
    }
    // The outputs are written from here on, so a fault further down leaves the counts set and the
    // offsets partly read.
    if (columns == 0 && rows == 0) {
        columns = mapColumns;
        rows = mapRows;
    } else if (columns != mapColumns || rows != mapRows) {
        Fault(339);
    }
    Expect(lexer, "{", 343);
    offsets.assign(static_cast<size_t>(columns) * rows, CMeshOffset{});
    for (CMeshOffset& point : offsets) {
        Expect(lexer, "(", 349);
        point.x = ReadSignedNumber(lexer);
        Expect(lexer, ",", 352);
        point.y = ReadSignedNumber(lexer);
        Expect(lexer, ")", 355);
    }
    Expect(lexer, "}", 358);
    // Text after the closing brace is a fault, so one text holds exactly one map.
    if (!lexer.IsEnd()) Fault(360);
}
} // namespace

void ParseMeshMap(const std::string& text, int32_t& columns, int32_t& rows, std::vector<CMeshOffset>& offsets) {
    try {
        InitDefaultTokenSet();
        CTextLexer lexer(text, false);
        Parse(lexer, columns, rows, offsets);
    } catch (const CException_Abort&) {
        throw; // the fault already showed its box
    } catch (const CException&) {
        ThrowTransitionScript(kMeshMapSource, 365);
    }
}
