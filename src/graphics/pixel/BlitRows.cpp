/*
 * Supplies the row functions that blend a run of source pixels into a destination run under one
 * weight, and picks one for a kernel and vector level. Kernels numbered below kVectorKernelCount
 * come from a shared template, instantiated here with a lane type in plain C++; the rest apply a
 * per-pixel function built on OverPixel. GetRowFn tries AVX2, then SSE2, then the tables here.
 */
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/RowLoop.h"

#include <algorithm>

namespace {

// One pixel as four 16-bit lanes, emulating the vector units lane by lane;
// the plain code of every kernel.
struct LanesScalar {
    static constexpr int kPixels = 1;
    // Lanes run blue, green, red, alpha from the low byte up. Results wrap at 16 bits, and the
    // signed operations read the same bits as int16_t.
    uint16_t l[4];

    template <class F>
    static LanesScalar Map(LanesScalar a, LanesScalar b, F f) {
        LanesScalar r;
        for (int i = 0; i < 4; ++i) r.l[i] = uint16_t(f(a.l[i], b.l[i]));
        return r;
    }
    static LanesScalar Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) { return {{b, g, r, a}}; }
    static LanesScalar Add(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint32_t x, uint32_t y) { return x + y; });
    }
    static LanesScalar Sub(LanesScalar a, LanesScalar b) {
        // 10 - 20 is stored as 0xFFF6, which Min, Max, Sar and Pack read as -10.
        return Map(a, b, [](uint32_t x, uint32_t y) { return x - y; });
    }
    static LanesScalar MulLo(LanesScalar a, LanesScalar b) {
        // The uint32_t parameters matter: uint16_t operands would promote to int, and 65535 *
        // 65535 overflows that.
        return Map(a, b, [](uint32_t x, uint32_t y) { return x * y; });
    }
    static LanesScalar And(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint32_t x, uint32_t y) { return x & y; });
    }
    static LanesScalar Or(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint32_t x, uint32_t y) { return x | y; });
    }
    static LanesScalar Min(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint16_t x, uint16_t y) { return std::min(int16_t(x), int16_t(y)); });
    }
    static LanesScalar Max(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint16_t x, uint16_t y) { return std::max(int16_t(x), int16_t(y)); });
    }
    static LanesScalar CmpGt(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint16_t x, uint16_t y) { return int16_t(x) > int16_t(y) ? 0xFFFF : 0; });
    }
    static LanesScalar CmpEq(LanesScalar a, LanesScalar b) {
        return Map(a, b, [](uint16_t x, uint16_t y) { return x == y ? 0xFFFF : 0; });
    }
    static LanesScalar Select(LanesScalar m, LanesScalar a, LanesScalar b) {
        LanesScalar r;
        // Works bit by bit, so a mask lane must be 0 or 0xFFFF, as the compares give, to choose a
        // whole lane.
        for (int i = 0; i < 4; ++i) r.l[i] = uint16_t((m.l[i] & a.l[i]) | (~m.l[i] & b.l[i]));
        return r;
    }
    static LanesScalar Shr(LanesScalar a, int n) {
        return Map(a, a, [n](uint16_t x, uint16_t) { return x >> n; });
    }
    static LanesScalar Sar(LanesScalar a, int n) {
        return Map(a, a, [n](uint16_t x, uint16_t) { return uint16_t(int16_t(x) >> n); });
    }
    static LanesScalar ShrBy(LanesScalar a, LanesScalar n) {
        // Counts above 15 give 0 as in the vector units; a C++ shift by 32 or more would be
        // undefined.
        return Map(a, n, [](uint16_t x, uint16_t c) { return c > 15 ? 0 : x >> c; });
    }
    static LanesScalar BroadcastAlpha(LanesScalar a) { return {{a.l[3], a.l[3], a.l[3], a.l[3]}}; }

    static LanesScalar Load(uint32_t p) {
        return {{uint16_t(p & 255), uint16_t((p >> 8) & 255), uint16_t((p >> 16) & 255), uint16_t(p >> 24)}};
    }
    static uint32_t Pack(LanesScalar v) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const int16_t x = int16_t(v.l[i]);
            // Saturates as signed: 300 becomes 255 and 0xFFF6 becomes 0.
            out |= uint32_t(std::clamp<int>(x, 0, 255)) << (8 * i);
        }
        return out;
    }
    static void Load2(const uint32_t* p, LanesScalar& a, LanesScalar& b) {
        a = Load(p[0]);
        b = Load(p[1]);
    }
    static void Store2(uint32_t* p, LanesScalar a, LanesScalar b) {
        p[0] = Pack(a);
        p[1] = Pack(b);
    }
};

// GetRowFn indexes this by enum value, so the macro list must keep the order of RowKernel.
const RowFn kScalarRows[kVectorKernelCount] = {
#define QM_ROW_FN(name) &pixk::RowLoop<pixk::name, LanesScalar>,
    QM_VECTOR_KERNELS(QM_ROW_FN)
#undef QM_ROW_FN
};

