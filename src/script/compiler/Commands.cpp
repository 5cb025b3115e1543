// Command tables, their dispatch, and the diagnostic commands.
#include "core/CException.h"
#include "script/compiler/CommandTables.h"
#include "script/compiler/CompilerInternal.h"
#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/value/CCommand.h"

#include <map>

namespace {
using CompileUnit::kDispatch;

// Not owned here. While it is null the diagnostic commands below still read their arguments but
// append nothing to the block.
CDiagnosticSink* g_sink = nullptr;
CommandExtensionResolver g_extensions = nullptr;

// The resolver is asked anew at each lookup and may itself answer null, so callers test the result
// before using it.
const CCommandExtension* ExtensionOf(const CCompileState& state) {
    return g_extensions ? g_extensions(state.context) : nullptr;
}

void CompileTrace(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string text;
    std::string sound = "None";
    ParseNamedArguments(state, arguments, {{7, "text", &text}, {7, "sound", &sound}});
    // Tested only after the arguments are read, so they are parsed in a check-only pass and
    // without a sink too.
    if (state.checkOnly || !g_sink) return;
    block.AppendNode(std::make_unique<CDiagnosticStep>(CDiagnosticStep::EKind::kTrace, text, std::string(), 0));
}

// The condition is judged while compiling: when exp holds, no step is appended, so a kAssert step
// stands for a condition that has already failed. `holds` starts false, so a condition that
// parsing leaves unset counts as failed.
void CompileAssert(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    bool holds = false;
    std::string message;
    int32_t line = 0;
    std::string expressionText;
    ParseNamedArguments(state, arguments,
                        {{2, "exp", &holds}, {7, "message", &message}, {3, "@info_line", &line}, {7, "@info_exp", &expressionText}});
    if (state.checkOnly || !g_sink || holds) return;
    // With exp false, no message and "n > 0" in @info_exp, the step reports "n > 0" as its
    // message.
    if (message.empty()) message = expressionText;
    block.AppendNode(std::make_unique<CDiagnosticStep>(CDiagnosticStep::EKind::kAssert, message, expressionText, line));
}

void CompileMessageBox(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string message;
    std::string title;
    ParseNamedArguments(state, arguments, {{7, "message", &message}, {7, "title", &title}});
    if (state.checkOnly || !g_sink) return;
    // The message is stored first and the title second; CDiagnosticStep::Execute hands them to the
    // sink in the opposite order.
    block.AppendNode(std::make_unique<CDiagnosticStep>(CDiagnosticStep::EKind::kMessageBox, message, title, 0));
}

// A command that is accepted and compiles to no code.
void CompileNothing(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    (void)state, (void)arguments, (void)block;
}

using CCommandTable = std::map<std::string, CommandCompiler>;

// The context must already be checked to be 1 to 3, as it becomes an index without a test: 3 reads
// tables[2]. The first call enters the built-in commands in all three tables, so a later
// RegisterCommand of the same name replaces the built-in one.
CCommandTable& Table(int32_t commandContext) {
    static CCommandTable tables[3];
    static bool filled = false;
    if (!filled) {
        filled = true;
        for (int32_t i = 0; i < 3; ++i) {
            tables[i]["CreateScrollBar"] = CompileNothing;
            tables[i]["Trace"] = CompileTrace;
            tables[i]["Assert"] = CompileAssert;
            tables[i]["MessageBox"] = CompileMessageBox;
        }
    }
    return tables[commandContext - 1];
}
} // namespace

void SetCommandExtensionResolver(CommandExtensionResolver resolver) { g_extensions = resolver; }

void RegisterCommand(int32_t commandContext, const std::string& name, CommandCompiler compiler) {
    // A context out of range is ignored without an error.
    if (commandContext < 1 || commandContext > 3) return;
    Table(commandContext)[name] = compiler;
}

std::vector<std::string> ListCommands(int32_t commandContext) {
    std::vector<std::string> names;
    if (commandContext < 1 || commandContext > 3) return names;
    for (const auto& [name, compiler] : Table(commandContext)) {
        // A reserved name has a null compiler and is left out, though IsCommandName still knows
        // it.
        if (compiler) names.push_back(name);
    }
    return names;
}

bool IsCommandName(int32_t commandContext, const std::string& name) {
    if (commandContext < 1 || commandContext > 3) return false;
    return Table(commandContext).count(name) != 0;
}

bool IsCommandName(const CCompileState& state, int32_t commandContext, const std::string& name) {
    const CCommandExtension* extension = ExtensionOf(state);
    if (extension && extension->IsCommandName(commandContext, name)) return true;
    return IsCommandName(commandContext, name);
}

int32_t DispatchCommand(CCompileState& state, int32_t commandContext, const CParamList& arguments, CCodeBlock& block) {
    // Box line numbers for a reserved name, indexed by context less one: context 2 gives 279.
    static constexpr int kReservedLines[] = {262, 279, 296};
    if (commandContext < 1 || commandContext > 3) SyntaxError(kDispatch, 305);
    if (const CCommandExtension* extension = ExtensionOf(state)) {
        // Only 0 ends the search. Any other result falls through to the engine's table, so an
        // extension can take over an engine command's name.
        if (extension->Dispatch(state, commandContext, arguments, block) == 0) return 0;
    }
    const CCommandTable& table = Table(commandContext);
    auto it = table.find(arguments.GetName());
    // An unknown name shows no box here; CDeferredCommandStep::Execute, for one, then runs
    // nothing.
    if (it == table.end()) return 1;
    if (!it->second) {
        // The name is known, so "no command named" would mislead: say why it
        // is refused where it stands.
        NoteCause(commandContext == 3
                      ? arguments.GetName() +
                            " cannot be written in a class's constructor: it acts on the decor once it is made; "
                            "call it from a method of the class (one its owner calls, or an On... method)"
                      : arguments.GetName() + " is a reserved command name with nothing to run here");
        SyntaxError(kDispatch, kReservedLines[commandContext - 1]);
    }
    it->second(state, arguments, block);
    return 0;
}

// Called by CDeferredCommandStep::Execute once the arguments are plain values. The state is first
// put back to where the statement stood, then the command goes through the context 1 tables.
int32_t CompileDeferredCommand(CCompileContext& context, const CSourceContext& source, const CCommand& command,
                               CScriptProgram* program, CCodeBlock& block) {
    CCompileSession session(context);
    CCompileState& state = session.State();
    state.program = program;
    context.SetProgram(program);
    context.SetCurrentFile(source.mainSource);
    context.SetFolders(source.baseFolder, source.pathFolder);
    state.className = source.className;
    state.currentClass = nullptr;
    state.currentStruct = nullptr;
    // Must follow the two resets above, because it passes those pointers on to the context that
    // answers for member names.
    state.SyncClasses();
    // The statement's own version: with the version-100 key set a statement
    // accepted by the check at compile time would fail once an argument is
    // only known at run time, and its decors would behave as old ones.
    state.version = source.version;
    try {
        return DispatchCommand(state, 1, command, block);
    } catch (const CException_Abort&) {
        // Handlers are tried in order, so this one stands first: an abort passes on unchanged and
        // does not raise a second box.
        throw;
    } catch (const CException& failure) {
        // Has to come before the box, which does not return.
        NoteFailure(failure);
        CompileInternalError(CompileUnit::kDeclarations, 347);
    }
}

void SetDiagnosticSink(CDiagnosticSink* sink) { g_sink = sink; }
CDiagnosticSink* GetDiagnosticSink() { return g_sink; }
