#include "core/CKeyTranslator.h"

#include "core/MainWindowLink.h"
#include "core/WindowMessages.h"

namespace {
intptr_t SendToMainWindow(uint32_t message, int32_t key) {
    CMainWindowLink* window = GetMainWindowLink();
    return window ? window->SendMessage(message, static_cast<uintptr_t>(key), 0) : 0;
}
} // namespace

bool IsDeactivation(uint32_t message, uintptr_t wParam) {
    if (message == WindowMessage::kActivateApp)
        return wParam == 0;
    if (message != WindowMessage::kActivate)
        return false;
    const uintptr_t low = wParam & 0xFFFF, high = (wParam >> 16) & 0xFFFF;
    return high != 0 || (low != 1 && low != 2);
}

intptr_t CKeyTranslator::KeyDown(int32_t key) {
    if (!m_held) {
        m_heldKey = key;
        m_held = true;
        return SendToMainWindow(WindowMessage::kKeyPressed, key);
    }
    return SendToMainWindow(WindowMessage::kKeyRepeated, key);
}

void CKeyTranslator::Release(int32_t key) {
    if (!m_held)
        return;
    m_held = false;
    SendToMainWindow(WindowMessage::kKeyReleased, key);
}

bool CKeyTranslator::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    const int32_t key = static_cast<int32_t>(wParam & 0xFFFF);
    switch (message) {
    case WindowMessage::kKeyDown:
        KeyDown(key);
        return true;
    case WindowMessage::kKeyUp:
        Release(key);
        return true;
    case WindowMessage::kSysKeyDown:
        // F10 is the one system key the engine takes; it still reaches the
        // system menu unless the receiver claimed it.
        return key == VirtualKey::kF10 && KeyDown(VirtualKey::kF10) != 0;
    case WindowMessage::kSysKeyUp:
        Release(key);
        return false;
    case WindowMessage::kActivate:
    case WindowMessage::kActivateApp:
        if (IsDeactivation(message, wParam))
            Release(m_heldKey);
        return false;
    default:
        return false;
    }
}
