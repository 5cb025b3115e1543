/*
 * Arithmetic on packed 32-bit colours, one byte at a time: the colour functions take a channel out
 * by shift, compute it in a wider type and build the result in a local word that replaces the
 * caller's colour at the end.
 */
#include "graphics/image/ImageColor.h"

namespace {
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
} // namespace

void ColorAddSaturate(uint32_t add, uint32_t& c) {
    uint32_t result = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // 200 + 100 gives 300 and is stored as 255; without the cap the ninth bit would spill into
        // the next channel.
        uint32_t sum = Channel(c, shift) + Channel(add, shift);
        result |= (sum > 255 ? 255 : sum) << shift;
    }
    c = result;
}

void ColorModulateRGB(uint32_t& c, uint32_t m) {
    uint32_t result = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (Channel(c, shift) * Channel(m, shift) / 255) << shift;
    c = result;
}

void ColorModulate(uint32_t& c, uint32_t m) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= (Channel(c, shift) * Channel(m, shift) / 255) << shift;
    c = result;
}

void ColorScale(double factor, uint32_t& c) {
    uint32_t result = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // The cast below drops the fraction: 255 × 0.5 is 127.5 and becomes 127.
        double scaled = static_cast<double>(Channel(c, shift)) * factor;
        // A factor outside 0..1 is the caller's fault; keep the byte in range
        // rather than overflow the conversion.
        if (!(scaled >= 0.0)) scaled = 0.0;
        if (scaled > 255.0) scaled = 255.0;
        result |= static_cast<uint32_t>(scaled) << shift;
    }
    c = result;
}

void ClampDouble(double low, double high, double& value) {
    if (value < low) value = low;
    else if (value > high) value = high;
}
