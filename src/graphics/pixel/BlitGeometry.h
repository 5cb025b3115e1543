#pragma once

// The geometries of the specialised loops: each clips or sets up, walks the
// destination rows and hands every row (or gathered run of samples) to one
// row kernel. Nothing outside either picture is read or written: samples
// are clamped to the source picture.

#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/PixelTypes.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>
#include <memory>
#include <vector>

// Which row kernel a loop runs on each of its processor paths.
struct LoopKernels {
    RowKernel plain;
    RowKernel mmx;
    RowKernel sse;
    bool hasMmx;
    bool hasSse;
};
constexpr LoopKernels PlainOnly(RowKernel k) { return {k, k, k, false, false}; }
constexpr LoopKernels WithMmx(RowKernel plain, RowKernel mmx) { return {plain, mmx, mmx, true, false}; }
constexpr LoopKernels WithSse(RowKernel plain, RowKernel mmx, RowKernel sse) { return {plain, mmx, sse, true, true}; }
constexpr LoopKernels SseOnly(RowKernel plain, RowKernel sse) { return {plain, sse, sse, false, true}; }

// The kernel for the current switches, and whether the MMX arithmetic of
// bilinear sampling (two roundings) applies.
RowFn ChooseRow(const LoopKernels& kernels, bool* mmxPath = nullptr);

void RunUnscaled(RowFn row, uint32_t weight, const PixelSurface& source, const IntRect* sourceRect,
                 const PixelSurface& dest, int32_t x, int32_t y, const IntRect* clip);

// Destination columns an unscaled draw keeps to on every row: `count` spans
// [edges[2i], edges[2i + 1]) moved by `shift`, ascending and not
// overlapping. While a CKeptColumns is alive on a thread, the unscaled row
// walks of that thread (RunUnscaled, BlitWithOp) hand each row to their
// kernel span by span and leave the other columns alone; every kernel's
// pixel depends only on its own destination and source pixels, so each drawn
// pixel is the one a draw of the whole row gives. A pattern of many narrow
// columns is then one draw walked row after row, instead of one tall narrow
// draw per column.
struct ColumnSpans {
    const int32_t* edges = nullptr;
    int32_t count = 0;
    int64_t shift = 0;
};
class CKeptColumns {
public:
    explicit CKeptColumns(const ColumnSpans& spans);
    ~CKeptColumns();
    CKeptColumns(const CKeptColumns&) = delete;
    CKeptColumns& operator=(const CKeptColumns&) = delete;

private:
    const ColumnSpans* m_previous;
    ColumnSpans m_spans;
};
// The spans in force on this thread, or null.
const ColumnSpans* GetKeptColumns();

// Calls f(offset from left, width) for each piece of the destination
// columns [left, right) inside `spans` (the whole width when null).
template <class F> void ForEachKeptPiece(const ColumnSpans* spans, int32_t left, int32_t right, F f) {
    if (!spans) {
        if (right > left) f(0, right - left);
        return;
    }
    for (int32_t i = 0; i < spans->count; ++i) {
        const int64_t a = std::max<int64_t>(spans->edges[2 * i] + spans->shift, left);
        const int64_t b = std::min<int64_t>(spans->edges[2 * i + 1] + spans->shift, right);
        if (a < b) f(int32_t(a - left), int32_t(b - a));
    }
}

void RunScaled(RowFn row, uint32_t weight, const DoubleRect* destRect, const IntRect* sourceRect,
               const PixelSurface& dest, const PixelSurface& source, const IntRect* clip);
void RunPoly(RowFn row, uint32_t weight, const PolyRequest& request);
void RunScaledSmooth(RowFn row, uint32_t weight, bool mmxSample, const PixelSurface& dest, const DoubleRect* destRect,
                     const PixelSurface& source, const IntRect* sourceRect, const IntRect* clip);
void RunPolySmooth(RowFn row, uint32_t weight, bool mmxSample, const PolyRequest& request);

