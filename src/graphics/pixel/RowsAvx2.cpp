// The vector rows on AVX2: eight pixels per 256-bit vector; and the column
// copy, which only AVX2 has a vector form of.

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/MixRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "graphics/pixel/PixelLanes.h"
#include "graphics/pixel/RowsSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>

using RowsAvx2 = CVectorRows<PixelsAvx2>;

namespace {

// Eight columns a step where they lie within the eight source pixels from
// the first of them (each lane's distance from it is 0..7): one load and one
// permute; within sixteen, two of each. Other runs, and runs whose pixels
// would pass the row's end, are copied column by column.
void ColumnCopyAvx2(uint32_t* dst, const uint32_t* src, const int32_t* columns, int32_t n, int32_t sourceWidth) {
    const __m256i far = _mm256_set1_epi32(~7), farther = _mm256_set1_epi32(~15);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t first = columns[i];
        const __m256i offsets = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)),
                                                 _mm256_set1_epi32(first));
        if (first <= sourceWidth - 8 && _mm256_testz_si256(offsets, far)) {
            const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permutevar8x32_epi32(pixels, offsets));
        } else if (first <= sourceWidth - 16 && _mm256_testz_si256(offsets, farther)) {
            // Within 16 pixels (a reduction down to half): two loads, each
            // lane taking its pixel from the one its offset's bit 3 names.
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first + 8));
            const __m256 pick = _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28));
            const __m256 pixels = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, offsets)),
                                                   _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, offsets)),
                                                   pick);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_castps_si256(pixels));
        } else {
            for (int32_t k = i; k < i + 8; ++k) dst[k] = src[columns[k]];
        }
    }
    for (; i < n; ++i) dst[i] = src[columns[i]];
}

// Eight columns a step in 32-bit lanes, where every position of the row
// and every column before the clamp fit them.
void ColumnTableAvx2(int32_t* columns, int32_t n, int64_t left, int64_t start, int64_t step, int32_t lastColumn) {
    const int64_t end = start + int64_t(std::max(n, 1) - 1) * step;
    if (start < 0 || step < 0 || end > INT32_MAX || left < -(int64_t(1) << 30) || left > (int64_t(1) << 30)) {
        ColumnTablePlain(columns, n, left, start, step, lastColumn);
        return;
    }
    const __m256i base = _mm256_set1_epi32(int32_t(left)), zero = _mm256_setzero_si256();
    const __m256i last = _mm256_set1_epi32(lastColumn), advance = _mm256_set1_epi32(int32_t(step * 8));
    __m256i position = _mm256_add_epi32(_mm256_set1_epi32(int32_t(start)),
                                        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                           _mm256_set1_epi32(int32_t(step))));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, position = _mm256_add_epi32(position, advance)) {
        const __m256i column = _mm256_add_epi32(base, _mm256_srli_epi32(position, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + i),
                            _mm256_min_epi32(_mm256_max_epi32(column, zero), last));
    }
    ColumnTablePlain(columns + i, n - i, left, start + int64_t(i) * step, step, lastColumn);
}

} // namespace

const RowFn* GetRowsAvx2() { return RowsAvx2::kRows; }
RowFn GetOverAlphaRowAvx2(bool fade) { return RowsAvx2::OverAlphaRow(fade); }
const SmoothPasses* GetSmoothPassesAvx2() { return &RowsAvx2::kSmoothPasses; }
PolySmoothRunFn GetPolySmoothRunAvx2() { return &RowsAvx2::PolySmoothRun; }
WeightedMixFn GetWeightedMixAvx2() { return &RowsAvx2::WeightedMix; }
TableMixFn GetTableMixAvx2() { return &RowsAvx2::TableMix; }
FadeTowardFn GetFadeTowardAvx2() { return &RowsAvx2::FadeToward; }
ColumnCopyFn GetColumnCopyAvx2() { return &ColumnCopyAvx2; }
ColumnTableFn GetColumnTableAvx2() { return &ColumnTableAvx2; }

#else

const RowFn* GetRowsAvx2() { return nullptr; }
RowFn GetOverAlphaRowAvx2(bool) { return nullptr; }
const SmoothPasses* GetSmoothPassesAvx2() { return nullptr; }
PolySmoothRunFn GetPolySmoothRunAvx2() { return nullptr; }
WeightedMixFn GetWeightedMixAvx2() { return nullptr; }
TableMixFn GetTableMixAvx2() { return nullptr; }
FadeTowardFn GetFadeTowardAvx2() { return nullptr; }
ColumnCopyFn GetColumnCopyAvx2() { return nullptr; }
ColumnTableFn GetColumnTableAvx2() { return nullptr; }

#endif
