#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CCommand;

// Numbered modes: an owner is in one mode at a time and changes it at once
// or through a transition function, after whose return the new mode is
// entered. Mode 0 means none yet, 1 a change under way. The mode stage and
// the story's layer inside a scene both run on it; each says how its
// transitions run and what entering and leaving a mode does.
class CModeMachine {
public:
    static constexpr int32_t kNoMode = 0;
    static constexpr int32_t kChanging = 1;

    class CHost {
    public:
        virtual ~CHost() = default;
        // Starts the transition function the command names, with its
        // parameters; false when there is no such function.
        virtual bool RunTransition(const CCommand& transition) = 0;
        virtual bool IsTransitionDone() = 0;
        virtual void EnterMode(int32_t mode) = 0;
        virtual void LeaveMode(int32_t mode) = 0;
        // Told as a change begins: the mode left, the mode to enter and the
        // transition (null for a change at once).
        virtual void OnModeChange(int32_t from, int32_t to, const CCommand* transition) {
            (void)from, (void)to, (void)transition;
        }
    };

    explicit CModeMachine(CHost& host) : m_host(host) {}
    CModeMachine(const CModeMachine&) = delete;
    CModeMachine& operator=(const CModeMachine&) = delete;

    // Modes 0, nothing pending, the stack emptied.
    void Reset();
    // Completes a pending change once its transition is done.
    void Update();

    // The guarded forms do nothing for the current mode or while a change
    // is pending; the Force forms always act.
    void ChangeModeNow(int32_t mode);
    void ForceChangeModeNow(int32_t mode);
    void ChangeMode(const CCommand& transition, int32_t mode);
    void ChangeModeByName(int32_t mode, const std::string& name);
    void ForceChangeMode(const CCommand& transition, int32_t mode);
    void ForceChangeModeByName(int32_t mode, const std::string& name);
    // A first mode, set without leaving or entering anything: no change
    // pending, the stack emptied.
    void SetStartMode(int32_t mode);
    void PushModeNow(int32_t mode);
    void PushMode(int32_t mode, const CCommand& transition);
    void PushModeByName(int32_t mode, const std::string& name);
    // The popped mode, or 0 when nothing was popped.
    int32_t PopModeNow();
    void PopMode(const CCommand& transition);
    void PopModeByName(const std::string& name);

    int32_t GetCurrentMode() const { return m_current; }
    int32_t GetPreviousMode() const { return m_previous; }
    int32_t GetNextMode() const { return m_next; }
    bool IsPending() const { return m_pending; }
    size_t GetModeStackSize() const { return m_modeStack.size(); }
    const std::vector<int32_t>& GetModeStack() const { return m_modeStack; }

private:
    bool IsGuarded(int32_t mode) const { return mode == m_current || m_pending; }
    void LeaveAndEnter(int32_t mode);
    void ChangeThrough(const CCommand& transition, int32_t mode);
    void EnterNow(int32_t mode);

    CHost& m_host;
    int32_t m_current = kNoMode;
    bool m_pending = false;
    int32_t m_previous = kNoMode;
    int32_t m_next = kNoMode;
    std::vector<int32_t> m_modeStack;
};
