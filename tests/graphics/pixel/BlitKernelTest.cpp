/*
 * Checks every row kernel in two stages. References() describes each kernel as a function of one
 * destination pixel, one source pixel and a weight; EveryKernel runs the scalar row functions
 * against these over all blue-channel pairs and a range of weights. The remaining tests then
 * compare each vector level with the scalar rows on equal inputs, so a vector kernel is checked
 * against the references only through the scalar one. Rounding is part of what is compared:
 * formulas that look interchangeable here differ by one level for some inputs.
 */
#include "graphics/pixel/BlitRows.h"
#include "graphics/pixel/PixelMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

// References for each row kernel, per pixel, written from the loops' tables.
// o is the opacity (or the fill's weight); channels B, G, R; A is the alpha.
using Ref = std::function<uint32_t(uint32_t d, uint32_t s, uint32_t o)>;

// Index 0 is blue, 1 green, 2 red and 3 alpha, the lane order that All passes on to its function.
uint32_t Ch(uint32_t p, int i) { return (p >> (8 * i)) & 255; }
// Each value is cut to its low 8 bits, not clamped: 256 would become 0. Formulas that can leave
// 0..255 have to saturate before they get here.
uint32_t Build(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    return (a & 255) << 24 | (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}
// Colour by f(d, s), alpha as given.
template <class F>
uint32_t Colour(uint32_t d, uint32_t s, uint32_t alpha, F f) {
    // f works on signed ints, so it may form negative differences; it never sees alpha, which the
    // caller chooses separately.
    return Build(uint32_t(f(int(Ch(d, 0)), int(Ch(s, 0)))), uint32_t(f(int(Ch(d, 1)), int(Ch(s, 1)))),
                 uint32_t(f(int(Ch(d, 2)), int(Ch(s, 2)))), alpha);
}
// All four bytes by f(d, s, laneIndex).
template <class F>
uint32_t All(uint32_t d, uint32_t s, F f) {
    return Build(uint32_t(f(int(Ch(d, 0)), int(Ch(s, 0)), 0)), uint32_t(f(int(Ch(d, 1)), int(Ch(s, 1)), 1)),
                 uint32_t(f(int(Ch(d, 2)), int(Ch(s, 2)), 2)), uint32_t(f(int(Ch(d, 3)), int(Ch(s, 3)), 3)));
}
// Weight 0 returns d exactly, but 255 does not return s: for s = 255 and d = 0 the result is 254.
// This is why many kernels treat a weight of 255 as a case of its own.
int Mix(int s, int d, int w) { return (s * w + d * (256 - w)) >> 8; }
// Rounds toward zero, whereas a right shift rounds down: -280 / 256 is -1, but -280 >> 8 is -2.
// The plain overlay rows need the first, the MMX ones the second.
int TruncDiv(int x, int n) { return x / n; }

std::map<RowKernel, Ref> References() {
    using K = RowKernel;
    // The stored functions outlive this call, so they capture helpers by value; the inner lambdas
    // capture by reference because they run before their enclosing function returns.
    std::map<K, Ref> r;
    // Source alpha is returned as int for use in signed formulas, destination alpha as unsigned
    // because it is mostly passed straight on as the result's alpha.
    auto A = [](uint32_t p) { return int(p >> 24); };
    auto DA = [](uint32_t d) { return d >> 24; };
    // Copy
    r[K::CopyOpaque] = [](uint32_t, uint32_t s, uint32_t) { return s; };
    // The plain fade clears the result's alpha while the next one keeps the destination's; the
    // colour formula is the same.
    r[K::CopyFadeP] = [](uint32_t d, uint32_t s, uint32_t o) {
        return Colour(d, s, 0, [&](int d, int s) { return Mix(s, d, int(o)); });
    };
    r[K::CopyFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return Colour(d, s, DA(d), [&](int d, int s) { return Mix(s, d, int(o)); });
    };
    // The three half blends round differently. For s = 3 and d = 1 this gives 2 and the M form
    // gives 1, since it halves each side first; for s = 1 and d = 0 the S form alone rounds up to
    // 1.
    r[K::CopyHalfP] = [](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0, [](int d, int s) { return (s + d) >> 1; });
    };
    r[K::CopyHalfM] = [](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0, [](int d, int s) { return (s >> 1) + (d >> 1); });
    };
    r[K::CopyHalfS] = [](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s, [](int d, int s, int) { return (s + d + 1) >> 1; });
    };
    r[K::CopyAlphaP] = [=](uint32_t d, uint32_t s, uint32_t) {
        // Alpha 0 and 255 return a whole pixel, its top byte included, while values in between
        // clear the top byte. Dropping either shortcut would change alpha as well as colour.
        const int a = A(s);
        return a == 0 ? d : a == 255 ? s : Colour(d, s, 0, [&](int d, int s) { return Mix(s, d, a); });
    };
    r[K::CopyAlphaM] = [=](uint32_t d, uint32_t s, uint32_t) {
        const int a = A(s);
        return a == 0 ? d : a == 255 ? s : All(d, s, [&](int d, int s, int) { return Mix(s, d, a); });
    };
    auto copyAlphaFadeP = [=](bool poly) {
        return [=](uint32_t d, uint32_t s, uint32_t o) {
            // The two weights add the 1 to different factors and are not interchangeable: for
            // alpha 1 and opacity 128 the first form gives 129 >> 8 = 0, the second 256 >> 8 = 1.
            const int a = A(s), w = poly ? (a * (int(o) + 1)) >> 8 : ((a + 1) * int(o)) >> 8;
            return w == 0 ? d : Colour(d, s, 0, [&](int d, int s) { return Mix(s, d, w); });
        };
    };
    r[K::CopyAlphaFadeP] = copyAlphaFadeP(false);
    r[K::CopyAlphaFadePolyP] = copyAlphaFadeP(true);
    r[K::CopyAlphaFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int a = A(s), w = (a * int(o)) >> 8;
        return a == 0 ? d : Colour(d, s, DA(d), [&](int d, int s) { return Mix(s, d, w); });
    };
    r[K::OverOpaque] = [](uint32_t, uint32_t s, uint32_t) { return s | 0xFF000000u; };
    // Add and Sub: plain keeps alpha; processor paths per their tables.
    for (int add = 0; add < 2; ++add) {
        // Results saturate at 255 or 0, and subtraction takes the source from the destination, not
        // the reverse.
        auto op = [add](int d, int t) { return add ? std::min(255, d + t) : (d > t ? d - t : 0); };
        // Applies term to each source colour before adding or subtracting and leaves destination
        // alpha alone; the variants below differ mainly in their term.
        auto keep = [=](uint32_t d, uint32_t s, auto term) {
            return Colour(d, s, DA(d), [&](int d, int s) { return op(d, term(s)); });
        };
        const bool a1 = add == 1;
        r[a1 ? K::AddOpaqueP : K::SubOpaqueP] = [=](uint32_t d, uint32_t s, uint32_t) {
            return keep(d, s, [](int s) { return s; });
        };
        r[a1 ? K::AddOpaqueS : K::SubOpaqueS] = [=](uint32_t d, uint32_t s, uint32_t) {
            // Here alpha is a lane like the others, so adding raises the destination's alpha by
            // the source's and subtracting lowers it, both saturated.
            return All(d, s, [&](int d, int s, int) { return op(d, s); });
        };
        r[a1 ? K::AddFade : K::SubFade] = [=](uint32_t d, uint32_t s, uint32_t o) {
            return keep(d, s, [&](int s) { return (s * int(o)) >> 8; });
        };
        r[a1 ? K::AddHalfP : K::SubHalfP] = [=](uint32_t d, uint32_t s, uint32_t) {
            return keep(d, s, [](int s) { return s >> 1; });
        };
        r[a1 ? K::AddHalfS : K::SubHalfS] = [=](uint32_t d, uint32_t s, uint32_t) {
            // Rounds the half up, so 255 contributes 128, where the P form above contributes 127.
            return All(d, s, [&](int d, int s, int) { return op(d, (s + 1) >> 1); });
        };
        r[a1 ? K::AddAlphaP : K::SubAlphaP] = [=](uint32_t d, uint32_t s, uint32_t) {
            const int a = A(s);
            // Full alpha uses the source as it is; scaling 255 by 255 / 256 would add only 254.
            return a == 0 ? d : keep(d, s, [&](int s) { return a == 255 ? s : (s * a) >> 8; });
        };
        r[a1 ? K::AddAlphaM : K::SubAlphaM] = [=](uint32_t d, uint32_t s, uint32_t) {
            const int a = A(s);
            // There is no shortcut for full alpha here, so a source value of 200 counts as 199.
            // The alpha lane adds a * a >> 8 by the same formula.
            return All(d, s, [&](int d, int s, int) { return op(d, (s * a) >> 8); });
        };
        for (int poly = 0; poly < 2; ++poly) {
            const K k = a1 ? (poly ? K::AddAlphaFadePolyP : K::AddAlphaFadeP)
                           : (poly ? K::SubAlphaFadePolyP : K::SubAlphaFadeP);
            r[k] = [=](uint32_t d, uint32_t s, uint32_t o) {
                const int a = A(s), w = poly ? (a * (int(o) + 1)) >> 8 : ((a + 1) * int(o)) >> 8;
                return w == 0 ? d : keep(d, s, [&](int s) { return (s * w) >> 8; });
            };
        }
        r[a1 ? K::AddAlphaFadeM : K::SubAlphaFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) {
            const int w = (A(s) * int(o)) >> 8;
            return keep(d, s, [&](int s) { return (s * w) >> 8; });
        };
    }
    // Multiply
    auto mulP = [=](auto t) {
        // t turns a source value, opacity and alpha into the multiplier, and the product is
        // shifted by 8. Even a white source darkens slightly: 255 * 200 >> 8 = 199.
        return [=](uint32_t d, uint32_t s, uint32_t o) {
            const int a = A(s);
            return Colour(d, s, DA(d), [&](int d, int c) { return (t(c, int(o), a) * d) >> 8; });
        };
    };
    auto tOpaque = [](int s, int, int) { return s; };
    // Lower opacity moves the multiplier toward 255, not toward 0, so a faint source barely
    // darkens: s = 55 at opacity 128 gives 255 - 100 = 155.
    auto tFade = [](int s, int o, int) { return 255 - (((255 - s) * o) >> 8); };
    auto tHalf = [](int s, int, int) { return (s >> 1) + 128; };
    auto tAlpha = [](int s, int, int a) { return 255 - (((255 - s) * a) >> 8); };
    // Opacity and alpha are applied in turn with a shift after each. Merging them into one weight
    // would round differently.
    auto tAlphaFade = [](int s, int o, int a) { return 255 - (((((255 - s) * o) >> 8) * a) >> 8); };
    r[K::MultiplyOpaqueP] = mulP(tOpaque);
    r[K::MultiplyFadeP] = mulP(tFade);
    r[K::MultiplyHalfP] = mulP(tHalf);
    r[K::MultiplyAlphaP] = mulP(tAlpha);
    r[K::MultiplyAlphaFadeP] = mulP(tAlphaFade);
    // Colour matches the P form; only the alpha byte differs, and it comes from a second function
    // because the variants disagree on it.
    auto mulM = [=](auto t, auto alpha) {
        return [=](uint32_t d, uint32_t s, uint32_t o) {
            const int a = A(s);
            const uint32_t c = Colour(d, s, 0, [&](int d, int c) { return (t(c, int(o), a) * d) >> 8; });
            return c | uint32_t(alpha(a, int(DA(d)))) << 24;
        };
    };
    r[K::MultiplyOpaqueM] = mulM(tOpaque, [](int a, int da) { return (a * da) >> 8; });
    // The alpha lane multiplies by a constant 255, so an opaque destination drops to 254 with each
    // pass.
    r[K::MultiplyFadeM] = mulM(tFade, [](int, int da) { return (255 * da) >> 8; });
    r[K::MultiplyHalfM] = mulM(tHalf, [](int a, int da) { return ((a >> 1) * da) >> 8; });
    // Feeds alpha through the same formula as the colours, with alpha as its own weight: a = 128
    // gives 255 - 63 = 192, and a destination of 255 becomes 191.
    r[K::MultiplyAlphaM] = mulM(tAlpha, [](int a, int da) { return ((255 - (((255 - a) * a) >> 8)) * da) >> 8; });
    r[K::MultiplyAlphaFadeM] = mulM(tAlphaFade, [](int, int da) { return (255 * da) >> 8; });
    // Screen
    auto scr = [](int d, int f) { return 255 - ((f * (255 - d)) >> 8); };
    // scr takes the inverted source as its factor. This form clears the alpha byte, ScreenKeep
    // preserves it, and the M form screens it like a colour.
    r[K::ScreenOpaqueP] = [=](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0, [&](int d, int s) { return scr(d, 255 - s); });
    };
    r[K::ScreenKeep] = [=](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, DA(d), [&](int d, int s) { return scr(d, 255 - s); });
    };
    r[K::ScreenOpaqueM] = [=](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s, [&](int d, int s, int) { return scr(d, 255 - s); });
    };
    r[K::ScreenHalfP] = [=](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0, [&](int d, int s) { return scr(d, 255 - (s >> 1)); });
    };
    r[K::ScreenHalfM] = [=](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s, [&](int d, int s, int) { return scr(d, 255 - (s >> 1)); });
    };
    auto uFade = [](int s, int o, int) { return (s * o) >> 8; };
    auto uAlpha = [](int s, int, int a) { return (s * a) >> 8; };
    auto uAlphaFade = [](int s, int o, int a) { return (((s * o) >> 8) * a) >> 8; };
    auto scrP = [=](auto u) {
        return [=](uint32_t d, uint32_t s, uint32_t o) {
            // Inverts against 256, so a zero source leaves d unchanged: 256 * (255 - d) >> 8 is
            // exactly 255 - d.
            const int a = A(s);
            return Colour(d, s, 0, [&](int d, int c) { return scr(d, 256 - u(c, int(o), a)); });
        };
    };
    auto scrM = [=](auto u, auto ua) {
        return [=](uint32_t d, uint32_t s, uint32_t o) {
            const int a = A(s);
            // Inverts against 255 instead, so a zero source still turns d = 0 into 255 - 254 = 1.
            // The alpha lane shares this, so fades with ua of 0 also raise a clear alpha to 1.
            const uint32_t c = Colour(d, s, 0, [&](int d, int c) { return scr(d, 255 - u(c, int(o), a)); });
            return c | uint32_t(scr(int(DA(d)), 255 - ua(a))) << 24;
        };
    };
    r[K::ScreenFadeP] = scrP(uFade);
    r[K::ScreenAlphaP] = scrP(uAlpha);
    r[K::ScreenAlphaFadeP] = scrP(uAlphaFade);
    r[K::ScreenFadeM] = scrM(uFade, [](int) { return 0; });
    r[K::ScreenAlphaM] = scrM(uAlpha, [](int a) { return (a * a) >> 8; });
    r[K::ScreenAlphaFadeM] = scrM(uAlphaFade, [](int) { return 0; });
    // Overlay, plain: split at d <= 128, f truncated.
    auto ovP = [](int d, int f) { return d <= 128 ? ((128 + f) * d) >> 7 : 255 - (((128 - f) * (255 - d)) >> 7); };
    // Not ovP with f = s - 128: the bright half would then use 256 - s where this needs 255 - s.
    r[K::OverlayOpaqueP] = [](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0,
                      [](int d, int s) { return d <= 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7); });
    };
    // f is the source's distance from the neutral 128, scaled by opacity. At f = 0 both halves of
    // ovP return d unchanged.
    r[K::OverlayFadeP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return Colour(d, s, 0, [&](int d, int s) { return ovP(d, TruncDiv((s - 128) * int(o), 256)); });
    };
    r[K::OverlayHalfP] = [](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0, [](int d, int s) {
            return d <= 128 ? ((128 - ((128 - s) >> 1)) * d) >> 7 : 255 - (((128 - ((s - 128) >> 1)) * (255 - d)) >> 7);
        });
    };
    r[K::OverlayAlphaP] = [=](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, 0, [&](int d, int c) { return ovP(d, TruncDiv((c - 128) * A(s), 256)); });
    };
    r[K::OverlayAlphaFadeP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return Colour(d, s, 0,
                      [&](int d, int c) { return ovP(d, TruncDiv(TruncDiv((c - 128) * int(o), 256) * A(s), 256)); });
    };
    // Overlay, MMX: split at d < 128, each half floors its own move; all lanes.
    auto ovM = [](int d, int s, int w) {
        // At d = 128 this takes the bright branch while the plain form takes the dark one: with s
        // = 200 at full strength, the opaque forms give 201 here and 200 there.
        return d < 128 ? ((128 - (((128 - s) * w) >> 8)) * d) >> 7
                       : 255 - (((128 - (((s - 128) * w) >> 8)) * (255 - d)) >> 7);
    };
    r[K::OverlayOpaqueM] = [](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s,
                   [](int d, int s, int) { return d < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7); });
    };
    r[K::OverlayFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        // Lane 3 gets weight 0, for which ovM returns its input, so the fade leaves destination
        // alpha as it was.
        return All(d, s, [&](int d, int s, int i) { return ovM(d, s, i == 3 ? 0 : int(o)); });
    };
    r[K::OverlayHalfM] = [](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s, [](int d, int s, int) {
            return d < 128 ? (((128 + s) >> 1) * d) >> 7 : 255 - (((128 - ((s - 128) >> 1)) * (255 - d)) >> 7);
        });
    };
    r[K::OverlayAlphaM] = [=](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s, [&](int d, int c, int) { return ovM(d, c, A(s)); });
    };
    r[K::OverlayAlphaFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int a = A(s);
        return All(d, s, [&](int d, int c, int i) {
            const int oo = i == 3 ? 0 : int(o);
            // Alpha is applied before opacity here, the reverse of the plain form, and each shift
            // rounds down, so the order is part of the expected result.
            if (d < 128) return ((128 - (((((128 - c) * a) >> 8) * oo) >> 8)) * d) >> 7;
            return 255 - (((128 - (((((c - 128) * a) >> 8) * oo) >> 8)) * (255 - d)) >> 7);
        });
    };
    // HardLight
    auto core = [](int d, int x) { return x < 128 ? (x * d) >> 7 : 255 - (((255 - x) * (255 - d)) >> 7); };
    // Pulls the source toward 128 as the weight falls: s = 200 at weight 128 becomes 128 + 36 =
    // 164.
    auto toward = [](int s, int w) { return 128 - (((128 - s) * w) >> 8); };
    r[K::HardLightOpaque] = [=](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, DA(d), [&](int d, int s) { return core(d, s); });
    };
    r[K::HardLightFade] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return Colour(d, s, DA(d), [&](int d, int s) { return core(d, toward(s, int(o))); });
    };
    r[K::HardLightAlpha] = [=](uint32_t d, uint32_t s, uint32_t) {
        const int a = A(s);
        // This shortcut is needed because 128 is not fully neutral in core: for d = 0 it gives 255
        // - 253 = 2. At the other end, full alpha skips toward, which would turn a source of 0
        // into 1.
        if (a == 0) return d;
        return Colour(d, s, DA(d), [&](int d, int s) { return core(d, a == 255 ? s : toward(s, a)); });
    };
    for (int poly = 0; poly < 2; ++poly)
        r[poly ? K::HardLightAlphaFadePoly : K::HardLightAlphaFade] = [=](uint32_t d, uint32_t s, uint32_t o) {
            const int a = A(s), w = poly ? (a * (int(o) + 1)) >> 8 : ((a + 1) * int(o)) >> 8;
            if (w == 0) return d;
            return Colour(d, s, DA(d), [&](int d, int s) { return core(d, w == 255 ? s : toward(s, w)); });
        };
    // Darken and Lighten
    for (int dark = 0; dark < 2; ++dark) {
        auto pick = [dark](int d, int s) { return dark ? std::min(d, s) : std::max(d, s); };
        auto step = [dark](int d, int s, int w) {
            // The + 1 lets a weight of 255 reach s exactly when darkening: d = 200 and s = 100
            // give 200 - (101 * 255 >> 8) = 100.
            if (dark) return s < d ? d - (((d - s + 1) * w) >> 8) : d;
            // The difference is negative here and the shift rounds down, so weight 255 stops one
            // short: d = 100 and s = 200 give 199. The callers' switch to pick at 255 closes that
            // gap.
            return s > d ? d - (((d - s + 1) * w) >> 8) : d;
        };
        const bool k = dark == 1;
        r[k ? K::DarkenOpaqueP : K::LightenOpaqueP] = [=](uint32_t d, uint32_t s, uint32_t) {
            return Colour(d, s, DA(d), pick);
        };
        r[k ? K::DarkenFadeP : K::LightenFadeP] = [=](uint32_t d, uint32_t s, uint32_t o) {
            return Colour(d, s, DA(d), [&](int d, int s) { return step(d, s, int(o)); });
        };
        r[k ? K::DarkenAlphaP : K::LightenAlphaP] = [=](uint32_t d, uint32_t s, uint32_t) {
            const int a = A(s);
            if (a == 0) return d;
            return Colour(d, s, DA(d), [&](int d, int s) { return a == 255 ? pick(d, s) : step(d, s, a); });
        };
        for (int poly = 0; poly < 2; ++poly)
            r[k ? (poly ? K::DarkenAlphaFadePolyP : K::DarkenAlphaFadeP)
                : (poly ? K::LightenAlphaFadePolyP : K::LightenAlphaFadeP)] = [=](uint32_t d, uint32_t s, uint32_t o) {
                // The same two weight forms as for the alpha copies; w, not alpha itself, decides
                // whether the pixel is skipped or fully replaced.
                const int a = A(s), w = poly ? (a * (int(o) + 1)) >> 8 : ((a + 1) * int(o)) >> 8;
                if (w == 0) return d;
                return Colour(d, s, DA(d), [&](int d, int s) { return w == 255 ? pick(d, s) : step(d, s, w); });
            };
        r[k ? K::DarkenOpaqueS : K::LightenOpaqueS] = [=](uint32_t d, uint32_t s, uint32_t) {
            return All(d, s, [&](int d, int s, int) { return pick(d, s); });
        };
        r[k ? K::DarkenFadeS : K::LightenFadeS] = [=](uint32_t d, uint32_t s, uint32_t o) {
            // Mixes first and then takes the minimum or maximum, so the result never moves the
            // wrong way, while the P form steps from d by a weighted difference.
            return Colour(d, s, DA(d), [&](int d, int s) { return pick(d, Mix(s, d, int(o))); });
        };
        r[k ? K::DarkenAlphaS : K::LightenAlphaS] = [=](uint32_t d, uint32_t s, uint32_t) {
            const int a = A(s);
            if (a == 0) return d;
            return All(d, s, [&](int d, int s, int) { return a == 255 ? pick(d, s) : pick(d, Mix(s, d, a)); });
        };
        r[k ? K::DarkenAlphaFadeS : K::LightenAlphaFadeS] = [=](uint32_t d, uint32_t s, uint32_t o) {
            const int a = A(s), w = (a * int(o)) >> 8;
            if (a == 0) return d;
            return Colour(d, s, DA(d), [&](int d, int s) { return pick(d, Mix(s, d, w)); });
        };
    }
    // Weightings of bilinear samples
    r[K::SmoothFadeScaledP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        // Keeps destination alpha; the M form below blends it as a fourth lane instead.
        return Colour(d, s, DA(d), [&](int d, int s) { return Mix(s, d, int(o)); });
    };
    r[K::SmoothFadeAllM] = [](uint32_t d, uint32_t s, uint32_t o) {
        return All(d, s, [&](int d, int s, int) { return Mix(s, d, int(o)); });
    };
    r[K::SmoothAlphaScaledP] = [=](uint32_t d, uint32_t s, uint32_t) {
        // No case for alpha 255, so an opaque white sample over black gives 254, unlike the copy
        // kernels.
        return Colour(d, s, DA(d), [&](int d, int c) { return Mix(c, d, A(s)); });
    };
    r[K::SmoothAlphaScaledM] = [=](uint32_t d, uint32_t s, uint32_t) {
        return A(s) == 0 ? d : All(d, s, [&](int d, int c, int) { return Mix(c, d, A(s)); });
    };
    r[K::SmoothAlphaPolyP] = [=](uint32_t d, uint32_t s, uint32_t) {
        const int a = A(s);
        // An opaque sample is copied with its alpha cleared, matching the blended case; only alpha
        // 0 leaves the destination's top byte alone.
        return a == 0 ? d : a == 255 ? (s & 0xFFFFFFu) : Colour(d, s, 0, [&](int d, int c) { return Mix(c, d, a); });
    };
    r[K::SmoothAlphaPolyM] = [=](uint32_t d, uint32_t s, uint32_t) {
        return All(d, s, [&](int d, int c, int) { return Mix(c, d, A(s)); });
    };
    r[K::SmoothAlphaFadeScaledP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int w = (A(s) * int(o)) >> 8;
        return Colour(d, s, DA(d), [&](int d, int c) { return Mix(c, d, w); });
    };
    r[K::SmoothAlphaFadeScaledM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int w = (A(s) * int(o)) >> 8;
        return w == 0 ? d : All(d, s, [&](int d, int c, int) { return Mix(c, d, w); });
    };
    r[K::SmoothAlphaFadePolyP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        // The polygon forms add 1 to the opacity, so opacity 255 leaves alpha unchanged as the
        // weight; the scaled forms above give 254 for alpha 255.
        const int w = (A(s) * (int(o) + 1)) >> 8;
        return w == 0 ? d : Colour(d, s, 0, [&](int d, int c) { return Mix(c, d, w); });
    };
    r[K::SmoothAlphaFadePolyM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int w = (A(s) * (int(o) + 1)) >> 8;
        // Keeps destination alpha for every weight, whereas the P form clears it as soon as the
        // weight is not 0.
        return Colour(d, s, DA(d), [&](int d, int c) { return Mix(c, d, w); });
    };
    auto addKeep = [=](uint32_t d, uint32_t s, auto t) {
        return Colour(d, s, DA(d), [&](int d, int c) { return std::min(255, d + t(c)); });
    };
    auto addAll = [=](uint32_t d, uint32_t s, auto t) {
        return All(d, s, [&](int d, int c, int) { return std::min(255, d + t(c)); });
    };
    r[K::AddSmoothFadeScaledP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return addKeep(d, s, [&](int c) { return (c * int(o)) >> 8; });
    };
    r[K::AddSmoothFadeScaledM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return addAll(d, s, [&](int c) { return (c * int(o)) >> 8; });
    };
    r[K::AddSmoothAlphaScaledP] = [=](uint32_t d, uint32_t s, uint32_t) {
        return addKeep(d, s, [&](int c) { return (c * A(s)) >> 8; });
    };
    r[K::AddSmoothAlphaScaledM] = [=](uint32_t d, uint32_t s, uint32_t) {
        return A(s) == 0 ? d : addAll(d, s, [&](int c) { return (c * A(s)) >> 8; });
    };
    // These kernels follow the same table as the plain additions. The copy must come after the Add
    // entries are filled, since operator[] would otherwise insert an empty function for the
    // missing key.
    r[K::AddSmoothAlphaPolyP] = r[K::AddAlphaP];
    r[K::AddSmoothAlphaPolyM] = r[K::AddAlphaM];
    r[K::AddSmoothAlphaFadeScaledP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int w = (A(s) * int(o)) >> 8;
        return addKeep(d, s, [&](int c) { return (c * w) >> 8; });
    };
    r[K::AddSmoothAlphaFadeScaledM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int w = (A(s) * int(o)) >> 8;
        return w == 0 ? d : addAll(d, s, [&](int c) { return (c * w) >> 8; });
    };
    r[K::AddSmoothAlphaFadePolyP] = r[K::AddAlphaFadePolyP];
    r[K::AddSmoothAlphaFadePolyM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        const int w = (A(s) * (int(o) + 1)) >> 8;
        return addKeep(d, s, [&](int c) { return (c * w) >> 8; });
    };
    // Fills
    r[K::HalfKeepP] = [=](uint32_t d, uint32_t s, uint32_t) {
        return Colour(d, s, DA(d), [](int d, int c) { return (c + d) >> 1; });
    };
    r[K::ShiftP] = [=](uint32_t d, uint32_t s, uint32_t n) {
        // The weight argument is a shift count here, and the source pixel has no effect on the
        // result.
        return Colour(d, s, DA(d), [&](int d, int) { return d >> n; });
    };
    r[K::ShiftM] = [=](uint32_t d, uint32_t s, uint32_t n) {
        return Colour(d, s, 0, [&](int d, int) { return d >> n; });
    };
    r[K::ScaleP] = [=](uint32_t d, uint32_t s, uint32_t f) {
        return Colour(d, s, DA(d), [&](int d, int) { return (d * int(f)) >> 8; });
    };
    r[K::ScaleM] = [=](uint32_t d, uint32_t s, uint32_t f) {
        // Alpha is scaled by a fixed 255 whatever the factor, so 255 becomes 254 even when the
        // colours are left nearly unchanged.
        return Colour(d, s, (DA(d) * 255) >> 8, [&](int d, int) { return (d * int(f)) >> 8; });
    };
    for (int mmx = 0; mmx < 2; ++mmx)
        r[mmx ? K::FillOverlayM : K::FillOverlayP] = [=](uint32_t d, uint32_t s, uint32_t a) {
            return Colour(d, s, DA(d), [&](int d, int c) {
                // L scales the dark half and H the bright half. For c = 200 and a = 128 the move
                // is 36, giving L = 164 and H = 92; both are 128, the neutral value, when a is 0.
                const int L = 128 - TruncDiv(int(a) * (128 - c), 256), H = 128 - TruncDiv(int(a) * (c - 128), 256);
                const bool low = mmx ? d <= 127 : d <= 128;
                return low ? (d * L) >> 7 : 255 - (((255 - d) * H) >> 7);
            });
        };
    // Over (scalar kernels)
    auto over = [](uint32_t d, uint32_t s, uint32_t w, bool mmx, bool opaqueCase) -> uint32_t {
        if (w == 0) return d;
        const uint32_t da = d >> 24;
        // A clear destination contributes no colour, so the source colour is taken unblended and
        // the weight becomes the new alpha.
        if (da == 0) return (s & 0xFFFFFFu) | w << 24;
        if (da == 255 && opaqueCase) return Colour(d, s, 255, [&](int d, int s) { return Mix(s, d, int(w)); });
        // k is what the source leaves of the destination's alpha, t the combined alpha and rt its
        // reciprocal in 16 bits. For da = 128 and w = 128 these are 64, 192 and 341. t cannot be
        // 0, because w is not 0 by now.
        const uint32_t k = (da * (256 - w)) >> 8, t = w + k, rt = 65536 / t;
        return Colour(d, s, t, [&](int d, int s) {
            const uint32_t sum = uint32_t(s) * w + uint32_t(d) * k;
            // With s = 200 and d = 100 in that example the sum is 32000 and both forms give 166.
            // The MMX form drops the low byte of the sum before multiplying and keeps only 16
            // bits, so other inputs lose more.
            return int(mmx ? ((((sum >> 8) * (rt & 0xFFFF)) & 0xFFFF) >> 8) : ((sum * rt) >> 16));
        });
    };
    r[K::OverFadeP] = [=](uint32_t d, uint32_t s, uint32_t o) { return over(d, s, o, false, true); };
    r[K::OverFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) { return over(d, s, o, true, true); };
    r[K::OverAlphaP] = [=](uint32_t d, uint32_t s, uint32_t) {
        // An opaque source replaces the pixel outright; the M form goes through the blend, where
        // 200 over an opaque black comes out as 199.
        return A(s) == 255 ? s : over(d, s, uint32_t(A(s)), false, true);
    };
    r[K::OverAlphaM] = [=](uint32_t d, uint32_t s, uint32_t) { return over(d, s, uint32_t(A(s)), true, true); };
    r[K::OverAlphaFadeP] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return over(d, s, ((uint32_t(A(s)) + 1) * o) >> 8, false, true);
    };
    // The weight lacks the + 1 of the P form, so full alpha at opacity 255 weighs 254 here and 255
    // there.
    r[K::OverAlphaFadeM] = [=](uint32_t d, uint32_t s, uint32_t o) {
        return A(s) == 0 ? d : over(d, s, (uint32_t(A(s)) * o) >> 8, true, true);
    };
    // Turns the opaque shortcut off, so an opaque destination goes through the reciprocal as well:
    // at a = 128, blending 200 over 200 gives 199, where the shortcut would give 200.
    r[K::FillOverM] = [=](uint32_t d, uint32_t s, uint32_t a) { return over(d, s, a, true, false); };
    return r;
}

