// The flow language: files, methods, statements and their node layouts.
// Episode calls and their arguments are in FlowCalls.cpp.
#include "game/adventure/flow/CFlowCompiler.h"

#include "core/CException.h"
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/adventure/flow/CFlowScript.h"
#include "game/adventure/flow/FlowEpisodeNodes.h"
#include "game/adventure/flow/FlowFaults.h"
#include "script/compiler/CompileErrors.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ScriptCalls.h"
#include "script/runtime/VectorDimensions.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

// The kind is tested as well as the text, so a token of another kind that merely reads the same,
// such as a quoted ";", does not count as the symbol.
bool IsSymbolToken(int32_t kind, const std::string& text, const char* symbol) {
    return kind == LexerCode::kSymbol && text == symbol;
}

// Looks ahead without consuming. The text goes to IsSymbolToken by reference, so the comparison
// sees what PeekToken wrote into it whichever argument is evaluated first.
bool PeekSymbolIs(CLexer& lexer, const char* symbol) {
    std::string text;
    return IsSymbolToken(lexer.PeekToken(text), text, symbol);
}

void ExpectStatementEnd(CLexer& lexer, int line, const char* statement) {
    if (lexer.ExpectSymbol(";") != 0) FlowFault(line, std::string("\";\" missing after ") + statement);
}

// The words the type parser knows without a program (flows declare no
// classes); "const" starts a type too.
bool IsFlowTypeWord(const std::string& word) {
    // This list decides how a statement is read: a word found here starts a declaration, while one
    // that is neither here nor a keyword of ParseStatementAt is taken for an episode call. At file
    // level a word outside it, other than "method", is a fault. A new type word has to be entered
    // here before it can be declared.
    static const char* const kWords[] = {"const", "int",  "float",  "percent", "bool", "string", "color", "command",
                                         "variant", "void", "vector", "list",   "set",  "map",    "decor", "path"};
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return word == w; });
}

// The distance counts from the node after the jump: 0 goes on with the next node, -1 would repeat
// the jump itself. The layouts below depend on this, and because distances are relative a finished
// body can be moved into another block unchanged.
std::unique_ptr<CFlowNode> Jump(int32_t distance) { return std::make_unique<CFlowJumpNode>(distance, true); }
// Operations are used in pairs: 1 and 2 bracket a method with tag 0, 3 and 4 bracket a block whose
// tag is its depth. The tag lets a loop exit name the block it leaves.
std::unique_ptr<CFlowNode> Scope(int32_t operation, int32_t tag) {
    return std::make_unique<CFlowScopeNode>(operation, tag);
}

// Orders case values for the lookup of repeated cases in ParseSwitch. Being neither less nor
// greater here is not taken as equality there, so a match in this order is still checked with
// Equals.
struct CVariantOrder {
    bool operator()(const CVariant& a, const CVariant& b) const { return CVariant::Less(a, b); }
};

// Raised nesting for one statement; deeper than the limit is the author's
// fault, found before the native stack could run out.
class CNestingGuard {
public:
    // ParseStatementAt holds one guard per call, so a braced body costs two levels: in "if (c) {
    // operate f(); }" the if is level 1, the block 2 and the operate 3. Reading the closing "}" is
    // such a call too, so 63 blocks inside each other still close, while the 64th would need level
    // 65 and faults.
    explicit CNestingGuard(int32_t& nesting) : m_nesting(nesting) {
        if (++m_nesting > kMaxFlowNesting) {
            FlowFault(233, "statements nest more than " + std::to_string(kMaxFlowNesting) + " bodies deep");
        }
        CheckNativeStackLeft();
    }
    ~CNestingGuard() { --m_nesting; }
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;

private:
    int32_t& m_nesting;
};

} // namespace

// Loops and switches around the statement being compiled.
class CFlowCompiler::CLoopScope {
public:
    // The count rises for a switch as well as for a loop, because "break" is legal in both. The
    // destructor lowers it again even when a fault leaves the body early.
    explicit CLoopScope(int32_t& loops) : m_loops(loops) { ++m_loops; }
    ~CLoopScope() { --m_loops; }
    CLoopScope(const CLoopScope&) = delete;
    CLoopScope& operator=(const CLoopScope&) = delete;

private:
    int32_t& m_loops;
};

// The three pointers are kept but not owned, so what they point to must outlive the compiler.
CFlowCompiler::CFlowCompiler(CVariableProvider* parent, CFunctionProvider* functions, const CFilePathRegistry* registry)
    : m_parent(parent), m_functions(functions), m_registry(registry) {}

CFlowCompiler::~CFlowCompiler() = default;

// ---- Variable lookup ---------------------------------------------------------------------------------

CTypedVariable* CFlowCompiler::FindVariable(const CQualifiedName& name) {
    // Inner names hide outer ones: a local is found before a global of the same name, and a global
    // before the parent's. A qualified name can be neither, so it goes straight to the parent.
    if (name.qualifier.empty()) {
        if (CTypedVariable* local = m_scopes.Find(name.name)) return local;
        // No script is set until Compile has run. A compiler used only for ParseEpisodeKind
        // therefore finds its names through the parent.
        if (m_script) {
            if (CTypedVariable* global = m_script->globals.Find(name.name)) return global;
        }
    }
    return m_parent ? m_parent->FindVariable(name) : nullptr;
}

