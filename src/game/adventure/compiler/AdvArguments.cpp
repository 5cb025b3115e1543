// The arguments of adventure lines: reading them as constant expressions,
// base arguments and constants, and the typed reader every keyword uses.
#include "core/CException.h"
#include "core/CExtendedLexer.h"
#include "core/Easing.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "graphics/draw/BlendModes.h"
#include "script/compiler/CompileErrors.h"
#include "script/defs/LiteralReader.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"

#include "core/SjisString.h"
#include "core/TokenSet.h"

#include <optional>
#include <span>
#include <string_view>

namespace {
constexpr int kCore = AdvUnit::kCore;

const char* KindName(int32_t code) {
    switch (code) {
    case kTypeBool: return "a bool";
    case kTypeInt: return "an integer";
    case kTypeFloat: return "a float";
    case kTypePercent: return "a percent";
    case kTypeColor: return "a colour";
    case kTypeString: return "a text";
    case kTypeCommand: return "a command";
    default: return "another kind of value";
    }
}

[[noreturn]] void WrongKind(int line, const char* name, const char* wanted, const CVariant& value) {
    AdvSyntaxError(kCore, line, std::string("the argument ") + name + " must be " + wanted + ", not " +
                                    KindName(value.GetCode()));
}
} // namespace

namespace {
// Most arguments are one literal: a text, a whole number (perhaps a
// percent), true or false. Such a value is read as the expression compiler
// would read it, without building an expression for it; anything else
// (an operator follows, a name, a command) leaves the lexer where it was.
bool ReadPlainLiteral(CExtendedLexer& lexer, CVariant& value) {
    std::string token;
    const int32_t kind = lexer.PeekToken(token);
    const bool plain = kind == LexerCode::kString || (kind == LexerCode::kInteger && token.size() <= 9) ||
                       (kind == LexerCode::kIdentifier && (token == "true" || token == "false"));
    if (!plain) return false;
    CLexerPosition start;
    lexer.GetPosition(start);
    ReadLiteralValue(lexer, value, false, false);
    if (!value.IsEmpty() && value.GetCode() != kTypeVoid) {
        if (lexer.IsLineEnd()) return true;
        std::string next;
        if (lexer.PeekToken(next) == LexerCode::kSymbol && next == ",") return true;
    }
    lexer.SetPosition(start);
    value = CVariant();
    return false;
}
} // namespace

