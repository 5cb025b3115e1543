#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>

namespace {

int32_t Clamp(int64_t v, int32_t hi) { return int32_t(std::clamp<int64_t>(v, 0, hi)); }

} // namespace

RowFn ChooseRow(const LoopKernels& kernels, bool* mmxPath) {
    const PixelPath path = ChoosePixelPath(kernels.hasSse, kernels.hasMmx);
    if (mmxPath) *mmxPath = path != PixelPath::Plain;
    switch (path) {
    case PixelPath::Sse: return GetRowFn(kernels.sse);
    case PixelPath::Mmx: return GetRowFn(kernels.mmx);
    case PixelPath::Plain: break;
    }
    return GetRowFn(kernels.plain);
}

void RunUnscaled(RowFn row, uint32_t weight, const PixelSurface& source, const IntRect* sourceRect,
                 const PixelSurface& dest, int32_t x, int32_t y, const IntRect* clip) {
    IntRect d, s;
    if (!ClipBlitRects(dest, clip, x, y, source, sourceRect, d, s)) return;
    const int32_t width = d.Width();
    for (int32_t r = 0; r < d.Height(); ++r)
        row(dest.Row(d.top + r) + d.left, source.Row(s.top + r) + s.left, width, weight);
}

void RunScaled(RowFn row, uint32_t weight, const DoubleRect* destRect, const IntRect* sourceRect,
               const PixelSurface& dest, const PixelSurface& source, const IntRect* clip) {
    ScaledBlit b;
    if (!SetupScaledBlit(destRect, sourceRect, dest, source, clip, b)) return;
    uint32_t samples[kGatherChunk];
    int32_t y = b.startY;
    for (int32_t r = b.dest.top; r < b.dest.bottom; ++r, y += b.stepY) {
        const uint32_t* src = source.Row(Clamp(y >> 16, source.height - 1));
        uint32_t* dst = dest.Row(r);
        int64_t col = b.source.left;
        int32_t frac = b.startX;
        for (int32_t x = b.dest.left; x < b.dest.right;) {
            const int32_t n = std::min(kGatherChunk, b.dest.right - x);
            for (int32_t i = 0; i < n; ++i) {
                samples[i] = src[Clamp(col, source.width - 1)];
                frac += b.stepX;
                col += frac >> 16;
                frac &= 0xFFFF;
            }
            row(dst + x, samples, n, weight);
            x += n;
        }
    }
}

bool BeginPolyTex(const PolyRequest& request, IntRect& clip, int32_t& first, int32_t& last) {
    if (!PolygonClip(request.dest, request.clip, clip) || request.source.width <= 0 || request.source.height <= 0)
        return false;
    return BuildPolygonEdgesTex(clip, request.corners, request.texture, first, last);
}

namespace {
// Walks every span of a textured polygon, gathers the samples `sample`(u, v)
// in runs of at most kGatherChunk and hands each run to the row kernel.
template <class Sample>
void RunPolyGathered(RowFn row, uint32_t weight, const PolyRequest& request, Sample sample) {
    uint32_t samples[kGatherChunk];
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end;) {
            const int32_t n = std::min(kGatherChunk, span.end - x);
            for (int32_t i = 0; i < n; ++i, u += span.du, v += span.dv) samples[i] = sample(u, v);
            row(dst + x, samples, n, weight);
            x += n;
        }
    });
}
} // namespace

void RunPoly(RowFn row, uint32_t weight, const PolyRequest& request) {
    const PixelSurface& src = request.source;
    RunPolyGathered(row, weight, request, [&](int64_t u, int64_t v) {
        return src.At(Clamp(u >> 16, src.width - 1), Clamp(v >> 16, src.height - 1));
    });
}

uint32_t Bilinear2(uint32_t p0, uint32_t p1, uint32_t f) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= (((p0 >> sh & 255) * (256 - f) + (p1 >> sh & 255) * f) >> 8) << sh;
    return out;
}

uint32_t Bilinear4(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy, bool mmx) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t h0 = (p00 >> sh & 255) * (256 - fx) + (p01 >> sh & 255) * fx;
        const uint32_t h1 = (p10 >> sh & 255) * (256 - fx) + (p11 >> sh & 255) * fx;
        const uint32_t c = mmx ? (((h0 >> 8) * (256 - fy) + (h1 >> 8) * fy) >> 8) : ((h0 * (256 - fy) + h1 * fy) >> 16);
        out |= c << sh;
    }
    return out;
}

