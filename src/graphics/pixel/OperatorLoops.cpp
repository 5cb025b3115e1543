/*
 * Draws pictures through a blend operator: plain, scaled or mapped onto polygons, with nearest or
 * bilinear sampling and optional tinting. Geometry helpers clip the request, a loop walks its rows
 * or spans and fetches samples, and the samples are blended either in runs through BlendRow or
 * singly, with a weight from the alpha source passed to ApplyOp. Several loops gather up to
 * kGatherChunk samples before blending. When source and destination share pixels, those loops
 * sample and blend one pixel at a time, because gathering ahead would miss pixels that were just
 * drawn.
 */
#include "graphics/pixel/OperatorLoops.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>

namespace {

// The weight is worked out before ApplyOp runs, so it sees the destination pixel as it was before
// blending.
void Protocol(const CAlphaSource& alpha, const CBlendOp& op, uint32_t* d, const uint32_t* s) {
    ApplyOp(op, alpha.Weight(d, s), s, d);
}

// Clamps in 64 bits before narrowing, so a far-off coordinate cannot wrap into range. It needs lo
// <= hi.
int32_t ClampTo(int64_t v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(v, lo, hi)); }

// Walks the textured spans and calls f(destination pixel, u, v) per pixel.
template <class F>
void WalkSpans(const PolyRequest& request, F f) {
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end; ++x, u += span.du, v += span.dv) f(dst + x, u, v);
    });
}

// Drops the 16.16 fraction and holds positions outside the picture at its edge pixels. The source
// must have at least one pixel.
uint32_t NearestSample(const PixelSurface& source, int64_t u, int64_t v) {
    return source.At(ClampTo(u >> 16, 0, source.width - 1), ClampTo(v >> 16, 0, source.height - 1));
}

// A source rectangle that misses the picture is replaced by the whole picture, so the samplers are
// not left with empty limits.
IntRect SmoothLimits(const PixelSurface& source, const IntRect* sourceRect) {
    if (!sourceRect) return source.Bounds();
    IntRect r;
    return IntersectRects(*sourceRect, source.Bounds(), r) ? r : source.Bounds();
}

// Each byte of n pixels multiplied by the tint's ((s * t) >> 8).
void TintRow(uint32_t* pixels, int32_t n, uint32_t tint) {
    const uint32_t t0 = tint & 255, t1 = tint >> 8 & 255, t2 = tint >> 16 & 255, t3 = tint >> 24;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t s = pixels[i];
        pixels[i] = ((s & 255) * t0) >> 8 | (((s >> 8 & 255) * t1) >> 8) << 8 | (((s >> 16 & 255) * t2) >> 8) << 16 |
                    (((s >> 24) * t3) >> 8) << 24;
    }
}

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    const int64_t q = a / b;
    // C++ division rounds toward zero, so a negative remainder needs one less: -7 / 4 gives -1
    // with remainder -3, hence -2.
    return q - (a % b < 0 ? 1 : 0);
}

// Narrows [lo, hi) to the i at which low <= a + i * d < high.
void NarrowAxis(int64_t a, int64_t d, int64_t low, int64_t high, int64_t& lo, int64_t& hi) {
    // With no step the value stays at a, so either every i qualifies and the range is kept, or
    // none does and it becomes empty.
    if (low >= high || (d == 0 && (a < low || a >= high))) {
        hi = lo;
    } else if (d > 0) {
        // Negating the floor gives a ceiling, the first i that reaches each bound. With a = 5, d =
        // 2, low = 10 and high = 15 this gives lo = 3 and hi = 5, the values 11 and 13.
        lo = std::max(lo, -FloorDiv(a - low, d));
        hi = std::min(hi, -FloorDiv(a - high, d));
    } else if (d < 0) {
        // On a falling axis the bounds change roles: low ends the range and high starts it. With a
        // = 20, d = -4, low = 10 and high = 18, i runs over 1 and 2, the values 16 and 12.
        hi = std::min(hi, FloorDiv(a - low, -d) + 1);
        lo = std::max(lo, FloorDiv(a - high, -d) + 1);
    }
}