namespace {
bool g_scanPlainArguments = true;

constexpr bool IsDigitByte(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsWordStartByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsSjisLeadByte(c);
}
constexpr bool IsWordByte(char c) { return IsWordStartByte(c) || IsDigitByte(c); }
// One character: a lead byte takes its trail along, as the lexer steps.
const char* StepByte(const char* p, const char* end) { return IsSjisLeadByte(*p) && p + 1 < end ? p + 2 : p + 1; }

// What a byte is inside a name or a word: every line's argument names pass
// through here, byte by byte, so the tests are one table look-up.
struct CWordBytes {
    enum : uint8_t { kOther = 0, kWord = 1, kLead = 2 };
    uint8_t kind[256] = {};
    constexpr CWordBytes() {
        for (int c = 0; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            kind[c] = IsSjisLeadByte(static_cast<unsigned char>(c)) ? kLead : IsWordByte(byte) ? kWord : kOther;
        }
    }
};
constexpr CWordBytes kWordBytes;

// Past the word bytes from `p` on (IsWordByte, each character stepped as
// StepByte steps it).
const char* SkipWord(const char* p, const char* end) {
    while (p < end) {
        const uint8_t kind = kWordBytes.kind[static_cast<unsigned char>(*p)];
        if (kind == CWordBytes::kOther) break;
        p += kind == CWordBytes::kLead && p + 1 < end ? 2 : 1;
    }
    return p;
}

const char* SkipSpaces(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

// The bytes a text's quick run stops at: its closing quote, what only the
// lexer's reader takes (an escape, a tab, a line end) and lead bytes, which
// take their trail byte along.
struct CTextStops {
    bool stop[256] = {};
    constexpr CTextStops() {
        for (int c = 0; c < 256; ++c)
            stop[c] = c == '"' || c == '\\' || c == '\t' || c == '\r' || IsSjisLeadByte(static_cast<unsigned char>(c));
    }
};
constexpr CTextStops kTextStops;

// What ScanPlainArgument read: the argument's name and value, where the
// lexer goes on, and whether that is the line's end.
struct CPlainArgument {
    std::string_view name;
    CVariant value;
    const char* next = nullptr;
    bool lineEnd = false;
};

// One "name = value," read straight from the line's bytes, in one pass,
// when it is the common case: blanks only between tokens, a value that is
// a text without a backslash, a whole number of at most nine digits
// (perhaps a percent), true or false, and after it a "," or the line's end.
// The value is the one ReadPlainLiteral would give; its text is copied
// once, into the value (a spare value's block when there is one). Anything else (comments, escapes, expressions,
// every fault) answers false with nothing consumed, and the lexer's own
// readers take the argument from its start.
bool ScanPlainArgument(const char* p, const char* end, std::vector<CVariant>& spare, CPlainArgument& out) {
    p = SkipSpaces(p, end);
    if (p >= end || !IsWordStartByte(*p)) return false;
    const char* const nameStart = p;
    p = SkipWord(StepByte(p, end), end);
    out.name = std::string_view(nameStart, static_cast<size_t>(p - nameStart));
    p = SkipSpaces(p, end);
    if (p >= end || *p != '=' || !IsOneByteSymbolAt(p, end)) return false;
    p = SkipSpaces(p + 1, end);
    if (p >= end) return false;
    const char first = *p;
    if (first == '"') {
        const char* const textStart = ++p;
        for (;;) {
            while (p < end && !kTextStops.stop[static_cast<unsigned char>(*p)]) ++p;
            if (p >= end) return false;
            const char c = *p;
            if (c == '"') break;
            // An escape, a tab or a line end inside the text: the lexer's
            // reader copies or refuses it.
            if (c == '\\' || c == '\t' || c == '\r') return false;
            p = StepByte(p, end);
        }
        const size_t size = static_cast<size_t>(p - textStart);
        if (spare.empty()) {
            out.value = MakeStringVariant(std::string(textStart, size));
        } else {
            // A block that is the value's own alone takes the text in place.
            out.value = std::move(spare.back());
            spare.pop_back();
            out.value.SetString(std::string(textStart, size));
        }
        ++p;
    } else if (IsDigitByte(first)) {
        const char* const digits = p;
        while (p < end && IsDigitByte(*p)) ++p;
        const size_t count = static_cast<size_t>(p - digits);
        // 0x1F and the like, leading zeros (a fault), and what may leave
        // the int range go the long way.
        if ((p < end && IsWordStartByte(*p)) || count > 9 || (count > 1 && *digits == '0')) return false;
        int32_t number = 0;
        for (const char* d = digits; d < p; ++d) number = number * 10 + (*d - '0');
        p = SkipSpaces(p, end);
        if (p < end && *p == '.') return false; // a fraction
        if (p < end && *p == '%') {
            if (!IsOneByteSymbolAt(p, end)) return false;
            out.value = MakePercentVariant(static_cast<double>(number));
            ++p;
        } else {
            out.value = CVariant();
            out.value.SetInt(number);
        }
    } else if (IsWordStartByte(first)) {
        const char* const word = p;
        p = SkipWord(p, end);
        const std::string_view text(word, static_cast<size_t>(p - word));
        if (text != "true" && text != "false") return false;
        out.value = CVariant();
        out.value.SetBool(text == "true");
    } else {
        return false;
    }
    p = SkipSpaces(p, end);
    if (p >= end || (end - p >= 2 && p[0] == '\r' && p[1] == '\n')) {
        out.next = p;
        out.lineEnd = true;
        return true;
    }
    if (*p != ',' || !IsOneByteSymbolAt(p, end)) return false;
    out.next = p + 1;
    out.lineEnd = false;
    return true;
}
} // namespace

void SetAdvPlainArgumentScan(bool on) { g_scanPlainArguments = on; }

namespace {
// Enough for the text arguments of any usual line.
constexpr size_t kSpareTexts = 16;
bool g_reuseLineArguments = true;
} // namespace

void SetAdvLineArgumentReuse(bool on) { g_reuseLineArguments = on; }

CAdvScript::CLineArguments::CLineArguments(CAdvScript& script)
    : m_script(script), m_kept(g_reuseLineArguments), m_command(&m_own) {
    if (!m_kept) return;
    if (script.m_argumentDepth == script.m_lineArguments.size())
        script.m_lineArguments.push_back(std::make_unique<CCommand>());
    m_command = script.m_lineArguments[script.m_argumentDepth].get();
    ++script.m_argumentDepth;
}

void CAdvScript::ParseInstructionArguments(CExtendedLexer& lexer, const std::string& name, CCommand& command) {
    if (command.GetParamCount() > 0) {
        // The texts of the list's last line go on to this line's values
        // (only ever filled while lists are kept).
        for (int32_t i = 0; g_reuseLineArguments && i < command.GetParamCount() && m_spareTexts.size() < kSpareTexts; ++i) {
            CVariant& value = command.GetParamAt(i)->Value();
            if (value.GetCode() == kTypeString && !value.GetString().empty()) m_spareTexts.push_back(std::move(value));
        }
        // Assigned, not moved: the list keeps its room.
        command = CCommand(name);
    } else {
        command.SetName(name);
    }
    if (lexer.IsLineEnd()) return;
    try {
        // Only an argument that is more than a plain literal needs one.
        std::optional<CScriptEnvironment> environmentSlot;
        for (;;) {
            if (g_scanPlainArguments) {
                CLexerPosition at;
                lexer.GetPosition(at);
                CPlainArgument plain;
                if (ScanPlainArgument(at.position, lexer.GetTextEnd(), m_spareTexts, plain)) {
                    command.AddParam(std::string(plain.name), std::move(plain.value));
                    at.position = plain.next;
                    lexer.SetPosition(at);
                    if (plain.lineEnd) return;
                    continue;
                }
            }
            std::string argument;
            const int32_t read = lexer.ReadIdentifier(argument);
            if (read == LexerCode::kNoMatch) AdvSyntaxError(kCore, 1091, "an argument of " + name + " must begin with its name");
            if (read != 0) AdvSyntaxError(kCore, 1093, "an argument of " + name + " is cut short");
            if (lexer.ExpectSymbol("=") != 0) AdvSyntaxError(kCore, 1108, "the argument " + argument + " needs \"=\" and a value");
            CVariant value;
            if (!ReadPlainLiteral(lexer, value)) {
                CScriptEnvironment& environment =
                    environmentSlot ? *environmentSlot : environmentSlot.emplace(nullptr, nullptr);
                CExpression expression = CompileExpression(lexer, environment, false);
                if (expression.IsEmpty())
                    SyntaxErrorWith(kCore, 1119, environment.GetErrorText().empty()
                                                     ? "the argument " + argument + " has no value"
                                                     : environment.GetErrorText());
                if (!expression.GetRoot()->IsConstant())
                    AdvSyntaxError(kCore, 1121, "the value of " + argument + " must be a constant (a literal or constant expression)");
                value = EvaluateExpression(environment, expression);
                if (value.IsEmpty() || value.GetCode() == kTypeVoid)
                    AdvSyntaxError(kCore, 1128, "the value of " + argument + " gives nothing");
            }
            command.AddParam(argument, value);
            if (lexer.IsLineEnd()) return;
            if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kCore, 1137, "arguments must be separated by \",\" (after " + argument + ")");
        }
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kCore, 1151);
    }
}

