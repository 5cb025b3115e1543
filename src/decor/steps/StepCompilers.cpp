// The compilers of the wait, thread, system, request, draw, text, focus and
// control-group commands.
#include "script/compiler/CommandTables.h"
#include "script/compiler/CompilerInternal.h"
#include "script/compiler/ArgumentReaders.h"
#include "script/value/CCommand.h"
#include "decor/commands/InstantCommands.h"
#include "decor/steps/CSelectWaitObject.h"
#include "decor/steps/HostSteps.h"
#include "decor/steps/StepCommands.h"
#include "decor/steps/TextCommands.h"
#include "decor/steps/Waits.h"

namespace {
using CompileUnit::kMoreCommands;
using CompileUnit::kStatements;

// The word lookup gives 0 for an unknown word, which becomes a syntax error with the caller's line
// number; "All" gives 1.
int32_t ChannelOrFault(const std::string& word, int line) {
    const int32_t code = DecorChannelFromWord(word);
    if (code == 0) SyntaxError(kStatements, line);
    return code;
}

int32_t SoundActionOrFault(const std::string& word, int line) {
    const int32_t code = SoundActionFromWord(word);
    if (code == 0) SyntaxError(kStatements, line);
    return code;
}

// ---- Waits ----------------------------------------------------------------------

void CompileWaitDecor(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    // The defaults stand in the variables before parsing, so an argument the script leaves out
    // keeps them.
    CVariant to = MakeStringVariant("*");
    std::string action = "All";
    // The number in each entry goes with the type of the variable it fills: 14 and 9 with a
    // CVariant, 7 and 15 with a std::string, 3 with an int32_t, 8 with a CCommand, 16 with a
    // CPath. Change both together.
    ParseNamedArguments(state, arguments, {{14, "to", &to}, {7, "action", &action}});
    const int32_t channel = ChannelOrFault(action, 989);
    // A check-only pass stops here, before a node is added to the block. The action word has been
    // tested by then, so a wrong one is reported in both passes.
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CWaitDecorCommand>(to, channel));
}

void CompileWaitSound(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to = "*";
    std::string action = "All";
    ParseNamedArguments(state, arguments, {{15, "to", &to}, {7, "action", &action}});
    const int32_t code = SoundActionOrFault(action, 1017);
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CWaitSoundCommand>(to, code));
}

void CompileWaitThread(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to = "*";
    ParseNamedArguments(state, arguments, {{7, "to", &to}});
    // Checked ahead of the check-only return. At run time MatchThreadPatterns splits the same
    // string at its commas.
    ValidateThreadNameList(to);
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CWaitThreadCommand>(to));
}

// Compiles the key wait, which splits the passage around it: the open unit is closed, the wait
// stands between units, and a new unit is opened.
void CompileWaitKey(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant limit = MakeStringVariant("Infinite");
    ParseNamedArguments(state, arguments, {{9, "limit", &limit}});
    // -1 stands for no limit. A limit of 500 gives 500, "Infinite" or an omitted limit gives -1,
    // and another string or type is a syntax error.
    int32_t milliseconds = -1;
    if (limit.GetCode() == kTypeInt) milliseconds = limit.GetInt();
    else if (limit.GetCode() != kTypeString || limit.GetString() != "Infinite") SyntaxError(kStatements, 1062);
    if (state.checkOnly) {
        // No unit is touched in a check-only pass; the flag only records in the state that this
        // command splits the passage.
        state.deferredSplitsPassage = true;
        return;
    }
    // Keep this order: appended before the close or after the reopening, the wait would land
    // inside a passage unit.
    ClosePassageUnit(state, block);
    block.AppendNode(std::make_unique<CWaitKeyCommand>(milliseconds));
    OpenPassageUnit(state, block);
}

// Joins up to three parts in one wait: a time, a decor and a sound. Unlike in WaitDecor and
// WaitSound, the default targets are empty, and an empty decor or sound leaves that part out.
void CompileWait(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    int32_t time = 0;
    CVariant decor = MakeStringVariant("");
    std::string decorAction = "All";
    std::string sound;
    std::string soundAction = "All";
    ParseNamedArguments(state, arguments,
                        {{3, "time", &time}, {14, "decor", &decor}, {7, "decor_action", &decorAction},
                         {15, "sound", &sound}, {7, "sound_action", &soundAction}});
    if (time < 0) CompileInternalError(kStatements, 1094);
    const int32_t channel = ChannelOrFault(decorAction, 1106);
    const int32_t action = SoundActionOrFault(soundAction, 1118);
    if (state.checkOnly) return;
    auto wait = std::make_unique<CWaitCommand>();
    // Time 0 counts as no time part. Negative values were refused above, so the cast keeps the
    // number: 1500 stays 1500.
    wait->SetTime(time != 0, static_cast<uint32_t>(time));
    wait->SetCondition(decor, channel);
    wait->SetTarget(sound, action);
    block.AppendNode(std::move(wait));
}

// ---- Threads and orders ---------------------------------------------------------

void CompileThreadCreate(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string name;
    CCommand call;
    CPath script;
    CVariant target = MakeStringVariant("");
    ParseNamedArguments(state, arguments,
                        {{7, "name", &name}, {8, "call", &call}, {16, "script", &script}, {14, "target", &target}});
    ValidateThreadName(name);
    if (state.checkOnly) return;
    // Tested only when a node is to be built; a check-only pass has returned by now.
    if (name.empty()) SyntaxError(kMoreCommands, 398);
    // Outside a class an omitted script means the file being compiled (its
    // main source, also from an included file).
    if (script.IsEmpty() && state.className.empty()) {
        script = state.context.GetSource();
        // The context's source comes first and the program's is the fallback. Inside a class an
        // omitted script stays empty and reaches the step that way.
        if (script.IsEmpty() && state.program) script = state.program->GetSource();
    }
    // The target is handed to the block beside the node, because the step is not given it. Request
    // and Focus differ: they take their target in the constructor and are appended as plain nodes.
    block.AppendValue(target, std::make_unique<CThreadCreateStep>(name, script, call));
}

