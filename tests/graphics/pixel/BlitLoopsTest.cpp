/*
 * Checks the pixel blit loops by comparison and by example: results of the vector levels are held
 * against the plain lanes or a reference worked out pixel by pixel, and tiny pictures are held
 * against literal values. Which arithmetic a loop uses is not an argument of the loop but a
 * setting made beforehand through SetPixelSwitches and ForceVectorLevel, so the order is settings
 * first, then pictures, then the loop. Where two runs are compared, both start from identical
 * pixels, so a difference can only come from the settings. The lower-level passes, runs and column
 * functions are instead fetched for a given level and called directly, mostly with one guard
 * element behind the output.
 */
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/OperatorLoops.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/PixelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using BlitLoops = PixelSwitchTest;

// Everything a loop of any geometry needs, on random pictures.
struct LoopTarget {
    // These vectors own the memory that dst and src look into. They get their final size in the
    // constructor and must not be resized afterwards, or the surfaces would point at freed
    // storage. Copying a LoopTarget would leave the copy's surfaces on the original's pixels, so
    // each run constructs its own.
    std::vector<uint32_t> dstPixels, srcPixels;
    // A loop receives the LoopTarget as const, yet still changes dstPixels: constness stops at the
    // surface and does not reach the pixels it points to.
    PixelSurface dst, src;
    // Edges are left, top, right, bottom with the last two exclusive, so this takes 59 x 39 pixels
    // out of the 61 x 43 source and leaves unused pixels on each side.
    IntRect srcRect{1, 2, 60, 41};
    // Lies strictly inside the 80 x 52 destination, so there is a border on all four sides
    // (columns 0-1 and 70-79, rows 0 and 50-51) where a stray write can be seen.
    IntRect clip{2, 1, 70, 50};
    // Fractional edges enlarge the source rectangle by about 1.47 across (86.9 / 59) and 1.19 down
    // (46.6 / 39). The top and right edges lie beyond the clip, so clipping has to skip into the
    // scaled source as well.
    DoubleRect destRect{3.3, -1.7, 90.2, 44.9};
    // A slightly turned, uneven quadrilateral, listed clockwise from the top left. Its right
    // corner at x 70.7 and its lower left corner at x 1.1 stick out of the clip, whose columns run
    // from 2 to 69.
    FixedPoint corners[4] = {Fx(5.2, 3.1), Fx(70.7, 9.4), Fx(61.5, 48.8), Fx(1.1, 40.3)};
    // Texture points pair with the corners by index. They end on half pixels inside the 61 x 43
    // source, so sampling does not fall on a whole-pixel grid.
    FixedPoint texture[4] = {Fx(0, 0), Fx(59.5, 0), Fx(59.5, 40.5), Fx(0, 40.5)};
    PolyRequest poly;
    // The seed fixes both pictures completely, since mt19937 gives the same sequence for the same
    // seed. Two targets built with one seed are therefore equal pixel for pixel until a loop runs
    // on them.
    explicit LoopTarget(uint32_t seed) : dstPixels(80 * 52), srcPixels(61 * 43) {
        std::mt19937 rng(seed);
        for (uint32_t& p : dstPixels) p = rng();
        for (uint32_t& p : srcPixels) {
            p = rng();
            // About a third of the source pixels get alpha exactly 0 or 255, half of them each.
            // Purely random alpha would hit these two ends only about once in 128 pixels, too
            // rarely to exercise runs with fully clear or fully opaque neighbours.
            if (rng() % 3 == 0) p = (p & 0x00FFFFFFu) | ((rng() & 1) ? 0xFF000000u : 0u);
        }
        dst = PixelSurface(dstPixels.data(), 80, 52);
        src = PixelSurface(srcPixels.data(), 61, 43);
        // Must come last: the request is assembled from dst and src, which are still default
        // surfaces until the two assignments above.
        poly = PolyRequest{dst, corners, &clip, src, texture};
    }
};

using LoopFn = void (*)(const LoopTarget&, uint32_t);
// Gives loops with different parameter lists one common shape, so a test can walk through them in
// a plain loop.
struct NamedLoop {
    // Appears in failure messages, the only way to tell which table entry went wrong.
    const char* name;
    // The second argument is the opacity; entries whose loop has no opacity parameter ignore it.
    LoopFn run;
};

