#include "graphics/draw/PolySmoothCopy.h"

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/PixelPaths.h"

#include <algorithm>

namespace {
// Two channels (bytes 0 and 2, or 1 and 3) in the halves of a 64-bit word: a
// horizontal mix stays below 2^16 and a vertical one below 2^24 per half.
inline uint64_t Spread(uint32_t p) { return (p & 0xFFu) | (uint64_t(p & 0xFF0000u) << 16); }

inline uint32_t MixPair(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy, bool mmx) {
    constexpr uint64_t kLow = 0x000000FF000000FFull;
    const uint64_t h0 = Spread(p00) * (256 - fx) + Spread(p01) * fx;
    const uint64_t h1 = Spread(p10) * (256 - fx) + Spread(p11) * fx;
    const uint64_t c = mmx ? ((((h0 >> 8) & kLow) * (256 - fy) + ((h1 >> 8) & kLow) * fy) >> 8) & kLow
                           : ((h0 * (256 - fy) + h1 * fy) >> 16) & kLow;
    return uint32_t(c) | uint32_t(c >> 16);
}

// The engine's bilinear sample (one rounding, or two in the MMX arithmetic)
// of four neighbours known to lie inside the picture.
inline uint32_t Mix4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy, bool mmx) {
    return MixPair(p00, p01, p10, p11, fx, fy, mmx) | MixPair(p00 >> 8, p01 >> 8, p10 >> 8, p11 >> 8, fx, fy, mmx) << 8;
}
} // namespace

void BlitPolySmoothInterior(const PolyRequest& request) {
    const PixelSurface& source = request.source;
    if (SharePixels(source, request.dest)) {
        BlitPolySmooth(request);
        return;
    }
    // The arithmetic BlitPolySmooth takes now (its copy row has MMX and plain
    // forms only).
    const bool mmx = ChoosePixelPath(false, true) != PixelPath::Plain;
    auto fixed = [](int64_t p) { return int32_t(std::clamp<int64_t>(p, INT32_MIN / 2, INT32_MAX / 2)); };
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        uint32_t* dst = request.dest.Row(r);
        int64_t u = span.u, v = span.v;
        for (int32_t x = span.x; x < span.end; ++x, u += span.du, v += span.dv) {
            const int64_t uu = int64_t(fixed(u)) - 32767, vv = int64_t(fixed(v)) - 32767;
            const int64_t x0 = uu >> 16, y0 = vv >> 16;
            // Inside the picture the engine's edge rules change nothing.
            if (x0 >= 0 && x0 + 1 < source.width && y0 >= 0 && y0 + 1 < source.height) {
                const uint32_t* top = source.Row(int32_t(y0)) + x0;
                const uint32_t* bottom = top + source.width;
                dst[x] = Mix4(top[0], top[1], bottom[0], bottom[1], uint32_t(uu >> 8) & 255, uint32_t(vv >> 8) & 255,
                              mmx);
            } else {
                dst[x] = SamplePolySmooth(source, fixed(u), fixed(v), mmx);
            }
        }
    });
}
