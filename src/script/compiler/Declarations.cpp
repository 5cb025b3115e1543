// Files, declarations, types, variables, method and function bodies.
#include "core/CException.h"
#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/DataPath.h"
#include "core/TokenSet.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "script/compiler/CExprParser.h"
#include "script/compiler/CompilerInternal.h"
#include "script/runtime/VectorDimensions.h"
#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/CTextStyleTable.h"
#include "script/defs/LiteralReader.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/FlowNodes.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/value/CLocalScopes.h"

#include <algorithm>

namespace {

// The error lines of one kind of declaration body.
struct CBodyErrorLines {
    // The four values are filled by position at the call sites, for example {978, 982, 989, 1008}
    // for a struct body, so the order of these fields must not change without changing those
    // lists.
    int end;        // the text ends inside the body
    int lexer;      // the tokenizer fails
    int symbol;     // a symbol other than the closing brace
    int notWord;    // neither a word nor a symbol
};

// Reads the next word of a brace-delimited body: false at its closing
// brace, a syntax error at anything that cannot start a member.
bool NextBodyWord(CLexer& lexer, std::string& word, const CBodyErrorLines& lines) {
    const int32_t kind = lexer.NextToken(word);
    if (kind == LexerCode::kEnd) SyntaxError(CompileUnit::kDeclarations, lines.end);
    if (IsLexerError(kind)) SyntaxError(CompileUnit::kDeclarations, lines.lexer);
    // The closing brace is consumed here, so a caller that gets false goes straight on with the
    // text behind the body.
    if (kind == LexerCode::kSymbol) {
        if (word != "}") SyntaxError(CompileUnit::kDeclarations, lines.symbol);
        return false;
    }
    if (kind != LexerCode::kIdentifier) SyntaxError(CompileUnit::kDeclarations, lines.notWord);
    return true;
}
using CompileUnit::kDeclarations;
using CompileUnit::kNames;
using CompileUnit::kReaders;

// Head of a linked list of compile states that are alive, joined through their outer pointers. The
// constructor of CCompileState pushes and its destructor pops, so states must end in the reverse
// order of their creation.
CCompileState* g_innermost = nullptr;
// Read at the moment a declaration is compiled. Switching it later changes nothing in the blocks
// already made.
bool g_compiledSlots = true;

// The identity a declaration's slot carries: none when slots are off, so
// no name binds to it and the declaration goes by name.
uint64_t LiveEntry(const CSlotEntry& entry) { return g_compiledSlots ? entry.id : 0; }

CCompileState* FindState(CCompileContext& context) {
    // The search goes from the newest state outward and compares addresses, so two contexts with
    // equal contents still count as different. Null tells CCompileSession that it has to make a
    // state of its own.
    for (CCompileState* state = g_innermost; state; state = state->outer) {
        if (&state->context == &context) return state;
    }
    return nullptr;
}

// Include keys are compared as lower-case text, so two spellings of a path that differ in case
// count as one file when a circular include is looked for.
std::string LowerKey(const CPath& path) { return path.GetLowerString(); }

void ReadIdentifierOr(CLexer& lexer, std::string& word, int file, int line) {
    if (lexer.ReadIdentifier(word) != 0) SyntaxError(file, line);
}

// Opens a compile-time block scope and the block depth, limited.
class CBlockScopeGuard {
public:
    explicit CBlockScopeGuard(CCompileState& state) : m_state(state) {
        // The limit is tested before the depth changes. An exception leaving a constructor means
        // the destructor does not run, so a depth raised before the test would stay raised.
        if (state.blockDepth >= kMaxBlockDepth) {
            NoteCause("blocks nest deeper than " + std::to_string(kMaxBlockDepth) + " levels of { }");
            SyntaxError(kDeclarations, 1200);
        }
        ++state.blockDepth;
        // The block is pushed under the raised depth, 1 for the first block of a body. The
        // destructor pops under the same number and lowers the depth afterwards; swapping its two
        // steps would pop under the wrong number.
        state.context.GetScopes().PushBlock(state.blockDepth);
    }
    ~CBlockScopeGuard() {
        m_state.context.GetScopes().PopBlock(m_state.blockDepth);
        --m_state.blockDepth;
    }
    CBlockScopeGuard(const CBlockScopeGuard&) = delete;
    CBlockScopeGuard& operator=(const CBlockScopeGuard&) = delete;
    // Counts the innermost block of the scopes, so it gives this guard's answer only while no
    // deeper block is open and before the guard itself ends.
    bool Declared() const { return m_state.context.GetScopes().CountInnermostBlock() > 0; }

private:
    CCompileState& m_state;
};

// Appends the temporary block, wrapped in block-scope steps when the body
// declared variables.
void AppendScoped(CCompileState& state, CCodeBlock& outer, CCodeBlock& body, bool declared) {
    // The opening step must come before the body, but whether it is needed is known only once the
    // body is compiled. That is why bodies are built in a temporary block and joined here. The
    // depth stored in the step is the body's own, as the caller's CBlockScopeGuard is still alive.
    if (declared) outer.AppendNode(std::make_unique<CScopeStep>(3, state.blockDepth));
    // Entries from this position on come from the body. Those before it belong to outer and must
    // stay open when the body's variables end.
    const size_t first = outer.GetSlotEntryCount();
    outer.AppendBlock(body);
    if (declared) {
        // The body's own variables live until the step that closes it.
        outer.CloseSlotEntries(first, outer.GetInstructionCount());
        outer.AppendNode(std::make_unique<CScopeStep>(4, state.blockDepth));
    }
    // Tested after the join, so the limit applies to the block built so far and not to the size of
    // one nested body.
    if (outer.GetInstructionCount() > kMaxBodyInstructions) SyntaxError(kDeclarations, 1210);
}

bool LastIsPassBegin(const CCodeBlock& block) {
    // The empty block is handled first because the index count - 1 would be -1.
    const int32_t count = block.GetInstructionCount();
    if (count == 0) return false;
    return block.GetInstruction(count - 1)->GetNode()->ClassId() == kNodePassBegin;
}

// The compile-time function scope of a method or function body.
class CFunctionScopeGuard {
public:
    explicit CFunctionScopeGuard(CCompileState& state) : m_state(state) { state.context.GetScopes().PushFunction(); }
    ~CFunctionScopeGuard() { m_state.context.GetScopes().PopFunction(); }
    CFunctionScopeGuard(const CFunctionScopeGuard&) = delete;
    CFunctionScopeGuard& operator=(const CFunctionScopeGuard&) = delete;

private:
    CCompileState& m_state;
};

// Saves and restores a value for the time one construct is compiled.
template <class T>
class CRestore {
public:
    // The old value is copied into m_saved by the initializer list before the body overwrites the
    // place. The destructor puts it back on an exception too, so a failed construct does not leave
    // its name or type in the compile state.
    CRestore(T& place, T value) : m_place(place), m_saved(place) { place = std::move(value); }
    ~CRestore() { m_place = m_saved; }
    CRestore(const CRestore&) = delete;
    CRestore& operator=(const CRestore&) = delete;

private:
    T& m_place;
    T m_saved;
};

// Error lines of the two parameter-list readers.
struct CParameterLines {
    // The two constants below fill these fields by position. ReadParameters picks one of them by
    // its method flag, so the same loop reports a missing "(" under a different error line for a
    // method than for a function.
    int open, peek, typeWord, typeRead, isVoid, noType, dollar, name, end, separator, caught;
};
constexpr CParameterLines kMethodLines = {447, 453, 474, 476, 479, 481, 485, 490, 548, 552, 566};
constexpr CParameterLines kFunctionLines = {576, 582, 603, 605, 608, 610, 614, 619, 656, 660, 674};

// One method parameter's default: a constant after "=", else the type's
// default with the declared sizes.
void ReadParameterDefault(CCompileState& state, CLexer& lexer, const CTypeInfo& type,
                          const std::vector<int32_t>& dimensions, CVariant& value) {
    // The constant is read without regard to the parameter's type, so assignability is tested
    // afterwards. A default from either branch must then also fit the declared sizes, which the
    // last test checks.
    if (PeekSymbol(lexer, "=")) {
        lexer.SkipToken();
        ParseInitializer(value, &state.context, lexer);
        if (!CTypeInfo::IsAssignableType(type, value.GetType())) SyntaxError(kNames, 506);
    } else {
        value = CTypedVariable(type).GetValue(); // a variant starts as int 0
        ApplyVectorDimensions(dimensions, type, value);
    }
    if (!MatchesVectorDimensions(dimensions, value)) SyntaxError(kNames, 526);
}

// "(" typed parameters ")": method parameters may carry defaults, function
// parameters may not (their sizes are not kept either).
void ReadParameters(CCompileState& state, CLexer& lexer, CCodeBlock& block, bool method) {
    const CParameterLines& lines = method ? kMethodLines : kFunctionLines;
    try {
        if (lexer.ExpectSymbol("(") != 0) SyntaxError(kNames, lines.open);
        std::string text;
        const int32_t peek = lexer.PeekToken(text);
        if (IsLexerError(peek)) SyntaxError(kNames, lines.peek);
        // The empty list is recognised by peeking before the loop. Inside the loop a type word is
        // required at the start of a round, so "(int $a, )" fails: after the comma the reader
        // meets ")" instead of a type.
        if (peek == LexerCode::kSymbol && text == ")") {
            lexer.SkipToken();
            return;
        }
        for (;;) {
            std::string word;
            const int32_t read = lexer.ReadIdentifier(word);
            if (read != 0) SyntaxError(kNames, read == LexerCode::kNoMatch ? lines.typeWord : lines.typeRead);
            CTypeInfo type = ParseTypeWith(lexer, word, state.program, false);
            if (type.GetCode() == kTypeVoid) SyntaxError(kNames, lines.isVoid);
            if (type.GetCode() == kTypeEmpty) SyntaxError(kNames, lines.noType);
            if (lexer.ExpectSymbol("$") != 0) SyntaxError(kNames, lines.dollar);
            std::string name;
            if (lexer.ReadIdentifier(name) != 0) SyntaxError(kNames, lines.name);
            std::vector<int32_t> dimensions;
            ReadArrayDimensions(lexer, type, dimensions);
            // Function parameters keep this plain default of their type. For methods
            // ReadParameterDefault replaces it with the written constant or with a default of the
            // declared sizes.
            CVariant value = CTypedVariable(type).GetValue();
            if (method) ReadParameterDefault(state, lexer, type, dimensions, value);
            // The entry is the record the code block keeps for the variable, while the
            // compile-time scope gets the variable itself. Both carry the same identity unless
            // slots are off; then the scope receives 0 and the name is found by text. The index is
            // known only after DeclareCompiled has filled the place.
            CSlotEntry entry{NewSlotEntryId(), name, type};
            CSlotPlace place;
            state.context.GetScopes().DeclareCompiled(name, CTypedVariable(type, value), LiveEntry(entry), place);
            entry.index = place.index;
            entry.parameter = true;
            block.AddSlotEntry(std::move(entry));
            block.AddParameter(name, type);
            // The default is stored with the parameter for methods only. A function's parameter
            // record keeps just the name and the type.
            if (method) block.GetParameters().back()->variable.Set(type, value);
            if (lexer.ReadSymbol(text) != 0) SyntaxError(kNames, lines.end);
            if (text == ")") return;
            if (text != ",") SyntaxError(kNames, lines.separator);
        }
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kNames, lines.caught);
    }
}