// For these kernels the weight is a shift count, so the tests must keep it in 0..7 rather than
// 0..255.
bool IsShift(RowKernel k) { return k == RowKernel::ShiftP || k == RowKernel::ShiftM; }

// A row sweeps every (d, s) pair in the blue channel; the other bytes are
// random and the source alpha is drawn from its special values and random
// ones. Each kernel sweeps the pairs at a few weights, then runs shorter
// random rows at every weight 0..255 (shifts: every shift 0..7).
class EveryKernel : public testing::TestWithParam<int> {};

TEST_P(EveryKernel, MatchesItsTable) {
    // Static, so the table is built once and shared by all parameter values that run in this
    // process.
    static const std::map<RowKernel, Ref> refs = References();
    // Fails when a kernel is added without a reference, before the lookup below could throw for
    // it.
    ASSERT_EQ(int(refs.size()), kRowKernelCount);
    const RowKernel kernel = RowKernel(GetParam());
    const Ref& ref = refs.at(kernel);
    const RowFn row = GetRowFn(kernel, VectorLevel::Scalar);
    std::mt19937 rng(7 + GetParam());
    std::vector<uint32_t> dest(65536), source(65536), want(65536);
    const uint32_t alphas[] = {0, 1, 127, 128, 129, 254, 255};
    const std::vector<uint32_t> sweeps =
        IsShift(kernel) ? std::vector<uint32_t>{1, 2, 7} : std::vector<uint32_t>{1, 127, 128, 254};
    const uint32_t weightCount = IsShift(kernel) ? 8 : 256;
    int failures = 0;
    auto check = [&](uint32_t o, uint32_t n, bool sweep) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t r = rng();
            // One random bit decides whether alpha is one of the seven special values or a random
            // one, so both kinds turn up within each row.
            const uint32_t a = (r & 8) ? alphas[(r >> 4) % 7] : r >> 24;
            // The low byte becomes the destination's blue and the high byte the source's, so 65536
            // consecutive values cover each combination once.
            const uint32_t pair = sweep ? i : rng() & 0xFFFF;
            dest[i] = (rng() & 0xFFFFFF00u) | (pair & 255);
            source[i] = a << 24 | ((r >> 4) & 0x00FFFF00u) | (pair >> 8);
            // Has to be computed before the row runs, since the kernel overwrites dest in place.
            want[i] = ref(dest[i], source[i], o);
        }
        row(dest.data(), source.data(), int32_t(n), o);
        // The failure count is shared by all calls of check, so a broken kernel reports three
        // pixels in total, not thousands.
        for (uint32_t i = 0; i < n && failures < 3; ++i)
            if (dest[i] != want[i])
                ADD_FAILURE() << "o=" << o << std::hex << " s=" << source[i] << " got " << dest[i] << " want "
                              << want[i] << " (" << ++failures << ")";
    };
    for (uint32_t o : sweeps) check(o, 65536, true);
    for (uint32_t o = 0; o < weightCount; ++o) check(o, 2048, false);
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel, testing::Range(0, kRowKernelCount));

