// The vector rows on SSE2: four pixels per 128-bit vector.

#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/MixRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "graphics/pixel/PixelLanes.h"
#include "graphics/pixel/RowsSimd.h"

using RowsSse2 = CVectorRows<PixelsSse2>;

const RowFn* GetRowsSse2() { return RowsSse2::kRows; }
RowFn GetOverAlphaRowSse2(bool fade) { return RowsSse2::OverAlphaRow(fade); }
// The vertical pass loads whole blocks of four columns, even for the tail: with n = 5, both
// intermediate rows must be readable through eight columns.
const SmoothPasses* GetSmoothPassesSse2() { return &RowsSse2::kSmoothPasses; }
PolySmoothRunFn GetPolySmoothRunSse2() { return &RowsSse2::PolySmoothRun; }
// Weights run 0..256: 256 yields a's colour exactly, 0 yields b's, and dest keeps its alpha.
WeightedMixFn GetWeightedMixSse2() { return &RowsSse2::WeightedMix; }
TableMixFn GetTableMixSse2() { return &RowsSse2::TableMix; }
FadeTowardFn GetFadeTowardSse2() { return &RowsSse2::FadeToward; }

#else

// Null means this processor family has no such rows, so callers must test each pointer before
// indexing or calling it.
const RowFn* GetRowsSse2() { return nullptr; }
RowFn GetOverAlphaRowSse2(bool) { return nullptr; }
const SmoothPasses* GetSmoothPassesSse2() { return nullptr; }
PolySmoothRunFn GetPolySmoothRunSse2() { return nullptr; }
WeightedMixFn GetWeightedMixSse2() { return nullptr; }
TableMixFn GetTableMixSse2() { return nullptr; }
FadeTowardFn GetFadeTowardSse2() { return nullptr; }

#endif