void CAdvScript::MergeBaseArguments(EAdvTable table, CCommand& command) const {
    const auto& map = m_baseArguments[static_cast<int>(table)];
    auto found = map.find(command.GetName());
    if (found == map.end()) return;
    CCommand::AddMissingParams(command, found->second);
}

void CAdvScript::ApplyArgumentConstants(EAdvTable table, CCommand& command) const {
    const auto& map = m_constants[static_cast<int>(table)];
    if (map.empty()) return;
    auto own = map.find(command.GetName());
    auto all = map.find("*");
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        CCommandParam* param = command.GetParamAt(i);
        if (param->Value().GetCode() != kTypeString) continue;
        const std::string& text = param->Value().GetString();
        for (auto source : {own, all}) {
            if (source == map.end()) continue;
            auto sub = source->second.find(param->GetName());
            if (sub == source->second.end()) continue;
            auto value = sub->second.find(text);
            if (value == sub->second.end()) continue;
            param->Value() = value->second;
            break;
        }
    }
}

namespace {
// Whether a parameter's name is an entry's: most entries differ in their
// first byte, and a line's few parameters meet every entry of its keyword.
bool IsEntryName(const std::string& name, const char* entry) {
    const size_t size = name.size();
    for (size_t i = 0; i < size; ++i) {
        if (entry[i] != name[i] || entry[i] == '\0') return false;
    }
    return entry[size] == '\0';
}
} // namespace

