/*
 * Runs the title script as a stage and turns two named orders into further stages pushed on the
 * manager: one running a script function, one playing a movie. A script order goes through
 * MakeScriptScene, which reads its parameters and hands them to whichever factory is installed.
 * The default factory makes a CScriptCallStage, which returns to its caller once its script and
 * threads have ended. An order without its script or movie string is dropped silently, while a
 * missing title script is a fatal load error.
 */
#include "stage/CTitleStage.h"

#include "engine/CStageManager.h"
#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "stage/CMovieController.h"

#include <cerrno>
#include <new>

namespace {
constexpr int kSourceFile = 20679;
const CPath kTitleScript("ZELSysMain\\Script\\Title.txt");

CStageBase* MakeScriptCallStage(const CPath& script, const CCommand& call, const CCommand&) {
    return new (std::nothrow) CScriptCallStage(script, call);
}
ScriptSceneFactory g_scriptSceneFactory = MakeScriptCallStage;

const CVariant* Param(const CCommand& command, const char* name) {
    const CCommandParam* param = command.FindParam(name);
    return param ? param->GetValue() : nullptr;
}
} // namespace

// Null is swapped for the default here, so MakeScriptScene can call the pointer without a test.
void SetScriptSceneFactory(ScriptSceneFactory factory) {
    g_scriptSceneFactory = factory ? factory : MakeScriptCallStage;
}

CStageBase* MakeScriptScene(const CCommand& order) {
    const CVariant* script = Param(order, "script");
    const CVariant* call = Param(order, "call");
    if (!script || script->GetCode() != kTypeString) return nullptr;
    // A missing or non-string "call" falls back to "Main" rather than failing: a call holding the
    // integer 3 still runs Main.
    const std::string function = call && call->GetCode() == kTypeString ? call->GetString() : "Main";
    return g_scriptSceneFactory(CPath(script->GetString()), CCommand(function), order);
}

CTitleStage::CTitleStage(const CPath& scriptPath) : CModeStage(scriptPath, CCommand("Main")) {}

CStageBase* CTitleStage::Clone() const { return new (std::nothrow) CTitleStage(GetPath()); }

void CTitleStage::ExecuteSystemOrder(const CCommand& order) {
    CStageManager* manager = GetManager();
    if (!manager) return;
    if (order.GetName() == "ExecuteScript") {
        if (CStageBase* stage = MakeScriptScene(order)) manager->PushStage(stage);
        return;
    }
    if (order.GetName() == "ExecuteMovie") {
        const CVariant* movie = Param(order, "movie");
        if (!movie || movie->GetCode() != kTypeString) return;
        auto* controller = new (std::nothrow) CMovieController(CPath(movie->GetString()), 2, true);
        if (!controller) return;
        // Each option is taken only when it has the right type; otherwise the controller keeps its
        // own value. Both are set before the push, so the manager receives a controller that
        // already has them.
        if (const CVariant* skip = Param(order, "skip"); skip && skip->GetCode() == kTypeBool) {
            controller->skippable = skip->GetBool();
        }
        if (const CVariant* back = Param(order, "back"); back && back->GetCode() == kTypeColor) {
            controller->background = back->GetColor();
        }
        manager->PushStage(controller);
    }
}

CStageBase* CScriptCallStage::Clone() const { return new (std::nothrow) CScriptCallStage(GetPath(), GetCall()); }

void CScriptCallStage::UpdateFrame(uint32_t elapsedMs) {
    CStage::UpdateFrame(elapsedMs);
    // The base update comes first, so this tests the state the current frame left. m_returned
    // stays set, so later frames do not return a second time.
    if (m_returned || !IsStopped() || GetThreadList().AnyPending()) return;
    m_returned = true;
    ReturnToCaller("");
}

const CPath& RequireTitleScript() {
    if (!ExistsInArchive(kTitleScript)) {
        // Without it the window would stay white with no word of why.
        SetErrorCause("the title script " + kTitleScript.GetText() + " is missing: it is in no archive and no folder of " +
                      GetBaseFolder());
        ThrowLoadError(kSourceFile, 60, static_cast<uint32_t>(ENOENT), kTitleScript.GetFullString());
    }
    return kTitleScript;
}

CStageBase* CreateTitleStage() { return new (std::nothrow) CTitleStage(RequireTitleScript()); }
