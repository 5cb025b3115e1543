#pragma once
#include <cstdint>
#include <string>

// Names of keys as scripts write them ("Enter", "F1", "NumPad5"), mapped to
// virtual-key codes, the engine's key numbering.

// The code of a named key; an unknown name (names are case-sensitive) is an
// internal fault and ends the program.
int32_t KeyNameToCode(const std::string& name);
// The first name, in ascending name order, with that code; "" when none.
std::string KeyCodeToName(int32_t code);