// Bilinear samples of the specialised loops. Positions are 16.16; limits
// inclusive (scaled) or the whole picture (polygon).
uint32_t SampleScaledSmooth(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t y, bool mmx);
uint32_t SamplePolySmooth(const PixelSurface& source, int32_t u, int32_t v, bool mmx);
// n bilinear samples of one destination row of a scaled copy, from column
// position x by stepX at row position y: the plain code, one sample at a time.
void SampleSmoothRow(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t stepX, int32_t y, int32_t n,
                     bool mmx, uint32_t* out);

// The vector levels split a bilinear sample into two passes. The horizontal
// pass mixes one source row at every destination column of the blit,
// h = p[j] * (256 - f) + p[j + 1] * f per 16-bit lane (exact: h <= 65280),
// so a source row is mixed once for all the destination rows that sample
// it. The vertical pass mixes two such rows by fy as Bilinear4 does.
struct SmoothColumns {
    const int32_t* index;   // j per column; j + 1 is inside the row as well
    const uint16_t* weight; // f per column (0..256), four times over
    int32_t count;          // columns; both arrays run on to a multiple of 8
    // Whether index[c] = index[0] + 2c for every c < count (a halving): the
    // pairs of neighbouring columns then lie side by side in the row, and
    // the vector passes load them whole instead of pair by pair.
    bool halving = false;
};
struct SmoothPasses {
    // Writes 4 lanes per column, for every column up to the multiple of 8.
    void (*horizontal)(const uint32_t* row, const SmoothColumns& columns, uint16_t* out);
    // Writes exactly n samples; upper and lower run on to a multiple of 8.
    void (*vertical)(const uint16_t* upper, const uint16_t* lower, uint32_t fy, int32_t n, bool mmx, uint32_t* out);
};
// The plain passes keep their own lane order (blue and red in one 32-bit
// word, green and alpha in the next), which only their vertical pass reads.
const SmoothPasses* GetSmoothPassesPlain();
const SmoothPasses* GetSmoothPassesSse2(); // null where the build has no such unit
const SmoothPasses* GetSmoothPassesAvx2();
// The passes of a vector level (the plain ones for Scalar).
const SmoothPasses* GetSmoothPasses(VectorLevel level);

// n bilinear samples of a polygon span from (u, v) stepping by (du, dv),
// 16.16: each SamplePolySmooth's sample of the position held within int32 / 2
// as the polygon loops hold it. The vector levels mix whole blocks whose
// four neighbours all lie inside the picture at once and take the plain
// sample elsewhere; every level gives the plain level's samples.
using PolySmoothRunFn = void (*)(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n,
                                 bool mmx, uint32_t* out);
void PolySmoothRunPlain(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n, bool mmx,
                        uint32_t* out);
PolySmoothRunFn GetPolySmoothRunSse2(); // null where the build has no such unit
PolySmoothRunFn GetPolySmoothRunAvx2();
PolySmoothRunFn GetPolySmoothRun(VectorLevel level);
// One sample of a run (the plain level's).
uint32_t PolySmoothPixel(const PixelSurface& source, int64_t u, int64_t v, bool mmx);
// Whether the first and the (n - 1)th sample from (u, v) have all four
// neighbours inside the picture, and with them every sample between (the
// positions are linear). Vector blocks also need a picture narrower and
// lower than 32768, so that a pixel's offset is one 16-bit product.
bool PolyBlockInside(const PixelSurface& source, int64_t u, int64_t v, int32_t du, int32_t dv, int32_t n);

// dst[i] = src[columns[i]] for n pixels (columns inside a source row of
// sourceWidth pixels): the nearest scaled copy's row. The AVX2 form moves
// each run of 8 columns that lies within 8 neighbouring source pixels (every
// enlargement) by one load and one permute.
using ColumnCopyFn = void (*)(uint32_t* dst, const uint32_t* src, const int32_t* columns, int32_t n,
                              int32_t sourceWidth);
void ColumnCopyPlain(uint32_t* dst, const uint32_t* src, const int32_t* columns, int32_t n, int32_t sourceWidth);
ColumnCopyFn GetColumnCopyAvx2(); // null where the build has no such unit
ColumnCopyFn GetColumnCopy(VectorLevel level);