// n bilinear samples of a span from (u, v) by (du, dv), each exactly
// SamplePolySmoothLimited's. The positions whose four neighbours all lie
// inside the limits form one run (the positions are linear); it is worked
// out once and sampled by the vector level's run, where no edge rule
// applies, and only the positions before and after it take the edge rules.
void SampleSmoothSpan(const PixelSurface& source, const IntRect& limits, PolySmoothRunFn run, int64_t u, int64_t v,
                      int32_t du, int32_t dv, int32_t n, uint32_t* out) {
    const auto inside = [&](int64_t i) {
        // The same 32767 offset and shift as in SamplePolySmoothLimited, so both agree on which
        // four pixels a position uses.
        const int64_t x0 = (u + du * i - 32767) >> 16, y0 = (v + dv * i - 32767) >> 16;
        return x0 >= limits.left && x0 + 1 < limits.right && y0 >= limits.top && y0 + 1 < limits.bottom;
    };
    // Positions change linearly, so if the first and last are inside, those between them are too.
    if (n > 0 && inside(0) && inside(n - 1)) { // the usual span: all of it
        run(source, u, v, du, dv, n, false, out);
        return;
    }
    int64_t lo = 0, hi = n;
    // The right neighbour x0 + 1 must also be inside, so x0 has to stay below right - 1. Limits
    // one pixel wide therefore leave an empty range.
    NarrowAxis(u - 32767, du, int64_t(limits.left) << 16, int64_t(limits.right - 1) << 16, lo, hi);
    NarrowAxis(v - 32767, dv, int64_t(limits.top) << 16, int64_t(limits.bottom - 1) << 16, lo, hi);
    // With no inner run, both bounds move to n: the first loop then takes all samples and the last
    // takes none.
    if (hi <= lo) lo = hi = n;
    for (int64_t i = 0; i < lo; ++i) out[i] = SamplePolySmoothLimited(source, limits, u + du * i, v + dv * i);
    if (lo < hi) run(source, u + du * lo, v + dv * lo, du, dv, int32_t(hi - lo), false, out + lo);
    for (int64_t i = hi; i < n; ++i) out[i] = SamplePolySmoothLimited(source, limits, u + du * i, v + dv * i);
}

// Walks the spans of a bilinear polygon, hands `finish` each run of at most
// kGatherChunk samples to change in place and blends the run by the
// operator's row. A source that is the destination is sampled pixel by
// pixel, each sample seeing the pixels drawn before it.
template <class Finish>
void RunPolySmoothWithOp(const PolyRequest& request, const IntRect* sourceRect, const CAlphaSource& alpha,
                         const CBlendOp& op, Finish finish) {
    const IntRect limits = SmoothLimits(request.source, sourceRect);
    if (SharePixels(request.source, request.dest)) {
        WalkSpans(request, [&](uint32_t* d, int64_t u, int64_t v) {
            uint32_t sample = SamplePolySmoothLimited(request.source, limits, u, v);
            // finish comes before the weight is worked out, so the alpha source sees the changed
            // sample. The run path below keeps the same order.
            finish(&sample, 1);
            Protocol(alpha, op, d, &sample);
        });
        return;
    }
    const PolySmoothRunFn run = GetPolySmoothRun(GetVectorLevel());
    uint32_t samples[kGatherChunk];
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end; x += kGatherChunk) {
            const int32_t n = std::min(kGatherChunk, span.end - x);
            SampleSmoothSpan(request.source, limits, run, u, v, span.du, span.dv, n, samples);
            finish(samples, n);
            op.BlendRow(dst + x, samples, n, alpha);
            // Widened before multiplying, so a long step times the run length cannot overflow 32
            // bits.
            u += int64_t(span.du) * n;
            v += int64_t(span.dv) * n;
        }
    });
}

} // namespace

uint32_t SamplePolySmoothLimited(const PixelSurface& source, const IntRect& limits, int64_t u, int64_t v) {
    // Moves the origin to pixel centres, half a pixel less 1/65536. For u = 98304, which is 1.5,
    // the result is 65537, so j = 1 and fx = 0: pixel 1 alone.
    u -= 32767;
    v -= 32767;
    const int64_t j = u >> 16, k = v >> 16;
    const uint32_t fx = uint32_t(u >> 8) & 255, fy = uint32_t(v >> 8) & 255;
    // At an edge both columns become the same pixel, which makes the fraction harmless. With left
    // = 0 and u = 0, j is -1, so c0 and c1 are both 0.
    const int64_t c0 = j >= limits.left ? j : j + 1, c1 = j + 1 < limits.right ? j + 1 : j;
    const int64_t r0 = k >= limits.top ? k : k + 1, r1 = k + 1 < limits.bottom ? k + 1 : k;
    // Coordinates that stray beyond the limits are held at their edge.
    const int32_t l = ClampTo(c0, limits.left, limits.right - 1), r = ClampTo(c1, limits.left, limits.right - 1);
    const int32_t t = ClampTo(r0, limits.top, limits.bottom - 1), b = ClampTo(r1, limits.top, limits.bottom - 1);
    return Bilinear4(source.At(l, t), source.At(r, t), source.At(l, b), source.At(r, b), fx, fy, false);
}

