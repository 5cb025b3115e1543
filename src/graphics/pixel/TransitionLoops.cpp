/*
 * Draws a first picture combined with one or two further pictures through a transition operator,
 * either unscaled, scaled or as a textured polygon, and separately fades a colour in through the
 * levels of a rule picture. The entry points pack the further pictures into one small record and
 * hand it to a shared loop. Each loop settles the destination area first, then maps a destination
 * pixel to the first picture's coordinates and subtracts a further picture's offset to find the
 * pixel to read there. Destination pixels are written while the sources are still being read, so
 * the order of reading matters when they share memory. Nothing is kept between calls.
 */
#include "graphics/pixel/TransitionLoops.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/TransitionOps.h"

#include <algorithm>

namespace {

// The clamp happens in 64 bits before narrowing, so a far-off coordinate lands on the border
// instead of wrapping. It needs lo <= hi, which a picture of width 0 would break with its upper
// limit of -1.
int32_t ClampTo(int64_t v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(v, lo, hi)); }

// Borrowed pointers that need to last only for the call. With count 1 the second pointer is null,
// so loops must stop at count.
struct Further {
    const TransitionSource* sources[2];
    int count;
};

// count includes the first source: 2 means one further picture, and the operator then gets null
// for its third sample.
void Call(const CTransitionOp& op, uint32_t* d, const uint32_t* samples, int count) {
    op.Apply(d, &samples[0], &samples[1], count > 2 ? &samples[2] : nullptr);
}

// Clips against one source after another, so only pixels covered by all of them are drawn; if one
// source misses the area, nothing is.
void Unscaled(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op, const PixelSurface& first,
              const IntRect* firstRect, const Further& further, int32_t x, int32_t y) {
    IntRect d, s;
    if (!ClipBlitRects(dest, clip, x, y, first, firstRect, d, s)) return;
    // The first source keeps the offset its own clip found; the further
    // sources are read relative to their origins.
    const int64_t firstX = int64_t(s.left) - d.left, firstY = int64_t(s.top) - d.top;
    for (int i = 0; i < further.count; ++i) {
        const TransitionSource& f = *further.sources[i];
        IntRect di, si;
        // The area left so far serves as the clip for the next source. The position is summed in
        // 64 bits and clamped, since x plus an offset can leave the 32-bit range.
        if (!ClipBlitRects(dest, &d, int32_t(std::clamp<int64_t>(int64_t(x) + f.offsetX, INT32_MIN, INT32_MAX)),
                           int32_t(std::clamp<int64_t>(int64_t(y) + f.offsetY, INT32_MIN, INT32_MAX)), f.picture,
                           nullptr, di, si))
            return;
        // Narrowing d leaves firstX and firstY valid because they are differences. With s.left 5
        // and d.left 20, firstX is -15; if d.left then becomes 30, the first source is read from
        // column 15.
        d = di;
    }
    const uint32_t* rows[3];
    int64_t shift[3] = {firstX, 0, 0}; // source column minus destination column
    // With x = 10 and offsetX = 4, the further picture's column 0 lies at destination column 14,
    // so the shift is -14 and destination column 20 reads column 6.
    for (int i = 0; i < further.count; ++i) shift[1 + i] = -(int64_t(x) + further.sources[i]->offsetX);
    for (int32_t r = d.top; r < d.bottom; ++r) {
        rows[0] = first.Row(int32_t(r + firstY));
        for (int i = 0; i < further.count; ++i) {
            const TransitionSource& f = *further.sources[i];
            rows[1 + i] = f.picture.Row(int32_t(r - (int64_t(y) + f.offsetY)));
        }
        // The sources' runs under the destination run, read as the
        // operator goes (a source may be the destination itself).
        const uint32_t* runs[3] = {};
        // A run that has no source stays null, which is how the operator receives a missing third
        // picture.
        for (int i = 0; i <= further.count; ++i) runs[i] = rows[i] + (d.left + shift[i]);
        op.ApplyRow(dest.Row(r) + d.left, runs[0], runs[1], runs[2], d.Width());
    }
}

