/*
 * Reads typed values from a definition text straight into the caller's variables. A token source
 * wraps a lexer, its own or a borrowed one, and carries the base folder and the script
 * environment. ReadValueList reads a value for each slot, checks its type code and stores it
 * through the slot's untyped pointer, while the other readers take literals and ignore the
 * environment. They all advance the same lexer, so calls must follow the order of the text.
 */
#include "script/defs/CDefTokenSource.h"

#include "core/CException.h"
#include "core/CPath.h"
#include "core/PathText.h"
#include "core/TokenSet.h"
#include "script/runtime/CExpression.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"
#include "script/defs/LiteralReader.h"

namespace {

namespace SlotCode {
constexpr int kBool = 2;
constexpr int kInt = 3;
constexpr int kFloat = 4;
constexpr int kPercent = 5;
constexpr int kColor = 6;
constexpr int kString = 7;
constexpr int kCommand = 8;
constexpr int kAny = 9;
constexpr int kSkip = 10;
constexpr int kPath = 11;
constexpr int kOptionalPath = 12;
} // namespace SlotCode

[[noreturn]] void Fault(int line) { DefinitionSyntaxError(kTokenSourceFile, line); }

void RequireType(const CVariant& value, int32_t type, int line) {
    if (value.GetCode() != type) Fault(line);
}

// The casts rely on slot.code naming the real type behind the void pointer. A new slot type needs
// its List function and its case here together, or the value is written as the wrong type.
void StoreListValue(const CVariant& value, const CListSlot& slot, const CDefTokenSource& source) {
    switch (slot.code) {
    case SlotCode::kBool:
        RequireType(value, kTypeBool, 135);
        *static_cast<bool*>(slot.destination) = value.GetBool();
        break;
    case SlotCode::kInt:
        RequireType(value, kTypeInt, 142);
        *static_cast<int32_t*>(slot.destination) = value.GetInt();
        break;
    case SlotCode::kFloat:
        RequireType(value, kTypeFloat, 149);
        *static_cast<float*>(slot.destination) = static_cast<float>(value.GetFloat());
        break;
    case SlotCode::kPercent:
        RequireType(value, kTypePercent, 156);
        *static_cast<float*>(slot.destination) = static_cast<float>(value.GetFloat());
        break;
    case SlotCode::kColor:
        RequireType(value, kTypeColor, 163);
        *static_cast<uint32_t*>(slot.destination) = value.GetColor();
        break;
    case SlotCode::kString:
        RequireType(value, kTypeString, 170);
        *static_cast<std::string*>(slot.destination) = value.GetString();
        break;
    case SlotCode::kCommand:
        RequireType(value, kTypeCommand, 184);
        *static_cast<CCommand*>(slot.destination) = *value.GetCommand();
        break;
    case SlotCode::kAny: *static_cast<CVariant*>(slot.destination) = value; break;
    case SlotCode::kSkip: break;
    case SlotCode::kPath:
        RequireType(value, kTypeString, 204);
        *static_cast<CPath*>(slot.destination) = CPath(ResolvePath(source.GetBaseFolder(), value.GetString()));
        break;
    // An empty string bypasses ResolvePath, so the base folder plays no part and a default CPath
    // is stored.
    case SlotCode::kOptionalPath:
        RequireType(value, kTypeString, 229);
        *static_cast<CPath*>(slot.destination) = value.GetString().empty()
                                                      ? CPath()
                                                      : CPath(ResolvePath(source.GetBaseFolder(), value.GetString()));
        break;
    default: Fault(65);
    }
}

// With an environment the value may be computed, so it is compiled and evaluated at once; without
// one only a literal is accepted. Both flags are false: a character constant or an unknown bare
// word is a fault.
void ReadListValue(CDefTokenSource& source, CVariant& value) {
    CScriptEnvironment* environment = source.GetScriptEnvironment();
    if (!environment) {
        ReadLiteralValue(source.Lexer(), value, false, false);
        return;
    }
    const CExpression expression = CompileExpression(source.Lexer(), *environment, false);
    if (expression.IsEmpty()) Fault(88);
    value = EvaluateExpression(*environment, expression);
}

} // namespace

CDefTokenSource::CDefTokenSource(const std::string& text) : CDefTokenSource(text.data(), static_cast<int64_t>(text.size())) {}

