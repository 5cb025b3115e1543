/*
 * Moves control between a current stage and a stack of suspended ones. A push suspends the current
 * stage, a replacement queues it for deletion, and a pop queues it and resumes the one below.
 * These switches set the switch flag and write changed share variables. Queued stages live on
 * until DestroyPending, so a stage can request its own removal from one of its methods and still
 * return normally.
 */
#include "engine/CStageManager.h"

#include "core/CFile.h"
#include "core/MainWindowLink.h"
#include "engine/CShareStore.h"
#include "engine/CStageBase.h"
#include "engine/UserFolders.h"
#include "core/CKeyTranslator.h"
#include "core/CMouseHook.h"
#include "core/ErrorBox.h"

#include <algorithm>

namespace {

constexpr int kSourceFile = 20678;
constexpr int kPushLine = 135;
constexpr int kReplaceLine = 164;
constexpr int kPopLine = 196;

bool g_stageSwitched = false;
CShareStore* g_shareStore = nullptr;

} // namespace

void SetStageSwitched() { g_stageSwitched = true; }
bool IsStageSwitched() { return g_stageSwitched; }
void ClearStageSwitched() { g_stageSwitched = false; }

void SetShareStore(CShareStore* store) { g_shareStore = store; }
CShareStore* GetShareStore() { return g_shareStore; }

// The mouse hook and the key translator answer with a flag; as listeners
// they answer 1 for a message they used.
template <class THandler>
class CHandlerListener : public CWindowListener {
public:
    explicit CHandlerListener(THandler& handler) : m_handler(handler) {}
    int32_t OnMessage(CPlatformWindow*, UINT message, WPARAM wParam, LPARAM lParam) override {
        return m_handler.HandleMessage(message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)) ? 1 : 0;
    }
private:
    THandler& m_handler;
};

class CStageManager::CMouseListener : public CHandlerListener<CMouseHook> {
public:
    using CHandlerListener::CHandlerListener;
};
class CStageManager::CKeyListener : public CHandlerListener<CKeyTranslator> {
public:
    using CHandlerListener::CHandlerListener;
};

CStageManager::CStageManager()
    : m_mouseHook(std::make_unique<CMouseHook>()), m_keyTranslator(std::make_unique<CKeyTranslator>()),
      m_mouseListener(std::make_unique<CMouseListener>(*m_mouseHook)),
      m_keyListener(std::make_unique<CKeyListener>(*m_keyTranslator)) {}

// After an earlier explicit Stop, this call finds no stages left and m_subscribed already false.
CStageManager::~CStageManager() { Stop(); }

void CStageManager::SaveShareIfChanged(int line) {
    CShareStore* store = GetShareStore();
    if (!store || !store->HasChanged()) return;
    const std::string path = GetShareDataFolder() + "Share.dat";
    const int code = store->Save(path);
    // The code is not passed on, so a failed save never holds up the stage switch.
    if (IsSafeSaveFailureUntold(code)) ShowSaveError(kSourceFile, line, static_cast<uint32_t>(code), path);
}

void CStageManager::StartFirstStage(CStageBase* stage) {
    if (CMainWindowInput* window = GetMainWindowInput()) {
        window->GetDispatcher().AddListener(this, 0);
        m_subscribed = true;
    }
    m_mouseHook->Reset();
    AddListener(m_mouseListener.get(), 1000);
    AddListener(m_keyListener.get(), 0);
    m_current = stage;
    // The stage is already current here, so a push made from inside its Enter suspends the right
    // one.
    if (m_current) m_current->Enter(*this);
}

int32_t CStageManager::PushStage(CStageBase* stage) {
    SaveShareIfChanged(kPushLine);
    SetStageSwitched();
    if (m_current) {
        m_current->Suspend();
        // With A current, pushing B leaves A on top of the stack and B current; a later pop takes
        // A off again. A null current stage adds no entry.
        m_suspended.push_back(m_current);
    }
    m_current = stage;
    if (m_current) m_current->Enter(*this);
    return 0;
}

int32_t CStageManager::ReplaceStage(CStageBase* stage) {
    SaveShareIfChanged(kReplaceLine);
    SetStageSwitched();
    if (m_current) DisposeStage(m_current);
    m_current = stage;
    if (m_current) m_current->Enter(*this);
    return 0;
}

int32_t CStageManager::PopStage(const std::string& result) {
    if (m_suspended.empty()) return 1;
    // This precedes the question to the stage below, so a refusal (2) leaves the stages as they
    // were, but the flag is set and the share file may have been written.
    SetStageSwitched();
    SaveShareIfChanged(kPopLine);
    CStageBase* below = m_suspended.back();
    CStageBase* returning = m_current;
    if (below) {
        if (!below->AcceptReturn(returning, result)) return 2;
        below->BeforeReturn(returning, result);
    }
    // Only queues the stage, which is why OnCalleeReturned can still be handed the pointer further
    // down.
    DisposeStage(returning);
    m_current = m_suspended.back();
    m_suspended.pop_back();
    if (m_current) {
        m_current->Resume();
        m_current->Refresh();
    }
    if (below) below->OnCalleeReturned(returning, result);
    return 0;
}

void CStageManager::DisposeStage(CStageBase* stage) {
    if (!stage) return;
    // A stage disposed twice would be deleted twice.
    if (std::find(m_pending.begin(), m_pending.end(), stage) != m_pending.end()) return;
    // Takes the stage off the input list at once, though its memory stays until DestroyPending.
    // StopAll brings already suspended stages here too; the base Suspend then does nothing.
    stage->Suspend();
    stage->OnDispose();
    m_pending.push_back(stage);
}

// Must not be called from a method of a queued stage, as that stage would be deleted while still
// running.
void CStageManager::DestroyPending() {
    // Teardown may dispose of further stages; they are deleted in this pass too.
    while (!m_pending.empty()) {
        CStageBase* stage = m_pending.front();
        // Removed before Teardown, which may append: if A's teardown disposes of B, the list
        // becomes just B and the loop takes it next.
        m_pending.pop_front();
        stage->Teardown();
        delete stage;
    }
}

int32_t CStageManager::StopAll() {
    if (m_current) {
        DisposeStage(m_current);
        m_current = nullptr;
    }
    for (CStageBase* stage : m_suspended) DisposeStage(stage);
    m_suspended.clear();
    return 0;
}

void CStageManager::Stop() {
    // Stages go first because leaving the listener list calls back into this manager, which must
    // still be intact.
    StopAll();
    DestroyPending();
    RemoveListener(m_mouseListener.get());
    RemoveListener(m_keyListener.get());
    RemoveAll();
    if (m_subscribed) {
        // The window is looked up again because it may be gone by now.
        if (CMainWindowInput* window = GetMainWindowInput()) window->GetDispatcher().RemoveListener(this);
        m_subscribed = false;
    }
}