// The source region all sources cover, in the first source's coordinates,
// and the destination rectangle cut in proportion.
bool ScaledRegion(const PixelSurface& dest, const PixelSurface& first, const IntRect* firstRect, const Further& further,
                  const DoubleRect* destRect, IntRect& region, DoubleRect& r1) {
    // The scale is later taken from this full rectangle and not from the region cut out of it, so
    // cutting moves the edges without changing the zoom.
    const IntRect s = firstRect ? *firstRect : first.Bounds();
    region = s;
    for (int i = 0; i < further.count; ++i) {
        const TransitionSource& f = *further.sources[i];
        // The further picture's bounds in the first source's coordinates, with the far edges
        // clamped because offset plus size can pass 32 bits.
        const IntRect moved{f.offsetX, f.offsetY,
                            int32_t(std::clamp<int64_t>(int64_t(f.offsetX) + f.picture.width, INT32_MIN, INT32_MAX)),
                            int32_t(std::clamp<int64_t>(int64_t(f.offsetY) + f.picture.height, INT32_MIN, INT32_MAX))};
        if (!IntersectRects(region, moved, region)) return false;
    }
    r1 = destRect ? *destRect : DoubleRect{0, 0, double(dest.width), double(dest.height)};
    // Must come before the divisions below, which need a non-zero width and height in s.
    if (r1.IsEmpty() || region.IsEmpty() || s.IsEmpty()) return false;
    const double sx = (r1.right - r1.left) / s.Width(), sy = (r1.bottom - r1.top) / s.Height();
    // For example, source columns 0..100 drawn to 0..200 give sx = 2. If the common region is
    // 10..60, left moves by 20 and right by (60 - 100) * 2 = -80, so 50 columns fill destination
    // 20..120.
    r1.left += (region.left - s.left) * sx;
    r1.top += (region.top - s.top) * sy;
    r1.right += (region.right - s.right) * sx;
    r1.bottom += (region.bottom - s.bottom) * sy;
    return true;
}

// Nearest-pixel scaling in 16.16 fixed point: the row comes straight from y, while the column is
// kept as a whole part and a fraction.
void Scaled(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op, const PixelSurface& first,
            const IntRect* firstRect, const Further& further, const DoubleRect* destRect) {
    IntRect region;
    DoubleRect r1;
    if (!ScaledRegion(dest, first, firstRect, further, destRect, region, r1)) return;
    ScaledBlit b;
    if (!SetupScaledBlit(&r1, &region, dest, first, clip, b)) return;
    uint32_t samples[3];
    int32_t y = b.startY;
    for (int32_t r = b.dest.top; r < b.dest.bottom; ++r, y += b.stepY) {
        const int64_t row = y >> 16;
        int64_t col = b.source.left;
        int32_t frac = b.startX;
        for (int32_t c = b.dest.left; c < b.dest.right; ++c) {
            // Stepping can run past the last column or row, so reads are held to the picture and
            // repeat its border pixel.
            samples[0] = first.At(ClampTo(col, 0, first.width - 1), ClampTo(row, 0, first.height - 1));
            for (int i = 0; i < further.count; ++i) {
                const TransitionSource& f = *further.sources[i];
                samples[1 + i] = f.picture.At(ClampTo(col - f.offsetX, 0, f.picture.width - 1),
                                              ClampTo(row - f.offsetY, 0, f.picture.height - 1));
            }
            Call(op, &dest.At(c, r), samples, 1 + further.count);
            // The whole part of frac is carried into col, which keeps frac in 0..65535 after each
            // pixel. A step of 0x18000 (1.5 columns) starting from fraction 0 visits columns 0, 1,
            // 3, 4. A negative step also works, since the shift rounds down and the mask leaves a
            // positive fraction.
            frac += b.stepX;
            col += frac >> 16;
            frac &= 0xFFFF;
        }
    }
}

