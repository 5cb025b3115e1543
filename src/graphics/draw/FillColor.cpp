/*
 * Fills a rectangle, mapped through a draw state, with one colour, using a specialised loop where
 * the blend has one. FillColor turns mode and kind into a family; FillColorFamily then takes its
 * loops from kFills, while FillColorGeneric hands a CBlendOp to the general fills. Both first run
 * PrepareFill, which settles coverage, clip and either an upright rectangle or a quad in a
 * FillTarget. The name of the chosen loop is recorded with SetLastDrawLoop just before it runs.
 */
#include "graphics/draw/FillColor.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/LinesAndPlots.h"

#include <iterator>

namespace {
using RectFill = void (*)(const IntRect&, const IntRect*, const PixelSurface&, uint32_t);
using PolyFill = void (*)(uint32_t, const PolyFillRequest&);

template <class F>
struct Named {
    F fn = nullptr;
    const char* name = "";
};
// Pairs the function with its own spelling, so the recorded name can't drift from the loop that
// runs.
#define QM_FILL(f) {&f, #f}

// Per family: rectangle at full coverage, rectangle with coverage, polygon
// at full coverage, polygon with coverage. "Normal" has rules of its own.
struct FillLoops {
    Named<RectFill> rect, rectAlpha;
    Named<PolyFill> poly, polyAlpha;
};
// Indexed by the numeric value of FillFamily, so the rows must stand in the enum's order. The
// assertion below checks only their number; two swapped rows would still compile and draw with the
// wrong blend.
const FillLoops kFills[] = {
    {QM_FILL(FillRectOpaque), QM_FILL(FillRectAlpha), QM_FILL(FillPolygonOpaque), QM_FILL(FillPolygonNormalAlpha)},
    {QM_FILL(FillRectAdd), QM_FILL(FillRectAddAlpha), QM_FILL(FillPolygonAdd), QM_FILL(FillPolygonAddAlpha)},
    {QM_FILL(FillRectSub), QM_FILL(FillRectSubAlpha), QM_FILL(FillPolygonSub), QM_FILL(FillPolygonSubAlpha)},
    {QM_FILL(FillRectMultiply), QM_FILL(FillRectMultiplyAlpha), QM_FILL(FillPolygonMultiply),
     QM_FILL(FillPolygonMultiplyAlpha)},
    {QM_FILL(FillRectScreen), QM_FILL(FillRectScreenAlpha), QM_FILL(FillPolygonScreen),
     QM_FILL(FillPolygonScreenAlpha)},
    {QM_FILL(FillRectOverlayOpaque), QM_FILL(FillRectOverlay), QM_FILL(FillPolygonOverlayOpaque),
     QM_FILL(FillPolygonOverlay)},
    {QM_FILL(FillRectDarken), QM_FILL(FillRectDarkenAlpha), QM_FILL(FillPolygonDarken),
     QM_FILL(FillPolygonDarkenAlpha)},
    {QM_FILL(FillRectLighten), QM_FILL(FillRectLightenAlpha), QM_FILL(FillPolygonLighten),
     QM_FILL(FillPolygonLightenAlpha)},
    // Over a transparent layer; rotated fills use the "Normal" polygons.
    {QM_FILL(FillRectOverOpaque), QM_FILL(FillRectOver), QM_FILL(FillPolygonOpaque),
     QM_FILL(FillPolygonNormalAlpha)},
};
static_assert(std::size(kFills) == static_cast<size_t>(FillFamily::Over) + 1);

IntRect ToIntRect(const CIntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Where a fill lands: a rectangle, or a quad for rotated states.
struct FillTarget {
    uint32_t alpha = 0;
    bool rotated = false;
    IntRect rect;
    IntRect clip;
    FixedPoint corners[4];
    PolyFillRequest request;
};

bool PrepareFill(CImage& dest, const CDrawState& state, int32_t width, int32_t height, uint32_t colour,
                 const CIntRect* clip, FillTarget& t) {
    if (!dest.IsCreated() || !state.IsVisible() || width <= 0 || height <= 0) return false;
    // The colour's top byte is its alpha. The state scales it to the coverage, which is capped at
    // 255 to fit the byte WithAlpha shifts it into.
    const int32_t a = state.ScaleAlpha(int32_t(colour >> 24));
    if (a <= 0) return false;
    t.alpha = a >= 255 ? 255u : uint32_t(a);
    const IntRect clipStore = clip ? ToIntRect(*clip) : IntRect{};
    if (!PrepareDrawClip(dest, state, clip ? &clipStore : nullptr, nullptr, t.clip)) return false;
    t.rotated = state.IsRotated();
    // The upright case sets rect without cutting it to the clip, so the loops need both. The
    // rotated case leaves rect unset and uses corners and request.
    if (!t.rotated) {
        CIntRect r{0, 0, width, height};
        state.TransformRect(r);
        t.rect = ToIntRect(r);
        return !t.rect.IsEmpty();
    }
    DoubleRect local{0, 0, double(width), double(height)};
    if (!MapQuadClipped(state, local, t.clip, t.corners)) return false;
    t.request.dest = PixelSurface(dest);
    // The request points at the corners and clip inside this same FillTarget, so the target must
    // stay in place until the fill has run; a copy would still refer to the original.
    t.request.corners = t.corners;
    t.request.clip = &t.clip;
    return true;
}

void Fill(const FillTarget& t, const PixelSurface& d, const Named<RectFill>& rect, const Named<PolyFill>& poly,
          uint32_t colour) {
    if (t.rotated) {
        SetLastDrawLoop(poly.name);
        poly.fn(colour, t.request);
    } else {
        SetLastDrawLoop(rect.name);
        rect.fn(t.rect, &t.clip, d, colour);
    }
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | alpha << 24; }

// "Normal" over an ordinary destination: stores at full coverage, halvings
// and shifts for black, the half blend at exactly 128.
void FillNormalRect(const FillTarget& t, const PixelSurface& d, uint32_t colour, bool keepAlpha) {
    const uint32_t rgb = colour & 0x00FFFFFFu;
    const uint32_t a = t.alpha;
    auto run = [&](const char* name, auto fn) {
        SetLastDrawLoop(name);
        fn();
    };
    // Black adds nothing to a channel, so only the destination's remaining weight matters. With
    // keepAlpha, every coverage goes through FillRectScale.
    if (rgb == 0) {
        if (!keepAlpha && a == 255) return run("FillRectOpaque", [&] { FillRectOpaque(t.rect, &t.clip, d, 0xFF000000u); });
        if (!keepAlpha && a == 128) return run("FillRectHalve", [&] { FillRectHalve(t.rect, &t.clip, d); });
        if (!keepAlpha) {
            // Finds coverages whose leftover weight out of 256 is a power of two: 192 leaves 64, a
            // shift by n = 2, and 254 leaves 2, a shift by n = 7.
            for (uint32_t n = 2; n <= 7; ++n)
                if (a == 256 - (256u >> n)) return run("FillRectShift", [&] { FillRectShift(t.rect, &t.clip, d, n); });
        }
        return run("FillRectScale", [&] { FillRectScale(t.rect, &t.clip, d, 255 - a); });
    }
    // Must come before the full-coverage test: with keepAlpha even coverage 255 takes the alpha
    // loop, not the plain store.
    if (keepAlpha) return run("FillRectAlpha", [&] { FillRectAlpha(t.rect, &t.clip, d, WithAlpha(colour, a)); });
    if (a == 255) return run("FillRectOpaque", [&] { FillRectOpaque(t.rect, &t.clip, d, WithAlpha(colour, 255)); });
    if (a == 128) return run("FillRectHalf", [&] { FillRectHalf(t.rect, &t.clip, d, WithAlpha(colour, 128)); });
    run("FillRectAlpha", [&] { FillRectAlpha(t.rect, &t.clip, d, WithAlpha(colour, a)); });
}
} // namespace

void FillColorFamily(FillFamily family, CImage& dest, const CDrawState& state, int32_t width, int32_t height,
                     uint32_t colour, bool keepAlpha, const CIntRect* clip) {
    FillTarget t;
    if (!PrepareFill(dest, state, width, height, colour, clip, t)) return;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    // Fills whose result is one colour whatever lies underneath are stores.
    if (t.alpha == 255) {
        // At full coverage, adding or screening white gives white, and subtracting white or
        // multiplying by black gives black. The second call can't recurse again, because Normal
        // matches neither test. The colour's alpha rises to 255, so scaling it by the state once
        // more still gives full coverage.
        if ((family == FillFamily::Add || family == FillFamily::Screen) && rgb == 0xFFFFFFu)
            return FillColorFamily(FillFamily::Normal, dest, state, width, height, 0xFFFFFFFFu, keepAlpha, clip);
        if ((family == FillFamily::Sub && rgb == 0xFFFFFFu) || (family == FillFamily::Multiply && rgb == 0))
            return FillColorFamily(FillFamily::Normal, dest, state, width, height, 0xFF000000u, keepAlpha, clip);
    }
    const PixelSurface d(dest);
    const FillLoops& loops = kFills[static_cast<int>(family)];
    if (family == FillFamily::Normal) {
        if (!t.rotated) return FillNormalRect(t, d, colour, keepAlpha);
        // Rotated fills have no special loops for black or coverage 128. The rectangle loop is
        // passed only to complete the argument list, since Fill picks the polygon here.
        const bool store = !keepAlpha && t.alpha == 255;
        return Fill(t, d, loops.rect, store ? loops.poly : loops.polyAlpha, WithAlpha(colour, t.alpha));
    }
    if (t.alpha == 255)
        Fill(t, d, loops.rect, loops.poly, WithAlpha(colour, 255));
    else
        Fill(t, d, loops.rectAlpha, loops.polyAlpha, WithAlpha(colour, t.alpha));
}

void FillColorGeneric(CImage& dest, const CDrawState& state, int32_t width, int32_t height, uint32_t colour,
                      const CIntRect* clip, const CBlendOp& op) {
    FillTarget t;
    if (!PrepareFill(dest, state, width, height, colour, clip, t)) return;
    const uint32_t c = WithAlpha(colour, t.alpha);
    if (t.rotated) {
        SetLastDrawLoop("FillPolygonWithOp");
        FillPolygonWithOp(c, t.request, op);
    } else {
        SetLastDrawLoop("FillRectWithOp");
        FillRectWithOp(t.rect, &t.clip, c, op, PixelSurface(dest));
    }
}

void FillColor(CImage& dest, const CDrawState& state, int32_t width, int32_t height, uint32_t colour, int mode,
               int kind, const CIntRect* clip) {
    if (!BlendColorHasEffect(mode, colour)) return;
    FillFamily family = FillFamily::Normal;
    bool fast = false;
    switch (kind) {
    case 1:
    case 2:
        fast = true;
        switch (mode) {
        case 1: family = FillFamily::Normal; break;
        case 2: family = FillFamily::Add; break;
        case 3: family = FillFamily::Sub; break;
        case 4: family = FillFamily::Multiply; break;
        case 5: family = FillFamily::Screen; break;
        case 6: family = FillFamily::Overlay; break;
        case 18: family = FillFamily::Darken; break;
        case 19: family = FillFamily::Lighten; break;
        default: fast = false;
        }
        break;
    // Kind 3 uses the Over loops for whatever mode passed the effect check; kind 4 does so just
    // for mode 1 and sends other modes to the generic path.
    case 3:
        fast = true;
        family = FillFamily::Over;
        break;
    case 4:
        fast = mode == 1;
        family = FillFamily::Over;
        break;
    default: return;
    }
    if (fast) return FillColorFamily(family, dest, state, width, height, colour, kind == 2, clip);
    const COpForKind op(mode, kind);
    FillColorGeneric(dest, state, width, height, colour, clip, op);
}