// Every kernel on every vector level the processor has gives the plain
// lanes' bytes, on random rows of odd lengths at odd offsets.
TEST(BlitKernels, VectorLevelsMatchPlainLanes) {
    std::mt19937 rng(11);
    std::vector<uint32_t> base(300), src(300), a(300), b(300);
    // Starts at 1 because the plain rows are the yardstick; when the best level is 0, there is
    // nothing to compare and the test passes.
    for (int level = 1; level <= int(GetBestVectorLevel()); ++level) {
        for (int k = 0; k < kRowKernelCount; ++k) {
            const RowKernel kernel = RowKernel(k);
            const RowFn plain = GetRowFn(kernel, VectorLevel::Scalar);
            const RowFn vec = GetRowFn(kernel, VectorLevel(level));
            for (int trial = 0; trial < 40; ++trial) {
                for (size_t i = 0; i < base.size(); ++i) {
                    base[i] = rng();
                    src[i] = rng();
                    // Every fourth trial uses only clear and opaque source alphas, which random
                    // bytes would seldom produce and which many kernels handle separately.
                    if (trial % 4 == 0) src[i] = (src[i] & 0x00FFFFFFu) | ((rng() & 1) ? 0xFF000000u : 0u);
                }
                a = base;
                b = base;
                // Offsets are 0..6 and counts odd up to 259, so the source row ends at 6 + 1 + 259
                // = 266 at most, within the 300 pixels.
                const int offset = int(rng() % 7), count = int(rng() % 260) | 1;
                const uint32_t w = IsShift(kernel) ? rng() % 8 : 1 + rng() % 254;
                // The source starts one pixel further on than the destination, so the two rows do
                // not share their offset within a vector.
                plain(a.data() + offset, src.data() + offset + 1, count, w);
                vec(b.data() + offset, src.data() + offset + 1, count, w);
                // Compares the whole buffers, so a write before or after the row shows up as well.
                ASSERT_EQ(a, b) << "kernel " << k << " level " << level << " count " << count;
            }
        }
    }
}