// The lambdas capture nothing, which is what lets them convert to plain function pointers.
// Unscaled entries draw at (3, -2), so the first rows fall above the picture. Mind the argument
// order when adding entries: nearest scaled loops take destRect, srcRect, dst, src, while the
// smooth scaled ones take dst, destRect, src, srcRect. A loop that is not listed here gets no
// coverage from the test that walks this table.
const NamedLoop kLoops[] = {
    {"BlitCopy", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopy(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitCopyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitCopyHalf", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyHalf(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitCopyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitCopyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitCopyScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitCopyScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitCopyScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitCopyScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitCopyPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyPoly(t.poly); }},
    {"BlitCopyPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyPolyFade(t.poly, o); }},
    {"BlitCopyPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyPolyAlpha(t.poly); }},
    {"BlitCopyPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitCopyPolyAlphaFade(t.poly, o); }},
    {"BlitOpaque", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOpaque(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitOpaqueFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOpaqueFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitScaledOpaque", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledOpaque(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitScaledOpaqueFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledOpaqueFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitPolyOpaque", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolyOpaque(t.poly); }},
    {"BlitPolyOpaqueFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolyOpaqueFade(t.poly, o); }},
    {"BlitPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolyAlpha(t.poly); }},
    {"BlitPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolyAlphaFade(t.poly, o); }},
    {"BlitScaledSmooth", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledSmooth(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip); }},
    {"BlitScaledSmoothFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledSmoothFade(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip, o); }},
    {"BlitScaledSmoothAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledSmoothAlpha(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip); }},
    {"BlitScaledSmoothAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScaledSmoothAlphaFade(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip, o); }},
    {"BlitPolySmooth", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolySmooth(t.poly); }},
    {"BlitPolySmoothFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolySmoothFade(t.poly, o); }},
    {"BlitPolySmoothAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolySmoothAlpha(t.poly); }},
    {"BlitPolySmoothAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitPolySmoothAlphaFade(t.poly, o); }},
    {"BlitAdd", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAdd(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitAddFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitAddHalf", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddHalf(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitAddAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitAddAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitAddScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitAddScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitAddScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitAddScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitAddPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPoly(t.poly); }},
    {"BlitAddPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolyFade(t.poly, o); }},
    {"BlitAddPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolyAlpha(t.poly); }},
    {"BlitAddPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolyAlphaFade(t.poly, o); }},
    {"BlitSub", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSub(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitSubFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitSubHalf", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubHalf(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitSubAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitSubAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitSubScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitSubScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitSubScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitSubScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitSubPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubPoly(t.poly); }},
    {"BlitSubPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubPolyFade(t.poly, o); }},
    {"BlitSubPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubPolyAlpha(t.poly); }},
    {"BlitSubPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitSubPolyAlphaFade(t.poly, o); }},
    {"BlitAddScaledSmooth", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledSmooth(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip); }},
    {"BlitAddScaledSmoothFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledSmoothFade(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip, o); }},
    {"BlitAddScaledSmoothAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledSmoothAlpha(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip); }},
    {"BlitAddScaledSmoothAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddScaledSmoothAlphaFade(t.dst, &t.destRect, t.src, &t.srcRect, &t.clip, o); }},
    {"BlitAddPolySmooth", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolySmooth(t.poly); }},
    {"BlitAddPolySmoothFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolySmoothFade(t.poly, o); }},
    {"BlitAddPolySmoothAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolySmoothAlpha(t.poly); }},
    {"BlitAddPolySmoothAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitAddPolySmoothAlphaFade(t.poly, o); }},
    {"BlitMultiply", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiply(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitMultiplyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitMultiplyHalf", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyHalf(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitMultiplyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitMultiplyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitMultiplyScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitMultiplyScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitMultiplyScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitMultiplyScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitMultiplyPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyPoly(t.poly); }},
    {"BlitMultiplyPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyPolyFade(t.poly, o); }},
    {"BlitMultiplyPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyPolyAlpha(t.poly); }},
    {"BlitMultiplyPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitMultiplyPolyAlphaFade(t.poly, o); }},
    {"BlitScreen", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreen(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitScreenFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitScreenHalf", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenHalf(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitScreenAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitScreenAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitScreenScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitScreenScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitScreenScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitScreenScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitScreenPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenPoly(t.poly); }},
    {"BlitScreenPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenPolyFade(t.poly, o); }},
    {"BlitScreenPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenPolyAlpha(t.poly); }},
    {"BlitScreenPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitScreenPolyAlphaFade(t.poly, o); }},
    {"BlitOverlay", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlay(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitOverlayFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitOverlayHalf", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayHalf(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitOverlayAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitOverlayAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitOverlayScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitOverlayScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitOverlayScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitOverlayScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitOverlayPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayPoly(t.poly); }},
    {"BlitOverlayPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayPolyFade(t.poly, o); }},
    {"BlitOverlayPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayPolyAlpha(t.poly); }},
    {"BlitOverlayPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitOverlayPolyAlphaFade(t.poly, o); }},
    {"BlitHardLight", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLight(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitHardLightFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitHardLightAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitHardLightAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitHardLightScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitHardLightScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitHardLightScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitHardLightScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitHardLightPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightPoly(t.poly); }},
    {"BlitHardLightPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightPolyFade(t.poly, o); }},
    {"BlitHardLightPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightPolyAlpha(t.poly); }},
    {"BlitHardLightPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitHardLightPolyAlphaFade(t.poly, o); }},
    {"BlitDarken", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarken(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitDarkenFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitDarkenAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitDarkenAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitDarkenScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitDarkenScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitDarkenScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitDarkenScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitDarkenPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenPoly(t.poly); }},
    {"BlitDarkenPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenPolyFade(t.poly, o); }},
    {"BlitDarkenPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenPolyAlpha(t.poly); }},
    {"BlitDarkenPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitDarkenPolyAlphaFade(t.poly, o); }},
    {"BlitLighten", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLighten(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitLightenFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitLightenAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenAlpha(t.src, &t.srcRect, t.dst, 3, -2, &t.clip); }},
    {"BlitLightenAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenAlphaFade(t.src, &t.srcRect, t.dst, 3, -2, &t.clip, o); }},
    {"BlitLightenScaled", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenScaled(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitLightenScaledFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenScaledFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitLightenScaledAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenScaledAlpha(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip); }},
    {"BlitLightenScaledAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenScaledAlphaFade(&t.destRect, &t.srcRect, t.dst, t.src, &t.clip, o); }},
    {"BlitLightenPoly", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenPoly(t.poly); }},
    {"BlitLightenPolyFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenPolyFade(t.poly, o); }},
    {"BlitLightenPolyAlpha", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenPolyAlpha(t.poly); }},
    {"BlitLightenPolyAlphaFade", [](const LoopTarget& t, uint32_t o) { (void)o; BlitLightenPolyAlphaFade(t.poly, o); }},
};

// Every loop, on each processor path's arithmetic, gives the same pixels on
// every vector level as on the plain lanes.
TEST_F(BlitLoops, VectorLevelsMatchPlainForEveryLoop) {
    // Each pair is the MMX switch followed by the SSE switch, in the order SetPixelSwitches takes
    // them. The remaining pair, SSE without MMX, is covered by literal values in
    // PathsDepartAsDocumented.
    const bool switches[3][2] = {{false, false}, {true, false}, {true, true}};
    for (const NamedLoop& loop : kLoops) {
        for (const auto& sw : switches) {
            // The reference is made anew for each switch pair, because the paths differ in
            // rounding and a plain result is only comparable with a vector result under the same
            // switches.
            SetPixelSwitches(sw[0], sw[1]);
            ForceVectorLevel(VectorLevel::Scalar);
            // Seed 5 is used again for the vector run below; with different seeds the comparison
            // would fail on the input alone.
            LoopTarget plain(5);
            loop.run(plain, 77);
            // Starts at 1 since the plain run already stands for the lowest level, and stops at
            // the best level this machine offers. If that is the plain one, the body never runs
            // and nothing is compared.
            for (int level = 1; level <= int(GetBestVectorLevel()); ++level) {
                ForceVectorLevel(VectorLevel(level));
                LoopTarget vec(5);
                loop.run(vec, 77);
                // The whole destination is compared, border included, so a vector write outside
                // the clip fails here too. ASSERT ends the test at the first mismatch.
                ASSERT_EQ(plain.dstPixels, vec.dstPixels) << loop.name << " level " << level << " mmx " << sw[0];
            }
        }
        // Each loop changes something inside the clip and nothing outside it.
        LoopTarget t(9), before(9);
        // Runs under whatever the loops above left in force: both switches on and the highest
        // level available. The border check therefore speaks for that combination, and the
        // comparison above extends its value to the other levels.
        loop.run(t, 200);
        // The literals repeat LoopTarget's sizes and clip: 80 x 52 pixels and the half-open clip
        // from (2, 1) to (70, 50). Column 69 may change, column 70 may not. Change them together
        // with the struct.
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 80; ++x)
                if (!(x >= 2 && x < 70 && y >= 1 && y < 50)) {
                    ASSERT_EQ(t.dstPixels[size_t(y) * 80 + x], before.dstPixels[size_t(y) * 80 + x]) << loop.name;
                }
        // Guards against a loop that draws nothing, which would otherwise pass the comparison and
        // the border check. EXPECT is enough here, so the remaining loops are still tried after a
        // failure.
        EXPECT_NE(t.dstPixels, before.dstPixels) << loop.name;
    }
}

// The bilinear scaled loops sample whole rows at once on the vector levels;
// every geometry gives the plain lanes' pixels: scales below and above 1,
// odd widths, runs longer than one gathered chunk, source rectangles at
// every edge of the picture, one-column and one-pixel sources, clips on
// every side and a source that is its own destination.
TEST_F(BlitLoops, SmoothSamplerMatchesPlainOnEveryGeometry) {
    // One case of the table below. Each rectangle has a flag beside it because a loop takes an
    // absent rectangle as a null pointer, which an empty IntRect could not express.
    struct Geometry {
        const char* name;
        // Size of the separate source picture. With self set that picture is still allocated but
        // not drawn from.
        int srcW, srcH;
        bool hasSrcRect;
        IntRect srcRect;
        bool hasDestRect;
        DoubleRect destRect;
        bool hasClip;
        IntRect clip;
        // Draws the destination onto itself, so pixels already written may be read again as
        // source; the vector levels have to reproduce the plain lanes' outcome even then.
        bool self;
    };
    // The destination is 300 x 44. Without rectangles the whole source fills it, so the first case
    // enlarges 23 columns about 13 times. "down" shrinks 300 columns to 96.1, about 3.1 to one.
    // The two one-column cases differ in what lies next to the rectangle: column 40 is the last of
    // the picture, while column 12 has neighbours that are outside the rectangle but inside the
    // picture. "self" doubles the upper left 150 x 22 quarter over the full picture.
    const Geometry geometries[] = {
        {"whole, up", 23, 11, false, {}, false, {}, false, {}, false},
        {"inner rect, up, clip", 41, 29, true, {3, 4, 30, 25}, true, {-7.3, -2.6, 290.4, 37.7}, true, {5, 2, 281, 33}, false},
        {"down", 300, 90, false, {}, true, {1.5, 0.25, 97.6, 30.2}, false, {}, false},
        {"rect at right and bottom", 41, 29, true, {17, 9, 41, 29}, true, {12.7, 3.2, 299.9, 43.1}, false, {}, false},
        {"rect past the picture", 41, 29, true, {-4, -3, 50, 40}, true, {0.4, 0.6, 177.3, 38.5}, false, {}, false},
        {"rect at left and top", 41, 29, true, {0, 0, 9, 6}, true, {-11.5, -3.5, 261.1, 49.9}, true, {0, 0, 261, 44}, false},
        {"one column", 41, 29, true, {40, 3, 41, 20}, true, {2.0, 1.0, 37.0, 40.0}, false, {}, false},
        {"one column inside", 41, 29, true, {12, 3, 13, 20}, true, {2.0, 1.0, 37.0, 40.0}, false, {}, false},
        {"one pixel wide picture", 1, 17, false, {}, true, {3.0, -2.0, 40.0, 44.0}, false, {}, false},
        {"two pixel picture", 2, 1, false, {}, false, {}, false, {}, false},
        {"less than a pixel", 41, 29, false, {}, true, {10.2, 5.1, 10.8, 5.7}, false, {}, false},
        {"clip at each edge", 37, 19, false, {}, true, {-20.5, -9.5, 320.5, 58.5}, true, {1, 1, 299, 43}, false},
        {"self", 300, 44, true, {0, 0, 150, 22}, false, {}, false, {}, true},
    };
    using SmoothFn = void (*)(const PixelSurface&, const DoubleRect*, const PixelSurface&, const IntRect*,
                              const IntRect*, uint32_t);
    // The unnamed last parameter is the opacity, kept so that loops without one fit the same
    // signature. The entries cover a plain copy, a weighted copy with source alpha and opacity, an
    // additive blend and a blend chosen at run time.
    const std::pair<const char*, SmoothFn> loops[] = {
        {"Copy", [](const PixelSurface& d, const DoubleRect* r, const PixelSurface& s, const IntRect* sr,
                    const IntRect* c, uint32_t) { BlitScaledSmooth(d, r, s, sr, c); }},
        {"AlphaFade", [](const PixelSurface& d, const DoubleRect* r, const PixelSurface& s, const IntRect* sr,
                         const IntRect* c, uint32_t o) { BlitScaledSmoothAlphaFade(d, r, s, sr, c, o); }},
        {"Add", [](const PixelSurface& d, const DoubleRect* r, const PixelSurface& s, const IntRect* sr,
                   const IntRect* c, uint32_t) { BlitAddScaledSmooth(d, r, s, sr, c); }},
        {"SoftLight by operator",
         [](const PixelSurface& d, const DoubleRect* r, const PixelSurface& s, const IntRect* sr, const IntRect* c,
            uint32_t o) {
             // Goes through the general entry point, where the weight source and the blend are
             // objects passed in rather than fixed by the loop's name. The dereference relies on
             // GetBlendOp(7) returning an operator.
             BlitScaledSmoothWithOp(d, r, s, sr, c, CAlphaSource(CAlphaSource::Kind::ScaledAlpha, o), *GetBlendOp(7));
         }},
    };
    const int destW = 300, destH = 44;
    // Builds fresh pictures, runs one loop and hands back the destination. Nothing carries over
    // between calls, which is what makes the plain and vector results comparable, above all for
    // the self case that overwrites its own source.
    auto run = [&](const Geometry& g, SmoothFn loop) {
        // Reseeding inside the lambda gives each call the same random pixels.
        std::mt19937 rng(17);
        std::vector<uint32_t> dest(size_t(destW) * destH), source(size_t(g.srcW) * g.srcH);
        for (uint32_t& p : dest) p = rng();
        for (uint32_t& p : source) p = rng();
        const PixelSurface d(dest.data(), destW, destH);
        // Copying the surface copies only the view, so s and d then share the same memory.
        const PixelSurface s = g.self ? d : PixelSurface(source.data(), g.srcW, g.srcH);
        // The flags turn into null pointers here; the 99 is the opacity for the loops that use
        // one.
        loop(d, g.hasDestRect ? &g.destRect : nullptr, s, g.hasSrcRect ? &g.srcRect : nullptr,
             g.hasClip ? &g.clip : nullptr, 99);
        return dest;
    };
    for (const Geometry& g : geometries)
        for (const auto& [loopName, loop] : loops)
            for (bool mmx : {false, true}) {
                // The SSE switch stays off in this test; only the two roundings chosen by the MMX
                // switch are compared.
                SetPixelSwitches(mmx, false);
                ForceVectorLevel(VectorLevel::Scalar);
                // Computed before the vector levels and after the switches, so it holds the plain
                // lanes' pixels for exactly this rounding.
                const std::vector<uint32_t> plain = run(g, loop);
                for (int level = 1; level <= int(GetBestVectorLevel()); ++level) {
                    ForceVectorLevel(VectorLevel(level));
                    ASSERT_EQ(run(g, loop), plain) << g.name << " " << loopName << " level " << level << " mmx " << mmx;
                }
            }
}

// Halvings (every column two source pixels on from the last, which the
// vector levels load side by side) give the plain lanes' pixels: random
// pictures and source rectangles, whole and odd widths, destinations at
// whole and fractional places, clipped and not, both roundings.
TEST_F(BlitLoops, SmoothHalvingsMatchPlain) {
    // One generator serves the whole test, so a failing round number identifies its geometry again
    // on the next run as long as no draw is added or removed before it.
    std::mt19937 rng(31);
    for (int round = 0; round < 200; ++round) {
        // Widths run from 2 to 301 and heights from 1 to 20. At least two columns are needed to
        // halve anything.
        const int srcW = 2 + int(rng() % 300), srcH = 1 + int(rng() % 20);
        std::vector<uint32_t> source(size_t(srcW) * srcH);
        for (uint32_t& p : source) p = rng();
        // left stops at srcW - 2, so two columns or more remain to its right; top may be the last
        // row, which gives a source one row high.
        const int left = int(rng() % uint32_t(srcW - 1)), top = int(rng() % uint32_t(srcH));
        // Yields an even width that fits the remaining columns. With srcW 10 and left 3, (10 - 3)
        // / 2 is 3, so the width is 2, 4 or 6 and the right edge is at most 9. The even width is
        // what makes the column step exactly two.
        const int width = 2 + 2 * int(rng() % uint32_t((srcW - left) / 2 > 0 ? (srcW - left) / 2 : 1));
        // The rectangle always reaches down to the last row, so its height is srcH - top and may
        // be odd.
        const IntRect srcRect{left, top, std::min(srcW, left + width), srcH};
        // Halving rounds down but never to 0. A height of 5 becomes 2 rows, so the vertical step
        // is then 2.5 and only the columns are an exact halving; a height of 1 stays 1.
        const int halfW = std::max(1, srcRect.Width() / 2), halfH = std::max(1, srcRect.Height() / 2);
        // Each third round starts the picture half a pixel off the grid. Both branches draw once,
        // so the choice does not shift the random sequence.
        const double x = round % 3 == 0 ? double(rng() % 9) + 0.5 : double(rng() % 9);
        // The widest result is 150 columns from x 8.5 and the tallest 10 rows from row 1, so the
        // 400 x 40 destination holds it without cutting.
        const DoubleRect destRect{x, 1.0, x + halfW, 1.0 + halfH};
        // Only the left edge can cut anything: it lies at 0 to 3 while x starts between 0 and 8.5.
        // A cut there makes the first drawn column begin further into the source.
        const IntRect clip{int(rng() % 4), 0, 400, 40};
        // Rounds 1, 5, 9 and so on use the clip. The clip is drawn from the generator even when it
        // is not used.
        const bool clipped = round % 4 == 1;
        auto run = [&] {
            // The constant fill makes the untouched surroundings part of the comparison, so a
            // column written too early or too late shows up as a difference.
            std::vector<uint32_t> dest(size_t(400) * 40, 0x12345678u);
            BlitScaledSmooth(PixelSurface(dest.data(), 400, 40), &destRect, PixelSurface(source.data(), srcW, srcH),
                             &srcRect, clipped ? &clip : nullptr);
            return dest;
        };
        for (bool mmx : {false, true}) {
            SetPixelSwitches(mmx, false);
            ForceVectorLevel(VectorLevel::Scalar);
            const std::vector<uint32_t> plain = run();
            for (int level = 1; level <= int(GetBestVectorLevel()); ++level) {
                ForceVectorLevel(VectorLevel(level));
                ASSERT_EQ(run(), plain) << "round " << round << " level " << level << " mmx " << mmx;
            }
        }
    }
    // The forced level stays in force after a call, so the test ends by setting the machine's best
    // one.
    ForceVectorLevel(GetBestVectorLevel());
}

// The two bilinear passes of every level (the plain ones included) give
// the four-sample mix of each column's pixels: every column weight 0..256,
// every row weight, both roundings, runs that end off a multiple of 8.
TEST_F(BlitLoops, SmoothPassesGiveTheFourSampleMix) {
    std::mt19937 rng(23);
    // 263 columns in all: 0 to 256 take their own number as weight, the last six take random
    // weights.
    const int32_t count = 257 + 6; // every weight once, then a ragged end
    std::vector<uint32_t> upperRow(300), lowerRow(300);
    for (uint32_t& p : upperRow) p = rng();
    for (uint32_t& p : lowerRow) p = rng();
    // Columns 0 to 3 are pointed at pixels 7 and 8 below. With all lanes at 255, the weighted sum
    // 255 * (256 - f) + 255 * f is 65280 for any weight, close under the uint16_t limit of 65535,
    // so a lane treated as signed or rounded upwards too far would give itself away.
    upperRow[7] = lowerRow[7] = 0xFFFFFFFFu, upperRow[8] = lowerRow[8] = 0xFFFFFFFFu; // largest lanes
    // Rounds up to a multiple of 8: (263 + 7) with the low three bits cleared is 264. The tables
    // and row buffers get this length so that a pass may work in whole blocks of 8 columns.
    const size_t padded = (size_t(count) + 7) & ~size_t(7);
    // Padding entries stay 0, a valid column, so a block that reads past count still loads from
    // inside the row.
    std::vector<int32_t> index(padded, 0);
    // Four equal weights for each column, one for each channel, so they line up with the channels
    // of the pixels.
    std::vector<uint16_t> weight(padded * 4, 0);
    for (int32_t c = 0; c < count; ++c) {
        // At most 298, because the mix also reads pixel index + 1 and the rows have 300 pixels.
        index[size_t(c)] = c < 4 ? 7 : int32_t(rng() % 299);
        // 256 is a legal weight and means the right pixel alone, so the range has 257 values, not
        // 256.
        const uint16_t f = uint16_t(c < 257 ? c : rng() % 257);
        for (size_t lane = 0; lane < 4; ++lane) weight[size_t(c) * 4 + lane] = f;
    }
    // Takes the raw addresses of index and weight, so both vectors must stay alive and unresized
    // while the passes run.
    const SmoothColumns columns{index.data(), weight.data(), count};
    std::vector<uint16_t> upper(padded * 4), lower(padded * 4);
    // One pixel longer than the longest run, to hold the guard.
    std::vector<uint32_t> out(size_t(count) + 1);
    // Starts at 0, unlike the comparisons with the plain lanes, because the reference here is
    // Bilinear4 and the plain passes are under test as well.
    for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
        const SmoothPasses* passes = GetSmoothPasses(VectorLevel(level));
        // The horizontal results do not depend on the row weight or the rounding, so they are
        // computed once for each level and reused by the vertical calls below. A vertical pass
        // that altered them would spoil the later combinations.
        passes->horizontal(upperRow.data(), columns, upper.data());
        passes->horizontal(lowerRow.data(), columns, lower.data());
        for (bool mmx : {false, true})
            for (uint32_t fy : {0u, 1u, 77u, 128u, 255u}) {
                // Varies the run's end with fy: weights 0 and 255 give 263 columns, 1 gives 262,
                // 77 gives 261 and 128 gives 260. None is a multiple of 8, so each run leaves a
                // partial block.
                const int32_t n = count - int32_t(fy % 5);
                // Refilled before each call, since the run length changes and a longer earlier run
                // would have overwritten the guard's place.
                out.assign(out.size(), 0xDEADBEEFu);
                passes->vertical(upper.data(), lower.data(), fy, n, mmx, out.data());
                for (int32_t c = 0; c < n; ++c) {
                    const size_t j = size_t(index[size_t(c)]);
                    // The first of the column's four equal weights stands for them all.
                    const uint32_t f = weight[size_t(c) * 4];
                    ASSERT_EQ(out[size_t(c)], Bilinear4(upperRow[j], upperRow[j + 1], lowerRow[j], lowerRow[j + 1], f,
                                                        fy, mmx))
                        << "level " << level << " column " << c << " fy " << fy << " mmx " << mmx;
                }
                // The pixel right behind the run must keep its fill, which forbids storing a full
                // block over a ragged end.
                ASSERT_EQ(out[size_t(n)], 0xDEADBEEFu) << "level " << level << " wrote past the run";
            }
    }
}

// The polygon bilinear runs of every level give SamplePolySmooth's sample
// of each held position: spans that enter, cross and leave the picture,
// turned and zoomed steps, a picture too wide for the vector blocks, runs
// that end off a block, short runs of every length (whose last samples are
// one block with repeated lanes), positions far beyond the int32 range.
TEST_F(BlitLoops, PolySmoothRunsGiveTheSampleOfEveryPosition) {
    // A straight walk through a picture in 16.16 fixed point: start, step and number of samples.
    struct Run {
        // The start is 64 bits wide because position plus many steps can leave the int32 range,
        // although each step alone fits in 32 bits.
        int64_t u, v;
        int32_t du, dv, n;
    };
    // In the first run 56756 / 65536 is 0.866 and 32768 / 65536 is 0.5, the cosine and sine of
    // 30°. It starts at x -5, reaches column 0 after 6 steps, and passes the bottom of the 23-row
    // picture at step 40, so most of its 301 samples lie outside. The run starting at INT32_MAX -
    // 100 leaves the int32 range with its first step.
    std::vector<Run> runs = {
        {-5 << 16, 3 << 16, 56756, 32768, 301},           // turned 30°, enters and leaves
        {(36 << 16) + 40000, 21 << 16, -65536, -1000, 77}, // backwards from the last column
        {2 << 16, -3 << 16, 3000, 65536 / 3, 203},         // down through the top edge
        {1 << 16, 1 << 16, 0, 0, 19},                      // one position
        {-70000, 5 << 16, 150000, 0, 45},                  // zoomed out
        {int64_t(INT32_MAX) - 100, 4 << 16, 1 << 29, -(1 << 29), 40}, // far outside, huge steps
        {int64_t(INT32_MIN), int64_t(INT32_MIN), 1 << 20, 1 << 20, 600},
    };
    std::mt19937 rng(31);
    // Short runs of 1 to 40 samples reach lengths on, just before and just after a block's end.
    for (int32_t n = 1; n <= 40; ++n) {
        // Steps lie between -70000 and 69999, a little more than one pixel in either direction.
        const auto step = [&] { return int32_t(rng() % 140000) - 70000; };
        // Starts range over 38 x 24 pixels, one more each way than the 37 x 23 picture, so some
        // begin beyond its right or bottom edge.
        runs.push_back({int64_t(rng() % (38 << 16)), int64_t(rng() % (24 << 16)), step(), step(), n});
    }
    // 32770 is just above 32767, the largest signed 16-bit value, so a column number in this
    // picture does not always fit 16 bits.
    std::vector<uint32_t> small(37 * 23), wide(size_t(32770) * 3);
    for (uint32_t& p : small) p = rng();
    for (uint32_t& p : wide) p = rng();
    // The last two reuse the first pixels of small as a picture of one column and one of one row,
    // where a sample has no right or no lower neighbour to mix with.
    const PixelSurface pictures[] = {PixelSurface(small.data(), 37, 23), PixelSurface(wide.data(), 32770, 3),
                                     PixelSurface(small.data(), 1, 23), PixelSurface(small.data(), 37, 1)};
    // Limits a position to half the int32 range, so INT32_MAX - 100 is held at 1073741823. The
    // function under test gets the unlimited start and step and has to arrive at the same held
    // positions by itself.
    auto held = [](int64_t p) { return int32_t(std::clamp<int64_t>(p, INT32_MIN / 2, INT32_MAX / 2)); };
    for (const PixelSurface& picture : pictures)
        for (const Run& run : runs)
            for (bool mmx : {false, true}) {
                std::vector<uint32_t> expected(size_t(run.n));
                // Each position is computed from the start in 64 bits and held on its own. Holding
                // a running sum instead would go wrong for a run that starts outside the range and
                // walks back in.
                for (int32_t i = 0; i < run.n; ++i)
                    expected[size_t(i)] = SamplePolySmooth(picture, held(run.u + int64_t(run.du) * i),
                                                           held(run.v + int64_t(run.dv) * i), mmx);
                for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
                    // One element more than the run, with the same fill everywhere, serves as
                    // guard.
                    std::vector<uint32_t> out(size_t(run.n) + 1, 0xDEADBEEFu);
                    GetPolySmoothRun(VectorLevel(level))(picture, run.u, run.v, run.du, run.dv, run.n, mmx,
                                                         out.data());
                    // The guard is checked first and then removed, so that out and expected have
                    // equal length for the comparison.
                    ASSERT_EQ(out.back(), 0xDEADBEEFu) << "level " << level << " wrote past the run";
                    out.pop_back();
                    ASSERT_EQ(out, expected) << "level " << level << " picture " << picture.width << " run from "
                                             << run.u << " mmx " << mmx;
                }
            }
}

// The nearest scaled copy's column rows of every level copy the columns'
// pixels: enlargements, reductions, columns held at either edge, runs that
// reach the row's end, a backwards run and ragged lengths.
TEST_F(BlitLoops, ColumnCopiesTakeEachColumnsPixel) {
    std::mt19937 rng(29);
    const int32_t width = 61;
    std::vector<uint32_t> row(width);
    for (uint32_t& p : row) p = rng();
    std::vector<std::vector<int32_t>> runs;
    // In 16.16 these are steps of 0.25, 0.5, 0.75, 1, 1.125, 1.5, 1.875 and 3 source pixels, so a
    // block of columns spans anything from a few repeated pixels to a wide stretch of the row.
    for (int32_t step : {0x4000, 0x8000, 0xC000, 0x10000, 0x12000, 0x18000, 0x1E000, 0x30000}) {
        std::vector<int32_t> columns;
        // Starting three pixels left of the row makes the first columns repeat column 0: with step
        // 0.25 the first 16 entries are 0. With step 1 the walk would end at 99 and is held at 60,
        // so the last column repeats too.
        for (int64_t x = -3 * 65536; columns.size() < 103; x += step)
            columns.push_back(int32_t(std::clamp<int64_t>(x >> 16, 0, width - 1)));
        runs.push_back(columns);
    }
    std::vector<int32_t> backwards, random;
    // Runs from column 60 down to 16, which a copy that assumes rising columns would get wrong.
    for (int32_t i = 0; i < 45; ++i) backwards.push_back(width - 1 - i);
    for (int32_t i = 0; i < 77; ++i) random.push_back(int32_t(rng() % width));
    runs.push_back(backwards);
    runs.push_back(random);
    // Lengths for the stepped runs are 103, 98 and 7; for the backwards one 45, 40 and 7; for the
    // random one 77, 72 and 7. This covers both whole blocks of 8 and ragged ends, and a run
    // shorter than one block.
    for (const std::vector<int32_t>& columns : runs)
        for (int32_t n : {int32_t(columns.size()), int32_t(columns.size()) - 5, 7}) {
            std::vector<uint32_t> expected(static_cast<size_t>(n));
            // The reference is plain indexing, so level 0 is checked against it like the others.
            for (int32_t i = 0; i < n; ++i) expected[size_t(i)] = row[size_t(columns[size_t(i)])];
            for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
                std::vector<uint32_t> out(size_t(n) + 1, 0xDEADBEEFu);
                // width goes along besides the run length; the columns passed here all lie from 0
                // to width - 1.
                GetColumnCopy(VectorLevel(level))(out.data(), row.data(), columns.data(), n, width);
                ASSERT_EQ(out.back(), 0xDEADBEEFu);
                out.pop_back();
                ASSERT_EQ(out, expected) << "level " << level << " n " << n << " first " << columns[0];
            }
        }
}

// Compares the column table of each level, the lowest included, with ColumnTablePlain over 2000
// random parameter sets. The interesting inputs are rare in a uniform draw, so some parameters are
// drawn from a wide range in a fixed share of the rounds.
TEST_F(BlitLoops, ColumnTablesOfEveryLevelMatchThePlainTable) {
    // Random starts, steps (shrinking, enlarging, none, past 32-bit
    // positions), lefts (some below 0 or past the last column) and lengths.
    std::mt19937 rng(31);
    // Both bounds are included. How the distribution maps the generator's numbers is up to the
    // standard library, so the cases may differ between platforms, but both tables in a round see
    // the same ones.
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    for (int round = 0; round < 2000; ++round) {
        // Zero is possible, and then the table consists of the guard entry alone and must stay
        // untouched.
        const int32_t n = int32_t(pick(0, 300));
        // A quarter of the rounds allows values from -2000 to 5000, which can lie below 0 or
        // beyond lastColumn; the others stay in an ordinary range.
        const int64_t left = pick(0, 3) == 0 ? pick(-2000, 5000) : pick(0, 200);
        // A fraction of one source pixel in 16.16, never a whole pixel.
        const int64_t start = pick(0, 65535);
        // One round in five goes up to 2^31, where the second step already leaves the 32-bit
        // range. The others use 0 to 3 pixels, with 0 repeating one position.
        const int64_t step = pick(0, 4) == 0 ? pick(0, int64_t(1) << 31) : pick(0, 0x30000);
        const int32_t lastColumn = int32_t(pick(0, 4000));
        // The extra last entry is the guard. Both tables are filled alike, so comparing the whole
        // vectors checks it without a separate assertion.
        std::vector<int32_t> expected(size_t(n) + 1, -7);
        ColumnTablePlain(expected.data(), n, left, start, step, lastColumn);
        for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
            std::vector<int32_t> columns(size_t(n) + 1, -7);
            GetColumnTable(VectorLevel(level))(columns.data(), n, left, start, step, lastColumn);
            ASSERT_EQ(columns, expected) << "level " << level << " n " << n << " step " << step << " left " << left;
        }
    }
}

// One pixel through a loop under given switches.
uint32_t OnePixel(void (*loop)(const PixelSurface&, const IntRect*, const PixelSurface&, int32_t, int32_t,
                               const IntRect*),
                  uint32_t d, uint32_t s) {
    // The value d goes into the destination and s into the source, although the loop itself takes
    // the source first.
    Pic dst(1, 1, d), src(1, 1, s);
    // Null rectangles and position (0, 0) leave the single pixel uncut, so the result depends on
    // nothing but the arithmetic.
    loop(src.view, nullptr, dst.view, 0, 0, nullptr);
    return dst.pixels[0];
}

// Pins the places where the processor paths give different results for the same pixels. The
// differences are intended: making the paths agree would break this test.
TEST_F(BlitLoops, PathsDepartAsDocumented) {
    // A switch setting with the value expected from each of the five calls below, in the order of
    // the calls.
    struct Case {
        bool mmx, sse;
        uint32_t half33, half34, addHalf, overlay, addAlpha;
    };
    // The halvings show three roundings. The first row adds, then halves: (3 + 3) / 2 is 3 and (4
    // + 3) / 2 is 3. The second halves each side first: 1 + 1 is 2 and 2 + 1 is 3. The third
    // rounds up: (3 + 3 + 1) / 2 is 3 and (4 + 3 + 1) / 2 is 4, and it alone keeps alpha 255.
    // Adding half of 3 to black gives 1, 1 and 2 by the same rules.
    const Case cases[] = {
        {false, true, 0x00030303u, 0x00030303u, 0xFF010101u, 0x00000000u, 0xFF0000FFu},
        {true, false, 0x00020202u, 0x00030303u, 0xFF010101u, 0xFF020202u, 0xFF0000FEu},
        {true, true, 0xFF030303u, 0xFF040404u, 0xFF020202u, 0xFF020202u, 0xFF0000FEu},
    };
    for (const Case& c : cases) {
        SetPixelSwitches(c.mmx, c.sse);
        EXPECT_EQ(OnePixel(BlitCopyHalf, 0xFF030303u, 0xFF030303u), c.half33);
        // The odd sum of 4 and 3 separates rounding up from rounding down, which the equal values
        // above cannot do.
        EXPECT_EQ(OnePixel(BlitCopyHalf, 0xFF040404u, 0xFF030303u), c.half34);
        EXPECT_EQ(OnePixel(BlitAddHalf, 0xFF000000u, 0x00030303u), c.addHalf);
        EXPECT_EQ(OnePixel(BlitOverlay, 0xFF808080u, 0xFF000000u), c.overlay);
        // An opaque source of 255 on black arrives as 255 in the first setting and as 254 in the
        // two with MMX on.
        EXPECT_EQ(OnePixel(BlitAddAlpha, 0xFF000000u, 0xFF0000FFu), c.addAlpha);
    }
    // Darken and Lighten weighted steps round differently on the SSE path.
    Pic d(1, 1, 0xFF0000C8u), s(1, 1, 0xFF000000u);
    // The exact result for opacity 1 is 200 * 254 / 255, about 199.2. The path without switches
    // leaves 200 unchanged, the SSE path steps down to 199.
    SetPixelSwitches(false, false);
    BlitDarkenFade(s.view, nullptr, d.view, 0, 0, nullptr, 1);
    EXPECT_EQ(d.pixels[0] & 255, 200u);
    // d needs no reset, because the call before is expected to have left its low channel at 200.
    SetPixelSwitches(true, true);
    BlitDarkenFade(s.view, nullptr, d.view, 0, 0, nullptr, 1);
    EXPECT_EQ(d.pixels[0] & 255, 199u);
    // HardLight has only the plain path.
    for (bool mmx : {false, true}) {
        // Both switches move together here, and the same literal is expected for either setting.
        SetPixelSwitches(mmx, mmx);
        EXPECT_EQ(OnePixel(BlitHardLight, 0xFF000000u, 0xFF808080u), 0xFF020202u);
    }
    // Over, opacity 1 onto alpha 1: the plain path gives the source colour, the MMX path 0.
    Pic od(1, 1, 0x01000000u), os(1, 1, 0xFF123456u);
    // The destination is black with alpha 1, so almost nothing of it is there to mix with, and the
    // source colour is taken whole while alpha stays 1.
    SetPixelSwitches(false, false);
    BlitOpaqueFade(os.view, nullptr, od.view, 0, 0, nullptr, 1);
    EXPECT_EQ(od.pixels[0], 0x01123456u);
    // Put back by hand, since the call above has replaced the colour and the next result would
    // otherwise start from it.
    od.pixels[0] = 0x01000000u;
    SetPixelSwitches(true, false);
    BlitOpaqueFade(os.view, nullptr, od.view, 0, 0, nullptr, 1);
    EXPECT_EQ(od.pixels[0], 0x01000000u);
}

// Checks where pixels land rather than how they are mixed, using small pictures whose pixels can
// be told apart.
TEST_F(BlitLoops, GeometriesPlaceTheSource) {
    Pic src(4, 3);
    // Numbers the pixels row by row, so the pixel at (x, y) holds y * 4 + x + 1 in its low byte
    // and a wrong offset can be read from the value.
    for (int i = 0; i < 12; ++i) src.pixels[size_t(i)] = 0xFF000000u | uint32_t(i + 1);
    // Unscaled with a negative position and a source rectangle.
    Pic dst(5, 5);
    const IntRect part{1, 1, 4, 3};
    // The rectangle starts at (1, 1) and lands at (-1, 3), so destination (x, y) shows source (x +
    // 2, y - 2). Destination (0, 3) gets source (2, 1), number 7; (1, 4) gets (3, 2), number 12;
    // and (2, 3) would need column 4, which is outside, so it stays 0.
    BlitCopy(src.view, &part, dst.view, -1, 3, nullptr);
    EXPECT_EQ(dst.pixels[size_t(3) * 5 + 0], 0xFF000007u);
    EXPECT_EQ(dst.pixels[size_t(4) * 5 + 1], 0xFF00000Cu);
    EXPECT_EQ(dst.pixels[size_t(3) * 5 + 2], 0u);
    // Scaled by two: each source pixel covers a 2 × 2 block.
    Pic big(8, 6);
    // Null rectangles stand for the whole pictures, so 4 x 3 pixels spread over 8 x 6.
    BlitCopyScaled(nullptr, nullptr, big.view, src.view, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(big.pixels[size_t(y) * 8 + x], src.pixels[size_t(y / 2) * 4 + x / 2]);
    // Bilinear at scale 1 reproduces the picture.
    Pic same(4, 3);
    BlitScaledSmooth(same.view, nullptr, src.view, nullptr, nullptr);
    // Exact equality, since at scale 1 each sample falls on a pixel's centre and the mix must not
    // lose anything to rounding.
    EXPECT_EQ(same.pixels, src.pixels);
    // The identity polygon reproduces the picture; a flipped one mirrors it.
    const FixedPoint corners[4] = {Fx(0, 0), Fx(4, 0), Fx(4, 3), Fx(0, 3)};
    const FixedPoint texture[4] = {Fx(0, 0), Fx(4, 0), Fx(4, 3), Fx(0, 3)};
    // The left and right texture points change places while the corners stay, so destination
    // column x reads source column 3 - x.
    const FixedPoint flipped[4] = {Fx(4, 0), Fx(0, 0), Fx(0, 3), Fx(4, 3)};
    Pic poly(4, 3), mirror(4, 3);
    BlitCopyPoly(PolyRequest{poly.view, corners, nullptr, src.view, texture});
    EXPECT_EQ(poly.pixels, src.pixels);
    BlitCopyPoly(PolyRequest{mirror.view, corners, nullptr, src.view, flipped});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(mirror.pixels[size_t(y) * 4 + x], src.pixels[size_t(y) * 4 + 3 - x]);
    // Nothing is drawn for a clip outside the picture or a source rectangle outside the source.
    Pic untouched(5, 5, 0x11111111u);
    // Both rectangles start at 10, beyond the 5 x 5 destination and the 4 x 3 source, so the
    // intersection is empty.
    const IntRect farClip{10, 10, 20, 20}, farSource{10, 10, 20, 20};
    BlitCopy(src.view, nullptr, untouched.view, 0, 0, &farClip);
    BlitCopy(src.view, &farSource, untouched.view, 0, 0, nullptr);
    BlitCopyScaled(nullptr, &farSource, untouched.view, src.view, nullptr);
    BlitScaledSmooth(untouched.view, nullptr, src.view, &farSource, nullptr);
    // One look suffices for the four calls above, because they share the picture and none may
    // change a pixel.
    EXPECT_EQ(untouched.pixels, std::vector<uint32_t>(25, 0x11111111u));
}

TEST_F(BlitLoops, SmoothHalfPixelAndPictures) {
    // Half a pixel off at scale 1: neighbouring columns mix with weight 128; the
    // last column takes the last source column alone.
    Pic src(3, 1);
    src.pixels = {0xFF000000u, 0xFF0000FFu, 0xFF000001u};
    // The view is made again after the assignment to pixels, so it is sure to point at the
    // vector's present storage.
    src.view = PixelSurface(src.pixels.data(), 3, 1);
    Pic dst(8, 1);
    // Three pixels wide like the source, so the scale is 1 and only the offset of a half remains.
    const DoubleRect r{2.5, 0, 5.5, 1};
    BlitScaledSmooth(dst.view, &r, src.view, nullptr, nullptr);
    // Destination pixel 3 has its centre at 3.5, which is 1.0 into the source and halfway between
    // the centres of columns 0 and 1: (0 + 255) / 2 is cut to 127. Pixel 4 lies between columns 1
    // and 2: (255 + 1) / 2 is 128.
    EXPECT_EQ(dst.pixels[3] & 255, 127u);
    EXPECT_EQ(dst.pixels[4] & 255, 128u);
    EXPECT_EQ(dst.pixels[5], 0xFF000001u);
    // Pictures convert directly; one that is not created is never touched.
    CImage a, b;
    // Return value 0 means the picture was created; the test cannot go on without it.
    ASSERT_EQ(a.CreateFilled(4, 4, 0xFF102030u), 0);
    // b has no pixels yet, so the copy must return without drawing. Creating b has to stay after
    // this line.
    BlitCopy(a, nullptr, b, 0, 0, nullptr);
    ASSERT_EQ(b.CreateFilled(4, 4, 0), 0);
    BlitCopy(a, nullptr, b, 1, 1, nullptr);
    // The copy is shifted by (1, 1), so the last pixel comes from (2, 2) of a, and the source's
    // last row and column are cut off. Row 0 and column 0 of b lie outside the copy.
    EXPECT_EQ(b.GetRow(3)[3], 0xFF102030u);
    EXPECT_EQ(b.GetRow(0)[0], 0u);
}

// Shows that a white tint is not neutral: 128 * 255 / 256 is 127.5, cut to 127, so 0x80 arrives as
// 0x7F. The two paths differ in alpha, which ends as 0 without switches and as 0x7F with MMX on.
TEST_F(BlitLoops, TintedPolygons) {
    Pic src(2, 2, 0x80808080u), dst(2, 2, 0xFF000000u);
    // Serves as both corners and texture points, so the polygon maps each source pixel onto
    // itself.
    const FixedPoint corners[4] = {Fx(0, 0), Fx(2, 0), Fx(2, 2), Fx(0, 2)};
    SetPixelSwitches(false, false);
    BlitCopyPolyTint(PolyRequest{dst.view, corners, nullptr, src.view, corners}, 0xFFFFFFFFu);
    EXPECT_EQ(dst.pixels[0], 0x007F7F7Fu);
    SetPixelSwitches(true, false);
    // Draws over the result of the first call without a reset; the copy replaces the pixel, so the
    // old content does not show in the expected value.
    BlitCopyPolyTint(PolyRequest{dst.view, corners, nullptr, src.view, corners}, 0xFFFFFFFFu);
    EXPECT_EQ(dst.pixels[0], 0x7F7F7F7Fu);
}

} // namespace