CDefTokenSource::CDefTokenSource(const char* text, int64_t length) {
    InitDefaultTokenSet();
    m_ownLexer = std::make_unique<CTextLexer>();
    m_ownLexer->SetText(text, length, true);
    m_lexer = m_ownLexer.get();
}

CDefTokenSource::CDefTokenSource(CLexer& lexer) : m_lexer(&lexer) { InitDefaultTokenSet(); }

bool CDefTokenSource::IsSymbol(const std::string& symbol) {
    std::string text;
    return m_lexer->NextToken(text) == LexerCode::kSymbol && text == symbol;
}

// The typed reference parameter ties each code to the type its cast expects. A slot holds only the
// address, so the variable must live until ReadValueList returns.
CListSlot ListBool(bool& out) { return {SlotCode::kBool, &out}; }
CListSlot ListInt(int32_t& out) { return {SlotCode::kInt, &out}; }
CListSlot ListFloat(float& out) { return {SlotCode::kFloat, &out}; }
CListSlot ListPercent(float& out) { return {SlotCode::kPercent, &out}; }
CListSlot ListColor(uint32_t& out) { return {SlotCode::kColor, &out}; }
CListSlot ListString(std::string& out) { return {SlotCode::kString, &out}; }
CListSlot ListCommand(CCommand& out) { return {SlotCode::kCommand, &out}; }
CListSlot ListAny(CVariant& out) { return {SlotCode::kAny, &out}; }
CListSlot ListSkip() { return {SlotCode::kSkip, nullptr}; }
CListSlot ListPath(CPath& out) { return {SlotCode::kPath, &out}; }
CListSlot ListOptionalPath(CPath& out) { return {SlotCode::kOptionalPath, &out}; }

// Values are stored as they are read: if the third of four is wrong, the first two variables are
// already overwritten. No separator is read after the last value; what follows the list is left to
// the caller.
void ReadValueList(CDefTokenSource& source, std::initializer_list<CListSlot> slots) {
    if (slots.size() == 0) Fault(65);
    try {
        bool first = true;
        for (const CListSlot& slot : slots) {
            // IsSymbol consumes a token, so `first` must be tested before it, or the first value
            // would be eaten.
            if (!first && !source.IsSymbol(",")) Fault(103);
            first = false;
            CVariant value;
            ReadListValue(source, value);
            StoreListValue(value, slot, source);
        }
    } catch (const CException_Abort&) {
        // Already reported: one box per fault.
        throw;
    } catch (const CException&) {
        Fault(121);
    }
}

void ReadValueRow(CDefTokenSource& source, std::vector<std::unique_ptr<CVariant>>& row) {
    CLexer& lexer = source.Lexer();
    // Taken once, before any value. The row ends when the lexer has left this line, so a value
    // carried over from the next line by a trailing comma is also the last one.
    const int32_t line = lexer.GetLine();
    if (lexer.IsEnd()) return;
    for (;;) {
        row.push_back(std::make_unique<CVariant>());
        ReadLiteralValue(lexer, *row.back(), false, false);
        if (lexer.IsEnd() || lexer.GetLine() != line) return;
        if (!source.IsSymbol(",")) Fault(252);
        // A comma that ends the text closes the row without a fault.
        if (lexer.IsEnd()) return;
    }
}

// `out` changes only on true. False means a well-formed literal of another type; a malformed one
// raises the literal reader's fault instead of returning. The next two readers work the same way.
bool ReadBoolValue(CDefTokenSource& source, bool& out) {
    CVariant value;
    ReadLiteralValue(source.Lexer(), value, false, false);
    if (value.GetCode() != kTypeBool) return false;
    out = value.GetBool();
    return true;
}

bool ReadIntValue(CDefTokenSource& source, int32_t& out) {
    CVariant value;
    ReadLiteralValue(source.Lexer(), value, false, false);
    if (value.GetCode() != kTypeInt) return false;
    out = value.GetInt();
    return true;
}

bool ReadPercentValue(CDefTokenSource& source, double& out) {
    CVariant value;
    ReadLiteralValue(source.Lexer(), value, false, false);
    if (value.GetCode() != kTypePercent) return false;
    out = value.GetFloat();
    return true;
}

// A malformed literal leaves through the fault, so the answer is never false.
bool ReadAnyValue(CDefTokenSource& source, CVariant& out) {
    ReadLiteralValue(source.Lexer(), out, false, false);
    return true;
}