void CAdvScript::ReadAdvArgument(const CCommand& command, const CAdvArg* entries, size_t count) {
    try {
        for (int32_t i = 0; i < command.GetParamCount(); ++i) {
            const CCommandParam* param = command.GetParamAt(i);
            const CAdvArg* match = nullptr;
            for (const CAdvArg& entry : std::span<const CAdvArg>(entries, count)) {
                if (entry.code == EAdvArg::kEnd) continue; // an entry a form leaves out
                if (IsEntryName(param->GetName(), entry.name)) {
                    match = &entry;
                    break;
                }
            }
            if (!match)
                AdvSyntaxError(kCore, 1238, command.GetName() + " takes no argument named " + param->GetName() +
                                                " (names are case-sensitive)");
            ConvertAdvArgument(*match, *param->GetValue());
        }
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kCore, 1254);
    }
}

void CAdvScript::ConvertAdvArgument(const CAdvArg& entry, const CVariant& value) {
    const int32_t code = value.GetCode();
    switch (entry.code) {
    case EAdvArg::kBool:
        if (code != kTypeBool) WrongKind(1266, entry.name, "a bool (true or false)", value);
        *static_cast<bool*>(entry.destination) = value.GetBool();
        return;
    case EAdvArg::kInt:
        if (code != kTypeInt) WrongKind(1272, entry.name, "an integer", value);
        *static_cast<int32_t*>(entry.destination) = value.GetInt();
        return;
    case EAdvArg::kFloat:
        if (code != kTypeFloat) WrongKind(1278, entry.name, "a float", value);
        *static_cast<float*>(entry.destination) = static_cast<float>(value.GetFloat());
        return;
    case EAdvArg::kPercent:
        if (code != kTypePercent) WrongKind(1284, entry.name, "a percent", value);
        *static_cast<float*>(entry.destination) = static_cast<float>(value.GetFloat());
        return;
    case EAdvArg::kColor:
        if (code != kTypeColor) WrongKind(1290, entry.name, "a colour", value);
        *static_cast<uint32_t*>(entry.destination) = value.GetColor();
        return;
    case EAdvArg::kString:
        if (code != kTypeString) WrongKind(1296, entry.name, "a text", value);
        *static_cast<std::string*>(entry.destination) = value.GetString();
        return;
    case EAdvArg::kNodeName:
        if (code != kTypeString) WrongKind(1302, entry.name, "a text (a node name)", value);
        CheckNodeName(value.GetString());
        *static_cast<std::string*>(entry.destination) = value.GetString();
        return;
    case EAdvArg::kPath:
        if (code != kTypeString) WrongKind(1310, entry.name, "a text (a file name)", value);
        *static_cast<CPath*>(entry.destination) =
            value.GetString().empty() ? CPath() : CPath(ResolveFile(m_basePath, value.GetString(), kCore, 1310));
        return;
    case EAdvArg::kEasing: {
        if (code != kTypeString) WrongKind(1324, entry.name, "a text naming an easing curve", value);
        EasingFunction curve = FindEasingByName(value.GetString());
        if (!curve) AdvSyntaxError(kCore, 1350, "\"" + value.GetString() + "\" is no easing curve (Linear, AccSin, Dec2, ...)");
        *static_cast<EasingFunction*>(entry.destination) = curve;
        return;
    }
    case EAdvArg::kBlend: {
        if (code != kTypeString) WrongKind(1360, entry.name, "a text naming a blend mode", value);
        BuildBlendModeNames();
        const int mode = BlendModeFromName(value.GetString());
        if (mode == 0) AdvInternalError(kCore, 1365, "\"" + value.GetString() + "\" is no blend mode");
        *static_cast<int32_t*>(entry.destination) = mode;
        return;
    }
    case EAdvArg::kSampling: {
        if (code != kTypeString) WrongKind(1374, entry.name, "a text naming a sampling", value);
        const std::string& word = value.GetString();
        if (word != "Nearest" && word != "BieLinear")
            AdvSyntaxError(kCore, 1381, "\"" + word + "\" is no sampling (Nearest or BieLinear)");
        *static_cast<uint8_t*>(entry.destination) = word == "Nearest" ? 0 : 1;
        return;
    }
    case EAdvArg::kCommand:
        if (code != kTypeCommand) WrongKind(1387, entry.name, "a command (@Name(...))", value);
        *static_cast<CCommand*>(entry.destination) = *value.GetCommand();
        return;
    case EAdvArg::kValue: *static_cast<CVariant*>(entry.destination) = value; return;
    case EAdvArg::kRefused:
        AdvSyntaxError(kCore, 1396, std::string("the argument ") + entry.name + " is not accepted here");
    case EAdvArg::kEnd: break;
    }
    AdvInternalError(kCore, 1400, "an argument reader code out of range");
}

