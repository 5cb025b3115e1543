#include "stage/CStage.h"

#include "engine/EngineServices.h"
#include "engine/CStageManager.h"
#include "core/ErrorBox.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/DecorHooks.h"
#include "decor/StageQueries.h"
#include "script/runtime/CProgramTable.h"
#include "sound/script/CSoundManager.h"

#include <new>

namespace {
// The root of every scene: a white Color decor, given the off-screen size
// at Start, under everything the scene draws.
std::unique_ptr<CDecor> MakeRootDecor() {
    return std::make_unique<CDecorColor>(0, 0, 0, 0, 0, kStageBackground, 1); // 1: normal blending
}
} // namespace

CStage::CStage(const CPath& scriptPath, const CCommand& call)
    : m_path(scriptPath), m_call(call), m_root(MakeRootDecor()) {
    SetScriptPath(scriptPath);
    // Start-up installs them too; stages that tools and tests make without
    // the subsystem need them as well.
    InstallDecorHooks();
    RegisterEngineBuiltins();
    SetStageRootResolver([](CStage* stage) -> CDecor* { return &stage->GetRoot(); });
    CStageQueries queries;
    queries.hitTestAt = [](CStage& stage, int32_t mode, std::string& name, double x, double y) {
        return stage.HitTestAt(mode, name, x, y);
    };
    queries.decorNameAtMouse = [](CStage& stage, bool overWindowOnly) {
        return stage.GetDecorNameAtMouse(overWindowOnly);
    };
    queries.manager = [](CStage& stage) { return stage.GetManager(); };
    SetStageQueries(queries);
}

CStage::~CStage() {
    CStage::Teardown();
    // Children are told nothing while the root goes: the stage is going too.
    m_root.reset();
}

bool CStage::IsHoverBlocked() {
    CStageManager* manager = GetManager();
    if (!manager) return false;
    return manager->IsHoverBlocked(0) || (manager->IsHoverBlocked(1) && m_root->GetVersion() >= 604);
}

CStageBase* CStage::Clone() const { return new (std::nothrow) CStage(m_path, m_call); }

void CStage::Enter(CStageManager& manager) {
    CStageBase::Enter(manager);
    RegisterEngineBuiltins();
    m_focus.Clear();
    m_listeners.AddListener(&m_focus, 0);
    StartRoot();
    m_consuming = false;
    m_active = false;
    m_firstRunning = true;
    m_passFlag = false;
    m_started = true;
    SetStageSwitched();
    EndWait(CVariant());
    m_clockStart = GetClock();
    RefreshMouse();
    if (!m_path.IsEmpty()) RunFunction(m_path, m_call);
}

void CStage::Teardown() {
    if (!m_started) return;
    m_started = false;
    EndWait(CVariant());
    m_root->Release();
    // Executions go before the programs their frames point into.
    StopScript();
    GetThreadList().DeleteAll();
    GetProgramTable().Clear();
    m_focus.Clear();
    m_listeners.RemoveListener(&m_focus);
    m_groups.Clear();
    ClearCarriedDecors();
    m_listeners.RemoveAll();
    CStageBase::Teardown();
}

void CStage::Suspend() {
    CStageBase::Suspend();
    m_root->Pause();
    YieldFrame();
}

void CStage::Resume() {
    CStageBase::Resume();
    m_root->Resume();
    RefreshMouse();
}

void CStage::BeforeReturn(CStageBase* returning, const std::string& result) {
    CStageBase::BeforeReturn(returning, result);
    if (auto* stage = dynamic_cast<CStage*>(returning)) ReturnCarriedDecors(*stage);
}

void CStage::RunFunction(const CPath& path, const CCommand& call) {
    StopScript();
    EndWait(CVariant());
    LoadProgram(path);
    if (!GetProgramTable().Find(path)) {
        ThrowFatalError(kStageFile, 1947, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    m_active = true;
    if (!call.GetName().empty()) CallMethodInProgramNow(path, call);
}

void CStage::Update(int32_t milliseconds) { CScriptHostBase::Update(milliseconds); }

void CStage::UpdateFrame(uint32_t elapsedMs) {
    // A frame longer than the int range cannot happen at any real frame
    // rate; clamp rather than wrap.
    Update(static_cast<int32_t>(elapsedMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : elapsedMs));
}

void CStage::AdvanceTime(int32_t milliseconds) {
    if (milliseconds <= 0) return;
    // Sound fades and sequences keep the scene's time, before the decors.
    ::GetSoundManager().GetRoot().Update(static_cast<uint32_t>(milliseconds));
    m_root->Update(static_cast<uint32_t>(milliseconds));
}

CSoundManager* CStage::GetSoundManager() { return &::GetSoundManager(); }

void CStage::SendToDecorPath(const std::string& path, const CCodeNode& node) {
    m_root->ApplyCommandByPath(path, node);
}

void CStage::ApplyToRootDecor(const CCodeNode& node) { m_root->ApplyCommand(node); }

void CStage::YieldFrame() {
    // While a movie or the sound clock drives time the frame's time is the
    // clock's, and dropping it would make the scene fall behind.
    if (IsMovieClock || IsSoundClock) return;
    m_consuming = false;
    SetStageSwitched();
}

void CStage::AddListener(CWindowListener* listener, int32_t priority) { m_listeners.AddListener(listener, priority); }

void CStage::RemoveListener(CWindowListener* listener) { m_listeners.RemoveListener(listener); }

void CStage::BeginPassBlock(const CPassBlockRecord& record) {
    m_passFlag = true;
    m_passBlock = record;
}

void CStage::EndPassBlock(const CPassBlockRecord& record) {
    (void)record;
    m_passFlag = false;
}

int32_t CStage::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        // The window procedure already converted the point to off-screen
        // pixels; the words are signed.
        RefreshMouseAt(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
    }
    return m_listeners.Dispatch(window, message, wParam, lParam);
}

void SendButtonPushByPath(CStage& stage, const std::string& path) {
    stage.GetRoot().SendCommandByPath(path, CCommand("ButtonPush"));
}
