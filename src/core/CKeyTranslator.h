#pragma once
#include <cstdint>

// Turns window key messages into the engine's key messages (pressed,
// repeated, released), sent to the main window. Only one key is tracked: a
// second key pressed while one is held arrives as "repeated", and releasing
// either ends the held state. Losing the activation releases the held key.
class CKeyTranslator {
public:
    virtual ~CKeyTranslator() = default;

    // True when the message was consumed.
    virtual bool HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    bool IsHeld() const { return m_held; }
    int32_t GetHeldKey() const { return m_heldKey; }

private:
    intptr_t KeyDown(int32_t key);
    void Release(int32_t key);

    bool m_held = false;
    int32_t m_heldKey = 0;
};

// True when an activation message says the window is being deactivated or
// minimised (WM_ACTIVATE with a nonzero high word or a low word other than
// 1 and 2, or WM_ACTIVATEAPP with wParam 0).
bool IsDeactivation(uint32_t message, uintptr_t wParam);