// The over rows with the source's alpha settle the clear and opaque
// destinations in the vector and hand the rest to the plain pixel: rows
// mixing every kind of destination and source alpha, at opacities 0..255,
// give the plain bytes on every level.
TEST(BlitKernels, OverAlphaRowsMatchPlainForEveryAlphaMix) {
    std::mt19937 rng(29);
    const uint32_t alphas[] = {0, 1, 128, 254, 255};
    // About three in four alphas come from the special list, so neighbouring pixels often need
    // different treatment within one vector.
    auto alpha = [&] { return (rng() & 3) ? alphas[rng() % 5] : rng() >> 24; };
    std::vector<uint32_t> base(517), src(517), a, b;
    for (const RowKernel kernel : {RowKernel::OverAlphaP, RowKernel::OverAlphaFadeP}) {
        const RowFn plain = GetRowFn(kernel, VectorLevel::Scalar);
        for (int level = 1; level <= int(GetBestVectorLevel()); ++level) {
            const RowFn vec = GetRowFn(kernel, VectorLevel(level));
            for (const uint32_t o : {0u, 1u, 128u, 254u, 255u}) {
                for (size_t i = 0; i < base.size(); ++i) {
                    base[i] = alpha() << 24 | (rng() & 0x00FFFFFFu);
                    src[i] = alpha() << 24 | (rng() & 0x00FFFFFFu);
                }
                // Long runs of one destination alpha, as after a clear.
                for (size_t i = 100; i < 300; ++i) base[i] &= 0x00FFFFFFu;
                // Pixels 100..299 are made clear and 300..399 opaque, long enough to fill whole
                // vectors with one kind; source alphas stay mixed, and the rest of the row keeps
                // random kinds.
                for (size_t i = 300; i < 400; ++i) base[i] |= 0xFF000000u;
                a = base;
                b = base;
                plain(a.data() + 1, src.data(), int32_t(base.size() - 1), o);
                // Both rows start at pixel 1 of the destination and pixel 0 of the source; pixel 0
                // of the destination must stay untouched, which the comparison of the full vectors
                // also checks.
                vec(b.data() + 1, src.data(), int32_t(base.size() - 1), o);
                ASSERT_EQ(a, b) << "kernel " << int(kernel) << " level " << level << " opacity " << o;
            }
        }
    }
}

} // namespace