// The part after the type shared by static and local declarations.
void ReadVariableDeclarator(CCompileState& state, CLexer& lexer, std::string& name, CTypeInfo& type,
                            std::vector<int32_t>& dimensions, CExpression& initializer) {
    if (lexer.ExpectSymbol("$") != 0) SyntaxError(kReaders, 501);
    if (lexer.ReadIdentifier(name) != 0) SyntaxError(kReaders, 503);
    ReadArrayDimensions(lexer, type, dimensions);
    // Without "=" the initializer stays empty, which is how both callers tell "no initializer"
    // from a given value. The name is not yet declared while the expression is read.
    if (PeekSymbol(lexer, "=")) {
        lexer.SkipToken();
        initializer = ReadExpression(state, lexer);
    }
    if (lexer.ExpectSymbol(";") != 0) {
        NoteCause("the declaration of $" + name + " does not end in \";\"");
        SyntaxError(kReaders, 528);
    }
}

void ParseDeclarations(CCompileState& state, CLexer& lexer) {
    CScriptProgram& program = *state.program;
    // One round reads one top-level construct, and the branch for its first word consumes the rest
    // of it. The loop ends at the end of the text; a word that starts no known construct is tried
    // as the type of a global variable.
    for (;;) {
        std::string word;
        const int32_t code = lexer.NextToken(word);
        if (code == LexerCode::kEnd) return;
        if (IsLexerError(code)) SyntaxError(kDeclarations, 596);
        if (code == LexerCode::kSymbol) {
            if (word != "#") SyntaxError(kDeclarations, 603);
            ParseDirective(state, lexer);
            continue;
        }
        if (code != LexerCode::kIdentifier) SyntaxError(kDeclarations, 640);
        if (word == "motion" || word == "method" || word == "unpass") {
            // The block mode steers the passage markers: OpenPassageUnit and ClosePassageUnit
            // write them in mode 2 only. A body declared with "unpass" is compiled in mode 6 and
            // therefore carries none.
            int32_t mode = 2;
            if (word == "unpass") {
                std::string next;
                if (lexer.NextToken(next) != LexerCode::kIdentifier || (next != "motion" && next != "method")) {
                    SyntaxError(kDeclarations, 618);
                }
                mode = 6;
            }
            // The previous mode is put back after the method, since the state goes on to the next
            // declaration and may be shared with an enclosing parse.
            const int32_t saved = state.BlockMode();
            state.SetBlockMode(mode);
            ParseMethodInto(state, lexer, program.GlobalClass());
            state.SetBlockMode(saved);
        } else if (word == "class") {
            ParseClassBody(state, lexer);
        } else if (word == "struct") {
            std::string name;
            ReadIdentifierOr(lexer, name, kDeclarations, 940);
            if (program.FindClassType(name)) SyntaxError(kDeclarations, 942);
            // The struct is entered in the table before its body is read, so its own name already
            // counts as a type inside the body. This is also why the base lookup below must refuse
            // a base equal to the definition itself: the lookup would find this new entry.
            auto& slot = program.ClassTypes()[name];
            slot = std::make_unique<CScriptClass>();
            CScriptClass& definition = *slot;
            CRestore<CScriptClass*> current(state.currentStruct, &definition);
            state.SyncClasses();
            if (PeekSymbol(lexer, ":")) {
                lexer.SkipToken();
                std::string base;
                ReadIdentifierOr(lexer, base, kDeclarations, 959);
                CScriptClass* baseDefinition = program.FindClassType(base);
                if (!baseDefinition || baseDefinition == &definition) SyntaxError(kDeclarations, 962);
                // The base is copied as it stands now, so it has to be declared earlier in the
                // program, and members added to it later do not reach this struct. The copy comes
                // before the body, whose declarations then add to it.
                definition = *baseDefinition;
            }
            if (lexer.ExpectSymbol("{") != 0) SyntaxError(kDeclarations, 969);
            for (;;) {
                std::string member;
                if (!NextBodyWord(lexer, member, {978, 982, 989, 1008})) break;
                if (member == "function") {
                    ParseFunctionInto(state, lexer, definition);
                    continue;
                }
                const CTypeInfo type = ParseTypeWith(lexer, member, &program, false);
                if (type.GetCode() == kTypeEmpty) SyntaxError(kDeclarations, 1003);
                DeclareStaticVariable(state, lexer, definition.Members(), type);
            }
            // Cleared by hand because the sync on the next line has to see the null pointer. The
            // CRestore acts only at the end of this branch, after the sync.
            state.currentStruct = nullptr;
            state.SyncClasses();
        } else if (word == "function") {
            ParseFunctionInto(state, lexer, program.GlobalClass());
        } else if (word == "style") {
            // Sound paths of the style resolve against the script's folder.
            CTextStyleTable& styles = GetProgramStyles(program);
            styles.SetBaseFolder(GetDirectoryPart(program.GetSource().GetText()));
            // The token source reads from this same lexer, so the loop continues behind the style
            // block once it has been read.
            CDefTokenSource source(lexer);
            styles.ReadStyleBlock(source);
        } else {
            const CTypeInfo type = ParseTypeWith(lexer, word, &program, false);
            if (type.GetCode() == kTypeEmpty) SyntaxError(kDeclarations, 635);
            DeclareStaticVariable(state, lexer, program.GlobalClass().Members(), type);
        }
    }
}

} // namespace

