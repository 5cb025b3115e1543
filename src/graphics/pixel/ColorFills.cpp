/*
 * Fills a picture, rectangle or polygon with one colour by treating that colour as the source of a
 * blend kernel. Rectangle and polygon fills build a FillPlan, clip the shape, and let a FillRunner
 * apply the plan row by row. Plans decide early whether a fill can change anything, so a skipped
 * one ends before any clipping. Alpha forms either fold the alpha into the colour and reuse the
 * opaque plan, or hand the alpha byte to the kernel as its weight.
 */
#include "graphics/pixel/ColorFills.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>

namespace {

using K = RowKernel;

// What one fill runs: its kernels per path, the colour as the source of
// every pixel and the kernel's weight. A skipped fill touches nothing.
struct FillPlan {
    LoopKernels kernels;
    uint32_t colour = 0;
    // The alpha byte for weighted blends, the shift count or scale factor for two of the black
    // fills, otherwise 0.
    uint32_t weight = 0;
    bool skip = false;
    bool copy = false; // every pixel becomes the colour, whatever the kernel
};

// The kernel only completes the struct and is not run, because RectFill and PolyFill test skip
// first.
FillPlan Skip() { return FillPlan{PlainOnly(K::CopyOpaque), 0, 0, true}; }

// Runs the plan over n pixels from dest, the colour repeated as the source.
class FillRunner {
public:
    explicit FillRunner(const FillPlan& plan)
        : m_row(ChooseRow(plan.kernels)), m_weight(plan.weight), m_copy(plan.copy), m_value(plan.colour) {
        // A copy plan leaves m_colour uninitialised, so Run must not reach the kernel loop with
        // one.
        if (!m_copy) std::fill(m_colour, m_colour + kGatherChunk, plan.colour);
    }
    void Run(uint32_t* dest, int64_t count) const {
        if (m_copy) {
            std::fill_n(dest, count, m_value);
            return;
        }
        // The buffer holds kGatherChunk pixels, so longer runs are split and each chunk reads it
        // from the start. A count of 0 writes nothing.
        while (count > 0) {
            const int32_t n = int32_t(std::min<int64_t>(count, kGatherChunk));
            m_row(dest, m_colour, n, m_weight);
            dest += n;
            count -= n;
        }
    }

private:
    RowFn m_row;
    uint32_t m_weight;
    bool m_copy;
    uint32_t m_value;
    uint32_t m_colour[kGatherChunk];
};

void RectFill(const FillPlan& plan, const IntRect& rect, const IntRect* clip, const PixelSurface& dest) {
    IntRect r;
    // After this r lies inside the picture, so the row loop needs no bounds checks of its own.
    if (plan.skip || !FillRegion(rect, clip, dest, r)) return;
    const FillRunner runner(plan);
    for (int32_t y = r.top; y < r.bottom; ++y) runner.Run(dest.Row(y) + r.left, r.Width());
}

void PolyFill(const FillPlan& plan, const PolyFillRequest& request) {
    IntRect clip;
    if (plan.skip || !request.corners || !PolygonClip(request.dest, request.clip, clip)) return;
    int32_t first, last;
    // GetSpan is not given the corners or edges, so it depends on what this call prepared: build
    // first, and build no other polygon until the loop is done.
    if (!BuildPolygonEdges(clip, request.corners, first, last)) return;
    const FillRunner runner(plan);
    // last is inclusive, unlike a rectangle's bottom. Rows without a span are passed over.
    for (int32_t y = first; y <= last; ++y) {
        PolySpan span;
        if (GetSpan(y, clip, span)) runner.Run(request.dest.Row(y) + span.x, span.count);
    }
}

uint32_t Rgb(uint32_t c) { return c & 0x00FFFFFFu; }
uint32_t AlphaByte(uint32_t c) { return c >> 24; }

// floor(c * a / 255) per colour channel (exact division), alpha kept.
uint32_t Premultiply(uint32_t c, uint32_t a) {
    // With a = 128, 0x80FF8040 becomes 0x80804020: 255 gives 128, 128 gives 64 and 64 gives 32.
    return MapRgb(AlphaByte(c), [&](int sh) { return Channel(c, sh) * a / 255; });
}
// 255 - floor((255 - c) * a / 255): the colour moved toward white.
uint32_t TowardWhite(uint32_t c, uint32_t a) {
    // With a = 128, 0x80FF8040 becomes 0x80FFC0A0: for 64, 191 * 128 / 255 = 95 and 255 - 95 =
    // 160. An a of 255 returns the colour itself.
    return MapRgb(AlphaByte(c), [&](int sh) { return 255 - (255 - Channel(c, sh)) * a / 255; });
}

// The copy flag makes the runner write the word as it is, alpha byte included. This plan never
// skips, which FillPicture relies on, as it does not test skip.
FillPlan PlanOpaque(uint32_t c) { return {WithSse(K::CopyOpaque, K::CopyOpaque, K::CopyOpaque), c, 0, false, true}; }
FillPlan PlanNormalAlpha(uint32_t c) {
    if (AlphaByte(c) == 0) return Skip();
    return {WithMmx(K::SmoothFadeScaledP, K::SmoothFadeScaledP), c, AlphaByte(c)};
}
FillPlan PlanHalf(uint32_t c) { return {WithSse(K::HalfKeepP, K::CopyHalfM, K::CopyHalfS), c, 0}; }
FillPlan PlanAdd(uint32_t c) {
    // Only the colour bits count, so opaque black skips as well.
    if (Rgb(c) == 0) return Skip();
    return {WithMmx(K::AddOpaqueP, K::AddOpaqueP), c, 0};
}
// Flooring can turn a faint colour black, and PlanAdd then skips it: at alpha 1, a channel of 254
// gives 254 * 1 / 255 = 0.
FillPlan PlanAddAlpha(uint32_t c) { return AlphaByte(c) == 0 ? Skip() : PlanAdd(Premultiply(c, AlphaByte(c))); }
FillPlan PlanSub(uint32_t c) {
    if (Rgb(c) == 0) return Skip();
    return {WithMmx(K::SubOpaqueP, K::SubOpaqueP), c, 0};
}
FillPlan PlanSubAlpha(uint32_t c) { return AlphaByte(c) == 0 ? Skip() : PlanSub(Premultiply(c, AlphaByte(c))); }
// White leaves the picture exactly as it was, although (d * 255) >> 8 would
// lower it: the fill stops before touching a pixel.
FillPlan PlanMultiply(uint32_t c) {
    if (Rgb(c) == 0x00FFFFFFu) return Skip();
    return {WithMmx(K::MultiplyOpaqueP, K::MultiplyOpaqueP), c, 0};
}
FillPlan PlanMultiplyAlpha(uint32_t c) {
    // The colour is moved toward white because white is what multiply leaves alone. At alpha 1
    // every channel from 1 up becomes 255, so such a colour skips in PlanMultiply.
    return AlphaByte(c) == 0 ? Skip() : PlanMultiply(TowardWhite(c, AlphaByte(c)));
}
FillPlan PlanScreen(uint32_t c) {
    if (Rgb(c) == 0) return Skip();
    return {WithMmx(K::ScreenKeep, K::ScreenKeep), c, 0};
}
FillPlan PlanScreenAlpha(uint32_t c) { return AlphaByte(c) == 0 ? Skip() : PlanScreen(Premultiply(c, AlphaByte(c))); }
FillPlan PlanOverlay(uint32_t c) {
    if (Rgb(c) == 0x00808080u || AlphaByte(c) == 0) return Skip();
    return {WithMmx(K::FillOverlayP, K::FillOverlayM), c, AlphaByte(c)};
}
// Full alpha gets past the zero-alpha skip and gives the kernel weight 255; mid grey still skips.
FillPlan PlanOverlayOpaque(uint32_t c) { return PlanOverlay(c | 0xFF000000u); }
FillPlan PlanDarken(uint32_t c) { return {WithSse(K::DarkenOpaqueP, K::DarkenOpaqueP, K::DarkenOpaqueP), c, 0}; }
FillPlan PlanDarkenAlpha(uint32_t c) {
    if (AlphaByte(c) == 0) return Skip();
    // Unlike the add, subtract, multiply and screen forms, the colour stays unreduced and the
    // kernel does the weighing.
    return {WithSse(K::DarkenFadeS, K::DarkenFadeS, K::DarkenFadeS), c, AlphaByte(c)};
}
FillPlan PlanLighten(uint32_t c) { return {WithSse(K::LightenOpaqueP, K::LightenOpaqueP, K::LightenOpaqueP), c, 0}; }
FillPlan PlanLightenAlpha(uint32_t c) {
    if (AlphaByte(c) == 0) return Skip();
    return {WithSse(K::LightenFadeS, K::LightenFadeS, K::LightenFadeS), c, AlphaByte(c)};
}
FillPlan PlanOver(uint32_t c) {
    if (AlphaByte(c) == 0) return Skip();
    return {WithMmx(K::OverFadeP, K::FillOverM), c, AlphaByte(c)};
}
// With alpha forced to 255 the result does not depend on the destination, so a plain copy is
// enough.
FillPlan PlanOverOpaque(uint32_t c) { return PlanOpaque(c | 0xFF000000u); }

} // namespace

