// Row kernels on SSE2: two pixels per 128-bit vector of 16-bit lanes.

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "graphics/pixel/RowLoop.h"

#include <emmintrin.h>

namespace {

struct LanesSse2 {
    static constexpr int kPixels = 2;
    __m128i v;

    static LanesSse2 Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
        return {_mm_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a))};
    }
    static LanesSse2 Add(LanesSse2 a, LanesSse2 b) { return {_mm_add_epi16(a.v, b.v)}; }
    static LanesSse2 Sub(LanesSse2 a, LanesSse2 b) { return {_mm_sub_epi16(a.v, b.v)}; }
    static LanesSse2 MulLo(LanesSse2 a, LanesSse2 b) { return {_mm_mullo_epi16(a.v, b.v)}; }
    static LanesSse2 And(LanesSse2 a, LanesSse2 b) { return {_mm_and_si128(a.v, b.v)}; }
    static LanesSse2 Or(LanesSse2 a, LanesSse2 b) { return {_mm_or_si128(a.v, b.v)}; }
    static LanesSse2 Min(LanesSse2 a, LanesSse2 b) { return {_mm_min_epi16(a.v, b.v)}; }
    static LanesSse2 Max(LanesSse2 a, LanesSse2 b) { return {_mm_max_epi16(a.v, b.v)}; }
    static LanesSse2 CmpGt(LanesSse2 a, LanesSse2 b) { return {_mm_cmpgt_epi16(a.v, b.v)}; }
    static LanesSse2 CmpEq(LanesSse2 a, LanesSse2 b) { return {_mm_cmpeq_epi16(a.v, b.v)}; }
    static LanesSse2 Select(LanesSse2 m, LanesSse2 a, LanesSse2 b) {
        return {_mm_or_si128(_mm_and_si128(m.v, a.v), _mm_andnot_si128(m.v, b.v))};
    }
    static LanesSse2 Shr(LanesSse2 a, int n) { return {_mm_srl_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesSse2 Sar(LanesSse2 a, int n) { return {_mm_sra_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesSse2 ShrBy(LanesSse2 a, LanesSse2 n) {
        return {_mm_srl_epi16(a.v, _mm_cvtsi32_si128(_mm_extract_epi16(n.v, 0)))};
    }
    static LanesSse2 BroadcastAlpha(LanesSse2 a) { return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(a.v, 0xFF), 0xFF)}; }
    static void Load2(const uint32_t* p, LanesSse2& a, LanesSse2& b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i zero = _mm_setzero_si128();
        a.v = _mm_unpacklo_epi8(x, zero);
        b.v = _mm_unpackhi_epi8(x, zero);
    }
    static void Store2(uint32_t* p, LanesSse2 a, LanesSse2 b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a.v, b.v));
    }
};

const RowFn kRows[kVectorKernelCount] = {
#define QM_ROW_FN(name) &pixk::RowLoop<pixk::name, LanesSse2>,
    QM_VECTOR_KERNELS(QM_ROW_FN)
#undef QM_ROW_FN
};

// Two bilinear samples at once, exactly as Bilinear4: the horizontal mixes
// h fit 16 bits; the vertical mix splits each h into its high and low bytes
// so every sum stays within 16 bits: (256 A + B) >> 16 = (A + (B >> 8)) >> 8.
void SampleSmoothRowSse2(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t stepX, int32_t y,
                         int32_t n, bool mmx, uint32_t* out) {
    const int32_t k = y >> 16;
    if (k < limits.top || k >= limits.bottom) {
        SampleSmoothRow(source, limits, x, stepX, y, n, mmx, out);
        return;
    }
    const uint32_t* r0 = source.Row(k);
    const uint32_t* r1 = source.Row(k + 1);
    const int fy = (y >> 8) & 255;
    const __m128i wy0 = _mm_set1_epi16(short(256 - fy)), wy1 = _mm_set1_epi16(short(fy));
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(255);
    auto inside = [&](int32_t j) { return limits.left <= j && j < limits.right; };
    int32_t i = 0;
    while (i < n) {
        const int32_t j0 = x >> 16, j1 = (x + stepX) >> 16;
        if (i + 1 < n && inside(j0) && inside(j1)) {
            // Per pixel: its two horizontal neighbours in one 64-bit load,
            // weighted (256 - fx | fx) and folded onto the low half.
            auto horizontal = [&](const uint32_t* row, int32_t j, int f) {
                const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j)), zero);
                const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(short(256 - f)), _mm_set1_epi16(short(f)));
                const __m128i m = _mm_mullo_epi16(p, w);
                return _mm_add_epi16(m, _mm_srli_si128(m, 8));
            };
            const int f0 = (x >> 8) & 255, f1 = ((x + stepX) >> 8) & 255;
            const __m128i h0 = _mm_unpacklo_epi64(horizontal(r0, j0, f0), horizontal(r0, j1, f1));
            const __m128i h1 = _mm_unpacklo_epi64(horizontal(r1, j0, f0), horizontal(r1, j1, f1));
            const __m128i a =
                _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(h0, 8), wy0), _mm_mullo_epi16(_mm_srli_epi16(h1, 8), wy1));
            __m128i result;
            if (mmx) {
                result = _mm_srli_epi16(a, 8);
            } else {
                const __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(h0, low), wy0),
                                                _mm_mullo_epi16(_mm_and_si128(h1, low), wy1));
                result = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_epi16(b, 8)), 8);
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(result, result));
            i += 2;
            x += 2 * stepX;
        } else {
            out[i++] = SampleScaledSmooth(source, limits, x, y, mmx);
            x += stepX;
        }
    }
}

} // namespace

const RowFn* GetRowsSse2() { return kRows; }
SmoothRowFn GetSmoothRowSse2() { return &SampleSmoothRowSse2; }

#else

const RowFn* GetRowsSse2() { return nullptr; }
SmoothRowFn GetSmoothRowSse2() { return nullptr; }

#endif