// An unknown name ends in a syntax error, so callers receive a reference and need no null test.
const CFontTagAttributes& LookupTextStyle(const CCompileState& state, const std::string& name) {
    const CFontTagAttributes* style = FindTextStyle(state.program, name);
    if (!style) SyntaxError(kDeclarations, 640);
    return *style;
}

namespace {

void RunDeclarationParser(CCompileContext& context, CLexer& lexer, CScriptProgram& program) {
    // If a state for this context is already alive, the session joins it. The include chain, the
    // version and the base instructions then carry over instead of starting anew.
    CCompileSession session(context);
    CCompileState& state = session.State();
    state.program = &program;
    CSourcePositionScope position(context.GetCurrentFile().GetText(), lexer);
    ParseDeclarations(state, lexer);
}

// Data.def: a type after its first word.
CTypeInfo ParseDataType(CLexer& lexer, const std::string& word) { return ParseType(lexer, word, nullptr, false); }

bool ParseDataInitializer(CLexer& lexer, CVariant& value) {
    // There is no compile context behind a Data.def value, so the expression is compiled without
    // one.
    ParseInitializer(value, nullptr, lexer);
    return !value.IsEmpty();
}

CExprNodePtr ParseTokens(CLexer& tokens, bool characterStrings, std::string& errorText) {
    CExprParser parser(characterStrings);
    CExprNodePtr root = parser.Parse(tokens);
    errorText = parser.GetErrorText();
    return root;
}

CExprNodePtr ParseWholeText(const std::string& text, bool characterStrings, std::string& errorText, int& errorCode) {
    CExprParser parser(characterStrings);
    CExprNodePtr root = parser.ParseText(text);
    errorText = parser.GetErrorText();
    errorCode = parser.GetErrorCode();
    return root;
}
} // namespace

void SetCompiledSlots(bool on) { g_compiledSlots = on; }

// ---- sessions ----------------------------------------------------------------------

CCompileState::CCompileState(CCompileContext& context) : context(context), program(context.GetProgram()) {
    // The new state links itself in front of the one that was innermost. The destructor restores
    // that link, so a compile started in the middle of another leaves the outer one findable
    // again.
    outer = g_innermost;
    g_innermost = this;
    resultType = CTypeInfo(kTypeVoid);
    // The chain starts with the file being compiled, so a file that includes itself directly is
    // caught at its first include. Text without a source path adds no key.
    if (!context.GetSource().IsEmpty()) includeChain.push_back(LowerKey(context.GetSource()));
}

CCompileState::~CCompileState() {
    g_innermost = outer;
    // The context outlives the state, so its class pointers are cleared here. Otherwise it could
    // go on referring to a class whose compilation was broken off by an exception.
    context.SetClasses(nullptr, nullptr);
}

CSourceContext CCompileState::MakeSourceContext() const {
    return {context.GetSource(), context.GetBaseFolder(), context.GetCurrentFolder(), className, version};
}

CCompileSession::CCompileSession(CCompileContext& context) : m_state(FindState(context)) {
    // m_owned stays null when a running state was found. The session's end then destroys nothing,
    // and the outer session keeps its state.
    if (!m_state) {
        m_owned = std::make_unique<CCompileState>(context);
        m_state = m_owned.get();
    }
}

CCompileSession::~CCompileSession() = default;

