/*
 * Compiles the statements that create objects and sub-stages, and gives focusable controls their
 * shared keys. A reader parses its arguments into locals, stops there when the script is only
 * being checked, and otherwise hands a prototype and the common keys to CompileCreateCommon.
 * InstallWidgetCommands has to run before these statements can be compiled, as it registers the
 * readers.
 */
#include "stage/create/WidgetReaders.h"

#include "engine/EngineServices.h"
#include "script/compiler/ArgumentReaders.h"
#include "script/runtime/CScriptProgram.h"
#include "decor/commands/CommandCompiling.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CDecorObject.h"
#include "widget/CFocusableControl.h"
#include "widget/CSubStage.h"

// The context's own source wins; the program's is the fallback, and the path stays empty when
// neither has one.
CPath CompiledScript(const CCompileState& state) {
    CPath script = state.context.GetSource();
    if (script.IsEmpty() && state.program) script = state.program->GetSource();
    return script;
}

namespace {
void CompileCreateObject(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CCommand classCommand;
    ParseNamedArguments(state, arguments, {QM_CREATE_COMMON_KEYS(c), {8, "class", &classCommand}});
    // The return comes after the parsing, so a check still goes through the arguments but builds
    // nothing.
    if (state.checkOnly) return;
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorObject>(0, 0, c.z, CompiledScript(state), classCommand), c);
}

void CompileCreateSubStage(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPath script;
    CCommand call;
    ParseNamedArguments(state, arguments, {QM_CREATE_COMMON_KEYS(c), {16, "script", &script}, {8, "call", &call}});
    if (state.checkOnly) return;
    // The size is read while compiling and fixed in the prototype.
    const COffScreenSetting& size = GetOffScreenSetting();
    CompileCreateCommon(state, block,
                        std::make_unique<CSubStage>(0, 0, c.z, size.OffScreenWidth, size.OffScreenHeight, script, call),
                        c);
}
} // namespace

// ParseKeyTarget takes the two outputs in the opposite order.
void ReadFocusTab(const CVariant& tab, bool& tabStop, int32_t& order) { ParseKeyTarget(tab, order, tabStop); }

void ApplyFocusKeys(const CCompileState& state, const CFocusKeys& keys, CFocusableControl& control) {
    control.SetGroup(keys.group);
    control.SetKeyTargets(keys.keyLeft, keys.keyRight, keys.keyUp, keys.keyDown);
    // Version 499 gets 4, version 500 gets 2.
    control.SetKeyTargetBase(state.version < 500 ? 4 : 2);
}

void InstallWidgetCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterCommandEverywhere("CreateObject", CompileCreateObject);
    RegisterCommandEverywhere("CreateSubStage", CompileCreateSubStage);
    // An OBJECT tag of a DynamicText makes a control of the tag's class from
    // the text's script; the text adds and activates it.
    SetDynamicTextObjectFactory([](const CPath& script, const CVariant& source) -> CDecor* {
        // A source that holds no command gives a null pointer here, and the control then gets an
        // empty command.
        const CCommand* classCommand = source.GetCommand();
        return new CControl(0, 0, 0, script, classCommand ? *classCommand : CCommand());
    });
}
