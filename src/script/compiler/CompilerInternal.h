#pragma once
// What the compiler's units share while one file is compiled. Not for use
// outside the compiler.
#include "script/runtime/CCallInfo.h"
#include "script/compiler/CompileErrors.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLexer;

// Deepest nesting of bodies inside one method or function.
constexpr int32_t kMaxBlockDepth = 64;
// Deepest chain of included files.
constexpr int32_t kMaxIncludeDepth = 32;
// One body's instruction list is addressed with 16-bit positions by older
// tools; refusing longer bodies keeps every offset in that range.
constexpr int32_t kMaxBodyInstructions = 65535;

// Where a command was compiled, kept by a deferred command to compile it
// again with evaluated arguments.
struct CSourceContext {
    CPath mainSource;
    std::string baseFolder;
    std::string pathFolder;
    std::string className;
    int32_t version = 100; // the "#version" in force where the command stands
};

// The state of one compilation beyond what the context itself keeps.
class CFontTagAttributes;

class CCompileState {
public:
    explicit CCompileState(CCompileContext& context);
    ~CCompileState();
    CCompileState(const CCompileState&) = delete;
    CCompileState& operator=(const CCompileState&) = delete;

    CCompileContext& context;
    CScriptProgram* program = nullptr;
    std::string className;
    CScriptClass* currentClass = nullptr;
    CScriptClass* currentStruct = nullptr;
    std::string methodName;
    bool versionSeen = false;
    int32_t version = 100;
    int32_t unitCounter = 0;
    int32_t blockDepth = 0;
    int32_t loopDepth = 0;
    bool unitOpen = false;
    bool checkOnly = false;
    // Set by a command compiler in its check-only pass when the deferred
    // command must stand in a passage unit of its own.
    bool deferredSplitsPassage = false;
    // The body being compiled is a function's (returns give values).
    bool inFunction = false;
    // Slots the parameters of the body being compiled take.
    int32_t parameterSlots = 0;
    CTypeInfo resultType;
    std::vector<std::pair<std::string, std::unique_ptr<CCallInfo>>> baseInstructions;
    // Lower-cased paths of the files being read, outermost first.
    std::vector<std::string> includeChain;

    int32_t LanguageLevel() const { return context.GetHostKind(); }
    bool PassageTracking() const { return context.GetLoaderValue() != 0; }
    int32_t BlockMode() const { return context.GetBlockMode(); }
    void SetBlockMode(int32_t mode) { context.SetBlockMode(mode); }
    // Makes the provider see the members of the current class and struct.
    void SyncClasses() { context.SetClasses(currentStruct, currentClass); }
    CSourceContext MakeSourceContext() const;

    CCompileState* outer = nullptr;
};

// The state of the context's compilation; created for a compilation that
// has none and kept until the outermost user is done.
class CCompileSession {
public:
    explicit CCompileSession(CCompileContext& context);
    ~CCompileSession();
    CCompileSession(const CCompileSession&) = delete;
    CCompileSession& operator=(const CCompileSession&) = delete;
    CCompileState& State() { return *m_state; }

private:
    CCompileState* m_state;
    std::unique_ptr<CCompileState> m_owned;
};

// The environment a script's expressions are typed in while it compiles:
// the compile context answers for names. A module alias that the program
// does not declare, or whose program the host has not loaded, is a fault
// of its own box; the compilation then ends with that box alone.
class CCompileEnvironment : public CScriptEnvironment {
public:
    explicit CCompileEnvironment(CCompileState& state, bool variables = true)
        : CScriptEnvironment(&state.context, variables ? &state.context : nullptr), m_state(state) {}
    CTypeInfo GetFunctionType(const CQualifiedName& name, const std::vector<CTypeInfo>& argumentTypes) override;
    CTypedVariable* FindVariable(const CQualifiedName& name) override;
    // Names are checked against the modules first: no shortcut to locals.
    CLocalScopes* GetLocalsSearchedFirst() override { return nullptr; }
    // Rethrows the abort of a module fault that the typing swallowed.
    void RethrowModuleFault() const;

private:
    void CheckModule(const CQualifiedName& name, int missingLine, int unloadedLine);
    CCompileState& m_state;
    bool m_faulted = false;
};

