// The declaration reader of the persistent variables.
#include "script/runtime/PersistentDeclarations.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "script/runtime/ShareVariables.h"
#include "script/runtime/VectorDimensions.h"
#include "script/value/ScriptContainers.h"

namespace {
constexpr int kSourceDeclarations = 20448;
// The deepest "[N][M]..." a declaration may carry.
constexpr size_t kMaxDimensions = 16;

// Both members start null, which selects the plain readers below, each on its own.
CDeclarationParsers g_parsers;

// The file being read and where its reader stands, for the boxes.
const std::string* g_file = nullptr;
const CLexer* g_lexer = nullptr;

// Starts with a line break so that it can be appended to a message. Outside a read both pointers
// are null and the text is empty.
std::string PositionText() {
    if (!g_file || !g_lexer) return std::string();
    return "\n" + *g_file + " (" + std::to_string(g_lexer->GetLine()) + ")";
}

// The number passed in tells the failing checks apart; the line in the script comes from the lexer
// through PositionText. The recorded cause takes the position without its leading line break,
// hence the substr(1).
[[noreturn]] void SyntaxError(int line, const std::string& cause = std::string()) {
    if (!cause.empty()) SetErrorCause(PositionText().empty() ? cause : PositionText().substr(1) + ": " + cause);
    ThrowFatalError(kSourceDeclarations, line, 0, "Sintax Error",
                    "スクリプト解析中に不正な処理を行いました" + PositionText() + (cause.empty() ? "" : "\n" + cause));
}

// Plain type words, the whole type reader while no compiler is installed.
CTypeInfo ParsePlainType(CLexer&, const std::string& word) {
    static const std::pair<const char*, int32_t> kWords[] = {
        {"bool", kTypeBool},       {"int", kTypeInt},       {"float", kTypeFloat}, {"percent", kTypePercent},
        {"color", kTypeColor},     {"string", kTypeString}, {"command", kTypeCommand},
        {"decor", kTypeDecor},     {"path", kTypePath},     {"void", kTypeVoid},   {"variant", kTypeVariant},
    };
    for (const auto& [text, code] : kWords) {
        if (word == text) return CTypeInfo(code);
    }
    // An unknown word is no error yet: ReadDeclaration turns the empty type down after it has read
    // the closing ";".
    return CTypeInfo();
}

// Literal initializers: an optionally signed integer or real, a string,
// true or false.
bool ParseLiteralInitializer(CLexer& lexer, CVariant& value) {
    std::string text;
    int32_t kind = lexer.NextToken(text);
    bool negative = false;
    if (kind == LexerCode::kSymbol && (text == "-" || text == "+")) {
        // After a minus only a number can follow, since the string and bool branches both ask for
        // no minus.
        negative = text == "-";
        kind = lexer.NextToken(text);
    }
    if (kind == LexerCode::kString && !negative) {
        value = MakeStringVariant(text);
        return true;
    }
    if (kind == LexerCode::kIdentifier && !negative && (text == "true" || text == "false")) {
        value = MakeBoolVariant(text == "true");
        return true;
    }
    if (kind != LexerCode::kInteger) return false;
    std::string fraction;
    // The "." is only peeked at, so that after a plain integer the next token is still there for
    // the caller. The sign is applied last: "-2.5" becomes -(2 + 0.5), where negating the 2 first
    // would give -1.5.
    if (lexer.PeekToken(fraction) == LexerCode::kSymbol && fraction == ".") {
        lexer.SkipToken();
        if (lexer.ReadInteger(fraction) != 0) return false;
        double real = 0.0;
        int32_t whole = 0;
        if (!ParseDecimal(text, whole) || !ParseFraction(fraction, real)) return false;
        real += whole;
        value = MakeFloatVariant(negative ? -real : real);
        return true;
    }
    int32_t number = 0;
    if (!ParseDecimal(text, number)) return false;
    // Negated as unsigned, where overflow wraps instead of being undefined: 5 becomes 0xFFFFFFFB,
    // which is -5.
    value = MakeIntVariant(negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(number)) : number);
    return true;
}

// "[N]" per dimension, "[]" for any size (-1); each wraps the type in a
// vector.
void ParseDimensions(CLexer& lexer, CTypeInfo& type, std::vector<int32_t>& dimensions) {
    std::string text;
    int64_t elements = 1;
    while (lexer.PeekToken(text) == LexerCode::kSymbol && text == "[") {
        lexer.SkipToken();
        int32_t size = -1;
        if (lexer.PeekToken(text) == LexerCode::kInteger) {
            lexer.SkipToken();
            if (const std::string cause = TakeDeclaredSize(text, size, elements); !cause.empty())
                SyntaxError(126, cause);
        }
        // The limit is tested before the size is added, so sixteen dimensions pass and a
        // seventeenth is an error.
        if (lexer.ExpectSymbol("]") != 0 || dimensions.size() >= kMaxDimensions) SyntaxError(126);
        dimensions.push_back(size);
    }
    // "int $a[2][3]" ends as a vector of vectors of int. The sizes 2 and 3 stay in the list only,
    // so the value is checked against them separately.
    for (size_t i = 0; i < dimensions.size(); ++i) type = CTypeInfo::MakeContainerType(kTypeVector, type);
}

