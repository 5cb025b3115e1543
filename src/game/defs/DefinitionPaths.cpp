#include "game/defs/DefinitionPaths.h"

#include "core/ArchiveReader.h"
#include "core/CTextLexer.h"
#include "core/DataPath.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "core/TokenSet.h"
#include "game/defs/DefinitionErrors.h"
#include "platform/PlatformFolderList.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "script/runtime/CExprNode.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CCommand.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/LiteralReader.h"

#include <unordered_map>
#include <unordered_set>

namespace {
constexpr unsigned kLoadErrorBit = 0x40000000u;
constexpr unsigned kNotPacked = 512;

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Lower-cased full folder text → lower-cased names of its loose files; a
// folder that cannot be read has no names. Hashed: a folder of a generated
// picture per unit holds tens of thousands of names.
std::unordered_map<std::string, std::unordered_set<std::string>> g_folders;
// The folder asked for last: pictures of one file mostly share a folder.
std::string g_lastKey;
const std::unordered_set<std::string>* g_lastNames = nullptr;

// A name of ASCII bytes reads the same in UTF-8 and CP932 (and holds no
// "/"), so only other names go through the converter.
std::string EngineName(const std::string& native) {
    for (const char c : native) {
        if (static_cast<unsigned char>(c) >= 0x80) return NativeTextToEngine(native);
    }
    return native;
}

bool IsLooseFile(const CPath& path) {
    const std::string& full = path.GetFullString();
    const std::string folder = GetDirectoryPart(full);
    std::string key = LowerAscii(folder);
    if (!g_lastNames || key != g_lastKey) {
        auto it = g_folders.find(key);
        if (it == g_folders.end()) {
            std::unordered_set<std::string> names;
            std::string native;
            std::vector<std::string> listing;
            if (GetNativePath(CPath(folder), PathAccess::kRead, native) && ListNativeFolder(native, listing)) {
                names.reserve(listing.size());
                for (const std::string& name : listing) names.insert(LowerAscii(EngineName(name)));
            }
            it = g_folders.emplace(key, std::move(names)).first;
        }
        g_lastKey = std::move(key);
        g_lastNames = &it->second;
    }
    return g_lastNames->count(LowerAscii(GetFileNamePart(full))) != 0;
}
} // namespace

void ClearDefinitionPathCache() {
    g_folders.clear();
    g_lastKey.clear();
    g_lastNames = nullptr;
}

unsigned LocateDefinitionFile(const std::string& baseFolder, const std::string& name, CPath& path) {
    const std::string joined = ResolveDataPath(baseFolder, name);
    if (joined.empty()) return kLoadErrorBit | kNotPacked;
    path = CPath(joined);
    // Loose files are accepted as CFile opens them; the packed archive is the
    // released game's form.
    if (IsLooseFile(path)) return 0;
    const int found = FindArchiveEntry(path);
    return found == 0 ? 0 : kLoadErrorBit | static_cast<unsigned>(found);
}

CPath ResolveDefinitionPath(const std::string& baseFolder, const std::string& name) {
    CPath path;
    if (const unsigned code = LocateDefinitionFile(baseFolder, name, path)) {
        SetErrorCause(name.empty() ? std::string("a file is needed here and none is named")
                                   : "the file " + name + " is not there (looked for as " +
                                         DescribePosition({path.IsEmpty() ? baseFolder + name : path.GetText(), 0}) +
                                         ")");
        DefinitionLoadFault(kPathSource, 105, code, path.IsEmpty() ? name : path.GetText());
    }
    return path;
}

// RequireBoolCondition has said why before these boxes.
void RequireBoolValue(const CExpression& expression) {
    if (expression.IsEmpty()) DefinitionSyntaxFault(kPathSource, 114);
    if (expression.GetType().GetCode() != kTypeBool) DefinitionSyntaxFault(kPathSource, 120);
}

