#include "stage/StageSubsystem.h"

#include "app/CEngine.h"
#include "app/CProductInfo.h"
#include "core/ErrorCause.h"
#include "decor/DecorHooks.h"
#include "decor/create/CreateCommon.h"
#include "decor/create/CreateControlReaders.h"
#include "decor/effects/CreateEffectKeys.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CProgramTable.h"
#include "sound/commands/SoundCompilers.h"
#include "stage/CTitleStage.h"
#include "stage/EngineBuiltins.h"
#include "stage/commands/StageCommands.h"
#include "stage/defs/CAnimationCache.h"
#include "stage/defs/CTextStyleTable.h"
#include "stage/steps/StepCommands.h"
#include "stage/transitions/TransitionCommands.h"
#include "text/decor/TextCreateKeys.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "text/static/StaticTextCreate.h"
#include "widget/WidgetReaders.h"

namespace {
void LoadDefinitions() { LoadGlobalTextStyles(); }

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
    installed = true;
    InstallScriptCompiler();
    InstallTransitionCommands();
    InstallStepCommands();
    InstallStageCommands();
    InstallSoundCommands();
    InstallDecorHooks();
    InstallCreateCommands();
    InstallEffectCreateCommand();
    InstallTextCreateCommand();
    InstallDynamicTextCreateCommand();
    InstallWidgetCommands();
    InstallStaticTextCreateCommand();
    InstallControlReaders();
    RegisterEngineBuiltins();
    AddEngineSubsystem({LoadDefinitions, Shutdown});
    SetTitleStageFactory(CreateTitleStage);
}

void InstallAuthorDiagnostics() {
    static CAuthorSink sink;
    SetDiagnosticSink(&sink);
    InstallErrorCauseReporting();
}
