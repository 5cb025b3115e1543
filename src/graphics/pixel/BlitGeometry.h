#pragma once

// The geometries of the specialised loops: each clips or sets up, walks the
// destination rows and hands every row (or gathered run of samples) to one
// row kernel. Nothing outside either picture is read or written: samples
// are clamped to the source picture.

#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/PixelTypes.h"
#include "graphics/pixel/PolygonSpans.h"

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
// position x by stepX at row position y. Vector levels may replace it.
using SmoothRowFn = void (*)(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t stepX, int32_t y,
                             int32_t n, bool mmx, uint32_t* out);
void SampleSmoothRow(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t stepX, int32_t y, int32_t n,
                     bool mmx, uint32_t* out);
SmoothRowFn GetSmoothRowSse2(); // null where the build has no SSE2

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