CPath CAdvScript::ReadPathArgument(CExtendedLexer& lexer) {
    std::string text;
    if (lexer.ReadString(text) != 0) AdvSyntaxError(kCore, 1410, "a file name in double quotes is needed here");
    return CPath(ResolveFile(m_basePath, text, kCore, 1410));
}

void CAdvScript::ReadConstantTable(CExtendedLexer& lexer, CAdvConstantTable& table) {
    if (lexer.IsLineEnd()) return;
    try {
        for (;;) {
            std::string parameter;
            const int32_t read = lexer.ReadIdentifier(parameter);
            if (read == LexerCode::kNoMatch) AdvSyntaxError(kCore, 985, "a constant table begins with a parameter name");
            if (read != 0) AdvSyntaxError(kCore, 987, "a constant table is cut short");
            if (lexer.ExpectSymbol("=") != 0) AdvSyntaxError(kCore, 996, "the constants of " + parameter + " need \"=\"");
            if (lexer.ExpectSymbol("{") != 0) AdvSyntaxError(kCore, 1000, "the constants of " + parameter + " go between \"{\" and \"}\"");
            auto& sub = table[parameter];
            sub.clear();
            for (;;) {
                std::string text;
                if (lexer.ReadString(text) != 0) AdvSyntaxError(kCore, 1013, "a constant is named by a text in double quotes");
                if (lexer.ExpectSymbol("=") != 0) AdvSyntaxError(kCore, 1022, "the constant \"" + text + "\" needs \"=\" and a value");
                CVariant value;
                ReadLiteralValue(lexer, value, false, false);
                sub[text] = value;
                std::string next;
                if (lexer.PeekToken(next) == LexerCode::kSymbol && next == "}") {
                    lexer.SkipToken();
                    break;
                }
                if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kCore, 1043, "constants must be separated by \",\"");
            }
            if (lexer.IsLineEnd()) return;
            if (lexer.ExpectSymbol(",") != 0) AdvSyntaxError(kCore, 1050, "constant tables must be separated by \",\"");
        }
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kCore, 1064);
    }
}
