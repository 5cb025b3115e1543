// Row kernels on AVX2: four pixels per 256-bit vector of 16-bit lanes. The
// unpacking and packing work within 128-bit halves, so pixel order survives.

#include "graphics/pixel/BlitRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "graphics/pixel/RowLoop.h"

#include <immintrin.h>

namespace {

struct LanesAvx2 {
    static constexpr int kPixels = 4;
    __m256i v;

    static LanesAvx2 Pattern(uint16_t b, uint16_t g, uint16_t r, uint16_t a) {
        return {_mm256_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a),
                                  short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a))};
    }
    static LanesAvx2 Add(LanesAvx2 a, LanesAvx2 b) { return {_mm256_add_epi16(a.v, b.v)}; }
    static LanesAvx2 Sub(LanesAvx2 a, LanesAvx2 b) { return {_mm256_sub_epi16(a.v, b.v)}; }
    static LanesAvx2 MulLo(LanesAvx2 a, LanesAvx2 b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
    static LanesAvx2 And(LanesAvx2 a, LanesAvx2 b) { return {_mm256_and_si256(a.v, b.v)}; }
    static LanesAvx2 Or(LanesAvx2 a, LanesAvx2 b) { return {_mm256_or_si256(a.v, b.v)}; }
    static LanesAvx2 Min(LanesAvx2 a, LanesAvx2 b) { return {_mm256_min_epi16(a.v, b.v)}; }
    static LanesAvx2 Max(LanesAvx2 a, LanesAvx2 b) { return {_mm256_max_epi16(a.v, b.v)}; }
    static LanesAvx2 CmpGt(LanesAvx2 a, LanesAvx2 b) { return {_mm256_cmpgt_epi16(a.v, b.v)}; }
    static LanesAvx2 CmpEq(LanesAvx2 a, LanesAvx2 b) { return {_mm256_cmpeq_epi16(a.v, b.v)}; }
    static LanesAvx2 Select(LanesAvx2 m, LanesAvx2 a, LanesAvx2 b) {
        return {_mm256_or_si256(_mm256_and_si256(m.v, a.v), _mm256_andnot_si256(m.v, b.v))};
    }
    static LanesAvx2 Shr(LanesAvx2 a, int n) { return {_mm256_srl_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesAvx2 Sar(LanesAvx2 a, int n) { return {_mm256_sra_epi16(a.v, _mm_cvtsi32_si128(n))}; }
    static LanesAvx2 ShrBy(LanesAvx2 a, LanesAvx2 n) {
        return {_mm256_srl_epi16(a.v, _mm_cvtsi32_si128(_mm256_extract_epi16(n.v, 0)))};
    }
    static LanesAvx2 BroadcastAlpha(LanesAvx2 a) {
        return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a.v, 0xFF), 0xFF)};
    }
    static void Load2(const uint32_t* p, LanesAvx2& a, LanesAvx2& b) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i zero = _mm256_setzero_si256();
        a.v = _mm256_unpacklo_epi8(x, zero);
        b.v = _mm256_unpackhi_epi8(x, zero);
    }
    static void Store2(uint32_t* p, LanesAvx2 a, LanesAvx2 b) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(a.v, b.v));
    }
};

const RowFn kRows[kVectorKernelCount] = {
#define QM_ROW_FN(name) &pixk::RowLoop<pixk::name, LanesAvx2>,
    QM_VECTOR_KERNELS(QM_ROW_FN)
#undef QM_ROW_FN
};

} // namespace

const RowFn* GetRowsAvx2() { return kRows; }

#else

const RowFn* GetRowsAvx2() { return nullptr; }

#endif