void BlitWithOp(const PixelSurface& dest, const IntRect* clip, int32_t x, int32_t y, const PixelSurface& source,
                const IntRect* sourceRect, const CAlphaSource& alpha, const CBlendOp& op) {
    IntRect d, s;
    if (!ClipBlitRects(dest, clip, x, y, source, sourceRect, d, s)) return;
    // The kept columns come from state outside the parameters and are fetched once for the whole
    // blit. Each piece is an offset from d.left and applies equally to the source row.
    const ColumnSpans* spans = GetKeptColumns();
    for (int32_t r = 0; r < d.Height(); ++r) {
        uint32_t* dst = dest.Row(d.top + r) + d.left;
        const uint32_t* src = source.Row(s.top + r) + s.left;
        ForEachKeptPiece(spans, d.left, d.right, [&](int32_t at, int32_t n) { op.BlendRow(dst + at, src + at, n, alpha); });
    }
}

void BlitScaledWithOp(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                      const IntRect* sourceRect, const IntRect* clip, const CAlphaSource& alpha, const CBlendOp& op) {
    ScaledBlit b;
    if (!SetupScaledBlit(destRect, sourceRect, dest, source, clip, b)) return;
    // Runs of samples go to the operator's row; a source that is the
    // destination is sampled pixel by pixel, each sample seeing the pixels
    // drawn before it.
    const bool shared = SharePixels(source, dest);
    uint32_t samples[kGatherChunk];
    int32_t y = b.startY;
    for (int32_t r = b.dest.top; r < b.dest.bottom; ++r, y += b.stepY) {
        const uint32_t* src = source.Row(ClampTo(y >> 16, 0, source.height - 1));
        uint32_t* dst = dest.Row(r);
        int64_t col = b.source.left;
        int32_t frac = b.startX;
        // Returns the current source pixel, then advances. Whole pixels carry from frac into col
        // and the mask keeps the remainder: with stepX = 98304 and frac = 0, the columns go up by
        // 1, 2, 1, 2.
        auto next = [&] {
            const uint32_t* p = src + ClampTo(col, 0, source.width - 1);
            frac += b.stepX;
            col += frac >> 16;
            frac &= 0xFFFF;
            return p;
        };
        if (shared) {
            for (int32_t x = b.dest.left; x < b.dest.right; ++x) Protocol(alpha, op, dst + x, next());
            continue;
        }
        for (int32_t x = b.dest.left; x < b.dest.right; x += kGatherChunk) {
            const int32_t n = std::min(kGatherChunk, b.dest.right - x);
            for (int32_t i = 0; i < n; ++i) samples[i] = *next();
            op.BlendRow(dst + x, samples, n, alpha);
        }
    }
}

void BlitScaledSmoothWithOp(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                            const IntRect* sourceRect, const IntRect* clip, const CAlphaSource& alpha,
                            const CBlendOp& op) {
    CSmoothSampler sampler;
    if (!sampler.Begin(dest, destRect, source, sourceRect, clip, false)) return;
    const IntRect& area = sampler.Dest();
    // A source that is the destination is sampled pixel by pixel, each
    // sample seeing the pixels drawn before it.
    const int32_t chunk = SharePixels(source, dest) ? 1 : kGatherChunk;
    uint32_t samples[kGatherChunk];
    for (int32_t r = area.top; r < area.bottom; ++r) {
        // Begin, SetRow and Sample must run in this order. Sample counts its columns from the left
        // of the clipped area, as dst does.
        sampler.SetRow(r);
        uint32_t* dst = dest.Row(r) + area.left;
        for (int32_t c = 0; c < area.Width(); c += chunk) {
            const int32_t n = std::min(chunk, area.Width() - c);
            sampler.Sample(c, n, samples);
            for (int32_t i = 0; i < n; ++i) Protocol(alpha, op, dst + c + i, &samples[i]);
        }
    }
}

