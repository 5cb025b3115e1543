#include "stage/CStage.h"

#include "engine/EngineServices.h"
#include "engine/CStageManager.h"
#include "core/ErrorBox.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/DecorHooks.h"
#include "decor/StageQueries.h"
#include "script/runtime/CProgramTable.h"
#include "sound/script/CSoundManager.h"
#include "widget/CDecorButton.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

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
    m_returnedResult = result;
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

namespace {
// A mouse move reaches an idle hover listener only when the decor under the
// cursor is its decor or lies below it: the decors named along the way
// from the tree's top to the decor under the cursor, found once from the
// stage's name at the mouse (the name the hover tests compare with) and
// found again after every listener that was asked, which may have changed
// the tree or the name. A decor whose top is not the stage's root is
// always reached.
class CStageHoverFilter : public CMessageDispatcher::CHoverFilter {
public:
    explicit CStageHoverFilter(CStage& stage) : m_stage(stage) {}
    bool Reaches(const void* decor) override {
        if (AlwaysReaches(decor)) return true;
        if (!m_found) Find();
        return std::find(m_chain.begin(), m_chain.end(), decor) != m_chain.end();
    }
    void Delivered() override { m_found = false; }
    bool Splits() const override { return true; }
    // A decor's top changes only with some decor's children.
    uint64_t GetReachVersion() override { return CDecor::GetChildrenChanges(); }
    bool AlwaysReaches(const void* decor) override {
        const CDecor* top = static_cast<const CDecor*>(decor);
        while (top->GetParent()) top = top->GetParent();
        return top != &m_stage.GetRoot() || top == decor;
    }
    const std::vector<const void*>& GetReachedDecors() override {
        if (!m_found) Find();
        // The lit buttons are not idle: a move reaches each of them.
        m_reached = m_chain;
        for (const CDecorButton* button : GetLitButtons()) m_reached.push_back(static_cast<const CDecor*>(button));
        return m_reached;
    }

private:
    void Find() {
        m_found = true;
        std::string name = m_stage.GetDecorNameAtMouse(false);
        // The same name over the same maps leads through the same decors:
        // found again after each listener, the chain mostly stays.
        const uint32_t changes = CDecor::GetChildrenChanges();
        if (m_chainKnown && changes == m_chainChanges && name == m_chainName) return;
        m_chainKnown = true;
        m_chainChanges = changes;
        m_chainName = std::move(name);
        m_chain.clear();
        const std::string& named = m_chainName;
        const CDecor* at = &m_stage.GetRoot();
        for (size_t from = 0; !named.empty();) {
            size_t end = named.find('/', from);
            if (end == std::string::npos) end = named.size();
            m_part.assign(named, from, end - from);
            const auto found = at->GetChildren().find(m_part);
            if (found == at->GetChildren().end()) return;
            at = found->second;
            m_chain.push_back(at);
            if (end == named.size()) return;
            from = end + 1;
        }
    }

    CStage& m_stage;
    bool m_found = false;
    // The name and the count of children changes the chain was found for.
    bool m_chainKnown = false;
    uint32_t m_chainChanges = 0;
    std::string m_chainName;
    std::vector<const void*> m_chain;
    std::vector<const void*> m_reached;
    std::string m_part;
};
} // namespace

int32_t CStage::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        // The window procedure already converted the point to off-screen
        // pixels; the words are signed.
        RefreshMouseAt(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
        CStageHoverFilter hover(*this);
        return m_listeners.Dispatch(window, message, wParam, lParam, m_hoverFilter ? &hover : nullptr);
    }
    if (message != WM_LBUTTONDOWN) return m_listeners.Dispatch(window, message, wParam, lParam);
    // Every left click of every screen: whether a control took it decides
    // whether the player is clicking through pages (see BeginClick).
    m_focus.BeginClick({static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)});
    const int32_t result = m_listeners.Dispatch(window, message, wParam, lParam);
    m_focus.EndClick();
    return result;
}

void SendButtonPushByPath(CStage& stage, const std::string& path) {
    stage.GetRoot().SendCommandByPath(path, CCommand("ButtonPush"));
}