// A count of zero or less writes nothing.
template <uint32_t (*Pixel)(uint32_t, uint32_t, uint32_t)>
void PixelRow(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t weight) {
    for (int32_t i = 0; i < count; ++i) dest[i] = Pixel(dest[i], source[i], weight);
}

uint32_t OverFadeP(uint32_t d, uint32_t s, uint32_t o) { return OverPixel(d, s, o, false); }
uint32_t OverFadeM(uint32_t d, uint32_t s, uint32_t o) { return OverPixel(d, s, o, true); }
uint32_t OverAlphaP(uint32_t d, uint32_t s, uint32_t) {
    const uint32_t a = s >> 24;
    // Weight 255 is short of 256, so blending 200 over an opaque 0 would give 199; opaque sources
    // are copied instead.
    return a == 255 ? s : OverPixel(d, s, a, false);
}
// Has no opaque shortcut, so that 199 stands here.
uint32_t OverAlphaM(uint32_t d, uint32_t s, uint32_t) { return OverPixel(d, s, s >> 24, true); }
uint32_t OverAlphaFadeP(uint32_t d, uint32_t s, uint32_t o) {
    // The + 1 lets alpha 255 pass the opacity on unchanged: 256 * o >> 8 is o.
    return OverPixel(d, s, (((s >> 24) + 1) * o) >> 8, false);
}
uint32_t OverAlphaFadeM(uint32_t d, uint32_t s, uint32_t o) {
    const uint32_t a = s >> 24;
    // Without the + 1, alpha 255 at opacity 128 gives weight 127.
    return a == 0 ? d : OverPixel(d, s, (a * o) >> 8, true);
}
uint32_t FillOverM(uint32_t d, uint32_t s, uint32_t a) { return OverPixel(d, s, a, true, false); }

// Same order as the enum from kVectorKernelCount on.
const RowFn kPixelRows[kRowKernelCount - kVectorKernelCount] = {
    &PixelRow<OverFadeP>,      &PixelRow<OverFadeM>,      &PixelRow<OverAlphaP>, &PixelRow<OverAlphaM>,
    &PixelRow<OverAlphaFadeP>, &PixelRow<OverAlphaFadeM>, &PixelRow<FillOverM>};

} // namespace

// Blends s over d with weight w and computes the resulting alpha. Over an opaque destination, 200
// over 100 at w = 128 gives 150. Otherwise the destination keeps k: da = 128 and w = 128 give k =
// 64 and alpha t = 192. For w from 1 to 255, t stays within 1..255.
uint32_t OverPixel(uint32_t d, uint32_t s, uint32_t w, bool mmx, bool opaqueCase) {
    if (w == 0) return d;
    const uint32_t da = d >> 24;
    if (da == 0) return WithAlpha(s, w);
    if (da == 255 && opaqueCase)
        return MapRgb(255, [&](int sh) { return (Channel(s, sh) * w + Channel(d, sh) * (256 - w)) >> 8; });
    const uint32_t k = (da * (256 - w)) >> 8, t = w + k;
    if (mmx) {
        // Drops eight bits before the reciprocal and keeps 16-bit products, so low bits can differ
        // from the plain path below.
        const uint32_t r = g_reciprocalTable[t] & 0xFFFFu;
        return MapRgb(t,
                      [&](int sh) { return ((((Channel(s, sh) * w + Channel(d, sh) * k) >> 8) * r) & 0xFFFFu) >> 8; });
    }
    return MapRgb(t, [&](int sh) { return ((Channel(s, sh) * w + Channel(d, sh) * k) * g_reciprocalTable[t]) >> 16; });
}

RowFn GetRowFn(RowKernel kernel, VectorLevel level) {
    const int k = static_cast<int>(kernel);
    // Tested first because these two lie beyond the vector kernels and would otherwise always get
    // the pixel rows.
    if (kernel == RowKernel::OverAlphaP || kernel == RowKernel::OverAlphaFadeP) {
        // Plain arithmetic, with vector rows for the common destinations.
        const bool fade = kernel == RowKernel::OverAlphaFadeP;
        RowFn row = level >= VectorLevel::Avx2 ? GetOverAlphaRowAvx2(fade) : nullptr;
        if (!row && level >= VectorLevel::Sse2) row = GetOverAlphaRowSse2(fade);
        if (row) return row;
    }
    if (k >= kVectorKernelCount) return kPixelRows[k - kVectorKernelCount];
    const RowFn* table = nullptr;
    if (level >= VectorLevel::Avx2) table = GetRowsAvx2();
    // A null AVX2 table falls through to SSE2, and a null there to the scalar rows.
    if (!table && level >= VectorLevel::Sse2) table = GetRowsSse2();
    return table ? table[k] : kScalarRows[k];
}

RowFn GetRowFn(RowKernel kernel) { return GetRowFn(kernel, GetVectorLevel()); }