// The columns a nearest scaled row samples: columns[i] = clamp(left +
// ((start + i * step) >> 16), 0, lastColumn) for i < n. The AVX2 form works
// in 32-bit lanes and takes only rows whose positions fit them (else it
// leaves them to the plain form).
using ColumnTableFn = void (*)(int32_t* columns, int32_t n, int64_t left, int64_t start, int64_t step,
                               int32_t lastColumn);
void ColumnTablePlain(int32_t* columns, int32_t n, int64_t left, int64_t start, int64_t step, int32_t lastColumn);
ColumnTableFn GetColumnTableAvx2(); // null where the build has no such unit
ColumnTableFn GetColumnTable(VectorLevel level);

// Whether two pictures' pixel memory overlaps.
bool SharePixels(const PixelSurface& a, const PixelSurface& b);

// The samples of a bilinear scaled blit, row by row, on the current vector
// level. Every level gives the samples of SampleSmoothRow. A source that
// shares the destination's pixels is sampled as it stands at each call.
class CSmoothSampler {
public:
    // The column tables and mixed rows are borrowed from a set each thread
    // keeps, so a draw takes nothing from the heap once the widest one has
    // been seen; a sampler begun while another holds the set uses its own.
    CSmoothSampler();
    ~CSmoothSampler();
    CSmoothSampler(const CSmoothSampler&) = delete;
    CSmoothSampler& operator=(const CSmoothSampler&) = delete;
    // Sets up the blit; false when nothing is drawn.
    bool Begin(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
               const IntRect* sourceRect, const IntRect* clip, bool mmx);
    // The destination pixels the blit covers.
    const IntRect& Dest() const { return m_blit.dest; }
    // Moves to destination row r (Dest().top <= r < Dest().bottom).
    void SetRow(int32_t r);
    // n samples of the current row from column Dest().left + from on;
    // from is a multiple of 8 unless the source shares the destination's
    // pixels.
    void Sample(int32_t from, int32_t n, uint32_t* out) const;

private:
    // The slot of the mixed source row k, mixing it when no slot holds it;
    // a slot holding `keep` is not reused.
    int FetchRow(int32_t k, int32_t keep);

    ScaledBlit m_blit;
    IntRect m_limits;
    PixelSurface m_source;
    bool m_mmx = false;
    const SmoothPasses* m_passes = nullptr;
    struct Tables {
        std::vector<int32_t> index;
        std::vector<uint16_t> weight;
        std::vector<uint16_t> mixed[2];
    };
    static Tables& ThreadTables(bool*& busy);
    bool* m_busy = nullptr; // the thread's set is held by this sampler
    std::unique_ptr<Tables> m_own;
    Tables* m_tables = nullptr;
    int32_t m_mixedRow[2] = {-1, -1};
    bool m_halving = false; // the columns step by two source pixels
    int32_t m_y = 0;
    uint32_t m_fy = 0;
    const uint16_t* m_upper = nullptr;
    const uint16_t* m_lower = nullptr;
};

// The four-sample mix: one rounding (plain) or two (MMX).
uint32_t Bilinear4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy, bool mmx);
uint32_t Bilinear2(uint32_t p0, uint32_t p1, uint32_t f);

// Builds the textured edge table of a polygon request (clipped to the
// destination and the request's clip) and calls f(row, span) for every row
// whose span holds pixels. Nothing happens for an empty source.
bool BeginPolyTex(const PolyRequest& request, IntRect& clip, int32_t& first, int32_t& last);
template <class F>
void ForEachSpanTex(const PolyRequest& request, F f) {
    IntRect clip;
    int32_t first, last;
    if (!BeginPolyTex(request, clip, first, last)) return;
    for (int32_t r = first; r <= last; ++r) {
        PolySpan span;
        if (GetSpanTex(r, clip, span)) f(r, span);
    }
}

// Gathered runs are at most this long.
constexpr int32_t kGatherChunk = 256;
