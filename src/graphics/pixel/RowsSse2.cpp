// Row kernels on SSE2: two pixels per 128-bit vector of 16-bit lanes.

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
    static LanesSse2 BroadcastAlpha(LanesSse2 a) {
        return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(a.v, 0xFF), 0xFF)};
    }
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

} // namespace

const RowFn* GetRowsSse2() { return kRows; }

#else

const RowFn* GetRowsSse2() { return nullptr; }

#endif