namespace {
// A definition's condition with the place it was written: a value the script
// language refuses while it runs (a string given to `Int`, a division by
// zero) stops with a box that names the definition file, its line and the
// cause instead of escaping as an exception nobody expects.
class CPlacedCondition : public CExprNode {
public:
    CPlacedCondition(const CExpression& condition, std::string place) : m_condition(condition), m_place(std::move(place)) {}
    std::string ToText() const override { return m_condition.ToText(); }
    CTypeInfo GetType(CScriptEnvironment&) const override { return m_condition.GetType(); }
    bool IsConstant() const override { return Root().IsConstant(); }
    bool HasSideEffect(CScriptEnvironment& env) const override { return Root().HasSideEffect(env); }
    bool IsPure() const override { return Root().IsPure(); }
    CNamedValue Evaluate(CScriptEnvironment& env) const override {
        try {
            return Root().Evaluate(env);
        } catch (const CException_Variant& failure) {
            Fault(failure);
        } catch (const CException_Operate& failure) {
            Fault(failure);
        }
    }
    void EvaluateInto(CScriptEnvironment& env, CVariant& result) const override {
        try {
            Root().EvaluateInto(env, result);
        } catch (const CException_Variant& failure) {
            Fault(failure);
        } catch (const CException_Operate& failure) {
            Fault(failure);
        }
    }
    int32_t Kind() const override { return ExprKind::kEmbedded; }
    CExprNodePtr Clone() const override { return std::make_unique<CPlacedCondition>(m_condition, m_place); }

private:
    const CExprNode& Root() const { return *m_condition.GetRoot(); }
    [[noreturn]] void Fault(const CException& failure) const {
        std::string cause = failure.GetMessage();
        if (cause.empty()) cause = "a value of a type the operation does not take";
        // The cause line names the running script; the definition's place
        // goes into the cause itself.
        std::string place = m_place;
        if (!place.empty()) place[0] = ' ';
        SetErrorCause("the definition condition " + ToText() + place + ": " + cause);
        ThrowFatalError(kPathSource, 132, 0, "Script Error",
                        "スクリプト処理中に不正な処理を行いました" + m_place + "\n" + ToText() + ": " + cause);
    }

    CExpression m_condition;
    std::string m_place; // "\n" + file + " (" + line + ")", or empty
};
} // namespace

CExpression CompileDefinitionCondition(CVariableProvider* variables, CFunctionProvider* functions,
                                       const std::string& text) {
    CScriptEnvironment env(functions, variables);
    CExpression expression;
    // An empty text is no expression at all (the compiler would call it fatal).
    if (!text.empty()) expression = CompileExpressionText(env, text, false);
    RequireBoolCondition(env, expression, text);
    return PlacedCondition(expression);
}

void RequireBoolCondition(CScriptEnvironment& env, const CExpression& expression, const std::string& text) {
    // The compiler's own words say why a condition does not compile (an
    // unknown name, a missing parenthesis); the box names the definition.
    const std::string named = text.empty() ? "the condition" : "the condition \"" + text + "\"";
    if (expression.IsEmpty()) {
        std::string why = env.GetErrorText();
        const size_t newline = why.find('\n');
        if (newline != std::string::npos) why = why.substr(newline + 1);
        if (text.empty() && why.empty()) SetErrorCause("a condition is needed here and none is written");
        else SetErrorCause(named + " does not compile" + (why.empty() ? "" : ": " + why));
    } else if (expression.GetType().GetCode() != kTypeBool) {
        SetErrorCause(named + " gives " + expression.GetType().ToText() + ", not bool");
    }
    RequireBoolValue(expression);
}

CExpression PlacedCondition(const CExpression& condition) {
    if (condition.IsEmpty()) return condition;
    return CExpression(condition.GetType(), std::make_unique<CPlacedCondition>(condition, DefinitionPositionText()));
}

namespace {
// "base_path" and a string after "#"; the faults' lines differ by style.
std::string ReadBasePathWords(CLexer& lexer, int nameLine, int stringLine) {
    std::string word;
    if (lexer.ReadIdentifier(word) != LexerCode::kOk || word != "base_path") DefinitionSyntaxFault(kPathSource, nameLine);
    std::string text;
    if (lexer.ReadString(text) != LexerCode::kOk) DefinitionSyntaxFault(kPathSource, stringLine);
    return text;
}
} // namespace

std::string ReadBasePathDirective(CLexer& lexer, const std::string& folder) {
    return ResolvePath(folder, ReadBasePathWords(lexer, 174, 169));
}

void ReadSourceBasePathDirective(CDefTokenSource& source, const std::string& folder, std::string& base) {
    base = ResolvePath(folder, ReadBasePathWords(source.Lexer(), 157, 151));
    source.SetBaseFolder(base);
}

void ParseParamText(const std::string& text, CCommand& command) {
    if (text.empty()) return;
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    while (!lexer.IsEnd()) {
        std::string key;
        if (lexer.ReadIdentifier(key) != LexerCode::kOk)
            DefinitionSyntaxFault(kPathSource, 194, "a parameter name is expected in \"" + text + "\"");
        if (lexer.ExpectSymbol("=") != LexerCode::kOk)
            DefinitionSyntaxFault(kPathSource, 206, "\"=\" is missing after " + key + " in \"" + text + "\"");
        CVariant value;
        ReadLiteralValue(lexer, value, true, false);
        command.AddParam(key, value);
    }
}
