#pragma once
#include "core/CTextLexer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CCommand;
class CPath;
class CScriptEnvironment;
class CVariant;

// Source-file number of the value-list faults.
constexpr int kTokenSourceFile = 20580;

// The tokens of one definition text: its own tokenizer over a text (comments
// skipped), or one a reader already has. Definition readers use the lexer
// directly as well as the value readers below.
class CDefTokenSource {
public:
    // The text is not copied and must outlive the token source.
    explicit CDefTokenSource(const std::string& text);
    CDefTokenSource(const char* text, int64_t length);
    // Borrows `lexer` (a script's tokens, say), which outlives the token source.
    explicit CDefTokenSource(CLexer& lexer);
    CDefTokenSource(const CDefTokenSource&) = delete;
    CDefTokenSource& operator=(const CDefTokenSource&) = delete;

    CLexer& Lexer() { return *m_lexer; }

    // Path values are resolved against this folder (empty: as written).
    const std::string& GetBaseFolder() const { return m_baseFolder; }
    void SetBaseFolder(std::string folder) { m_baseFolder = std::move(folder); }
    // With an environment, value lists read every value as an expression.
    CScriptEnvironment* GetScriptEnvironment() const { return m_environment; }
    void SetScriptEnvironment(CScriptEnvironment* environment) { m_environment = environment; }

    // Takes the next token; true when it is the symbol `symbol`. The token
    // is consumed whatever it is.
    bool IsSymbol(const std::string& symbol);

private:
    std::unique_ptr<CTextLexer> m_ownLexer;
    CLexer* m_lexer = nullptr;
    std::string m_baseFolder;
    CScriptEnvironment* m_environment = nullptr;
};

// One destination of a value list: the value's required type and where it
// goes. Made by the functions below.
struct CListSlot {
    int code = 0;
    void* destination = nullptr;
};
CListSlot ListBool(bool& out);
CListSlot ListInt(int32_t& out);
CListSlot ListFloat(float& out);
CListSlot ListPercent(float& out); // 50% stores 50.0
CListSlot ListColor(uint32_t& out);
CListSlot ListString(std::string& out);
CListSlot ListCommand(CCommand& out);
CListSlot ListAny(CVariant& out);
CListSlot ListSkip(); // reads a value of any type and keeps nothing
CListSlot ListPath(CPath& out);
CListSlot ListOptionalPath(CPath& out); // an empty string stays an empty path

// One comma-separated list with exactly one value per slot, each of exactly
// the slot's type (5 does not fill a float slot, 5.0 does). Every fault is a
// fatal "Sintax Error" box.
void ReadValueList(CDefTokenSource& source, std::initializer_list<CListSlot> slots);
// The comma-separated values of one line, appended to `row`. A "," at the end
// of a line takes the first value of the next line into the row.
void ReadValueRow(CDefTokenSource& source, std::vector<std::unique_ptr<CVariant>>& row);

// One literal; the first three store and answer true only for a bool, int or
// percent literal. Any other literal is consumed all the same.
bool ReadBoolValue(CDefTokenSource& source, bool& out);
bool ReadIntValue(CDefTokenSource& source, int32_t& out);
bool ReadPercentValue(CDefTokenSource& source, double& out);
bool ReadAnyValue(CDefTokenSource& source, CVariant& out);
