#pragma once
#include "core/CMessageDispatcher.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CStageBase;
class CMouseHook;
class CKeyTranslator;

// Keeps the stages of a run: the current one, the suspended ones below it
// (most recent last) and the disposed ones waiting for deletion at the
// start of the next pass. It owns all of them. It is also the input hub: a
// listener of the main window and a dispatcher whose own listeners are the
// mouse hook (1000), the key translator (0) and the current stage (0).
class CStageManager : public CMessageDispatcher {
public:
    CStageManager();
    ~CStageManager() override;

    void StartFirstStage(CStageBase* stage);
    // 0.
    int32_t PushStage(CStageBase* stage);
    // 0.
    int32_t ReplaceStage(CStageBase* stage);
    // 0 popped; 1 nothing below (nothing happens); 2 the stage below refused.
    int32_t PopStage(const std::string& result);
    // Queues a stage for deletion; null is ignored.
    void DisposeStage(CStageBase* stage);
    // Tears down and deletes every queued stage, oldest first.
    void DestroyPending();
    // Disposes of the current and every suspended stage. 0.
    int32_t StopAll();
    // Engine shutdown: every stage deleted, every listener list left.
    void Stop();

    CStageBase* GetCurrentStage() const { return m_current; }
    size_t GetSuspendedCount() const { return m_suspended.size(); }
    // The stage suspended last (the one a pop returns to), or null.
    CStageBase* GetTopSuspended() const { return m_suspended.empty() ? nullptr : m_suspended.back(); }
    size_t GetPendingCount() const { return m_pending.size(); }
    CMouseHook& GetMouseHook() { return *m_mouseHook; }
    CKeyTranslator& GetKeyTranslator() { return *m_keyTranslator; }
    // Two flags a scene sets while the mouse must not move the focus of a
    // selection (a stage change under way); the second counts only for
    // scripts of the current version.
    void SetHoverBlock(int which, bool blocked) { m_hoverBlock[which & 1] = blocked; }
    bool IsHoverBlocked(int which) const { return m_hoverBlock[which & 1]; }

private:
    class CMouseListener;
    class CKeyListener;

    // Writes the share file when the share variables changed; `line` names
    // the switch in the box of a failed write.
    void SaveShareIfChanged(int line);

    CStageBase* m_current = nullptr;
    std::vector<CStageBase*> m_suspended;
    std::list<CStageBase*> m_pending;
    std::unique_ptr<CMouseHook> m_mouseHook;
    std::unique_ptr<CKeyTranslator> m_keyTranslator;
    std::unique_ptr<CMouseListener> m_mouseListener;
    std::unique_ptr<CKeyListener> m_keyListener;
    bool m_subscribed = false;
    bool m_hoverBlock[2] = {false, false};
};

// The stage-switch flag: the next pass of the frame loop counts 17 ms.
void SetStageSwitched();
bool IsStageSwitched();
void ClearStageSwitched();
