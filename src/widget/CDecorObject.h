#pragma once
#include "core/CMessageDispatcher.h"
#include "widget/CControl.h"

// The control scripts make with CreateObject: a decor driven wholly by its
// script class. It listens to its host's window messages and raises
// "OnControl_KeyDown" for a key or mouse button that went down (first key
// only) and "OnConfig_Changed" when a setting changed. It never consumes a
// message. The listener is registered exactly while the control is active
// and not paused.
class CDecorObject : public CControl, public CWindowListener {
public:
    CDecorObject(int32_t x, int32_t y, int32_t depth, const CPath& scriptPath, const CCommand& classCommand);
    CDecorObject(const CDecorObject& other);
    ~CDecorObject() override;

    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override;
    void Pause() override;
    void Resume() override;

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Between events the control has nothing to do: its events start from
    // messages, commands and orders, each of which wakes it.
    bool IsAtRest() const override;

    bool HasKeyHandler() const { return m_keyHandler; }
    int32_t GetListenerPriority() const { return m_priority; }

protected:
    // Whether a key or mouse button going down raises "OnControl_KeyDown"
    // (the 3-D controls never raise it).
    virtual bool RaisesKeyDown() const { return true; }
    // The Object control's activation: class, constructor, listener.
    void ActivateObject();
    void AddSelfAsListener();
    void RemoveSelfAsListener();

private:
    int32_t m_priority = 0;
    bool m_keyHandler = false;
    // The host the listener was added to (it may change by a new parent).
    CScriptHost* m_listeningAt = nullptr;
};