// Reads one "type $name[N] = value;" whose share or play word is already taken. The table is
// touched only in the last line, so a rejected declaration adds nothing.
void ReadDeclaration(CLexer& lexer, CScriptStruct& table, const CPersistentDeclarations& declarations) {
    std::string word;
    if (lexer.ReadIdentifier(word) != 0) SyntaxError(123);
    CTypeInfo type = g_parsers.parseType ? g_parsers.parseType(lexer, word) : ParsePlainType(lexer, word);
    if (lexer.ExpectSymbol("$") != 0) SyntaxError(126);
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) SyntaxError(129);
    std::vector<int32_t> dimensions;
    ParseDimensions(lexer, type, dimensions);

    CVariant value;
    std::string next;
    if (lexer.PeekToken(next) == LexerCode::kSymbol && next == "=") {
        lexer.SkipToken();
        const bool found = g_parsers.parseInitializer ? g_parsers.parseInitializer(lexer, value)
                                                      : ParseLiteralInitializer(lexer, value);
        if (!found || value.IsEmpty()) SyntaxError(142);
    } else {
        value = CVariant(type);
        ApplyVectorDimensions(dimensions, type, value);
    }
    if (lexer.ExpectSymbol(";") != 0) SyntaxError(154);
    if (type.GetCode() == kTypeEmpty) SyntaxError(158);
    if (type.GetCode() == kTypeVoid) SyntaxError(160);
    // The initializer is not converted here: unless the variable is a variant, its type must
    // already be the declared one.
    if (type.GetCode() != kTypeVariant && !CTypeInfo::IsSame(value.GetType(), type)) SyntaxError(164);
    // A name may stand in one of the two tables only, and only once.
    if (declarations.share.HasMember(name)) SyntaxError(167);
    if (declarations.play.HasMember(name)) SyntaxError(169);
    // Matters most with an initializer, which can bring a vector of other sizes than the brackets
    // declare.
    if (!MatchesVectorDimensions(dimensions, value)) SyntaxError(173);
    table.FindOrAdd(name).Set(type, value);
}

// The end of the text is accepted between declarations only; inside one, ReadDeclaration is still
// expecting a token.
void ReadAll(CPersistentDeclarations& declarations, CLexer& lexer) {
    for (;;) {
        std::string word;
        const int32_t kind = lexer.NextToken(word);
        if (kind == LexerCode::kEnd) return;
        if (kind == LexerCode::kNoMatch) SyntaxError(88);
        if (kind != LexerCode::kIdentifier) SyntaxError(109);
        if (word == "share") ReadDeclaration(lexer, declarations.share, declarations);
        else if (word == "play") ReadDeclaration(lexer, declarations.play, declarations);
        else SyntaxError(104);
    }
}
} // namespace

void SetDeclarationParsers(const CDeclarationParsers& parsers) { g_parsers = parsers; }

void ReadPersistentDeclarations(CPersistentDeclarations& declarations, const std::string& text,
                                const std::string& file) {
    declarations.Clear();
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    g_file = &file;
    g_lexer = &lexer;
    // The two pointers refer to a parameter and a local of this function, so they are dropped on
    // every way out. This object stands outside the try block, so the handlers below can still
    // name the position.
    struct CForgetFile {
        ~CForgetFile() {
            g_file = nullptr;
            g_lexer = nullptr;
        }
    } forget;
    try {
        ReadAll(declarations, lexer);
    } catch (const CException_Abort&) {
        throw; // its box is shown: one fault, one box
    } catch (const CException&) {
        ThrowFatalError(kSourceDeclarations, 72, 0, "Script Error",
                        "スクリプト処理中に不正な処理を行いました" + PositionText());
    }
}

void LoadPersistentDeclarations(CPersistentDeclarations& declarations, const CPath& path) {
    // Cleared before the file is opened, so a failed load leaves empty tables and not the previous
    // ones.
    declarations.Clear();
    CFile file;
    const int code = file.OpenRead(path, false);
    if (code != 0) ThrowLoadError(kSourceDeclarations, 54, static_cast<uint32_t>(code));
    // The size is passed along, so the image needs no closing zero.
    ReadPersistentDeclarations(declarations,
                               std::string(reinterpret_cast<const char*>(file.GetImage()), file.GetSize()),
                               path.GetFullString());
}