// Unlike the nearest loop, this one carries x as a full 16.16 source coordinate, because the
// sampler needs the position between pixels.
void ScaledSmooth(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op, const PixelSurface& first,
                  const IntRect* firstRect, const Further& further, const DoubleRect* destRect) {
    IntRect region;
    DoubleRect r1;
    if (!ScaledRegion(dest, first, firstRect, further, destRect, region, r1)) return;
    ScaledBlit b;
    if (!SetupScaledSmoothBlit(dest, &r1, first, &region, clip, b)) return;
    // The limits are inclusive, hence the -1. They are those of the common region, not of the
    // whole first picture.
    const IntRect firstLimits{region.left, region.top, region.right - 1, region.bottom - 1};
    uint32_t samples[3];
    int32_t y = b.startY;
    for (int32_t r = b.dest.top; r < b.dest.bottom; ++r, y += b.stepY) {
        int32_t x = b.startX;
        for (int32_t c = b.dest.left; c < b.dest.right; ++c, x += b.stepX) {
            samples[0] = SampleScaledSmooth(first, firstLimits, x, y, false);
            for (int i = 0; i < further.count; ++i) {
                const TransitionSource& f = *further.sources[i];
                const IntRect own{0, 0, f.picture.width - 1, f.picture.height - 1};
                // The offset is whole pixels, so it is scaled to 16.16 before subtracting, in 64
                // bits because the product can exceed 32.
                const int64_t fx = int64_t(x) - int64_t(f.offsetX) * 65536,
                              fy = int64_t(y) - int64_t(f.offsetY) * 65536;
                // Clamping to half the 32-bit range makes the narrowing exact and leaves headroom
                // for arithmetic on the coordinate.
                samples[1 + i] =
                    SampleScaledSmooth(f.picture, own, int32_t(std::clamp<int64_t>(fx, INT32_MIN / 2, INT32_MAX / 2)),
                                       int32_t(std::clamp<int64_t>(fy, INT32_MIN / 2, INT32_MAX / 2)), false);
            }
            Call(op, &dest.At(c, r), samples, 1 + further.count);
        }
    }
}

// The bilinear sample of the several-source polygon loops: no neighbour
// inside gives 0; a neighbour outside is replaced by the one beside it
// inside, with its alpha cleared for further sources (which so fade out at
// their borders).
uint32_t EdgeSample(const PixelSurface& p, int64_t j, int64_t k, uint32_t fx, uint32_t fy, bool further) {
    // Once one of the four neighbours is known to be inside, j lies in -1..width-1 and k in
    // -1..height-1, so a single step inward is enough in pick.
    auto in = [&](int64_t c, int64_t r) { return c >= 0 && c < p.width && r >= 0 && r < p.height; };
    if (!in(j, k) && !in(j + 1, k) && !in(j, k + 1) && !in(j + 1, k + 1)) return 0;
    auto pick = [&](int64_t c, int64_t r) {
        int64_t cc = c, rr = r;
        if (cc < 0) cc = c + 1;
        if (cc >= p.width) cc = c - 1;
        if (rr < 0) rr = r + 1;
        if (rr >= p.height) rr = r - 1;
        const uint32_t v = p.At(ClampTo(cc, 0, p.width - 1), ClampTo(rr, 0, p.height - 1));
        // At j = -1 the left neighbour takes column 0's colour with alpha 0 while the right one
        // keeps its alpha, so a further picture's alpha falls smoothly across its border. The
        // first source keeps full alpha there.
        return (further && (cc != c || rr != r)) ? (v & 0x00FFFFFFu) : v;
    };
    return Bilinear4(pick(j, k), pick(j + 1, k), pick(j, k + 1), pick(j + 1, k + 1), fx, fy, false);
}