void CompileThreadDelete(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to = "*";
    ParseNamedArguments(state, arguments, {{7, "to", &to}});
    ValidateThreadNameList(to);
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CThreadDeleteStep>(to));
}

void CompileThreadUpdate(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string to = "*";
    int32_t time = 0;
    ParseNamedArguments(state, arguments, {{7, "to", &to}, {3, "time", &time}});
    ValidateThreadNameList(to);
    // An omitted time is passed on as 0; only negative values are refused.
    if (time < 0) CompileInternalError(kMoreCommands, 439);
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CThreadUpdateStep>(to, time));
}

void CompileSystem(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCommand order;
    ParseNamedArguments(state, arguments, {{8, "order", &order}});
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CSystemStep>(order));
}

void CompileRequest(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    CCommand order;
    ParseNamedArguments(state, arguments, {{14, "to", &to}, {8, "order", &order}});
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CRequestStep>(to, order));
}

void CompileDraw(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    ParseNamedArguments(state, arguments, {});
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CDrawStep>());
}

// ---- Text, focus and control groups ----------------------------------------------

void CompileTextAdd(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    std::string text, id;
    ParseNamedArguments(state, arguments, {{14, "to", &to}, {7, "text", &text}, {7, "id", &id}});
    if (state.checkOnly) return;
    block.AppendValue(to, std::make_unique<CTextAddCommand>(text, id));
}

void CompileTextClear(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    ParseNamedArguments(state, arguments, {{14, "to", &to}});
    if (state.checkOnly) return;
    block.AppendValue(to, std::make_unique<CTextClearCommand>());
}

void CompileFocus(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    ParseNamedArguments(state, arguments, {{14, "to", &to}});
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CFocusStep>(to));
}

// One body serves the three group commands. The operation is a template argument, so each instance
// has the plain signature that the command table stores.
template <CControlGroupStep::EOperation Operation>
void CompileControlGroup(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string group;
    // Pop names no group, so its argument table is empty and the step gets an empty string.
    if (Operation == CControlGroupStep::EOperation::kPop) ParseNamedArguments(state, arguments, {});
    else ParseNamedArguments(state, arguments, {{7, "group", &group}});
    if (state.checkOnly) return;
    block.AppendNode(std::make_unique<CControlGroupStep>(Operation, group));
}

// The tab order (an int, or "Invalid" for none) and the controls the arrow
// keys lead to, for each addressed control.
void CompileSetKeyControl(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    CVariant tab;
    // The variant starts as int 0, so an omitted tab goes through ParseKeyTarget just as a written
    // 0 does.
    tab.SetInt(0);
    std::string left, right, up, down;
    ParseNamedArguments(state, arguments,
                        {{14, "to", &to}, {9, "tab", &tab}, {7, "key_left", &left}, {7, "key_right", &right},
                         {7, "key_up", &up}, {7, "key_down", &down}});
    int32_t order = 0;
    bool given = false;
    // Fills the number and the flag from the variant; the command needs both, since the number
    // alone cannot express "none".
    ParseKeyTarget(tab, order, given);
    if (state.checkOnly) return;
    block.AppendValue(to, std::make_unique<CSetKeyControlCommand>(given, order, left, right, up, down));
}

struct CEntry {
    const char* name;
    CommandCompiler compiler;
    // In class constructors and ready bodies: 0 absent, 1 reserved.
    int32_t constructors;
};

// InstallStepCommands walks this whole table, so a new command of this group needs a row here and
// nothing else to be registered.
constexpr CEntry kEntries[] = {
    {"Request", CompileRequest, 1},
    {"System", CompileSystem, 1},
    {"Draw", CompileDraw, 1},
    {"TextAdd", CompileTextAdd, 1},
    {"TextClear", CompileTextClear, 1},
    {"Focus", CompileFocus, 1},
    {"SetControlGroup", CompileControlGroup<CControlGroupStep::EOperation::kSet>, 1},
    {"PushControlGroup", CompileControlGroup<CControlGroupStep::EOperation::kPush>, 1},
    {"PopControlGroup", CompileControlGroup<CControlGroupStep::EOperation::kPop>, 1},
    {"SetKeyControl", CompileSetKeyControl, 1},
    {"ThreadCreate", CompileThreadCreate, 0},
    {"ThreadDelete", CompileThreadDelete, 0},
    {"ThreadUpdate", CompileThreadUpdate, 0},
    {"WaitDecor", CompileWaitDecor, 1},
    {"WaitSound", CompileWaitSound, 1},
    {"WaitThread", CompileWaitThread, 0},
    {"WaitKey", CompileWaitKey, 0},
    {"Wait", CompileWait, 0},
};
} // namespace

void InstallStepCommands() {
    for (const CEntry& entry : kEntries) {
        RegisterCommand(1, entry.name, entry.compiler);
        RegisterCommand(2, entry.name, entry.compiler);
        // The null compiler enters the name as reserved; rows with 0 get no entry in the third
        // table. "Draw" thus stands in three tables, "ThreadCreate" in two.
        if (entry.constructors == 1) RegisterCommand(3, entry.name, nullptr);
    }
    // The select statement has no row in kEntries, so it needs its own call.
    InstallSelectWait();
}
