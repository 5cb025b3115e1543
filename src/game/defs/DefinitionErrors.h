#pragma once
#include "core/NearestNames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLexer;
class CSourcePositionScope;

// Source-file numbers of the definition faults: the generic reader and the
// database, the record readers (three groups), the path and condition
// helpers, the definition functions, the map's readers, the episode file
// and the campaign's other files.
constexpr int kReaderSource = 40055;
constexpr int kSkillTechItemSource = 40057;
constexpr int kBattleSource = 40058;
constexpr int kUnitSource = 40059;
constexpr int kPathSource = 40047;
constexpr int kFunctionSource = 40062;
constexpr int kMapSource = 40063;
constexpr int kEpisodeSource = 40060;  // the episode file, its items and actions
constexpr int kCampaignSource = 40061; // mission kinds to music

// The "Sintax Error" box of a definition fault, naming the definition file and
// line being read (when a reader is running). Never returns.
[[noreturn]] void DefinitionSyntaxFault(int sourceFile, int line);
// The same with its cause in words for the author (see SetErrorCause).
[[noreturn]] void DefinitionSyntaxFault(int sourceFile, int line, const std::string& cause);
// A key the entry must give is missing (or empty): "the key KEY is missing"
// as the cause, then the box.
[[noreturn]] void MissingKeyFault(int sourceFile, int line, const std::string& key);
// A value outside what its key takes: "KEY = VALUE is out of its range
// (RANGE)" as the cause, then the box. `value` as the author wrote it.
[[noreturn]] void KeyRangeFault(int sourceFile, int line, const std::string& key, const std::string& value,
                                const std::string& range);
// The number texts of those causes: "5", "101%".
std::string IntText(int32_t value);
std::string PercentText(float percent);
// The "Internal Error" box ("内部で不正な処理を行いました"), with the same position.
[[noreturn]] void DefinitionInternalFault(int sourceFile, int line);
// The "Load Error" box of a definition file that cannot be opened; names it.
[[noreturn]] void DefinitionLoadFault(int sourceFile, int line, unsigned errorNumber, const std::string& file);
// The "Script Error" box of an exception that escaped a file's reading.
[[noreturn]] void DefinitionScriptFault(int sourceFile, int line);

// A reference to a record `table` does not hold: "no KIND ID (nearest:
// ...)" as the cause, then the box. `kind` names the record for the author.
template <class Table>
[[noreturn]] void UnknownRecordFault(const Table& table, const char* kind, const std::string& id, int sourceFile,
                                     int line) {
    std::vector<std::string> known;
    known.reserve(table.size());
    for (const auto& entry : table) known.push_back(entry.first);
    DefinitionSyntaxFault(sourceFile, line, DescribeUnknownName(std::string("no ") + kind, id, known));
}
// The fault above unless `table` holds `id`.
template <class Table>
void RequireRecord(const Table& table, const char* kind, const std::string& id, int sourceFile, int line) {
    if (!table.count(id)) UnknownRecordFault(table, kind, id, sourceFile, line);
}
// "the KIND ID is defined twice" unless `id` is new to `table`.
template <class Table>
void RequireNewRecord(const Table& table, const char* kind, const std::string& id, int sourceFile, int line) {
    if (table.count(id)) DefinitionSyntaxFault(sourceFile, line, std::string("the ") + kind + " " + id + " is defined twice");
}

// The entry being handed to its reader, for faults that have no cause of
// their own: they name it ("in the entry unit id = X"). Nests.
class CDefinitionEntryScope {
public:
    CDefinitionEntryScope(const std::string& name, const std::string& id);
    ~CDefinitionEntryScope();
    CDefinitionEntryScope(const CDefinitionEntryScope&) = delete;
    CDefinitionEntryScope& operator=(const CDefinitionEntryScope&) = delete;

private:
    const CDefinitionEntryScope* m_outer;
    std::string m_text;
    friend std::string DefinitionEntryText();
};
// "the entry NAME (id = ID)" of the innermost entry being read, or empty.
std::string DefinitionEntryText();

// Definition files end their lines with CR LF; the tokenizer would read a
// file saved with LF only as one line (a first "//" comment hides it all),
// so such a file is refused by its own name and first bare line.
void RequireCrLfLines(const std::string& text, const std::string& file, int sourceFile, int line);

// "\n" + file + " (" + line + ")" of the innermost file being read, or empty.
std::string DefinitionPositionText();

// Marks a definition file and its tokenizer as the place of later faults;
// nests with included files. The compiler's own literal and expression
// faults inside a value name the same place.
class CDefinitionPosition {
public:
    CDefinitionPosition(const std::string& file, CLexer& lexer);
    ~CDefinitionPosition();
    CDefinitionPosition(const CDefinitionPosition&) = delete;
    CDefinitionPosition& operator=(const CDefinitionPosition&) = delete;

    const std::string& GetFile() const { return m_file; }
    int GetLine() const;

private:
    std::unique_ptr<CSourcePositionScope> m_compilerScope;
    const CDefinitionPosition* m_outer;
    std::string m_file;
    CLexer* m_lexer;
};