// ---- lexer helpers ----------------------------------------------------------------

bool PeekSymbol(CLexer& lexer, const char* symbol) {
    std::string text;
    // The token's kind is tested along with its text, so a string literal that merely contains the
    // symbol's character does not match.
    return lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
}

bool PeekIdentifier(CLexer& lexer, std::string& word) { return lexer.PeekToken(word) == LexerCode::kIdentifier; }

void ExpectSemicolon(CLexer& lexer) {
    if (lexer.ExpectSymbol(";") != 0) {
        NoteCause("the statement does not end in \";\"");
        SyntaxError(kDeclarations, 1366);
    }
}

// ---- types ------------------------------------------------------------------------

CTypeInfo ParseTypeWith(CLexer& lexer, const std::string& name, CScriptProgram* program, bool consumeName) {
    return ParseType(lexer, name, program, consumeName);
}

CTypeInfo ParseType(CLexer& lexer, const std::string& firstWord, CScriptProgram* program, bool consumeName) {
    static const std::pair<const char*, int32_t> kWords[] = {
        {"int", kTypeInt},         {"float", kTypeFloat},     {"percent", kTypePercent}, {"bool", kTypeBool},
        {"string", kTypeString},   {"color", kTypeColor},     {"command", kTypeCommand}, {"variant", kTypeVariant},
        {"void", kTypeVoid},       {"vector", kTypeVector},   {"list", kTypeList},       {"set", kTypeSet},
        {"map", kTypeMap},         {"decor", kTypeDecor},     {"path", kTypePath},
    };
    // consumeName tells whether the first word was only peeked and still waits in the lexer. After
    // "const" it is set to false, because NextToken has already taken the type word and a second
    // skip would lose the token behind it.
    std::string name = firstWord;
    bool isConst = false;
    if (name == "const") {
        if (consumeName) lexer.SkipToken();
        consumeName = false;
        if (lexer.NextToken(name) != LexerCode::kIdentifier) SyntaxError(kDeclarations, 423);
        isConst = true;
    }
    int32_t code = kTypeEmpty;
    for (const auto& [word, typeCode] : kWords) {
        if (name == word) code = typeCode;
    }
    // Built-in words are looked up first, so a struct with the name of a built-in type is not
    // reached through that name.
    if (code == kTypeEmpty && program && program->FindClassType(name)) code = kTypeStruct;
    // An unknown word gives the empty type with nothing consumed, which lets the caller try the
    // word as something else. After "const" there is no other reading, so that case is an error.
    if (code == kTypeEmpty) {
        if (isConst) SyntaxError(kDeclarations, 423);
        return CTypeInfo();
    }
    CTypeInfo type(code);
    type.SetConst(isConst);
    if (consumeName) lexer.SkipToken();
    if (code == kTypeStruct) type.SetClassName(name);
    if (PeekSymbol(lexer, "<")) {
        lexer.SkipToken();
        for (;;) {
            std::string element;
            if (lexer.NextToken(element) != LexerCode::kIdentifier) SyntaxError(kDeclarations, 452);
            // Element types are read by the same function and may be containers themselves. The
            // element word was taken by NextToken, hence consumeName is false.
            const CTypeInfo elementType = ParseType(lexer, element, program, false);
            if (elementType.GetCode() == kTypeEmpty) SyntaxError(kDeclarations, 455);
            type.Elements().push_back(elementType);
            if (type.GetElementCount() > 2) SyntaxError(kDeclarations, 492);
            std::string separator;
            if (lexer.NextToken(separator) != LexerCode::kSymbol) SyntaxError(kDeclarations, 470);
            if (separator == ">") break;
            if (separator != ",") SyntaxError(kDeclarations, 470);
        }
    }
    // The count must match the kind of type exactly. "map<string, int>" has two elements and
    // passes; "list<int, int>" has two where one is needed, a bare "vector" has none, and
    // "int<int>" has one where none is allowed, so these three fail.
    const int32_t count = type.GetElementCount();
    switch (code) {
    case kTypeVector: if (count != 1) SyntaxError(kDeclarations, 476); break;
    case kTypeList: if (count != 1) SyntaxError(kDeclarations, 480); break;
    case kTypeSet: if (count != 1) SyntaxError(kDeclarations, 484); break;
    case kTypeMap: if (count != 2) SyntaxError(kDeclarations, 488); break;
    default: if (count != 0) SyntaxError(kDeclarations, 492); break;
    }
    return type;
}

void ParseArrayDimensions(CLexer& lexer, CTypeInfo& type, std::vector<int32_t>& dimensions) {
    ReadArrayDimensions(lexer, type, dimensions);
}

void ReadArrayDimensions(CLexer& lexer, CTypeInfo& type, std::vector<int32_t>& dimensions) {
    // The caller's list may already hold sizes. Only those added from here on count toward the
    // limit of 16 and wrap the type below.
    const size_t first = dimensions.size();
    // Sizes are bounded so a declaration never asks for more memory than a
    // script can sensibly use: each size and their product; larger digit
    // runs are refused instead of wrapping.
    int64_t elements = 1;
    while (PeekSymbol(lexer, "[")) {
        lexer.SkipToken();
        // Empty brackets keep -1, the mark for a size that was not given. Something other than an
        // integer is left in the lexer and fails at the test for "]".
        int32_t size = -1;
        std::string text;
        if (lexer.PeekToken(text) == LexerCode::kInteger) {
            lexer.SkipToken();
            if (const std::string cause = TakeDeclaredSize(text, size, elements); !cause.empty())
                SyntaxErrorWith(kDeclarations, 520, cause);
        }
        if (lexer.ExpectSymbol("]") != 0) SyntaxError(kDeclarations, 527);
        if (dimensions.size() - first >= 16) SyntaxError(kDeclarations, 527);
        dimensions.push_back(size);
    }
    // The type is wrapped once for each pair of brackets. "int $a[3][4]" gives the sizes {3, 4}
    // and turns int into vector<int> and then into vector<vector<int>>.
    for (size_t i = first; i < dimensions.size(); ++i) type = CTypeInfo::MakeContainerType(kTypeVector, type);
}

// ---- expressions -----------------------------------------------------------------

