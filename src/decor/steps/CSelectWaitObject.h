#pragma once
#include "core/CMessageDispatcher.h"
#include "script/runtime/CCodeNode.h"

#include <cstdint>
#include <string>
#include <vector>

class CDecor;
class CScriptHost;
class CStepHost;

// The running select wait: the player chooses one of several options, each
// shown by a decor below the root, with the mouse or the keyboard; the
// script then continues at the chosen option's code. The option decors are
// told what happens through the events "OnSelect_Begin", "OnSelect_Focus",
// "OnSelect_UnFocus", "OnSelect_UnSelect" and "OnSelect_Select".
class CSelectWaitObject final : public CWaitObject, public CWindowListener {
public:
    struct CChoice {
        std::string name; // path of the option's decor below the root
        int32_t offset;   // from the instruction after the wait
    };
    enum class EState { kCreated, kBegun, kChoosing, kDecided };

    CSelectWaitObject(std::vector<CChoice> choices, bool up, bool down, bool left, bool right, bool wrap);
    ~CSelectWaitObject() override;

    void Begin(CScriptHost& host) override;
    void Advance(int32_t milliseconds) override;
    // An end with a choice's name decides that choice first (layers that
    // decide for the player end the wait so); any other end jumps nowhere.
    void End(const CVariant& value) override;
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Focuses the choice directly (no focus events) and decides it.
    void SelectByName(const std::string& name);

    // Moves the focus in a direction (degrees: 0 right, 90 up, 180 left,
    // 270 down): 0 moved, 1 not choosing, 2 nothing to focus, 3 the focus
    // is no choice, 5 no choice that way.
    int32_t MoveFocus(double angle);
    // The choice matching a decor's full name: the longest choice path
    // that is the name or one of its folders; empty when none.
    std::string ChoiceAtPath(const std::string& fullName) const;

    const std::string& GetFocus() const { return m_focus; }
    EState GetState() const { return m_state; }

private:
    void Send(const std::string& choice, const char* event);
    void SetFocus(const std::string& name);
    void HoverUpdate(bool windowCheck);
    void Decide();
    bool WrapAround(double angle);
    template <class Score, class Overtakes>
    const CChoice* Survey(double angle, Score score, Overtakes overtakes) const;
    void TabFocus(bool backwards);
    bool ChoicePosition(const std::string& name, double& x, double& y) const;
    const CChoice* FindChoice(const std::string& name) const;

    CDecor* m_root = nullptr;
    CScriptHost* m_host = nullptr;
    CScriptHost* m_listenerHost = nullptr; // see GetListenerHost
    CStepHost* m_stepHost = nullptr;
    std::vector<CChoice> m_choices;
    bool m_up, m_down, m_left, m_right, m_wrap;
    EState m_state = EState::kCreated;
    std::string m_focus;
    bool m_mainActive = false;
    bool m_busy = false;
    bool m_listening = false;
};

// Makes the compiler's select statements run through CSelectWaitObject.
void InstallSelectWait();