void BlitPolyWithOp(const PolyRequest& request, const CAlphaSource& alpha, const CBlendOp& op) {
    if (SharePixels(request.source, request.dest)) {
        WalkSpans(request, [&](uint32_t* d, int64_t u, int64_t v) {
            const uint32_t sample = NearestSample(request.source, u, v);
            Protocol(alpha, op, d, &sample);
        });
        return;
    }
    // Runs of samples go to the operator's row.
    uint32_t samples[kGatherChunk];
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end; x += kGatherChunk) {
            const int32_t n = std::min(kGatherChunk, span.end - x);
            // u and v live outside the chunk loop, so each run continues where the previous one
            // stopped.
            for (int32_t i = 0; i < n; ++i, u += span.du, v += span.dv)
                samples[i] = NearestSample(request.source, u, v);
            op.BlendRow(dst + x, samples, n, alpha);
        }
    });
}

void BlitPolySmoothWithOp(const PolyRequest& request, const IntRect* sourceRect, const CAlphaSource& alpha,
                          const CBlendOp& op) {
    // The samples need no change between sampling and blending, so the finishing step is empty.
    RunPolySmoothWithOp(request, sourceRect, alpha, op, [](uint32_t*, int32_t) {});
}

void BlitPolyTintWithOp(const PolyRequest& request, const CAlphaSource& alpha, const CBlendOp& op, uint32_t tint) {
    WalkSpans(request, [&](uint32_t* d, int64_t u, int64_t v) {
        const uint32_t s = NearestSample(request.source, u, v);
        // The weight comes from the sample before tinting, unlike in the smooth tint variant,
        // where the alpha source sees the tinted sample.
        const uint32_t a = alpha.Weight(d, &s);
        const uint32_t tinted = MapRgb(s >> 24, [&](int sh) { return (Channel(s, sh) * Channel(tint, sh)) >> 8; });
        // Adding 1 lets a full weight pass the tint's alpha on exactly: a = 255 and tint alpha 128
        // give (256 * 128) >> 8 = 128.
        ApplyOp(op, ((a + 1) * (tint >> 24)) >> 8, &tinted, d);
    });
}

void BlitPolySmoothTintWithOp(const PolyRequest& request, const IntRect* sourceRect, const CAlphaSource& alpha,
                              const CBlendOp& op, uint32_t tint) {
    RunPolySmoothWithOp(request, sourceRect, alpha, op, [&](uint32_t* samples, int32_t n) { TintRow(samples, n, tint); });
}

void BlitPolyTexColorWithOp(const PolyRequest& request, const CAlphaSource& alpha, const CBlendOp& op,
                            const uint32_t* cornerColors) {
    IntRect clip;
    const PixelSurface& src = request.source;
    // An empty source has no pixel to clamp to, so it is refused before NearestSample can run.
    if (!PolygonClip(request.dest, request.clip, clip) || src.width <= 0 || src.height <= 0) return;
    int32_t first, last;
    // Builds the edges that GetSpanTexColor then reads row by row, so it has to succeed first.
    if (!BuildPolygonEdgesTexColor(clip, request.corners, request.texture, cornerColors, first, last)) return;
    for (int32_t r = first; r <= last; ++r) {
        PolySpan span;
        if (!GetSpanTexColor(r, clip, span)) continue;
        int64_t u = span.u, v = span.v;
        int64_t c[4] = {span.channel[0], span.channel[1], span.channel[2], span.channel[3]};
        uint32_t* dst = request.dest.Row(r);
        for (int32_t x = span.x; x < span.end; ++x) {
            const uint32_t s = NearestSample(src, u, v);
            // Taken from the unshaded sample and the destination pixel before it changes.
            const uint32_t a = alpha.Weight(dst + x, &s);
            // Channel order alpha, red, green, blue; bits 16..23 are the integer part.
            auto part = [&](int i) { return uint32_t(uint64_t(c[i]) >> 16) & 255u; };
            const uint32_t shaded = PackRgb((Channel(s, 16) * part(1)) >> 8, (Channel(s, 8) * part(2)) >> 8,
                                            (Channel(s, 0) * part(3)) >> 8) |
                                    (s & 0xFF000000u);
            // c[0] is alpha in 16.16, so the shift by 24 also divides by 256: a = 255 and an
            // interpolated alpha of 128 give 127. The product needs 64 bits, and the cap below
            // keeps the weight within a byte.
            const uint32_t weight = uint32_t((uint64_t(a) * uint32_t(c[0])) >> 24);
            ApplyOp(op, std::min(weight, 255u), &shaded, dst + x);
            u += span.du;
            v += span.dv;
            for (int i = 0; i < 4; ++i) c[i] += span.channelStep[i];
        }
    }
}
