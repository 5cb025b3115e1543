#pragma once
#include "stage/CModeMachine.h"
#include "stage/CStage.h"

#include <cstdint>
#include <vector>

class CVariant;

// Source-file number of the mode stage's faults.
constexpr int kModeStageFile = 20609;

// A stage with numbered modes: a scene is in one mode at a time and changes
// it at once or through a transition function of its own script, which runs
// on top of whatever the main execution runs; the new mode is entered when
// that function has returned. Mode 0 means none yet, 1 a change under way.
class CModeStage : public CStage, protected CModeMachine::CHost {
public:
    static constexpr int32_t kNoMode = 0;
    static constexpr int32_t kChanging = 1;

    CModeStage(const CPath& scriptPath, const CCommand& call);
    ~CModeStage() override;

    void Enter(CStageManager& manager) override;
    void UpdateFrame(uint32_t elapsedMs) override;
    int GetStageKind() const override { return 3; }

    // The guarded forms do nothing for the current mode or while a change
    // is pending; the Force forms always act.
    void ChangeModeNow(int32_t mode) { m_modes.ChangeModeNow(mode); }
    void ForceChangeModeNow(int32_t mode) { m_modes.ForceChangeModeNow(mode); }
    void ChangeMode(const CCommand& transition, int32_t mode) { m_modes.ChangeMode(transition, mode); }
    void ChangeModeByName(int32_t mode, const std::string& name) { m_modes.ChangeModeByName(mode, name); }
    void ForceChangeMode(const CCommand& transition, int32_t mode) { m_modes.ForceChangeMode(transition, mode); }
    void ForceChangeModeByName(int32_t mode, const std::string& name) { m_modes.ForceChangeModeByName(mode, name); }
    // A scene's first mode, set without leaving or entering anything: no
    // change pending, the stack emptied.
    void SetStartMode(int32_t mode) { m_modes.SetStartMode(mode); }
    void PushModeNow(int32_t mode) { m_modes.PushModeNow(mode); }
    void PushMode(int32_t mode, const CCommand& transition) { m_modes.PushMode(mode, transition); }
    void PushModeByName(int32_t mode, const std::string& name) { m_modes.PushModeByName(mode, name); }
    // The popped mode, or 0 when nothing was popped.
    int32_t PopModeNow() { return m_modes.PopModeNow(); }
    void PopMode(const CCommand& transition) { m_modes.PopMode(transition); }
    void PopModeByName(const std::string& name) { m_modes.PopModeByName(name); }
    // The machine itself, for code that drives the modes of any owner.
    CModeMachine& GetModeMachine() { return m_modes; }

    // Starts a function of the scene's script at once; false when the
    // program is not loaded or lacks the function.
    bool CallSceneFunctionNow(const CCommand& call);
    bool CallSceneFunctionNowByName(const std::string& name);
    // Whether the transition function of the pending change has returned.
    bool IsTransitionDone() override;
    // Runs a function of the scene's script to its end and takes its result.
    bool CallSceneFunctionWithResult(const CCommand& call, CVariant& result);
    // The same with the arguments in the function's parameter order (those
    // missing at the end take their defaults); the list is used up.
    // With `site`, the function found is kept there and taken again while
    // the scene's program and the program table's generation are the same.
    struct CFunctionSite {
        const CScriptProgram* program = nullptr;
        uint32_t generation = 0;
        const CCodeBlock* function = nullptr;
    };
    bool CallSceneFunctionWithArguments(const std::string& name, std::vector<CVariant>& arguments, CVariant& result,
                                        CFunctionSite* site = nullptr);
    bool CallSceneFunctionForInt(const CCommand& call, int32_t& result);

    // Notices the return of a transition function (see m_transitionDepth).
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override;
    using CScriptHost::ExecuteNode;

    int32_t GetCurrentMode() const { return m_modes.GetCurrentMode(); }
    int32_t GetPreviousMode() const { return m_modes.GetPreviousMode(); }
    int32_t GetNextMode() const { return m_modes.GetNextMode(); }
    bool IsPending() const { return m_modes.IsPending(); }
    size_t GetModeStackSize() const { return m_modes.GetModeStackSize(); }

protected:
    // Transitions are functions of the scene's own script by default.
    bool RunTransition(const CCommand& transition) override { return CallSceneFunctionNow(transition); }
    void EnterMode(int32_t mode) override = 0;
    void LeaveMode(int32_t mode) override = 0;
    void OnModeChange(int32_t from, int32_t to, const CCommand* transition) override {
        (void)from, (void)to, (void)transition;
    }

private:
    CModeMachine m_modes{*this};
    // The main execution's depth below the transition function: the
    // function has returned when the stack is back at this depth. A wait
    // of the function's caller is held while the function runs and
    // resumes, with the time it had left, when it returns.
    int32_t m_transitionDepth = -1;
    bool m_transitionRunning = false;
    int32_t m_heldWait = 0;
};