// The script's own globals are not searched here; they are reached through FindVariable.
CTypedVariable* CFlowCompiler::FindGlobalVariable(const CQualifiedName& name) {
    return m_parent ? m_parent->FindGlobalVariable(name) : nullptr;
}

CScriptClass* CFlowCompiler::FindStructType(const std::string& className) {
    return m_parent ? m_parent->FindStructType(className) : nullptr;
}

// ---- Files ----------------------------------------------------------------------------------------------

void CFlowCompiler::Compile(const CPath& path, CFlowScript& script) {
    // Everything an earlier compilation may have left behind is reset before the first file is
    // read, including counters that a fault could have left raised.
    m_labels.clear();
    m_scopes = CLocalScopes();
    m_method.clear();
    m_depth = 0;
    m_loops = 0;
    m_labelCounter = 1;
    m_nesting = 0;
    m_includeChain.clear();
    // The main folder stays fixed for the whole compilation, while the base path starts equal to
    // it and moves with #base_path.
    m_mainFolder = StoryFolderOf(path);
    m_basePath = m_mainFolder;
    // Must be set before CompileFile, since ParseGlobal and ParseMethod write straight into the
    // script and FindVariable reads its globals.
    m_script = &script;
    script.Clear();
    CompileFile(path);
}

// Runs once for the main file and again, recursively, for an included one. All of them fill the
// same script, so what an include declares is known to the text after the directive.
void CFlowCompiler::CompileFile(const CPath& path) {
    const std::string text = LoadStoryText(path, kFlowCompilerFile, 75);
    CTextLexer lexer(text, true);
    m_includeChain.push_back(path.GetKeyString());
    // Restores the chain and the current file name on return and on a fault alike. The base path
    // is not among the restored values, so a #base_path inside an included file stays in force for
    // the rest of the file that included it.
    struct CPop {
        std::vector<std::string>& chain;
        std::string& file;
        std::string outer;
        ~CPop() {
            chain.pop_back();
            file = outer;
        }
    } pop{m_includeChain, m_file, m_file};
    m_file = path.GetText();
    CSourcePositionScope position(path.GetText(), lexer);
    try {
        ParseFile(lexer);
    } catch (const CException&) {
        // Also after a box of the parse: the author sees which file the
        // fault was read in.
        ThrowFatalError(kFlowCompilerFile, 92, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
}

// Reads declarations until the text ends. There is no list of names gathered beforehand, so a
// global's initial value can use the globals above it but not those below.
void CFlowCompiler::ParseFile(CLexer& lexer) {
    for (;;) {
        std::string word;
        const int32_t kind = lexer.NextToken(word);
        if (kind == LexerCode::kEnd) return;
        if (IsLexerError(kind)) FlowFault(121, "a character that starts no word, number, text or symbol");
        if (kind == LexerCode::kIdentifier) {
            if (word == "method") ParseMethod(lexer);
            else if (IsFlowTypeWord(word)) ParseGlobal(lexer, word);
            else FlowFault(136, "\"" + word + "\" is neither \"method\" nor a type");
            continue;
        }
        if (IsSymbolToken(kind, word, "#")) {
            ParseDirective(lexer);
            continue;
        }
        if (kind == LexerCode::kSymbol) FlowFault(153, "\"" + word + "\" where a method, a global or a directive is expected");
        FlowFault(158, "\"" + word + "\" where a method, a global or a directive is expected");
    }
}

void CFlowCompiler::ParseDirective(CLexer& lexer) {
    std::string word;
    if (lexer.NextToken(word) != LexerCode::kIdentifier) FlowFault(145, "\"#\" is not followed by a directive name");
    std::string text;
    if (word == "base_path") {
        if (lexer.ReadString(text) != 0) FlowFault(201, "#base_path needs a folder in quotes");
        if (text.empty()) FlowFault(203, "#base_path names an empty folder");
        // Resolved against the main folder, not the current base path, so a second #base_path
        // replaces the first instead of being appended to it.
        m_basePath = ResolvePath(m_mainFolder, text);
        // The closing backslash marks the path as a folder for the file names later resolved
        // against it. The empty test comes first because back() on an empty string is undefined.
        if (m_basePath.empty() || m_basePath.back() != '\\') m_basePath += "\\";
        return;
    }
    if (word != "include") FlowFault(149, "\"#" + word + "\" is neither #base_path nor #include");
    if (lexer.ReadString(text) != 0) FlowFault(212, "#include needs a file in quotes");
    if (text.empty()) FlowFault(214, "#include names an empty file");
    const CPath path(ResolvePath(m_basePath, text));
    const std::string key = path.GetKeyString();
    // Only files still being read are in the chain. Including a file again after it has been
    // finished passes this test and compiles it once more, in which case a global it declares is
    // reported as declared twice.
    if (std::find(m_includeChain.begin(), m_includeChain.end(), key) != m_includeChain.end()) {
        FlowFault(216, "#include \"" + text + "\" includes a file that is being read: the files include each other");
    }
    // The main file counts as well: with the limit of 32, the chain can hold the main file and 31
    // includes inside each other.
    if (static_cast<int32_t>(m_includeChain.size()) >= kMaxFlowIncludeDepth) {
        FlowFault(218, "#include nests more than " + std::to_string(kMaxFlowIncludeDepth) + " files deep");
    }
    CompileFile(path);
}

// ---- Declarations -------------------------------------------------------------------------------------

void CFlowCompiler::ParseDeclarator(CLexer& lexer, const std::string& typeWord, CTypeInfo& type,
                                    std::vector<int32_t>& dimensions, std::string& name, CExpression& initializer,
                                    int voidLine, int notTypeLine) {
    // The type word itself has been consumed by the caller, which needed it to recognise a
    // declaration; the lexer stands right behind it. The two numbers passed in let globals and
    // locals report the same mistake under different numbers.
    type = ParseType(lexer, typeWord, nullptr, false);
    if (type.GetCode() == kTypeEmpty) FlowFault(notTypeLine, "\"" + typeWord + "\" is no type");
    if (type.GetCode() == kTypeVoid) FlowFault(voidLine, "a variable cannot be of type void");
    if (lexer.ExpectSymbol("$") != 0) FlowFault(1453, "\"$\" missing before the variable's name");
    if (lexer.ReadIdentifier(name) != 0) FlowFault(1455, "the variable's name is missing after \"$\"");
    ParseArrayDimensions(lexer, type, dimensions);
    if (PeekSymbolIs(lexer, "=")) {
        lexer.SkipToken();
        // The name being declared is not yet known at this point, since the callers enter it only
        // afterwards. In "int $x = $x + 1;" the right-hand $x is therefore looked up in an outer
        // block, the globals or the parent.
        CScriptEnvironment environment(m_functions, this);
        initializer = CompileExpression(lexer, environment, false);
        if (initializer.IsEmpty()) {
            FlowFault(1469, "the initial value of $" + name + " does not compile: " + environment.GetErrorText());
        }
    }
    if (lexer.ExpectSymbol(";") != 0) FlowFault(1480, "\";\" missing after the declaration of $" + name);
}

// A global's initial value is computed during compilation and stored as a value, unlike a local's,
// which stays an expression in a node.
void CFlowCompiler::ParseGlobal(CLexer& lexer, const std::string& typeWord) {
    CTypeInfo type;
    std::vector<int32_t> dimensions;
    std::string name;
    CExpression initializer;
    ParseDeclarator(lexer, typeWord, type, dimensions, name, initializer, 1496, 136);
    if (m_script->globals.HasMember(name)) FlowFault(1498, "the global $" + name + " is declared twice");
    CVariant value;
    if (!initializer.IsEmpty()) {
        // Checked before evaluating, so an initializer of the wrong type is reported without being
        // run.
        if (!CTypeInfo::IsAssignableType(type, initializer.GetType())) {
            FlowFault(1506, "the initial value of $" + name + " is a " + initializer.GetType().ToText() + ", not a " +
                                type.ToText());
        }
        CScriptEnvironment environment(m_functions, this);
        value = EvaluateExpression(environment, initializer);
    } else {
        if (type.GetCode() == kTypeStruct) FlowInternalFault(1512, "the global $" + name + " needs an initial value");
        // Without an initializer the global starts as the default value of its type, and declared
        // dimensions then size the vector.
        value = CVariant(type);
        if (!dimensions.empty()) ApplyVectorDimensions(dimensions, type, value);
    }
    m_script->globals.FindOrAdd(name) = CTypedVariable(type, value);
}

void CFlowCompiler::ParseLocal(CLexer& lexer, CStatementBlock& block, const std::string& typeWord) {
    CTypeInfo type;
    std::vector<int32_t> dimensions;
    std::string name;
    CExpression initializer;
    ParseDeclarator(lexer, typeWord, type, dimensions, name, initializer, 1541, 703);
    // Only the innermost block is searched, so a local may hide one of the same name in an
    // enclosing block.
    if (m_scopes.IsDeclaredInTop(name)) FlowFault(1543, "$" + name + " is declared twice in the same block");
    if (!initializer.IsEmpty() && !CTypeInfo::IsAssignableType(type, initializer.GetType())) {
        FlowFault(1547, "the initial value of $" + name + " is a " + initializer.GetType().ToText() + ", not a " +
                            type.ToText());
    }
    // The compiler's entry carries the type so that later expressions can be checked against it;
    // the initial value is not computed here. The node added next holds the name, type,
    // initializer and dimensions for the run.
    m_scopes.Declare(name, CTypedVariable(type));
    block.Add(std::make_unique<CFlowDeclareNode>(name, type, initializer, dimensions));
}

void CFlowCompiler::ParseMethod(CLexer& lexer) {
    std::string name;
    // Taken before the name is read, so the position is that of the word "method" even if the name
    // follows on a later line.
    const int32_t line = lexer.GetLine();
    if (lexer.ReadIdentifier(name) != 0) FlowFault(169, "the method's name is missing after \"method\"");
    auto owned = std::make_unique<CStatementBlock>();
    // The reference stays good after the move below, because only the owning pointer changes hands
    // and the block itself stays where it is.
    CStatementBlock& block = *owned;
    // Assigning to the entry means that a later method of the same name takes the place of an
    // earlier one, whose block is released.
    m_script->methods[name] = std::move(owned);
    // Depth, loop count, label counter and scopes start afresh, so nothing declared in one method
    // can be seen from the next.
    m_method = name;
    m_loops = 0;
    m_depth = 0;
    m_labelCounter = 1;
    m_scopes = CLocalScopes();
    m_scopes.PushFunction();
    // The scope must be opened before the parameters are added, so that they belong to the method
    // and not to whatever surrounds it.
    block.Add(Scope(1, 0));
    ParseParameters(lexer, block);
    if (lexer.ExpectSymbol("{") != 0) FlowFault(188, "\"{\" missing before the body of method " + name);
    ParseBlock(lexer, block);
    block.Add(Scope(2, 0));
    // The method's own scope nodes are placed at its head.
    block.SetSourceFrom(0, CScriptPosition{m_file, line});
    m_scopes.PopFunction();
}

void CFlowCompiler::ParseParameters(CLexer& lexer, CStatementBlock& block) {
    if (lexer.ExpectSymbol("(") != 0) FlowFault(1029, "\"(\" missing after the method's name");
    std::string text;
    int32_t kind = lexer.PeekToken(text);
    // Only an immediate ")" makes an empty list. After a comma the loop insists on another type,
    // so "(int $a,)" is a fault.
    if (IsSymbolToken(kind, text, ")")) {
        lexer.SkipToken();
        return;
    }
    for (;;) {
        kind = lexer.NextToken(text);
        if (IsLexerError(kind) || kind == LexerCode::kEnd) FlowFault(1056, "a parameter's type cannot be read");
        if (kind != LexerCode::kIdentifier) FlowFault(1058, "\"" + text + "\" where a parameter's type is expected");
        CTypeInfo type = ParseType(lexer, text, nullptr, false);
        if (type.GetCode() == kTypeVoid) FlowFault(1061, "a parameter cannot be of type void");
        if (type.GetCode() == kTypeEmpty) FlowFault(1063, "\"" + text + "\" is no type");
        if (lexer.ExpectSymbol("$") != 0) FlowFault(1067, "\"$\" missing before the parameter's name");
        std::string name;
        if (lexer.ReadIdentifier(name) != 0) FlowFault(1072, "the parameter's name is missing after \"$\"");
        std::vector<int32_t> dimensions;
        ParseArrayDimensions(lexer, type, dimensions);
        CTypedVariable variable(type);
        if (!dimensions.empty()) ApplyVectorDimensions(dimensions, type, variable.Value());
        if (PeekSymbolIs(lexer, "=")) {
            lexer.SkipToken();
            // Defaults are compiled with neither functions nor variables to look up, so they
            // cannot refer to a global or to an earlier parameter.
            CScriptEnvironment constants(nullptr, nullptr);
            const CExpression value = CompileExpression(lexer, constants, false);
            if (value.IsEmpty()) FlowFault(1589, "the default of $" + name + " does not compile: " + constants.GetErrorText());
            // Tested before evaluating: only a constant has a value that holds for any call of the
            // method.
            if (!value.GetRoot()->IsConstant()) FlowFault(1591, "the default of $" + name + " is not a constant");
            const CVariant result = EvaluateExpression(constants, value);
            if (result.IsEmpty()) FlowFault(1598, "the default of $" + name + " gives no value");
            if (!CTypeInfo::IsAssignableType(type, value.GetType())) {
                FlowFault(1088, "the default of $" + name + " is a " + value.GetType().ToText() + ", not a " +
                                    type.ToText());
            }
            // The type check does not cover the lengths of a vector, so a default is also compared
            // with the sizes declared in the brackets.
            if (!MatchesVectorDimensions(dimensions, result)) {
                FlowFault(1108, "the default of $" + name + " does not have the declared sizes");
            }
            variable = CTypedVariable(type, result);
        }
        // The parameter is entered twice: in the scopes, so that the body's expressions find it,
        // and in the block, which carries its name, type and default.
        m_scopes.Declare(name, variable);
        block.AddFlowParameter(name, variable);
        kind = lexer.NextToken(text);
        if (IsLexerError(kind) || kind == LexerCode::kEnd) FlowFault(1130, "the parameter list ends after $" + name);
        if (IsSymbolToken(kind, text, ")")) return;
        if (!IsSymbolToken(kind, text, ",")) FlowFault(1134, "\"" + text + "\" where \",\" or \")\" is expected");
    }
}

// ---- Statements ---------------------------------------------------------------------------------------

void CFlowCompiler::AppendBody(CStatementBlock& block, CStatementBlock& body) { block.AddClones(body); }

void CFlowCompiler::ParseBlock(CLexer& lexer, CStatementBlock& block) {
    ++m_depth;
    m_scopes.PushBlock(m_depth);
    // The body is collected apart because only its end shows whether it declares anything, and the
    // opening scope node has to stand before it.
    CStatementBlock body;
    for (;;) {
        const int32_t result = ParseStatement(lexer, body);
        if (result == 1) break;
        if (result == 2) FlowFault(231, "the text ends inside a block: \"}\" missing");
    }
    // A block without locals adds no scope nodes, so "{}" yields nothing at all. This must be
    // asked before PopBlock discards the block's names.
    const bool declared = m_scopes.CountInnermostBlock() > 0;
    if (declared) block.Add(Scope(3, m_depth));
    AppendBody(block, body);
    if (declared) block.Add(Scope(4, m_depth));
    m_scopes.PopBlock(m_depth);
    --m_depth;
}

// Reads exactly one statement as a body. A "}" or the end of the text, which ParseBlock knows how
// to take, would mean that the body is missing.
void CFlowCompiler::ParseNested(CLexer& lexer, CStatementBlock& block) {
    const int32_t result = ParseStatement(lexer, block);
    if (result == 1) FlowFault(699, "\"}\" where a statement is expected");
    if (result == 2) FlowFault(231, "the text ends where a statement is expected");
}

int32_t CFlowCompiler::ParseStatement(CLexer& lexer, CStatementBlock& block) {
    // Nodes from this index on belong to the statement. The caller's block may already hold
    // earlier statements, which must not be touched.
    const int32_t first = block.GetCount();
    int32_t line = 0;
    const int32_t result = ParseStatementAt(lexer, block, line);
    // The nodes of this statement (its branch, jumps and scopes) are placed
    // at its first word; those of the statements inside it keep theirs.
    block.SetSourceFrom(first, CScriptPosition{m_file, line});
    return result;
}

// Returns 0 when a statement was read, 1 on a "}" that closes the surrounding block and 2 at the
// end of the text. With 1 and 2 no node has been added.
int32_t CFlowCompiler::ParseStatementAt(CLexer& lexer, CStatementBlock& block, int32_t& line) {
    CNestingGuard nesting(m_nesting);
    std::string word;
    const int32_t kind = lexer.NextToken(word);
    // Read right after the first word, because the lexer's line moves on while the rest of the
    // statement is parsed.
    line = lexer.GetLine();
    if (kind == LexerCode::kEnd) return 2;
    if (kind == LexerCode::kIdentifier) {
        if (word == "operate") {
            block.Add(std::make_unique<CFlowExpressionNode>(ParseExpression(lexer, 1445)));
            ExpectStatementEnd(lexer, 1447, "operate");
        } else if (word == "if") {
            ParseIf(lexer, block);
        } else if (word == "for") {
            ParseFor(lexer, block);
        } else if (word == "while") {
            ParseWhile(lexer, block);
        } else if (word == "do") {
            ParseDo(lexer, block);
        } else if (word == "switch") {
            ParseSwitch(lexer, block);
        } else if (word == "break" || word == "continue") {
            ParseLoopExit(lexer, block, word);
        } else if (word == "finish") {
            block.Add(std::make_unique<CFlowFinishNode>());
            ExpectStatementEnd(lexer, 650, "finish");
        } else if (word == "episode") {
            ParseEpisodeMark(lexer, block);
        } else if (word == "game_end") {
            ExpectStatementEnd(lexer, 660, "game_end");
            block.Add(std::make_unique<CFlowGameEndNode>());
        } else if (IsFlowTypeWord(word)) {
            ParseLocal(lexer, block, word);
        } else {
            // The empty label marks a plain call; one that begins with "[" goes through
            // ParseLabelledCall.
            ParseEpisodeCall(std::string(), lexer, word, block);
        }
        return 0;
    }
    if (kind == LexerCode::kSymbol) {
        if (word == "{") {
            ParseBlock(lexer, block);
            return 0;
        }
        if (word == "}") return 1;
        if (word == "[") {
            ParseLabelledCall(lexer, block);
            return 0;
        }
        if (word == ";") FlowFault(697, "\";\" where a statement is expected");
        if (word == ",") FlowFault(698, "\",\" where a statement is expected");
        FlowFault(699, "\"" + word + "\" where a statement is expected");
    }
    FlowFault(703, IsLexerError(kind) ? std::string("a character that starts no word, number, text or symbol")
                                      : "\"" + word + "\" where a statement is expected");
}

CExpression CFlowCompiler::ParseExpression(CLexer& lexer, int line) {
    // The compiler itself is the variable lookup here, so the expression sees the current locals
    // and globals. The environment has to stay alive past the compilation, as it holds the error
    // text.
    CScriptEnvironment environment(m_functions, this);
    CExpression expression = CompileExpression(lexer, environment, false);
    if (expression.IsEmpty()) FlowFault(line, "the expression does not compile: " + environment.GetErrorText());
    return expression;
}

CExpression CFlowCompiler::ParseCondition(CLexer& lexer) {
    if (lexer.ExpectSymbol("(") != 0) FlowFault(1420, "\"(\" missing before the condition");
    CExpression condition = ParseExpression(lexer, 1445);
    // The type must be exactly bool; a number is not read as true or false.
    if (condition.GetType().GetCode() != kTypeBool) {
        FlowFault(1425, "the condition " + condition.ToText() + " is a " + condition.GetType().ToText() + ", not a bool");
    }
    if (lexer.ExpectSymbol(")") != 0) FlowFault(1435, "\")\" missing after the condition");
    return condition;
}

void CFlowCompiler::ParseIf(CLexer& lexer, CStatementBlock& block) {
    CExpression condition = ParseCondition(lexer);
    CStatementBlock thenPart;
    CStatementBlock elsePart;
    ParseNested(lexer, thenPart);
    std::string next;
    if (lexer.PeekToken(next) == LexerCode::kIdentifier && next == "else") {
        lexer.SkipToken();
        ParseNested(lexer, elsePart);
    }
    // Judged by nodes, not by the word: "else {}" produces none and is laid out as if it were
    // absent.
    const bool hasElse = elsePart.GetCount() > 0;
    // The branch skips this many nodes when the condition fails. With 2 nodes in the then part and
    // 3 in the else part the layout is branch(3), 2 nodes, jump(3), 3 nodes: a failed condition
    // lands on the first else node, and the jump carries a finished then part past the last one.
    block.Add(std::make_unique<CFlowBranchNode>(std::move(condition), thenPart.GetCount() + (hasElse ? 1 : 0)));
    AppendBody(block, thenPart);
    if (hasElse) {
        block.Add(Jump(elsePart.GetCount()));
        AppendBody(block, elsePart);
    }
}

void CFlowCompiler::ParseWhile(CLexer& lexer, CStatementBlock& block) {
    CExpression condition = ParseCondition(lexer);
    CStatementBlock body;
    {
        CLoopScope loop(m_loops);
        ParseNested(lexer, body);
    }
    const int32_t n = body.GetCount();
    // Targets are positions in the body, whose first node is 0 and which has the branch just
    // before it at -1. So "continue" tests the condition again, and n + 1 lies behind the closing
    // jump. The exits must be resolved before the body is copied into the block.
    ResolveLoopExits(body, n + 1, -1, m_depth + 1);
    block.Add(std::make_unique<CFlowBranchNode>(std::move(condition), n + 1));
    AppendBody(block, body);
    // For a body of 3 nodes the branch is at 0, the body at 1 to 3 and the jump at 4. Counted from
    // 5, a distance of -5 returns to the branch, while the branch's own distance of 4, counted
    // from 1, ends at 5.
    block.Add(Jump(-(n + 2)));
}

void CFlowCompiler::ParseDo(CLexer& lexer, CStatementBlock& block) {
    CStatementBlock body;
    {
        CLoopScope loop(m_loops);
        ParseNested(lexer, body);
    }
    std::string word;
    if (lexer.NextToken(word) != LexerCode::kIdentifier) FlowFault(492, "\"while\" missing after the body of \"do\"");
    if (word != "while") FlowFault(494, "\"" + word + "\" where \"while\" is expected after the body of \"do\"");
    CExpression condition = ParseCondition(lexer);
    const int32_t n = body.GetCount();
    ResolveLoopExits(body, n + 2, 0, m_depth + 1);
    AppendBody(block, body);
    // The condition stands behind the body, so the body runs once before any test. A failed
    // condition skips one node, the jump back.
    block.Add(std::make_unique<CFlowBranchNode>(std::move(condition), 1));
    // With a body of 3 nodes the branch is at 3 and the jump at 4; from 5, a distance of -5 leads
    // to the first node of the body.
    block.Add(Jump(-(n + 2)));
}

void CFlowCompiler::ParseFor(CLexer& lexer, CStatementBlock& block) {
    if (lexer.ExpectSymbol("(") != 0) FlowFault(522, "\"(\" missing after \"for\"");
    // The header has a block of its own around the body, so a variable declared there is visible
    // in the condition, step and body and gone after the loop. The depth has to be raised before
    // the header is parsed, as the body's tag is counted from it.
    ++m_depth;
    m_scopes.PushBlock(m_depth);
    CStatementBlock init;
    std::string text;
    // Only a peek, because an expression must still find its first word. For a declaration the
    // word is consumed below, since ParseLocal expects to start behind it; it also reads the ";"
    // itself.
    int32_t kind = lexer.PeekToken(text);
    if (IsSymbolToken(kind, text, ";")) {
        lexer.SkipToken();
    } else if (kind == LexerCode::kIdentifier && IsFlowTypeWord(text)) {
        lexer.SkipToken();
        ParseLocal(lexer, init, text);
    } else {
        init.Add(std::make_unique<CFlowExpressionNode>(ParseExpression(lexer, 1445)));
        if (lexer.ExpectSymbol(";") != 0) {
            FlowFault(kind == LexerCode::kIdentifier ? 540 : 552, "\";\" missing after the start of \"for\"");
        }
    }
    const bool declared = m_scopes.CountInnermostBlock() > 0;
    // An absent condition stays empty and produces no branch, so the loop's own layout then has no
    // exit but "break".
    std::optional<CExpression> condition;
    if (!PeekSymbolIs(lexer, ";")) {
        condition = ParseExpression(lexer, 1445);
        if (condition->GetType().GetCode() != kTypeBool) {
            FlowFault(1425, "the condition " + condition->ToText() + " is a " + condition->GetType().ToText() +
                                ", not a bool");
        }
    }
    if (lexer.ExpectSymbol(";") != 0) FlowFault(560, "\";\" missing after the condition of \"for\"");
    // The step is compiled here, where it stands in the text, but its node is placed after the
    // body.
    std::optional<CExpression> step;
    if (!PeekSymbolIs(lexer, ")")) step = ParseExpression(lexer, 1445);
    if (lexer.ExpectSymbol(")") != 0) FlowFault(568, "\")\" missing after the step of \"for\"");
    CStatementBlock body;
    {
        CLoopScope loop(m_loops);
        ParseNested(lexer, body);
    }
    const int32_t n = body.GetCount();
    const int32_t withStep = step ? 1 : 0;
    // "continue" goes to position n, which is the step, or the closing jump if there is none.
    // "break" goes behind that jump: for 3 body nodes and a step the step is at 3, the jump at 4
    // and the target is 5.
    ResolveLoopExits(body, n + 1 + withStep, n, m_depth + 1);
    if (declared) block.Add(Scope(3, m_depth));
    // The start lies outside the stretch the closing jump repeats, so it runs once.
    AppendBody(block, init);
    if (condition) block.Add(std::make_unique<CFlowBranchNode>(std::move(*condition), n + 1 + withStep));
    AppendBody(block, body);
    if (step) block.Add(std::make_unique<CFlowExpressionNode>(std::move(*step)));
    // Goes back over the jump itself, the body, and the step and branch where present. With 3 body
    // nodes, a step and a condition that is -6: the branch is at 0, the jump at 5, and counting
    // starts from 6. Without a condition the goal is the first body node.
    block.Add(Jump(-(n + 1 + withStep + (condition ? 1 : 0))));
    // Both the failed condition and "break" land on this node when it exists, so the header's
    // scope is closed on either way out.
    if (declared) block.Add(Scope(4, m_depth));
    m_scopes.PopBlock(m_depth);
    --m_depth;
}

// Inner loops and switches have resolved their own exits before their nodes reach this body, so
// the placeholders still found belong to this loop. One node replaces one node, which keeps the
// positions and the distances already computed valid.
void CFlowCompiler::ResolveLoopExits(CStatementBlock& body, int32_t breakTarget, int32_t continueTarget,
                                     int32_t popTag) {
    for (int32_t i = 0; i < body.GetCount(); ++i) {
        const auto* placeholder = dynamic_cast<const CFlowPlaceholderNode*>(body.GetAt(i));
        if (!placeholder) continue;
        const std::string& word = placeholder->GetWord();
        if (word == "pop") body.ReplaceStatement(i, Scope(4, popTag));
        else if (word == "break") body.ReplaceStatement(i, Jump(breakTarget - (i + 1)));
        else body.ReplaceStatement(i, Jump(continueTarget - (i + 1)));
    }
}

void CFlowCompiler::ParseLoopExit(CLexer& lexer, CStatementBlock& block, const std::string& word) {
    if (m_loops < 1) FlowFault(word == "break" ? 607 : 619, "\"" + word + "\" outside any loop or switch");
    ExpectStatementEnd(lexer, word == "break" ? 609 : 621, word.c_str());
    // Two nodes are left because neither the target nor the depth of the loop's body is known yet.
    // The scope is closed first, as nothing after the jump would be reached.
    block.Add(std::make_unique<CFlowPlaceholderNode>("pop"));
    block.Add(std::make_unique<CFlowPlaceholderNode>(word));
}

void CFlowCompiler::ParseSwitch(CLexer& lexer, CStatementBlock& block) {
    if (lexer.ExpectSymbol("(") != 0) FlowFault(302, "\"(\" missing after \"switch\"");
    CExpression value = ParseExpression(lexer, 1445);
    if (lexer.ExpectSymbol(")") != 0) FlowFault(305, "\")\" missing after the value of \"switch\"");
    if (lexer.ExpectSymbol("{") != 0) FlowFault(309, "\"{\" missing before the cases of \"switch\"");
    std::vector<CVariant> values;
    // A multiset, because values that the order cannot tell apart may still differ under Equals,
    // and all of them must be kept for comparison.
    std::multiset<CVariant, CVariantOrder> seen;
    std::vector<std::unique_ptr<CStatementBlock>> cases;
    std::unique_ptr<CStatementBlock> fallback;
    {
        CLoopScope loop(m_loops);
        for (;;) {
            std::string word;
            const int32_t kind = lexer.NextToken(word);
            if (IsSymbolToken(kind, word, "}")) break;
            if (kind == LexerCode::kEnd) FlowFault(231, "the text ends inside a switch: \"}\" missing");
            if (kind == LexerCode::kIdentifier && word == "case") {
                const CExpression caseValue = ParseExpression(lexer, 1445);
                // Must come before the evaluation: during compilation variables found in the
                // scopes have no run-time values, so a case built from one would be fixed to a
                // meaningless value.
                if (!caseValue.GetRoot()->IsConstant()) FlowFault(338, "the case value " + caseValue.ToText() + " is not a constant");
                CScriptEnvironment environment(m_functions, this);
                const CVariant result = EvaluateExpression(environment, caseValue);
                // Ordered, so that a switch of many cases is checked in
                // n log n, not by comparing every pair.
                const auto [first, last] = seen.equal_range(result);
                for (auto it = first; it != last; ++it) {
                    if (it->Equals(result)) FlowFault(345, "the case value " + caseValue.ToText() + " is repeated");
                }
                seen.insert(result);
                if (lexer.ExpectSymbol(":") != 0) FlowFault(352, "\":\" missing after the case value");
                // Values and bodies are appended together, so the same index in both lists belongs
                // to one case.
                values.push_back(result);
                cases.push_back(std::make_unique<CStatementBlock>());
                ParseNested(lexer, *cases.back());
            } else if (kind == LexerCode::kIdentifier && word == "default") {
                if (fallback) FlowFault(363, "a second \"default\" in one switch");
                if (lexer.ExpectSymbol(":") != 0) FlowFault(367, "\":\" missing after \"default\"");
                // The default may stand anywhere among the cases; its nodes are kept apart and
                // laid out last.
                fallback = std::make_unique<CStatementBlock>();
                ParseNested(lexer, *fallback);
            } else if (kind == LexerCode::kIdentifier) {
                FlowFault(375, "\"" + word + "\" where \"case\" or \"default\" is expected");
            } else if (kind == LexerCode::kSymbol) {
                FlowFault(380, "\"" + word + "\" where \"case\" or \"default\" is expected");
            } else {
                FlowFault(324, "\"" + word + "\" where \"case\" or \"default\" is expected");
            }
        }
    }
    if (cases.empty() && !fallback) FlowFault(387, "a switch with no case and no default");
    // Break leaves a case by its own jump to the end; continue has no loop
    // to go on with here.
    auto resolve = [&](CStatementBlock& body) {
        const int32_t n = body.GetCount();
        for (int32_t i = 0; i < n; ++i) {
            const auto* placeholder = dynamic_cast<const CFlowPlaceholderNode*>(body.GetAt(i));
            if (!placeholder) continue;
            // ParseLoopExit lets this word through, since a switch raises the loop count too. A
            // "continue" of a loop inside the case has become a jump by now, so one still found
            // here belongs to no loop within it.
            if (placeholder->GetWord() == "continue") FlowFault(895, "\"continue\" inside a switch case");
        }
        // Position n is just behind the body, where a case has its jump to the end. For the
        // default, which has no such jump, it is the end itself.
        ResolveLoopExits(body, n, 0, m_depth + 1);
    };
    std::vector<std::pair<CVariant, int32_t>> table;
    int32_t at = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        resolve(*cases[i]);
        table.emplace_back(values[i], at);
        // Starts count from the node after the switch node, and the extra one is the jump that
        // closes a case. Cases of 3 and 2 nodes start at 0 and 4, and the default at 7.
        at += cases[i]->GetCount() + 1;
    }
    // Also the place for a value that matches no case when there is no default; it then equals the
    // end, so nothing runs.
    const int32_t defaultStart = at;
    if (fallback) resolve(*fallback);
    const int32_t end = defaultStart + (fallback ? fallback->GetCount() : 0);
    block.Add(std::make_unique<CFlowSwitchNode>(std::move(value), std::move(table), defaultStart));
    at = 0;
    for (auto& body : cases) {
        // Raised before the jump is made, so that it names the node after it. With cases of 3 and
        // 2 nodes and a default of 4 the end is 11: the first jump is 11 - 4 = 7, the second 11 -
        // 7 = 4. As every case ends in such a jump, none falls through into the next.
        at += body->GetCount() + 1;
        AppendBody(block, *body);
        block.Add(Jump(end - at));
    }
    if (fallback) AppendBody(block, *fallback);
}

void CFlowCompiler::ParseEpisodeMark(CLexer& lexer, CStatementBlock& block) {
    std::string id;
    if (lexer.ReadString(id) != 0) FlowFault(639, "\"episode\" needs an episode id in quotes");
    // Without a registry the id is accepted unchecked; with one, an unknown id is reported while
    // compiling and not when the mark is reached.
    if (m_registry && !m_registry->adventure.HasEpisode(id)) FlowFault(641, "no episode \"" + id + "\" is defined");
    ExpectStatementEnd(lexer, 643, "episode");
    block.Add(std::make_unique<CFlowEpisodeMarkNode>(id));
}
