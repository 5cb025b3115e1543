#pragma once
#include <cstdint>
#include <span>

// The engine numbers keys by virtual-key codes (the numbering its key names
// and key messages use). Keyboard events arrive as SDL scancodes, physical
// key positions; this is the one table between the two.

struct CScancodeMapping {
    int32_t scancode; // SDL_Scancode value
    int32_t virtualKey;
};

// The virtual-key code of a scancode, 0 for keys the engine has no code for.
int32_t ScancodeToVirtualKey(int32_t scancode);
// The whole table, for tests and tools.
std::span<const CScancodeMapping> GetScancodeTable();

// Mouse buttons as virtual keys (SDL button index 1 left, 2 middle, 3 right).
int32_t MouseButtonToVirtualKey(int32_t sdlButton);

// Whether the key or mouse button with that virtual-key code is held now,
// as far as the desktop's events pumped so far tell (false without a
// display).
bool PlatformIsVirtualKeyDown(int32_t virtualKey);
// The same as of the key message taken from the queue last: Shift, Ctrl and
// Alt as they were held when that key was typed, every other key as now.
// Both keys of a quick Shift+Tab may arrive within one frame, Shift's
// release included; the Tab is still handled as Shift+Tab.
bool PlatformIsVirtualKeyDownAtMessage(int32_t virtualKey);