CExpression ReadExpression(CCompileState& state, CLexer& lexer) {
    CCompileEnvironment environment(state);
    CExpression expression = CompileExpression(lexer, environment, false);
    // This must come before the test for an empty expression. A module fault has already been
    // reported, and going on would add a second, less exact error about the expression.
    environment.RethrowModuleFault();
    if (expression.IsEmpty()) SyntaxErrorWith(kReaders, 470, environment.GetErrorText());
    // A constant computation is done once here instead of at every run.
    const CExprNode* root = expression.GetRoot();
    // Three conditions guard the folding: the tree is constant, it is not yet a single constant,
    // and it has no side effect that would be lost at run time. "2 + 3" is stored as the constant
    // 5 under the type of the original expression. An empty result leaves the expression as it
    // was.
    if (root->IsConstant() && root->Kind() != ExprKind::kConstant && !root->HasSideEffect(environment)) {
        CVariant value;
        try {
            value = EvaluateExpression(environment, expression);
        } catch (const CException_Abort&) {
            throw;
        } catch (const CException&) {
            return expression; // fails again, with its run-time error, when it runs
        }
        if (!value.IsEmpty()) return CExpression(expression.GetType(), std::make_unique<CConstantExpr>(value));
    }
    return expression;
}

CExpression ReadCondition(CCompileState& state, CLexer& lexer) {
    if (lexer.ExpectSymbol("(") != 0) SyntaxError(kReaders, 478);
    CExpression condition = ReadExpression(state, lexer);
    // The type must be bool itself. No conversion is made, so an int used alone as a condition is
    // refused.
    if (condition.GetType().GetCode() != kTypeBool) SyntaxError(kReaders, 483);
    if (lexer.ExpectSymbol(")") != 0) SyntaxError(kReaders, 493);
    return condition;
}

CVariant EvaluateAtCompileTime(CCompileState& state, const CExpression& expression) {
    CCompileEnvironment environment(state);
    return EvaluateExpression(environment, expression);
}

void ParseInitializer(CVariant& target, CCompileContext* context, CLexer& lexer) {
    // This uses the plain script environment, so the module checks of CCompileEnvironment do not
    // take part. The context may be null.
    CScriptEnvironment environment(context, nullptr);
    const CExpression expression = CompileExpression(lexer, environment, false);
    if (expression.IsEmpty()) SyntaxError(kReaders, 436);
    // A constant tree is required here, unlike in DeclareStaticVariable, which evaluates
    // non-constant initializers as well as long as they have no side effect.
    if (!expression.GetRoot()->IsConstant()) SyntaxError(kReaders, 438);
    CVariant value;
    try {
        value = EvaluateExpression(environment, expression);
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException& failure) {
        NoteFailure(failure);
        SyntaxError(kReaders, 445);
    }
    if (value.IsEmpty()) SyntaxError(kReaders, 445);
    // The target is written last, so it keeps its old value when one of the checks above fails.
    target = value;
}

// ---- module names -----------------------------------------------------------------

void CCompileEnvironment::CheckModule(const CQualifiedName& name, int missingLine, int unloadedLine) {
    // Names without a qualifier, names with the global qualifier and compiles without a program
    // have no module to look up, and pass.
    if (name.qualifier.empty() || name.qualifier == kGlobalQualifier || !m_state.program) return;
    // The flag goes up before SyntaxError can leave this function and comes down only when both
    // tests have passed. If the expression compiler catches the exception on the way,
    // RethrowModuleFault can still tell that it happened.
    m_faulted = true;
    const CPath* path = m_state.program->FindModuleAlias(name.qualifier);
    if (!path || path->IsEmpty()) SyntaxError(kNames, missingLine);
    // An alias alone is not enough: its program must be in the host's table too. A compile without
    // a host therefore gets the "unloaded" error for a qualified name that has an alias.
    CScriptHost* host = m_state.context.GetHost();
    if (!host || !host->GetProgramTable().Find(*path)) SyntaxError(kNames, unloadedLine);
    m_faulted = false;
}

CTypeInfo CCompileEnvironment::GetFunctionType(const CQualifiedName& name, const std::vector<CTypeInfo>& argumentTypes) {
    CheckModule(name, 52, 57);
    return CScriptEnvironment::GetFunctionType(name, argumentTypes);
}

CTypedVariable* CCompileEnvironment::FindVariable(const CQualifiedName& name) {
    if (GetVariables()) CheckModule(name, 30, 35);
    return CScriptEnvironment::FindVariable(name);
}

void CCompileEnvironment::RethrowModuleFault() const {
    if (m_faulted) throw CException_Abort();
}

// ---- variables --------------------------------------------------------------------

void DeclareStaticVariable(CCompileState& state, CLexer& lexer, CScriptStruct& table, const CTypeInfo& declared) {
    CTypeInfo type = declared;
    std::string name;
    std::vector<int32_t> dimensions;
    CExpression initializer;
    ReadVariableDeclarator(state, lexer, name, type, dimensions, initializer);
    if (type.GetCode() == kTypeVoid) SyntaxError(kReaders, 544);
    // Tested before the initializer is evaluated, so a duplicate name is refused without running
    // its expression.
    if (table.HasMember(name)) SyntaxError(kReaders, 546);
    CVariant value;
    if (!initializer.IsEmpty()) {
        CCompileEnvironment environment(state);
        // A static initializer runs while the file compiles: a built-in that
        // changes state (files, sounds, the decor tree) must not run then.
        if (initializer.GetRoot()->HasSideEffect(environment)) SyntaxError(kReaders, 550);
        try {
            value = EvaluateExpression(environment, initializer);
        } catch (const CException_Abort&) {
            throw;
        } catch (const CException& failure) {
            // A fault of the running initializer, not of its text.
            NoteFailure(failure);
            ThrowSourceScriptError();
        }
        if (!CTypeInfo::IsAssignableType(type, value.GetType())) SyntaxError(kReaders, 554);
    } else if (type.GetCode() == kTypeStruct) {
        if (!state.program) SyntaxError(kReaders, 561);
        CScriptClass* definition = state.program->FindClassType(type.ClassName());
        if (!definition) SyntaxError(kReaders, 565);
        // A struct variable starts with the members its definition has at this point, so the
        // definition must come before the variable.
        value.SetStruct(type.ClassName(), definition->Members());
    } else {
        value = CVariant(type);
    }
    // The entry is added once the value is known. A failing initializer leaves no half-made member
    // in the table.
    table.FindOrAdd(name).Set(type, value);
}

