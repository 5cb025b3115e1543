#pragma once
#include <cstdint>

// Which keys are down right now, by virtual-key code (0..255): the desktop's
// key and button state as of the latest pump, so a query sees the physical
// state even between window messages. SetAsyncKeyDown holds a key down on
// top of that (tests, synthetic input).
void SetAsyncKeyDown(int32_t code, bool down);
bool IsAsyncKeyDown(int32_t code);
// Forgets every held key (the window lost the keyboard).
void ClearAsyncKeys();

// True when the main window is active and the key is down now.
bool IsKeyDownWhileActive(int32_t code);
// The same as of the key message being handled: a key's handler asks this
// for the modifiers typed with it, which may be released by now.
bool IsKeyDownAtMessageWhileActive(int32_t code);