// u and v are 16.16 coordinates in the first source, advanced by a fixed step along each span.
// Smooth picks bilinear or nearest sampling when the template is instantiated.
template <bool Smooth>
void Poly(const PolyRequest& request, const CTransitionOp& op, const Further& further) {
    uint32_t samples[3];
    const PixelSurface& first = request.source;
    ForEachSpanTex(request, [&](int32_t r, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        for (int32_t x = span.x; x < span.end; ++x, u += span.du, v += span.dv) {
            if (Smooth) {
                // Taking off almost half a pixel makes pixel centres the sampling points: u =
                // 32767 gives column 0 with fraction 0, and u = 65536 gives column 0 with fraction
                // 128, halfway to column 1.
                const int64_t uu = u - 32767, vv = v - 32767, j = uu >> 16, k = vv >> 16;
                const uint32_t fx = uint32_t(uu >> 8) & 255, fy = uint32_t(vv >> 8) & 255;
                samples[0] = EdgeSample(first, j, k, fx, fy, false);
                for (int i = 0; i < further.count; ++i) {
                    const TransitionSource& f = *further.sources[i];
                    // Offsets are whole pixels, so the fractions found for the first source hold
                    // for the further ones too.
                    samples[1 + i] = EdgeSample(f.picture, j - f.offsetX, k - f.offsetY, fx, fy, true);
                }
            } else {
                // No half-pixel shift here, as the pixel containing the point is wanted. Points
                // outside a picture repeat its border pixel, where the smooth branch can yield 0.
                const int64_t j = u >> 16, k = v >> 16;
                samples[0] = first.At(ClampTo(j, 0, first.width - 1), ClampTo(k, 0, first.height - 1));
                for (int i = 0; i < further.count; ++i) {
                    const TransitionSource& f = *further.sources[i];
                    samples[1 + i] = f.picture.At(ClampTo(j - f.offsetX, 0, f.picture.width - 1),
                                                  ClampTo(k - f.offsetY, 0, f.picture.height - 1));
                }
            }
            Call(op, &request.dest.At(x, r), samples, 1 + further.count);
        }
    });
}

// An empty further picture cancels the whole draw, because the scaled and polygon loops clamp into
// it and need at least one pixel.
bool Usable(const Further& f) {
    for (int i = 0; i < f.count; ++i)
        if (f.sources[i]->picture.width <= 0 || f.sources[i]->picture.height <= 0) return false;
    return true;
}

} // namespace

void BlitMaskedWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op, const PixelSurface& first,
                      const IntRect* firstRect, const TransitionSource& second, int32_t x, int32_t y) {
    Unscaled(dest, clip, op, first, firstRect, Further{{&second, nullptr}, 1}, x, y);
}
void BlitTripleWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op, const PixelSurface& first,
                      const IntRect* firstRect, const TransitionSource& second, const TransitionSource& third,
                      int32_t x, int32_t y) {
    Unscaled(dest, clip, op, first, firstRect, Further{{&second, &third}, 2}, x, y);
}
void BlitMaskedScaledWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                            const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                            const DoubleRect* destRect) {
    const Further f{{&second, nullptr}, 1};
    if (Usable(f)) Scaled(dest, clip, op, first, firstRect, f, destRect);
}
void BlitTripleScaledWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                            const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                            const TransitionSource& third, const DoubleRect* destRect) {
    const Further f{{&second, &third}, 2};
    if (Usable(f)) Scaled(dest, clip, op, first, firstRect, f, destRect);
}
void BlitMaskedScaledSmoothWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                                  const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                                  const DoubleRect* destRect) {
    const Further f{{&second, nullptr}, 1};
    if (Usable(f)) ScaledSmooth(dest, clip, op, first, firstRect, f, destRect);
}
void BlitTripleScaledSmoothWithOp(const PixelSurface& dest, const IntRect* clip, const CTransitionOp& op,
                                  const PixelSurface& first, const IntRect* firstRect, const TransitionSource& second,
                                  const TransitionSource& third, const DoubleRect* destRect) {
    const Further f{{&second, &third}, 2};
    if (Usable(f)) ScaledSmooth(dest, clip, op, first, firstRect, f, destRect);
}
// The destination and the first source both come from the request; only the further picture is
// passed separately.
void BlitMaskedPolyWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second) {
    const Further f{{&second, nullptr}, 1};
    if (Usable(f)) Poly<false>(request, op, f);
}
void BlitTriplePolyWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second,
                          const TransitionSource& third) {
    const Further f{{&second, &third}, 2};
    if (Usable(f)) Poly<false>(request, op, f);
}
void BlitMaskedPolySmoothWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second) {
    const Further f{{&second, nullptr}, 1};
    if (Usable(f)) Poly<true>(request, op, f);
}
void BlitTriplePolySmoothWithOp(const PolyRequest& request, const CTransitionOp& op, const TransitionSource& second,
                                const TransitionSource& third) {
    const Further f{{&second, &third}, 2};
    if (Usable(f)) Poly<true>(request, op, f);
}

