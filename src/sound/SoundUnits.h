#pragma once
#include <cstdint>

// Conversions from the script sound layer's factors to the voice's units.

// A volume factor product (0..1) in hundredths of a decibel: 2000 × log10(p)
// truncated toward zero; −10000 at or below 0.00001. `silent` is set when
// the result is −10000.
int32_t VolumeFactorToHundredths(double product, bool& silent);

// A pan of −1 (full left) .. +1 (full right) in the voice's −10000 .. 10000:
// the other side is attenuated by −2000 × log10(1 − |pan|), truncated
// toward zero; 10000 when 1 − |pan| ≤ 0.00001.
int32_t PanToDirectSound(double pan);
