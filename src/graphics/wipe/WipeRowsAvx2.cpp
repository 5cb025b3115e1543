#include "graphics/wipe/WipeRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include "graphics/pixel/PixelLanes.h"
#include "graphics/wipe/WipeRowsSimd.h"

#include <immintrin.h>

#include <algorithm>

namespace {

__m256i LoadWords(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The least and the greatest of eight words, in every lane.
__m256i LeastWord(__m256i v) {
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
}
__m256i GreatestWord(__m256i v) {
    v = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    return _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
}

// Eight lanes a step. Where all eight are inside their rows, read
// neighbouring source columns and lie within four neighbouring source
// rows (a stretch changes rows slowly from column to column), the rows are
// loaded whole and each lane takes its own; any other eight go lane by lane.
void StretchedRowAvx2(const StretchedLanes& lanes, int32_t row, int32_t n, const uint32_t* pixels, int32_t stride,
                      int32_t lastRow, uint32_t* out) {
    const __m256i r = _mm256_set1_epi32(row), zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(lastRow);
    const __m256i lanesUp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2), three = _mm256_set1_epi32(3);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(lanes.position + i);
        const __m256i position = _mm256_loadu_si256(at);
        const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(LoadWords(lanes.top + i), r),
                                                   _mm256_cmpgt_epi32(LoadWords(lanes.bottom + i), r));
        const __m256i columns = LoadWords(lanes.sourceX + i);
        const __m256i sourceRow = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(position, 16), zero), last);
        const __m256i least = LeastWord(sourceRow);
        const int32_t first = _mm256_cvtsi256_si32(columns), top = _mm256_cvtsi256_si32(least);
        const bool together =
            _mm256_movemask_epi8(inside) == -1 &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(columns, _mm256_add_epi32(_mm256_set1_epi32(first), lanesUp))) ==
                -1 &&
            _mm256_cvtsi256_si32(GreatestWord(sourceRow)) - top <= 3;
        if (together) {
            const __m256i band = _mm256_sub_epi32(sourceRow, least);
            // Always four rows (the last repeated at the picture's foot),
            // so that no branch depends on how many there are.
            const uint32_t* from = pixels + first;
            auto rowAt = [&](int32_t k) {
                return _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(from + ptrdiff_t(std::min(top + k, lastRow)) * stride));
            };
            __m256i v = rowAt(0);
            v = _mm256_blendv_epi8(v, rowAt(1), _mm256_cmpeq_epi32(band, one));
            v = _mm256_blendv_epi8(v, rowAt(2), _mm256_cmpeq_epi32(band, two));
            v = _mm256_blendv_epi8(v, rowAt(3), _mm256_cmpeq_epi32(band, three));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        } else {
            alignas(32) int32_t rowsOf[8], inOf[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(rowsOf), sourceRow);
            _mm256_store_si256(reinterpret_cast<__m256i*>(inOf), inside);
            for (int32_t j = 0; j < 8; ++j)
                if (inOf[j]) out[i + j] = pixels[rowsOf[j] * stride + lanes.sourceX[i + j]];
        }
        _mm256_storeu_si256(at, _mm256_add_epi32(position, LoadWords(lanes.step + i)));
    }
    if (i == n) return;
    const StretchedLanes rest{lanes.top + i, lanes.bottom + i, lanes.sourceX + i, lanes.step + i, lanes.position + i};
    StretchedRowPlain(rest, row, n - i, pixels, stride, lastRow, out + i);
}

} // namespace

NoiseTurnFn GetNoiseTurnAvx2() { return &CWipeRows<PixelsAvx2>::NoiseTurn; }
StretchedRowFn GetStretchedRowAvx2() { return &StretchedRowAvx2; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return &CWipeRows<PixelsAvx2>::KeepUnpicked; }
CopyPickedFn GetCopyPickedAvx2() { return &CWipeRows<PixelsAvx2>::CopyPicked; }
#else
NoiseTurnFn GetNoiseTurnAvx2() { return nullptr; }
StretchedRowFn GetStretchedRowAvx2() { return nullptr; }
KeepUnpickedFn GetKeepUnpickedAvx2() { return nullptr; }
CopyPickedFn GetCopyPickedAvx2() { return nullptr; }
#endif