void DeclareLocalVariable(CCompileState& state, CLexer& lexer, CCodeBlock& block, const CTypeInfo& declared) {
    CTypeInfo type = declared;
    std::string name;
    std::vector<int32_t> dimensions;
    CExpression initializer;
    // The initializer is read before the name enters the scope. In an inner block, "int $x = $x +
    // 1;" therefore takes its right-hand $x from the outer block.
    ReadVariableDeclarator(state, lexer, name, type, dimensions, initializer);
    if (type.GetCode() == kTypeVoid) SyntaxError(kReaders, 591);
    CLocalScopes& scopes = state.context.GetScopes();
    // Only the innermost block is searched, so a local may hide one of an outer block. The entry
    // hidden that way is recorded below in hidesId.
    if (scopes.IsDeclaredInTop(name)) SyntaxError(kReaders, 593);
    // Only the initializer's type can be tested here. Its value is computed when the declaration
    // step runs, unlike a static variable's, which is computed during the compile.
    if (!initializer.IsEmpty() && !CTypeInfo::IsAssignableType(type, initializer.GetType())) {
        SyntaxError(kReaders, 597);
    }
    CSlotEntry entry{NewSlotEntryId(), name, type};
    CSlotPlace place;
    scopes.DeclareCompiled(name, CTypedVariable(type), LiveEntry(entry), place);
    place.parameterSlots = state.parameterSlots;
    entry.index = place.index;
    entry.hidesId = place.hidesEntry;
    // Taken before the step is appended, so it is the index of the declaration itself: with four
    // instructions in the block, begin is 4 and the declaration becomes instruction 4, counted
    // from 0.
    entry.begin = block.GetInstructionCount();
    // With slots off the step gets an empty place, so it declares by name. This happens after the
    // entry has taken its index from the place.
    if (!g_compiledSlots) place = CSlotPlace();
    block.AddSlotEntry(std::move(entry));
    block.AppendNode(std::make_unique<CDeclareLocalStep>(name, type, dimensions, initializer, place));
}

// ---- directives -------------------------------------------------------------------

std::string ReadPathArgument(CCompileState& state, CLexer& lexer) {
    std::string text;
    const int32_t code = lexer.ReadString(text);
    if (code == LexerCode::kBadLiteral) SyntaxError(kReaders, 398);
    if (code != 0) SyntaxError(kReaders, 400);
    // Relative paths start at the current folder, which "base_path" can move, and not at the base
    // folder.
    return RequireDataPath(kReaders, 621, state.context.GetCurrentFolder(), text);
}

void ParseDirective(CCompileState& state, CLexer& lexer) {
    std::string word;
    if (lexer.ReadIdentifier(word) != 0) SyntaxError(kDeclarations, 653);
    CCompileContext& context = state.context;
    if (word == "include" || word == "embed" || word == "local_include") {
        // From language level 600 on, "include" itself reads the file as local, and the other two
        // words are refused. Below that level "include" is not local, while "embed" and
        // "local_include" are.
        const bool local = word != "include" || state.LanguageLevel() >= 600;
        if (word != "include" && state.LanguageLevel() >= 600) SyntaxError(kDeclarations, 674);
        const CPath path(ReadPathArgument(state, lexer));
        // A file already being read would include itself without end.
        const std::string key = LowerKey(path);
        // The chain holds the files being read now, not those read before. If a includes b and b
        // includes a, the chain is {a, b} and a is found; including b twice in a row passes, as
        // its key is gone after the first time.
        if (std::find(state.includeChain.begin(), state.includeChain.end(), key) != state.includeChain.end()) {
            NoteCause("the file " + path.GetText() + " includes itself (through the chain of includes)");
            SyntaxError(kDeclarations, 668);
        }
        if (static_cast<int32_t>(state.includeChain.size()) >= kMaxIncludeDepth) {
            NoteCause("includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files at " + path.GetText());
            SyntaxError(kDeclarations, 669);
        }
        state.includeChain.push_back(key);
        // The key is removed by a destructor so that an exception out of ReadSource also leaves
        // the chain as it was.
        struct CPop {
            std::vector<std::string>& chain;
            ~CPop() { chain.pop_back(); }
        } pop{state.includeChain};
        ReadSource(context, path, *state.program, local);
        return;
    }
    if (word == "base_path") {
        std::string text;
        const int32_t code = lexer.ReadString(text);
        if (code == LexerCode::kBadLiteral) SyntaxError(kDeclarations, 702);
        if (code != 0) SyntaxError(kDeclarations, 704);
        // Resolved against the base folder, which stays unchanged, so a second "base_path"
        // replaces the first instead of building on it. The closing backslash lets file names be
        // appended directly.
        std::string folder = ResolvePath(context.GetBaseFolder(), text);
        if (folder.empty() || folder.back() != '\\') folder += "\\";
        context.SetFolders(context.GetBaseFolder(), folder);
        return;
    }
    if (word == "define") SyntaxError(kDeclarations, 709);
    if (word == "undef") SyntaxError(kDeclarations, 713);
    if (word == "module") {
        std::string alias;
        if (lexer.ReadIdentifier(alias) != 0) SyntaxError(kDeclarations, 721);
        if (lexer.ExpectSymbol(",") != 0) SyntaxError(kDeclarations, 724);
        const CPath path(ReadPathArgument(state, lexer));
        if (state.program->FindModuleAlias(alias)) SyntaxError(kDeclarations, 731);
        // Outside a host there is no program table for the module.
        if (!context.GetHost()) SyntaxError(kDeclarations, 733);
        // Later names need both results: CheckModule first finds the path through this alias and
        // then the loaded program through the path.
        state.program->SetModuleAlias(path, alias);
        context.GetHost()->LoadProgram(path);
        return;
    }
    if (word == "version") {
        if (state.versionSeen) SyntaxError(kDeclarations, 740);
        state.versionSeen = true;
        std::string digits;
        if (lexer.ReadInteger(digits) != 0) SyntaxError(kDeclarations, 747);
        int64_t value = 0;
        // The largest allowed value, 2147483647, has ten digits. Longer digit runs are refused
        // before conversion, so eleven digits fail even when most are leading zeros, and
        // 2147483648 fails at the last comparison.
        if (digits.size() > 10 || !ParseDecimal64(digits, value) || value > INT32_MAX) {
            SyntaxError(kDeclarations, 747);
        }
        state.version = static_cast<int32_t>(value);
        state.program->SetVersion(state.version);
        return;
    }
    if (word == "base_instruction") {
        std::string name;
        if (lexer.ReadIdentifier(name) != 0) SyntaxError(kDeclarations, 760);
        auto call = std::make_unique<CCallInfo>(name);
        ReadCallArguments(state, lexer, *call, nullptr);
        // A repeated directive for the same name is merged into the first. After a = 1, b = 2, a
        // second one with b = 3, c = 4 leaves a = 1, b = 3, c = 4: known arguments are
        // overwritten, new ones added. There is thus one entry per name.
        for (auto& [entryName, entry] : state.baseInstructions) {
            if (entryName != name) continue;
            for (int32_t i = 0; i < call->GetParamCount(); ++i) {
                const CParam* argument = call->GetParamAt(i);
                if (const CParam* existing = FindArgument(*entry, argument->GetName())) {
                    *existing->GetExpression() = *argument->GetExpression();
                } else {
                    entry->AddArgument(argument->GetName(), *argument->GetExpression());
                }
            }
            return;
        }
        state.baseInstructions.emplace_back(name, std::move(call));
        return;
    }
    SyntaxError(kDeclarations, 817);
}