bool FillRegion(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, IntRect& out) {
    if (!IntersectRects(rect, dest.Bounds(), out)) return false;
    // out is both input and output here, so IntersectRects must cope with that. After a false
    // return out must not be used.
    return !clip || IntersectRects(out, *clip, out);
}

void FillPicture(const PixelSurface& dest, uint32_t colour) {
    if (!dest.pixels) return;
    const FillRunner runner(PlanOpaque(colour));
    // Runs over the picture as one block without calling Row, so rows must follow each other
    // without gaps. The cast comes before the multiplication so that the product is formed in 64
    // bits.
    runner.Run(dest.pixels, int64_t(dest.width) * dest.height);
}

void FillRectHalve(const IntRect& rect, const IntRect* clip, const PixelSurface& dest) {
    RectFill(PlanHalf(0), rect, clip, dest);
}

void FillRectShift(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t count) {
    // The weight carries the shift. Eight already clears an 8-bit channel, so larger counts are
    // held there.
    RectFill({WithSse(K::ShiftP, K::ShiftM, K::ShiftM), 0, std::min(count, 8u)}, rect, clip, dest);
}

void FillRectScale(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t factor) {
    // The factor is in 256ths: 128 turns 200 into 200 * 128 >> 8 = 100, and the cap of 256 keeps a
    // channel unchanged.
    RectFill({WithMmx(K::ScaleP, K::ScaleM), 0, std::min(factor, 256u)}, rect, clip, dest);
}

