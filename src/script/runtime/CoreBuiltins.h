#pragma once
#include "script/value/CBuiltinFunction.h"

#include <string>

// The core library: the built-ins every expression reaches by an unqualified
// name when its host offers no function of that name.

// Fills the core map once per run; later calls return at once. Creating the
// random built-ins seeds the shared generator from the clock unless a script
// seeded it already.
void RegisterCoreBuiltins();
// The core map, filled on first use.
CBuiltinMap& GetCoreBuiltins();
// Whether the core built-in of that name works on the variables of the code
// that calls it (Operate compiles its text against them): such a built-in
// runs in the caller's environment, never in that of a host the call is
// passed on to.
bool ReadsCallerVariables(const std::string& name);

// Colour helpers of the library, on 0..255 channels.
void HsbToRgb(int hue, int saturation, int brightness, int& red, int& green, int& blue);
void RgbToHsb(int red, int green, int blue, int& hue, int& saturation, int& brightness);
// Each of the four channels of `a` becomes a × b / 255.
uint32_t MultiplyColor(uint32_t a, uint32_t b);
// A copy with "&" before every single-byte punctuation character, so any
// text shows literally inside "&" markup. Double-byte characters pass as
// they are.
std::string EscapePunctuation(const std::string& text);