// Lexer helpers.
bool PeekSymbol(CLexer& lexer, const char* symbol);
bool PeekIdentifier(CLexer& lexer, std::string& word);
void ExpectSemicolon(CLexer& lexer);

// Types and declarations.
CTypeInfo ParseTypeWith(CLexer& lexer, const std::string& name, CScriptProgram* program, bool consumeName);
void ReadArrayDimensions(CLexer& lexer, CTypeInfo& type, std::vector<int32_t>& dimensions);
void DeclareLocalVariable(CCompileState& state, CLexer& lexer, CCodeBlock& block, const CTypeInfo& type);
void DeclareStaticVariable(CCompileState& state, CLexer& lexer, CScriptStruct& table, const CTypeInfo& type);
void ParseDirective(CCompileState& state, CLexer& lexer);
void ParseMethodInto(CCompileState& state, CLexer& lexer, CScriptClass& owner);
void ParseFunctionInto(CCompileState& state, CLexer& lexer, CScriptClass& owner);
void ParseClassBody(CCompileState& state, CLexer& lexer);
std::string ReadPathArgument(CCompileState& state, CLexer& lexer);
// The text style of that name, from the program's own `style` declarations,
// else from "System/TextStyle.def"; an unknown name is a "Sintax Error".
const CFontTagAttributes& LookupTextStyle(const CCompileState& state, const std::string& name);

// Bodies.
void CompileBraceBody(CCompileState& state, CLexer& lexer, CCodeBlock& block);
void CompileNestedBody(CCompileState& state, CLexer& lexer, CCodeBlock& block);
void OpenPassageUnit(CCompileState& state, CCodeBlock& block);
void ClosePassageUnit(CCompileState& state, CCodeBlock& block);
// 0 a statement, 1 the closing brace, 2 the end of the tokens.
int32_t CompileStatement(CCompileState& state, CLexer& lexer, CCodeBlock& block);

// Expressions.
CExpression ReadExpression(CCompileState& state, CLexer& lexer);
CExpression ReadCondition(CCompileState& state, CLexer& lexer);
CVariant EvaluateAtCompileTime(CCompileState& state, const CExpression& expression);

// Command statements.
// Reads "(" name "=" expression, ... ")"; constant arguments are folded.
void ReadCallArguments(CCompileState& state, CLexer& lexer, CCallInfo& call, bool* allConstant);
// The argument of that name, or null.
const CParam* FindArgument(const CParamList& call, const std::string& name);
void ApplyBaseInstruction(CCompileState& state, CCallInfo& call);
// Binds the call's arguments to expression handles by name (a pair list
// ended by an empty name); another name is refused.
void ParseNamedExpressions(const CCallInfo& call, const std::vector<std::pair<std::string, CExpression*>>& targets);
// Command dispatch by context (1 to 3): 0 compiled, 1 unknown name.
int32_t DispatchCommand(CCompileState& state, int32_t commandContext, const CParamList& arguments, CCodeBlock& block);
// The command names a block of `commandContext` accepts, for the nearest
// names of a misspelt one.
std::vector<std::string> ListCommands(int32_t commandContext);
// Whether the name is a command of `commandContext`, reserved ones included.
bool IsCommandName(int32_t commandContext, const std::string& name);
// The same, the context's command extension first.
bool IsCommandName(const CCompileState& state, int32_t commandContext, const std::string& name);

// Named arguments of command compilers.
struct CNamedTarget {
    int32_t kind;
    const char* name;
    void* target;
};
void ParseNamedArguments(CCompileState& state, const CParamList& arguments, std::initializer_list<CNamedTarget> targets);

// Name validators of command arguments.
void ValidateDecorName(const std::string& text);
void ValidateDecorPathList(const std::string& text);
void ValidateSoundName(const std::string& text, int32_t languageLevel);
void ValidateSoundTargetList(const std::string& text, int32_t languageLevel);
void ValidateThreadName(const std::string& text);
void ValidateThreadNameList(const std::string& text);