// The plan argument is the name of a Plan function, called with the colour on every fill.
#define QM_FILL_RECT(name, plan)                                                                                       \
    void name(const IntRect& rect, const IntRect* clip, const PixelSurface& dest, uint32_t colour) {                   \
        RectFill(plan(colour), rect, clip, dest);                                                                      \
    }
#define QM_FILL_POLY(name, plan)                                                                                       \
    void name(uint32_t colour, const PolyFillRequest& request) { PolyFill(plan(colour), request); }

// Both lists share the same plans, so a mode blends alike in either shape. Half and OverOpaque
// exist for rectangles only.
QM_FILL_RECT(FillRectOpaque, PlanOpaque)
QM_FILL_RECT(FillRectAlpha, PlanNormalAlpha)
QM_FILL_RECT(FillRectHalf, PlanHalf)
QM_FILL_RECT(FillRectAdd, PlanAdd)
QM_FILL_RECT(FillRectAddAlpha, PlanAddAlpha)
QM_FILL_RECT(FillRectSub, PlanSub)
QM_FILL_RECT(FillRectSubAlpha, PlanSubAlpha)
QM_FILL_RECT(FillRectMultiply, PlanMultiply)
QM_FILL_RECT(FillRectMultiplyAlpha, PlanMultiplyAlpha)
QM_FILL_RECT(FillRectScreen, PlanScreen)
QM_FILL_RECT(FillRectScreenAlpha, PlanScreenAlpha)
QM_FILL_RECT(FillRectOverlayOpaque, PlanOverlayOpaque)
QM_FILL_RECT(FillRectOverlay, PlanOverlay)
QM_FILL_RECT(FillRectDarken, PlanDarken)
QM_FILL_RECT(FillRectDarkenAlpha, PlanDarkenAlpha)
QM_FILL_RECT(FillRectLighten, PlanLighten)
QM_FILL_RECT(FillRectLightenAlpha, PlanLightenAlpha)
QM_FILL_RECT(FillRectOverOpaque, PlanOverOpaque)
QM_FILL_RECT(FillRectOver, PlanOver)

QM_FILL_POLY(FillPolygonOpaque, PlanOpaque)
QM_FILL_POLY(FillPolygonNormalAlpha, PlanNormalAlpha)
QM_FILL_POLY(FillPolygonAdd, PlanAdd)
QM_FILL_POLY(FillPolygonAddAlpha, PlanAddAlpha)
QM_FILL_POLY(FillPolygonSub, PlanSub)
QM_FILL_POLY(FillPolygonSubAlpha, PlanSubAlpha)
QM_FILL_POLY(FillPolygonMultiply, PlanMultiply)
QM_FILL_POLY(FillPolygonMultiplyAlpha, PlanMultiplyAlpha)
QM_FILL_POLY(FillPolygonScreen, PlanScreen)
QM_FILL_POLY(FillPolygonScreenAlpha, PlanScreenAlpha)
QM_FILL_POLY(FillPolygonOverlayOpaque, PlanOverlayOpaque)
QM_FILL_POLY(FillPolygonOverlay, PlanOverlay)
QM_FILL_POLY(FillPolygonDarken, PlanDarken)
QM_FILL_POLY(FillPolygonDarkenAlpha, PlanDarkenAlpha)
QM_FILL_POLY(FillPolygonLighten, PlanLighten)
QM_FILL_POLY(FillPolygonLightenAlpha, PlanLightenAlpha)
QM_FILL_POLY(FillPolygonOver, PlanOver)