// The low byte of each rule pixel selects how strongly the colour is blended at that place, so the
// rule's shape decides where the fade appears first.
void RuleFadeColorWithOp(const PixelSurface& dest, const IntRect* clip, const CBlendOp& op, const PixelSurface& rule,
                         const IntRect* ruleRect, int32_t x, int32_t y, uint32_t colour, int32_t vagueness,
                         double progress) {
    // The colour's alpha goes into the weights instead of staying in the pixel, and an alpha of 0
    // leaves the destination untouched.
    const uint32_t a = colour >> 24, source = colour & 0x00FFFFFFu;
    IntRect d, s;
    if (a == 0 || !ClipBlitRects(dest, clip, x, y, rule, ruleRect, d, s)) return;
    const RuleProgress p = RuleProgress::Make(vagueness, progress);
    if (!p.drawable) return;
    // The weight of each rule level, found once; rows go through the
    // operator's colour row a run at a time.
    uint8_t table[256];
    for (uint32_t level = 0; level < 256; ++level) {
        // The product is formed in 64 bits, and levels that have not yet reached the offset come
        // out at or below 0 and get no weight.
        const int64_t t = std::min<int64_t>((int64_t(level) * p.step - p.offset) >> 8, 255);
        // Using t + 1 lets a full level reach the colour's own alpha: t = 255 with a = 128 gives
        // 256 * 128 >> 8 = 128, and t = 127 gives 64.
        table[level] = uint8_t(t <= 0 ? 0 : ((t + 1) * a) >> 8);
    }
    // A fixed stack buffer serves rows of any width, one chunk at a time.
    constexpr int32_t kChunk = 256;
    uint8_t weights[kChunk];
    const int32_t width = d.Width();
    for (int32_t r = 0; r < d.Height(); ++r) {
        uint32_t* dst = dest.Row(d.top + r) + d.left;
        const uint32_t* src = rule.Row(s.top + r) + s.left;
        // A rule that is the destination shifted must be read pixel after
        // pixel as the destination changes.
        if (src != dst && src < dst + width && dst < src + width) {
            // If src is dst - 1, each pixel's level is the one just written, which weights
            // gathered ahead for a chunk would miss. A rule exactly on the destination can take
            // the chunked path, since each pixel depends only on itself and is read before it is
            // blended.
            for (int32_t i = 0; i < width; ++i) ApplyOp(op, table[src[i] & 255], &source, dst + i);
            continue;
        }
        for (int32_t i = 0; i < width; i += kChunk) {
            const int32_t m = std::min(kChunk, width - i);
            for (int32_t k = 0; k < m; ++k) weights[k] = table[src[i + k] & 255];
            op.BlendColourRow(dst + i, source, m, weights);
        }
    }
}