uint32_t SampleScaledSmooth(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t y, bool mmx) {
    const int32_t k = y >> 16, j = x >> 16;
    const uint32_t fy = uint32_t(y >> 8) & 255, fx = uint32_t(x >> 8) & 255;
    const bool rowInside = limits.top <= k && k < limits.bottom;
    const bool colInside = limits.left <= j && j < limits.right;
    const int32_t c = j < limits.left ? limits.left : limits.right;
    if (rowInside) {
        const uint32_t* r0 = source.Row(k);
        const uint32_t* r1 = source.Row(k + 1);
        if (colInside) return Bilinear4(r0[j], r0[j + 1], r1[j], r1[j + 1], fx, fy, mmx);
        return Bilinear2(r0[c], r1[c], fy);
    }
    const uint32_t* rr = source.Row(k < limits.top ? limits.top : limits.bottom);
    if (colInside) return Bilinear2(rr[j], rr[j + 1], fx);
    return rr[c];
}

uint32_t SamplePolySmooth(const PixelSurface& source, int32_t u, int32_t v, bool mmx) {
    const int64_t uu = int64_t(u) - 32767, vv = int64_t(v) - 32767;
    const int64_t x0 = uu >> 16, y0 = vv >> 16;
    const uint32_t fx = uint32_t(uu >> 8) & 255, fy = uint32_t(vv >> 8) & 255;
    int64_t left = x0 < 0 ? x0 + 1 : x0, right = x0 + 1 >= source.width ? x0 : x0 + 1;
    int64_t top = y0 < 0 ? y0 + 1 : y0, bottom = y0 + 1 >= source.height ? y0 : y0 + 1;
    // Coordinates the caller let stray outside the picture are held at its edge.
    const int32_t l = Clamp(left, source.width - 1), r = Clamp(right, source.width - 1);
    const int32_t t = Clamp(top, source.height - 1), b = Clamp(bottom, source.height - 1);
    const uint32_t* rt = source.Row(t);
    const uint32_t* rb = source.Row(b);
    return Bilinear4(rt[l], rt[r], rb[l], rb[r], fx, fy, mmx);
}

void SampleSmoothRow(const PixelSurface& source, const IntRect& limits, int32_t x, int32_t stepX, int32_t y, int32_t n,
                     bool mmx, uint32_t* out) {
    for (int32_t i = 0; i < n; ++i, x += stepX) out[i] = SampleScaledSmooth(source, limits, x, y, mmx);
}

void RunScaledSmooth(RowFn row, uint32_t weight, bool mmxSample, const PixelSurface& dest, const DoubleRect* destRect,
                     const PixelSurface& source, const IntRect* sourceRect, const IntRect* clip) {
    ScaledBlit b;
    if (!SetupScaledSmoothBlit(dest, destRect, source, sourceRect, clip, b)) return;
    const IntRect limits = GetSmoothLimits(source, sourceRect);
    const SmoothRowFn sample =
        GetVectorLevel() >= VectorLevel::Sse2 && GetSmoothRowSse2() ? GetSmoothRowSse2() : &SampleSmoothRow;
    uint32_t samples[kGatherChunk];
    int32_t y = b.startY;
    for (int32_t r = b.dest.top; r < b.dest.bottom; ++r, y += b.stepY) {
        uint32_t* dst = dest.Row(r);
        int32_t x = b.startX;
        for (int32_t c = b.dest.left; c < b.dest.right;) {
            const int32_t n = std::min(kGatherChunk, b.dest.right - c);
            sample(source, limits, x, b.stepX, y, n, mmxSample, samples);
            x += n * b.stepX;
            row(dst + c, samples, n, weight);
            c += n;
        }
    }
}

void RunPolySmooth(RowFn row, uint32_t weight, bool mmxSample, const PolyRequest& request) {
    auto fixed = [](int64_t p) { return int32_t(std::clamp<int64_t>(p, INT32_MIN / 2, INT32_MAX / 2)); };
    RunPolyGathered(row, weight, request, [&](int64_t u, int64_t v) {
        return SamplePolySmooth(request.source, fixed(u), fixed(v), mmxSample);
    });
}