// ---- classes ----------------------------------------------------------------------

void ParseClassBody(CCompileState& state, CLexer& lexer) {
    CScriptProgram& program = *state.program;
    std::string name;
    ReadIdentifierOr(lexer, name, kDeclarations, 836);
    auto& classes = program.UnpassClasses();
    if (classes.count(name)) SyntaxError(kDeclarations, 838);
    if (lexer.ExpectSymbol("{") != 0) SyntaxError(kDeclarations, 842);
    auto& slot = classes[name];
    slot = std::make_unique<CScriptClass>();
    CScriptClass& scriptClass = *slot;
    // Both restores last until the function ends, so methods compiled below see the class and its
    // name, which MakeSourceContext also hands on.
    CRestore<CScriptClass*> current(state.currentClass, &scriptClass);
    CRestore<std::string> currentName(state.className, name);
    state.SyncClasses();
    // Words that are valid elsewhere but not as class members. Each has its own error line;
    // without this table they would end in the general error for an unknown type.
    static const std::pair<const char*, int32_t> kRejected[] = {
        {"motion", 892}, {"class", 893}, {"struct", 894}, {"style", 895}, {"if", 896},
        {"while", 897},  {"for", 898},   {"call", 899},   {"select", 900},
    };
    for (;;) {
        std::string word;
        if (!NextBodyWord(lexer, word, {860, 864, 871, 912})) break;
        if (word == "method") {
            std::string method;
            // The method's name is only peeked, since ParseMethodInto reads it again. It is needed
            // beforehand to choose the mode: 4 for a method named like its class, 3 for others.
            if (!PeekIdentifier(lexer, method)) SyntaxError(kDeclarations, 880);
            const int32_t saved = state.BlockMode();
            state.SetBlockMode(method == name ? 4 : 3);
            ParseMethodInto(state, lexer, scriptClass);
            state.SetBlockMode(saved);
            continue;
        }
        if (word == "function") {
            ParseFunctionInto(state, lexer, scriptClass);
            continue;
        }
        for (const auto& [rejected, line] : kRejected) {
            if (word == rejected) SyntaxError(kDeclarations, line);
        }
        const CTypeInfo type = ParseTypeWith(lexer, word, &program, false);
        if (type.GetCode() == kTypeEmpty) SyntaxError(kDeclarations, 907);
        DeclareStaticVariable(state, lexer, scriptClass.Members(), type);
    }
    // The sync must run with the pointer already null; the CRestore would change it only after the
    // function's last statement.
    state.currentClass = nullptr;
    state.SyncClasses();
}

// ---- bodies -----------------------------------------------------------------------

void ParseMethodInto(CCompileState& state, CLexer& lexer, CScriptClass& owner) {
    std::string name;
    ReadIdentifierOr(lexer, name, kDeclarations, 1053);
    if (owner.Methods().count(name)) SyntaxError(kDeclarations, 1055);
    auto& slot = NameMapAt(owner.Methods(), name);
    // The block is entered under its name before the body is compiled, so the duplicate test above
    // also covers a method whose body is still being read.
    slot = std::make_unique<CCodeBlock>();
    CCodeBlock& block = *slot;
    CRestore<std::string> method(state.methodName, name);
    CRestore<bool> inFunction(state.inFunction, false);
    CRestore<CTypeInfo> result(state.resultType, CTypeInfo(kTypeVoid));
    CFunctionScopeGuard scope(state);
    // The block is laid out as scope step 1, the body, scope step 2 and the return. The opening
    // step comes before the parameters are read so that it stays the first instruction.
    block.AppendNode(std::make_unique<CScopeStep>(1, 0));
    ReadParameters(state, lexer, block, true);
    // Counted after the parameters and before the body opens its own block, so it holds the
    // parameters alone: 2 for a method with two. DeclareLocalVariable copies it into the place of
    // each local.
    CRestore<int32_t> parameterSlots(state.parameterSlots, state.context.GetScopes().CountInnermostBlock());
    if (lexer.ExpectSymbol("{") != 0) SyntaxError(kDeclarations, 1071);
    // These counters belong to one body and start anew, so passage units are numbered from 0 in
    // each method.
    state.blockDepth = 0;
    state.unitCounter = 0;
    state.unitOpen = false;
    state.loopDepth = 0;
    CompileBraceBody(state, lexer, block);
    // CompileBraceBody opens a new unit behind the body it closed. At the end of a method nothing
    // follows, so that last opening marker is taken off again.
    if (LastIsPassBegin(block)) block.RemoveLast();
    block.AppendNode(std::make_unique<CScopeStep>(2, 0));
    block.AppendNode(std::make_unique<CReturnFromCallStep>());
    // Done last, when no more instructions or slot entries are added to the block.
    block.FinishSlotTable();
}

void ParseFunctionInto(CCompileState& state, CLexer& lexer, CScriptClass& owner) {
    std::string word;
    ReadIdentifierOr(lexer, word, kDeclarations, 1105);
    const CTypeInfo resultType = ParseTypeWith(lexer, word, state.program, false);
    if (resultType.GetCode() == kTypeEmpty) SyntaxError(kDeclarations, 1108);
    std::string name;
    ReadIdentifierOr(lexer, name, kDeclarations, 1114);
    if (owner.Functions().count(name)) SyntaxError(kDeclarations, 1116);
    auto& slot = NameMapAt(owner.Functions(), name);
    slot = std::make_unique<CCodeBlock>();
    CCodeBlock& block = *slot;
    block.SetResultType(resultType);
    CRestore<bool> inFunction(state.inFunction, true);
    CRestore<CTypeInfo> result(state.resultType, resultType);
    // A function has no method name, so the name of an enclosing method must not show through
    // while its body is compiled.
    CRestore<std::string> method(state.methodName, std::string());
    CFunctionScopeGuard scope(state);
    block.AppendNode(std::make_unique<CScopeStep>(1, 0));
    ReadParameters(state, lexer, block, false);
    CRestore<int32_t> parameterSlots(state.parameterSlots, state.context.GetScopes().CountInnermostBlock());
    if (lexer.ExpectSymbol("{") != 0) SyntaxError(kDeclarations, 1143);
    state.blockDepth = 0;
    state.unitCounter = 0;
    state.unitOpen = false;
    state.loopDepth = 0;
    const int32_t savedMode = state.BlockMode();
    // Mode 5 keeps passage markers out of function bodies, as those are written in mode 2 only.
    state.SetBlockMode(5);
    CompileBraceBody(state, lexer, block);
    state.SetBlockMode(savedMode);
    bool valueReturn = false;
    bool plainReturn = false;
    // The scan must run before the closing returns are appended. The fallback below would
    // otherwise count as a value return and hide a function that has none, and the last node would
    // count as a plain one.
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        const int32_t id = block.GetInstruction(i)->GetNode()->ClassId();
        valueReturn = valueReturn || id == kNodeReturnValue;
        plainReturn = plainReturn || id == kNodeReturn;
    }
    if (resultType.GetCode() == kTypeVoid) {
        if (valueReturn) SyntaxError(kDeclarations, 1173);
    } else {
        // A function with a result needs at least one "return" with a value and may have none
        // without; a void function may have none with a value.
        if (!valueReturn) SyntaxError(kDeclarations, 1178);
        if (plainReturn) SyntaxError(kDeclarations, 1180);
        // A path that reaches the end without "return" gives the result
        // type's default value instead of failing when it runs.
        CVariant fallback(resultType);
        if (resultType.GetCode() == kTypeStruct && state.program) {
            if (CScriptClass* definition = state.program->FindClassType(resultType.ClassName())) {
                fallback.SetStruct(resultType.ClassName(), definition->Members());
            }
        }
        block.AppendNode(std::make_unique<CReturnValueNode>(
            CExpression(fallback.GetType(), std::make_unique<CConstantExpr>(fallback))));
    }
    // This ends a void function whose body runs through. In a function with a result it stands
    // behind the fallback return.
    block.AppendNode(std::make_unique<CReturnNode>());
    block.FinishSlotTable();
}

