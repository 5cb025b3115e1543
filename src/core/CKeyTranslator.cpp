/*
 * Turns window messages into key notifications for the main window, with one held flag deciding
 * how each is reported. HandleMessage sorts the message and passes it to KeyDown or Release, which
 * update the flag before sending. Its result tells the caller whether the message is used up, so a
 * release or a deactivation can be acted on and still return false.
 */
#include "core/CKeyTranslator.h"

#include "core/MainWindowLink.h"
#include "core/EngineMessages.h"

namespace {
intptr_t SendToMainWindow(uint32_t message, int32_t key) {
    CMainWindowLink* window = GetMainWindowLink();
    return window ? window->SendMessage(message, static_cast<uintptr_t>(key), 0) : 0;
}
} // namespace

// For WM_ACTIVATE, 0x00000001 keeps the window active, while 0x00010001 counts as deactivation
// because its high word is 1.
bool IsDeactivation(uint32_t message, uintptr_t wParam) {
    if (message == WM_ACTIVATEAPP)
        return wParam == 0;
    if (message != WM_ACTIVATE)
        return false;
    const uintptr_t low = wParam & 0xFFFF, high = (wParam >> 16) & 0xFFFF;
    return high != 0 || (low != 1 && low != 2);
}

intptr_t CKeyTranslator::KeyDown(int32_t key) {
    if (!m_held) {
        m_heldKey = key;
        m_held = true;
        return SendToMainWindow(WM_KEY_PRESSED, key);
    }
    return SendToMainWindow(WM_KEY_REPEATED, key);
}

void CKeyTranslator::Release(int32_t key) {
    if (!m_held)
        return;
    m_held = false;
    SendToMainWindow(WM_KEY_RELEASED, key);
}

bool CKeyTranslator::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    const int32_t key = static_cast<int32_t>(wParam & 0xFFFF);
    switch (message) {
    case WM_KEYDOWN:
        KeyDown(key);
        return true;
    case WM_KEYUP:
        Release(key);
        return true;
    case WM_SYSKEYDOWN:
        // F10 is the one system key the engine takes; it still reaches the
        // system menu unless the receiver claimed it.
        return key == VK_F10 && KeyDown(VK_F10) != 0;
    case WM_SYSKEYUP:
        Release(key);
        return false;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        // When both activation messages arrive for one switch, the second Release finds nothing
        // held and sends nothing.
        if (IsDeactivation(message, wParam))
            Release(m_heldKey);
        return false;
    default:
        return false;
    }
}
