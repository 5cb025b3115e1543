#include "game/api/TableFiles.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "script/defs/CDefTokenSource.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Source-file number of the table files' faults.
constexpr int kTableFile = 40203;

std::map<std::string, std::unique_ptr<CTable>>& Cache() {
    static std::map<std::string, std::unique_ptr<CTable>> cache;
    return cache;
}

// The path text of the last table asked for, so that a script reading one
// table in a loop does not form its key again each time.
struct CLastTable {
    std::string text;
    const CTable* table = nullptr;
};
CLastTable& Last() {
    static CLastTable last;
    return last;
}

[[noreturn]] void SyntaxFault(int line) {
    ThrowFatalError(kTableFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

// The values of one line. A row ends with its line: a "," at the end of a
// line, or anything but a "," between two values, is a fault.
void ReadRow(CDefTokenSource& source, CTableRow& row) {
    CLexer& lexer = source.Lexer();
    const int32_t line = lexer.GetLine();
    for (;;) {
        // A number written with leading zeros ("007") is no literal of ours.
        std::string token;
        if (lexer.PeekToken(token) == LexerCode::kInteger && token.size() > 1 && token[0] == '0') SyntaxFault(177);
        CVariant value;
        (void)ReadAnyValue(source, value);
        row.push_back(std::move(value));
        if (lexer.IsEnd() || lexer.GetLine() != line) return;
        if (!source.IsSymbol(",")) SyntaxFault(180);
        if (lexer.IsEnd() || lexer.GetLine() != line) SyntaxFault(183);
    }
}

} // namespace

void ReadTableText(const char* text, size_t size, const std::string& folder, CTable& table) {
    CDefTokenSource source(text, static_cast<int64_t>(size));
    source.SetBaseFolder(folder);
    while (!source.Lexer().IsEnd()) {
        CTableRow row;
        ReadRow(source, row);
        if (row.front().GetCode() != kTypeString) SyntaxFault(205);
        std::string key = row.front().GetString();
        table[std::move(key)] = std::move(row);
    }
}

namespace {

// The file's table, read on first use; null when `quiet` and the file
// cannot be opened (and then nothing is cached, so a later call tries again).
const CTable* LoadTable(const CPath& path, bool quiet) {
    CLastTable& last = Last();
    if (last.table && last.text == path.GetText()) return last.table;
    const std::string key = path.GetKeyString();
    auto found = Cache().find(key);
    if (found != Cache().end()) {
        last = {path.GetText(), found->second.get()};
        return last.table;
    }
    CFile file;
    if (const int code = file.OpenRead(path, true)) {
        if (quiet) return nullptr;
        ThrowLoadError(kTableFile, 150, static_cast<uint32_t>(code));
    }
    CTable& table = *(Cache()[key] = std::make_unique<CTable>());
    try {
        // Path values of the rows are taken relative to the file's folder.
        ReadTableText(reinterpret_cast<const char*>(file.GetImage()), file.GetSize(),
                      GetDirectoryPart(path.GetText()) + "\\", table);
    } catch (const CException&) {
        ThrowFatalError(kTableFile, 232, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
    return &table;
}

const CVariant* Find(const CTable* table, const std::string& key, int32_t column) {
    if (!table) return nullptr;
    auto row = table->find(key);
    if (row == table->end() || column < 0 || static_cast<size_t>(column) >= row->second.size()) return nullptr;
    return &row->second[static_cast<size_t>(column)];
}

} // namespace

CVariant FindTableValue(const CPath& file, const std::string& key, int32_t column) {
    const CVariant* value = Find(LoadTable(file, false), key, column);
    if (!value) throw CException_Operate();
    return *value;
}

bool IsTableValue(const CPath& file, const std::string& key, int32_t column) {
    return Find(LoadTable(file, true), key, column) != nullptr;
}

void ClearTableCache() {
    Last() = {};
    Cache().clear();
}
