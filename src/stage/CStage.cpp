#include "stage/CStage.h"

#include "app/CEngine.h"
#include "app/CStageManager.h"
#include "core/ErrorBox.h"
#include "script/runtime/CProgramTable.h"

#include <new>

CStage::CStage(const CPath& scriptPath, const CCommand& call) : m_path(scriptPath), m_call(call) {
    SetScriptPath(scriptPath);
    RegisterEngineBuiltins();
}

CStage::~CStage() { CStage::Teardown(); }

CStageBase* CStage::Clone() const { return new (std::nothrow) CStage(m_path, m_call); }

void CStage::Enter(CStageManager& manager) {
    CStageBase::Enter(manager);
    RegisterEngineBuiltins();
    m_consuming = false;
    m_active = false;
    m_firstRunning = true;
    m_started = true;
    SetStageSwitched();
    EndWait(CVariant());
    m_clockStart = GetClock();
    if (!m_path.IsEmpty()) RunFunction(m_path, m_call);
}

void CStage::Teardown() {
    if (!m_started) return;
    m_started = false;
    EndWait(CVariant());
    StopScript();
    GetThreadList().DeleteAll();
    GetProgramTable().Clear();
    CStageBase::Teardown();
}

void CStage::Suspend() {
    CStageBase::Suspend();
    YieldFrame();
}

void CStage::Resume() { CStageBase::Resume(); }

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

void CStage::YieldFrame() {
    // While a movie or the sound clock drives time the frame's time is the
    // clock's, and dropping it would make the scene fall behind.
    if (IsMovieClock || IsSoundClock) return;
    m_consuming = false;
    SetStageSwitched();
}
