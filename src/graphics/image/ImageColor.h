#pragma once
#include <cstdint>

// Small helpers on 32-bit ARGB colours (0xAARRGGBB). The colour changes in place.

// Blue, green and red each become min(c + add, 255); the alpha of c stays.
void ColorAddSaturate(uint32_t add, uint32_t& c);
// Blue, green and red each become floor(c × m / 255), per channel of m; the
// alpha of c stays.
void ColorModulateRGB(uint32_t& c, uint32_t m);
// All four bytes become floor(c × m / 255), per channel of m.
void ColorModulate(uint32_t& c, uint32_t m);
// Blue, green and red each become trunc(c × factor); the alpha stays. The
// caller clamps the factor to 0..1.
void ColorScale(double factor, uint32_t& c);
// Below low becomes low, above high becomes high; anything else (NaN too) stays.
void ClampDouble(double low, double high, double& value);