void CompileBraceBody(CCompileState& state, CLexer& lexer, CCodeBlock& outer) {
    // The opening brace has already been consumed by the caller. The unit of outer is closed
    // first, because the body has units of its own and two must not overlap.
    ClosePassageUnit(state, outer);
    {
        CBlockScopeGuard scope(state);
        CCodeBlock body;
        // For a tracked method this writes the begin marker of unit 0. Closing the body writes the
        // end marker for 0 and the next marker for 1, and the opening after the inner scope begins
        // unit 1 in outer.
        OpenPassageUnit(state, body);
        for (;;) {
            const int32_t result = CompileStatement(state, lexer, body);
            // A result of 1 ends the body and 2 is an error in this place. CompileNestedBody reads
            // the same codes, but without braces 1 is an error too, since one statement is
            // required.
            if (result == 1) break;
            if (result == 2) SyntaxError(kDeclarations, 1327);
        }
        ClosePassageUnit(state, body);
        AppendScoped(state, outer, body, scope.Declared());
    }
    // Placed behind the inner braces so that the block guard has ended and the depth is back at
    // the outer level.
    OpenPassageUnit(state, outer);
}

void CompileNestedBody(CCompileState& state, CLexer& lexer, CCodeBlock& outer) {
    // A single statement without braces gets a scope as well, so a variable declared by it ends
    // with it.
    CBlockScopeGuard scope(state);
    CCodeBlock body;
    OpenPassageUnit(state, body);
    if (PeekSymbol(lexer, "{")) {
        lexer.SkipToken();
        for (;;) {
            const int32_t result = CompileStatement(state, lexer, body);
            if (result == 1) break;
            if (result == 2) SyntaxError(kDeclarations, 1223);
        }
    } else {
        const int32_t result = CompileStatement(state, lexer, body);
        if (result == 2) SyntaxError(kDeclarations, 1223);
        if (result == 1) SyntaxError(kDeclarations, 1225);
    }
    // Unlike CompileBraceBody, this opens no unit in outer afterwards. On return no unit is open,
    // and the caller must open one if more statements follow.
    ClosePassageUnit(state, body);
    AppendScoped(state, outer, body, scope.Declared());
}

void OpenPassageUnit(CCompileState& state, CCodeBlock& block) {
    if (state.PassageTracking() && state.BlockMode() == 2) {
        const int32_t unit = state.unitCounter++;
        block.AppendNode(
            std::make_unique<CPassStep>(kNodePassBegin, state.context.GetSource(), state.version, state.methodName, unit));
    }
    // Set even when no marker is written, so opening and closing pair up the same way in tracked
    // and untracked bodies.
    state.unitOpen = true;
}

void ClosePassageUnit(CCompileState& state, CCodeBlock& block) {
    if (!state.unitOpen) return;
    state.unitOpen = false;
    if (block.GetInstructionCount() == 0) return;
    // A unit without instructions leaves no trace: its begin marker is removed and no end marker
    // written. Its number stays used, as unitCounter is not lowered, so the numbers in a finished
    // method may have gaps.
    if (LastIsPassBegin(block)) {
        block.RemoveLast();
        return;
    }
    // unitCounter already points at the next unit, so the one being closed is unitCounter - 1. The
    // end marker carries that number and the next marker the following one.
    if (state.PassageTracking() && state.BlockMode() == 2 && state.unitCounter - 1 >= 0) {
        const CPath& source = state.context.GetSource();
        block.AppendNode(
            std::make_unique<CPassStep>(kNodePassEnd, source, state.version, state.methodName, state.unitCounter - 1));
        block.AppendNode(
            std::make_unique<CPassStep>(kNodePassNext, source, state.version, state.methodName, state.unitCounter));
    }
}

// ---- entry points -----------------------------------------------------------------

void CompileClass(CCompileContext& context, CLexer& lexer, CScriptProgram& program, const CPath& source,
                  const std::string& folder) {
    CCompileSession session(context);
    CCompileState& state = session.State();
    state.program = &program;
    context.SetProgram(&program);
    context.SetCurrentFile(source);
    context.SetFolders(folder, folder);
    // The chain is replaced and not extended, because the session may have joined a running state
    // or been seeded with the context's own source.
    state.includeChain.assign(1, LowerKey(source));
    try {
        CSourcePositionScope position(source.GetText(), lexer);
        // The lexer must stand behind the word "class": the first thing read is the class name.
        ParseClassBody(state, lexer);
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException& failure) {
        NoteFailure(failure);
        CompileInternalError(kDeclarations, 382);
    }
}

void CompileText(CCompileContext& context, const std::string& text, CScriptProgram& program) {
    // The token set is prepared before the lexer that reads the text is built.
    // InstallScriptCompiler does the same, so this entry point also works without it.
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    context.SetProgram(&program);
    RunDeclarationParser(context, lexer, program);
}

void InstallScriptCompiler() {
    // The functions below are handed to other layers as callbacks, which lets them parse
    // declarations, expressions and Data.def values through this compiler without naming it
    // directly.
    InitDefaultTokenSet();
    SetDeclarationParser(RunDeclarationParser);
    SetExpressionParsers({ParseTokens, ParseWholeText});
    SetDeclarationParsers({ParseDataType, ParseDataInitializer});
    // Literal faults inside a script name the file and line being compiled.
    SetDefinitionFaultReporter(SyntaxError);
}
