/*
 * Answers whether a key is down by combining a table of keys held by the program with the
 * platform's own state; either one is enough. The active-window queries also need a main window
 * link that reports itself active.
 */
#include "core/KeyState.h"

#include "core/MainWindowLink.h"
#include "platform/PlatformKeys.h"

#include <array>

namespace {
std::array<bool, 256> s_down{};
bool InRange(int32_t code) { return code >= 0 && code < 256; }
} // namespace

void SetAsyncKeyDown(int32_t code, bool down) {
    if (InRange(code))
        s_down[code] = down;
}

// The range test comes first, so a code such as 256 or -1 reads as up and never indexes the table.
bool IsAsyncKeyDown(int32_t code) { return InRange(code) && (s_down[code] || PlatformIsVirtualKeyDown(code)); }

void ClearAsyncKeys() { s_down.fill(false); }

bool IsKeyDownWhileActive(int32_t code) {
    const CMainWindowLink* window = GetMainWindowLink();
    return window && window->IsActive() && IsAsyncKeyDown(code);
}

bool IsKeyDownAtMessageWhileActive(int32_t code) {
    const CMainWindowLink* window = GetMainWindowLink();
    return window && window->IsActive() && InRange(code) && (s_down[code] || PlatformIsVirtualKeyDownAtMessage(code));
}
