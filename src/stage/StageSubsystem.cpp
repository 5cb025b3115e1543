/*
 * Connects the script stage to the engine by registering the command compilers and built-ins, and
 * by handing over a load function, a shutdown function and the title stage factory. The anonymous
 * functions are not called here; they are passed as a pair to AddEngineSubsystem. Author
 * diagnostics are installed by a separate call, which routes script traces, failed asserts and
 * message boxes through WriteAuthorLine, each with its own bracketed tag.
 */
#include "stage/StageSubsystem.h"

#include "engine/EngineServices.h"
#include "engine/CProductInfo.h"
#include "core/ErrorCause.h"
#include "decor/DecorHooks.h"
#include "balloon/shape/BalloonShapes.h"
#include "stage/create/CreateCommon.h"
#include "stage/create/KindReaders.h"
#include "stage/create/CreateControlReaders.h"
#include "decor/effects/CreateEffectKeys.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CProgramTable.h"
#include "sound/commands/SoundCompilers.h"
#include "stage/CTitleStage.h"
#include "stage/EngineBuiltins.h"
#include "decor/commands/StageCommands.h"
#include "script/defs/CAnimationCache.h"
#include "script/defs/CTextStyleTable.h"
#include "decor/steps/StepCommands.h"
#include "stage/transitions/TransitionCommands.h"
#include "stage/create/TextCreateKeys.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "text/static/StaticTextCreate.h"
#include "stage/create/WidgetReaders.h"
#include "stage/dialog/DrawnDialogs.h"

namespace {
void LoadDefinitions() {
    LoadGlobalTextStyles();
    LoadBalloonPaddingFile();
}

class CAuthorSink final : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { WriteAuthorLine("[trace] " + text); }
    void AssertFailed(const std::string& message, int32_t line) override {
        WriteAuthorLine("[assert] " + message + (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()));
    }
    void MessageBox(const std::string& title, const std::string& message) override {
        WriteAuthorLine("[script message] " + title + ": " + message);
    }
};

void Shutdown() {
    GetGlobalTextStyles().Clear();
    GetAnimationCache().PurgeUnused();
    SharedCacheShutdown();
}
} // namespace

void InstallStageSubsystem() {
    static bool installed = false;
    if (installed) return;
    // Set before the installers run, so a later or nested call returns at once and nothing is
    // registered twice.
    installed = true;
    InstallScriptCompiler();
    InstallTransitionCommands();
    InstallStepCommands();
    InstallStageCommands();
    InstallSoundCommands();
    InstallDecorHooks();
    InstallCreateCommands();
    InstallBalloonCreateCommand();
    InstallEffectCreateCommand();
    InstallTextCreateCommand();
    InstallDynamicTextCreateCommand();
    InstallWidgetCommands();
    InstallStaticTextCreateCommand();
    InstallControlReaders();
    RegisterEngineBuiltins();
    AddEngineSubsystem({LoadDefinitions, Shutdown});
    SetTitleStageFactory(CreateTitleStage);
    InstallDrawnDialogs();
}

void InstallAuthorDiagnostics() {
    // Static because SetDiagnosticSink is given a bare pointer: the sink has to outlive this call.
    static CAuthorSink sink;
    SetDiagnosticSink(&sink);
    InstallErrorCauseReporting();
}
