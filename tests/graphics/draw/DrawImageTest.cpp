/*
 * Tests DrawImage from two sides: which loop it picks, read back by name through GetLastDrawLoop,
 * and which pixels it leaves. Most pixel tests draw into two destinations filled from the same
 * seed, once per path, and compare them, so neither copy may receive a draw the other lacks. Some
 * tests change the process-wide vector level or pixel switches and set them again at their end,
 * since later tests run in the same process. The random tests use fixed seeds and therefore repeat
 * the same cases.
 */
#include "graphics/draw/DrawImage.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/draw/DrawFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {
// The seeds are constants, so two scenes start out identical. Tests use this to compare two
// drawing paths, or to keep an untouched scene as the picture before a draw.
struct ImageScene {
    CImage dest, opaque, alpha;
    ImageScene() {
        MakeNoise(dest, 64, 48, 1);
        MakeNoise(opaque, 16, 12, 2);
        MakeNoise(alpha, 16, 12, 3, true);
    }
};

// One pose for each kind of geometry the dispatcher tells apart: a whole offset, a fractional one,
// an upright scale, a negative scale and a turn.
enum class Pose { Whole, Half, Scaled, Mirror, Rotated };

CDrawState PoseState(Pose pose, double opacity) {
    switch (pose) {
    case Pose::Whole: return Placed(12, 7, opacity);
    case Pose::Half: return Placed(12.5, 7, opacity);
    case Pose::Scaled: return Placed(5, 4, opacity, 2, 1.5);
    // With a scale of -1 the picture extends to the left of its origin, so the 16 columns cover x
    // from 24 to 40 and stay inside the destination.
    case Pose::Mirror: return Placed(40, 4, opacity, -1, 1);
    case Pose::Rotated: return Placed(30, 10, opacity, 1.2, 1.2, 30);
    }
    return CDrawState();
}
} // namespace

// Which named loop each rule of the dispatcher picks.
TEST(DrawImage, PicksTheLoopOfEachRule) {
    struct Case {
        const char* what;
        Pose pose;
        double opacity;
        bool alphaSource;
        int mode, kind;
        bool smooth, flipX;
        uint32_t tint;
        int tintMode;
        const char* loop;
    };
    // The loop follows from the rounded alpha, not the opacity itself. An opacity of 0.5 gives 128
    // and selects a Half loop where one exists, 0.498 gives 127 and selects a Fade loop, and 0.999
    // gives 255 and counts as opaque. A tint that changes nothing, white under multiply or one
    // with alpha 0, leaves the fast loop in place, while a real tint needs a generic one.
    const Case cases[] = {
        {"opaque copy", Pose::Whole, 1.0, false, 1, 1, false, false, 0, 1, "BlitCopy"},
        {"half at 0.5", Pose::Whole, 0.5, false, 1, 1, false, false, 0, 1, "BlitCopyHalf"},
        {"opacity at 0.498", Pose::Whole, 0.498, false, 1, 1, false, false, 0, 1, "BlitCopyFade"},
        {"alpha source", Pose::Whole, 1.0, true, 1, 1, false, false, 0, 1, "BlitCopyAlpha"},
        {"alpha source, half", Pose::Whole, 0.5, true, 1, 1, false, false, 0, 1, "BlitCopyAlphaFade"},
        {"above 254", Pose::Whole, 0.999, false, 2, 1, false, false, 0, 1, "BlitAdd"},
        {"add half", Pose::Whole, 0.5, false, 2, 1, false, false, 0, 1, "BlitAddHalf"},
        {"sub", Pose::Whole, 1.0, false, 3, 1, false, false, 0, 1, "BlitSub"},
        {"multiply half", Pose::Whole, 0.5, false, 4, 1, false, false, 0, 1, "BlitMultiplyHalf"},
        {"screen half", Pose::Whole, 0.5, false, 5, 1, false, false, 0, 1, "BlitScreenHalf"},
        {"overlay half", Pose::Whole, 0.5, false, 6, 1, false, false, 0, 1, "BlitOverlayHalf"},
        {"hard light has no half", Pose::Whole, 0.5, false, 8, 1, false, false, 0, 1, "BlitHardLightFade"},
        {"darken", Pose::Whole, 1.0, false, 18, 1, false, false, 0, 1, "BlitDarken"},
        {"lighten alpha", Pose::Whole, 0.3, true, 19, 1, false, false, 0, 1, "BlitLightenAlphaFade"},
        {"soft light generic", Pose::Whole, 1.0, false, 7, 1, false, false, 0, 1, "BlitWithOp"},
        {"scaled", Pose::Scaled, 1.0, false, 1, 1, false, false, 0, 1, "BlitCopyScaled"},
        {"scaled fade", Pose::Scaled, 0.5, false, 2, 1, false, false, 0, 1, "BlitAddScaledFade"},
        {"scaled generic", Pose::Scaled, 1.0, false, 9, 1, false, false, 0, 1, "BlitScaledWithOp"},
        {"mirror", Pose::Mirror, 1.0, false, 1, 1, false, false, 0, 1, "BlitCopyPoly"},
        {"flip", Pose::Whole, 1.0, false, 1, 1, false, true, 0, 1, "BlitCopyPoly"},
        {"rotated alpha", Pose::Rotated, 1.0, true, 1, 1, false, false, 0, 1, "BlitCopyPolyAlpha"},
        {"rotated generic", Pose::Rotated, 0.7, false, 20, 1, false, false, 0, 1, "BlitPolyWithOp"},
        {"kind 2 never fast", Pose::Whole, 1.0, false, 1, 2, false, false, 0, 1, "BlitWithOp"},
        {"kind 3 ignores mode", Pose::Whole, 1.0, false, 4, 3, false, false, 0, 1, "BlitOpaque"},
        {"kind 3 alpha scaled", Pose::Scaled, 0.6, true, 4, 3, false, false, 0, 1, "BlitScaledAlphaFade"},
        {"kind 4 normal is over", Pose::Rotated, 1.0, false, 1, 4, false, false, 0, 1, "BlitPolyOpaque"},
        {"kind 4 other modes", Pose::Whole, 1.0, false, 2, 4, false, false, 0, 1, "BlitWithOp"},
        {"smooth whole", Pose::Whole, 1.0, false, 1, 1, true, false, 0, 1, "BlitCopy"},
        {"smooth whole, no half", Pose::Whole, 0.5, false, 1, 1, true, false, 0, 1, "BlitCopyFade"},
        {"smooth half pixel", Pose::Half, 1.0, false, 1, 1, true, false, 0, 1, "BlitScaledSmooth"},
        {"smooth add scaled", Pose::Scaled, 0.5, true, 2, 1, true, false, 0, 1, "BlitAddScaledSmoothAlphaFade"},
        {"smooth rotated", Pose::Rotated, 1.0, false, 1, 1, true, false, 0, 1, "BlitPolySmooth"},
        {"smooth generic whole", Pose::Whole, 1.0, false, 7, 1, true, false, 0, 1, "BlitWithOp"},
        {"smooth generic", Pose::Half, 1.0, false, 4, 1, true, false, 0, 1, "BlitScaledSmoothWithOp"},
        {"smooth kind 3 rotated", Pose::Rotated, 1.0, false, 1, 3, true, false, 0, 1, "BlitPolySmoothWithOp"},
        {"tint black multiply", Pose::Whole, 1.0, false, 1, 1, false, false, 0xFF000000, 4, "BlitWithOp"},
        {"tint white multiply", Pose::Whole, 1.0, false, 1, 1, false, false, 0xFFFFFFFF, 4, "BlitCopy"},
        {"tint alpha 0", Pose::Whole, 1.0, false, 1, 1, false, false, 0x00123456, 40, "BlitCopy"},
        {"tint smooth", Pose::Scaled, 1.0, false, 1, 1, true, false, 0x80FF0000, 1, "BlitScaledSmoothWithOp"},
        {"alpha rounds to 0", Pose::Whole, 0.001, false, 1, 1, false, false, 0, 1, ""},
        {"negative opacity", Pose::Whole, -0.5, false, 1, 1, false, false, 0, 1, ""},
    };
    ImageScene scene;
    for (const Case& c : cases) {
        // Without the reset, a draw that runs no loop would leave the name of the previous case,
        // and the rows expecting an empty name could not be checked.
        ResetLastDrawLoop();
        DrawImage(scene.dest, c.alphaSource ? scene.alpha : scene.opaque, PoseState(c.pose, c.opacity), nullptr,
                  c.mode, c.smooth, c.flipX, false, c.tint, c.tintMode, c.kind);
        EXPECT_STREQ(GetLastDrawLoop(), c.loop) << c.what;
    }
    // Kinds outside 1..4 draw nothing and raise nothing.
    for (int kind : {0, 5}) {
        ResetLastDrawLoop();
        DrawImage(scene.dest, scene.opaque, CDrawState(), nullptr, 1, false, false, false, 0, 1, kind);
        EXPECT_STREQ(GetLastDrawLoop(), "") << kind;
    }
}

// The loop a rule picks gives exactly the pixels of calling it directly.
TEST(DrawImage, DispatchedLoopIsTheNamedLoop) {
    ImageScene a, b;
    DrawImage(a.dest, a.opaque, Placed(12, 7, 0.5));
    // The opacity 0.5 becomes alpha 128, which this loop has built in, so no alpha is passed. The
    // direct call reads the picture of scene b, which equals that of scene a.
    BlitCopyHalf(PixelSurface(b.opaque), nullptr, PixelSurface(b.dest), 12, 7, nullptr);
    EXPECT_TRUE(SamePixels(a.dest, b.dest));

    DrawImage(a.dest, a.alpha, Placed(5, 4, 0.7, 2, 1.5), nullptr, 18);
    // The 16x12 picture at scales 2 and 1.5 covers 32 by 18 pixels. This draw goes over the result
    // of the first one, so both scenes must have matched up to here.
    const DoubleRect r{5, 4, 5 + 32, 4 + 18};
    // The alpha 179 is 0.7 × 255 = 178.5 rounded up. Passing 178 would no longer match the
    // dispatched draw.
    BlitDarkenScaledAlphaFade(&r, nullptr, PixelSurface(b.dest), PixelSurface(b.alpha), nullptr, 179);
    EXPECT_TRUE(SamePixels(a.dest, b.dest));
}

// Every fast family gives the colour bytes of its mode's operator through
// the generic loops (kind 2), in all three geometries, for opaque and alpha
// sources at alpha 255, 128 and another value.
TEST(DrawImage, FastFamiliesAgreeWithTheGenericLoops) {
    const int modes[] = {1, 2, 3, 4, 5, 6, 8, 18, 19};
    const Pose poses[] = {Pose::Whole, Pose::Scaled, Pose::Mirror, Pose::Rotated};
    const double opacities[] = {1.0, 0.5, 0.3};
    SetPixelSwitches(false, true); // the MMX forms round differently by design
    for (int mode : modes)
        for (Pose pose : poses)
            for (double opacity : opacities)
                for (bool alphaSource : {false, true}) {
                    ImageScene fast, generic;
                    const CDrawState s = PoseState(pose, opacity);
                    DrawImage(fast.dest, alphaSource ? fast.alpha : fast.opaque, s, nullptr, mode);
                    // Copied into a string at once, because the generic draw that follows records
                    // a loop name of its own.
                    const std::string loop = GetLastDrawLoop();
                    DrawImage(generic.dest, alphaSource ? generic.alpha : generic.opaque, s, nullptr, mode, false,
                              false, false, 0, 1, 2);
                    // The Screen, Overlay and HardLight loops fold the weight
                    // into the mode in their own order: up to 3 apart.
                    const int slack = mode == 5 || mode == 6 || mode == 8 ? 3 : 1;
                    // Alpha bytes are left out by the default mask of MaxDifference. EXPECT is
                    // used rather than ASSERT, so a mismatch does not leave the test before the
                    // switches are set back.
                    EXPECT_LE(MaxDifference(fast.dest, generic.dest), slack)
                        << loop << " mode " << mode << " pose " << int(pose) << " opacity " << opacity;
                }
    SetPixelSwitches(true, true);
}

// At (12, 7) the sample positions have no fraction, so smoothing has no neighbour to mix in. Mode
// 7 brings the generic loops into the comparison beside the named ones.
TEST(DrawImage, SmoothAtAWholePositionEqualsUnscaled) {
    for (double opacity : {1.0, 0.6})
        for (int mode : {1, 2, 7}) {
            ImageScene smooth, plain;
            DrawImage(smooth.dest, smooth.alpha, Placed(12, 7, opacity), nullptr, mode, true);
            DrawImage(plain.dest, plain.alpha, Placed(12, 7, opacity), nullptr, mode, false);
            EXPECT_TRUE(SamePixels(smooth.dest, plain.dest)) << mode << " " << opacity;
        }
}

TEST(DrawImage, FlippingTwiceGivesThePictureBack) {
    ImageScene scene;
    for (bool smooth : {false, true}) {
        CImage once, twice;
        ASSERT_EQ(once.Create(16, 12), 0);
        ASSERT_EQ(twice.Create(16, 12), 0);
        // Flipping both axes sends pixel (0, 0) to (15, 11) in a picture of 16x12, and a second
        // pass sends it back. The destination has the size of the source, so nothing is cut off.
        DrawImage(once, scene.opaque, CDrawState(), nullptr, 1, smooth, true, true);
        DrawImage(twice, once, CDrawState(), nullptr, 1, smooth, true, true);
        EXPECT_TRUE(SamePixels(twice, scene.opaque, 0x00FFFFFF)) << smooth;
        // Guards against a draw that ignores its flip arguments, which would pass the check above.
        EXPECT_FALSE(SamePixels(once, scene.opaque, 0x00FFFFFF));
    }
}

TEST(DrawImage, VectorPathsEqualPlain) {
    const Pose poses[] = {Pose::Whole, Pose::Half, Pose::Scaled, Pose::Rotated};
    for (Pose pose : poses)
        for (int mode : {1, 2, 4, 6})
            for (bool smooth : {false, true}) {
                ImageScene vector, plain;
                // The level is global state, so it is forced right before each draw. The opacity
                // 0.8 gives alpha 204, which keeps the weighting arithmetic in play on top of the
                // alpha of the source.
                ForceVectorLevel(GetBestVectorLevel());
                DrawImage(vector.dest, vector.alpha, PoseState(pose, 0.8), nullptr, mode, smooth);
                ForceVectorLevel(VectorLevel::Scalar);
                DrawImage(plain.dest, plain.alpha, PoseState(pose, 0.8), nullptr, mode, smooth);
                EXPECT_TRUE(SamePixels(vector.dest, plain.dest)) << int(pose) << " " << mode << " " << smooth;
            }
    // Puts the best level back, as the loop ends on the scalar one and later tests would otherwise
    // run with it.
    ForceVectorLevel(GetBestVectorLevel());
}

TEST(DrawImage, SourceRectangleSitsAtTheLocalOrigin) {
    CImage dest, source;
    ASSERT_EQ(dest.Create(160, 80), 0);
    MakeNoise(source, 40, 30, 9);
    const CIntRect part{10, 10, 30, 20};
    // The local origin is the corner of the part, not of the whole picture: destination pixel
    // (100, 50) shows source pixel (10, 10). The part measures 20x10, so it ends before x = 120
    // and y = 60.
    DrawImage(dest, source, Placed(100, 50), &part);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool inside = x >= 100 && x < 120 && y >= 50 && y < 60;
            // Outside the part the destination must still hold the zeros it was created with. All
            // 32 bits are compared, so the plain copy has to carry the alpha byte over as well.
            const uint32_t want = inside ? source.GetRow(y - 50 + 10)[x - 100 + 10] : 0;
            ASSERT_EQ(dest.GetRow(y)[x], want) << x << "," << y;
        }
}

TEST(DrawImage, ClipsLimitTheDraw) {
    const Pose poses[] = {Pose::Whole, Pose::Scaled, Pose::Rotated};
    const CIntRect wide{-50, -50, 500, 500};
    for (Pose pose : poses) {
        ImageScene clipped, plain;
        // This clip goes into the last parameter, with the one before it null. It is larger than
        // the 64x48 destination on all sides and must change nothing.
        DrawImage(clipped.dest, clipped.opaque, PoseState(pose, 1), nullptr, 1, false, false, false, 0, 1, 1, nullptr,
                  &wide);
        DrawImage(plain.dest, plain.opaque, PoseState(pose, 1), nullptr);
        EXPECT_TRUE(SamePixels(clipped.dest, plain.dest)) << int(pose);

        // A destination clip keeps everything outside it untouched.
        ImageScene cut, before;
        const CIntRect clip{20, 10, 30, 14};
        DrawImage(cut.dest, cut.opaque, PoseState(pose, 1), nullptr, 1, false, false, false, 0, 1, 1, &clip);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (x < 20 || x >= 30 || y < 10 || y >= 14) {
                    ASSERT_EQ(cut.dest.GetRow(y)[x], before.dest.GetRow(y)[x]) << int(pose) << " " << x << "," << y;
                }
    }
}

// Huge zooms and far positions stay inside the pictures and draw the part
// that is visible.
TEST(DrawImage, FarAndHugeGeometryIsSafe) {
    // These draws have no expected pixels; the test asks that they finish without reaching outside
    // a picture. The offsets near 2^31 leave little room before int32_t overflows: 2147483000 + 16
    // still fits, while a few hundred more would not. The offset 1e300 cannot be converted at all.
    struct Case {
        const char* what;
        CDrawState state;
    };
    const Case cases[] = {
        {"zoom 10^6", Placed(-3e6, -3e6, 1, 1e6, 1e6)},
        {"zoom 10^6 rotated", Placed(10, 10, 1, 1e6, 1e6, 10)},
        {"near +2^31", Placed(2147483000.0, 2147483000.0)},
        {"near -2^31", Placed(-2147483000.0, -2147483600.0)},
        {"beyond the range", Placed(1e300, -1e300, 1, 3, 3)},
        {"rotated far", Placed(-2147483000.0, 5, 1, 3, 3, 45)},
        {"zoom 3 near the edge", Placed(-40000, 20, 1, 3, 3, 1)},
    };
    for (const Case& c : cases)
        for (bool smooth : {false, true}) {
            CImage dest;
            ASSERT_EQ(dest.Create(64, 48), 0);
            CImage source;
            MakeNoise(source, 16, 12, 4);
            DrawImage(dest, source, c.state, nullptr, 1, smooth);
            // Mode 7 has no named loop, so the same geometry also goes through the generic code.
            DrawImage(dest, source, c.state, nullptr, 7, smooth);
        }
    // A zoom of 10^6 around the destination fills it with one source pixel.
    CImage dest, source;
    ASSERT_EQ(dest.Create(8, 8), 0);
    ASSERT_EQ(source.CreateFilled(4, 4, 0xFF336699), 0);
    // Destination pixel (0, 0) is 10^6 from the origin on both axes. Turned back by 5 degrees and
    // divided by the zoom, it falls at about (0.91, 1.08) in the source. The other pixels lie
    // within about 0.00001 of that, so they share one source pixel.
    DrawImage(dest, source, Placed(-1e6, -1e6, 1, 1e6, 1e6, 5));
    for (size_t i = 0; i < dest.GetPixelCount(); ++i) ASSERT_EQ(dest.GetPixels()[i] & 0xFFFFFF, 0x336699u) << i;
}

TEST(DrawImage, NothingForPicturesNotCreated) {
    CImage dest, none;
    ASSERT_EQ(dest.Create(8, 8), 0);
    // One reset serves both calls, first without a source and then without a destination, so a
    // loop run by either would show in the name.
    ResetLastDrawLoop();
    DrawImage(dest, none, CDrawState());
    DrawImage(none, dest, CDrawState());
    EXPECT_STREQ(GetLastDrawLoop(), "");
}

TEST(DrawImage, OnePixel) {
    CImage dest, source;
    ASSERT_EQ(dest.CreateFilled(4, 4, 0xFF000000), 0);
    ASSERT_EQ(source.CreateFilled(2, 2, 0xFF8040C0), 0);
    DrawImagePixel(dest, 1, 2, source, 1, 1, 1, 2, 1.0, 0, 1);
    EXPECT_EQ(dest.GetRow(2)[1], 0xFF8040C0u);
    // Truncated coverage: 0.5 × 255 = 127.5 → 127.
    DrawImagePixel(dest, 0, 0, source, 0, 0, 1, 1, 0.5, 0, 1);
    // The destination is black, so only the source adds: 192 × 127 = 24384, and shifted by 8 that
    // is 95. A coverage rounded up to 128 would give 96.
    EXPECT_EQ(dest.GetRow(0)[0] & 0xFF, (0xC0u * 127) >> 8);
    // Outside either picture, or no coverage: nothing.
    const uint32_t before = dest.GetRow(3)[3];
    // Source column 2 is one past the 2x2 picture and destination column 4 one past the 4x4 one.
    // The coverage 0.003 × 255 = 0.765 truncates to 0.
    DrawImagePixel(dest, 3, 3, source, 2, 0, 1, 1, 1.0, 0, 1);
    DrawImagePixel(dest, 4, 3, source, 0, 0, 1, 1, 1.0, 0, 1);
    DrawImagePixel(dest, 3, 3, source, 0, 0, 1, 1, 0.003, 0, 1);
    EXPECT_EQ(dest.GetRow(3)[3], before);
}

// The rotated smooth copy with its sample inlined gives BlitPolySmooth's
// pixels exactly, in both arithmetics, for turns, zooms and pictures that
// reach past the destination's edges.
TEST(DrawImage, InlinedPolySmoothEqualsTheEngineLoop) {
    for (bool mmx : {false, true})
        for (double degrees : {3.0, 30.0, 90.0, 181.0, 333.0})
            for (double zoom : {0.4, 1.0, 2.7}) {
                SetPixelSwitches(mmx, true);
                ImageScene a, b;
                // The factor 1.1 keeps the two scales unequal, so a mix-up of the axes would
                // change the pixels.
                const CDrawState s = Placed(20, 10, 1, zoom, zoom * 1.1, degrees);
                DrawImage(a.dest, a.opaque, s, nullptr, 1, true);
                CQuadDraw q;
                // Prepares the same quad by hand on the second scene: corners, clip and texture
                // positions come from the state, as the direct loop call needs them.
                ASSERT_TRUE(PrepareQuadDraw(b.dest, s, b.opaque, nullptr, false, false, nullptr, nullptr, true, q));
                PolyRequest r;
                r.dest = PixelSurface(b.dest);
                r.corners = q.dest;
                // The request only points at the clip, so q has to stay alive until the loop has
                // run.
                r.clip = &q.clip;
                r.source = PixelSurface(b.opaque);
                r.texture = q.source;
                BlitPolySmooth(r);
                EXPECT_TRUE(SamePixels(a.dest, b.dest)) << mmx << " " << degrees << " " << zoom;
            }
    SetPixelSwitches(true, true);
}

// A turned or scaled picture drawn through a destination clip gives, inside
// the clip, exactly the pixels the unclipped draw gives there (a partial
// redraw of the screen must agree with a full one): random angles, places,
// scales and clips, smoothed or not, opaque and translucent.
TEST(DrawImage, ClippedTurnedDrawsEqualTheWholeDrawInsideTheClip) {
    // The sequence of mt19937 for a given seed is fixed by the standard, so a reported run number
    // leads back to the same case. Adding or moving a call to random() changes all the cases after
    // it.
    std::mt19937 random(209);
    CImage opaque, alpha;
    MakeNoise(opaque, 37, 29, 5);
    MakeNoise(alpha, 23, 41, 6, true);
    for (int run = 0; run < 400; ++run) {
        const CImage& source = run % 2 ? alpha : opaque;
        // Whole degrees give the exact quarter turns a chance to come up; each third run adds half
        // a degree.
        const double angle = static_cast<double>(random() % 360) + (run % 3 ? 0.0 : 0.5);
        const double x = 20 + static_cast<double>(random() % 400) / 10.0, y = 15 + static_cast<double>(random() % 300) / 10.0;
        const double scale = run % 4 ? 1.0 : 0.5 + static_cast<double>(random() % 20) / 10.0;
        const CDrawState state = Placed(x, y, 1.0, scale, scale, angle);
        const bool smooth = random() % 2 == 0;
        CImage whole, part;
        MakeNoise(whole, 96, 80, 7);
        // Both destinations need the same background, because the translucent source lets it show
        // through.
        MakeNoise(part, 96, 80, 7);
        DrawImage(whole, source, state, nullptr, 1, smooth);
        const int32_t left = static_cast<int32_t>(random() % 90), top = static_cast<int32_t>(random() % 75);
        // Keeps the clip non-empty and inside the 96x80 destination. With left at its largest, 89,
        // the right edge falls between 90 and 96, so the rows read below stay within the picture.
        const CIntRect clip{left, top, left + 1 + static_cast<int32_t>(random() % (96 - left)),
                            top + 1 + static_cast<int32_t>(random() % (80 - top))};
        DrawImage(part, source, state, nullptr, 1, smooth, false, false, 0, 1, 1, &clip);
        for (int32_t py = clip.top; py < clip.bottom; ++py) {
            for (int32_t px = clip.left; px < clip.right; ++px) {
                ASSERT_EQ(part.GetRow(py)[px], whole.GetRow(py)[px])
                    << "run " << run << " angle " << angle << " smooth " << smooth << " at " << px << "," << py
                    << " clip " << clip.left << "," << clip.top << "-" << clip.right << "," << clip.bottom;
            }
        }
    }
}

// The same for pictures squeezed to less than a pixel on one axis (an
// outline's corner inside scaled groups): whether a line or column is drawn
// must not depend on where a clip cuts the draw.
TEST(DrawImage, ClippedThinDrawsEqualTheWholeDrawInsideTheClip) {
    std::mt19937 random(2025);
    CImage picture;
    MakeNoise(picture, 4, 4, 8);
    for (int run = 0; run < 2000; ++run) {
        // Gives 0.02 to 0.41, so the four source pixels cover between 0.08 and 1.64 destination
        // pixels on this axis. Many of these draws are therefore thinner than one pixel.
        const double thin = 0.02 + static_cast<double>(random() % 40) / 100.0;
        const double wide = 0.5 + static_cast<double>(random() % 30) / 10.0;
        // Alternates the squeezed axis, so thin rows and thin columns are tested equally often.
        const bool across = run % 2 == 0;
        const double x = 10 + static_cast<double>(random() % 4000) / 100.0;
        const double y = 10 + static_cast<double>(random() % 4000) / 100.0;
        const CDrawState state = Placed(x, y, 1.0, across ? wide : thin, across ? thin : wide, 0.0);
        const bool smooth = random() % 2 == 0;
        CImage whole, part;
        MakeNoise(whole, 64, 64, 7);
        MakeNoise(part, 64, 64, 7);
        DrawImage(whole, picture, state, nullptr, 1, smooth);
        // Picks a whole coordinate within two of the truncated position, for example 21 to 25 for
        // 23.7. The clip edge thus lands beside the thin picture, where the choice to draw a line
        // or not is made.
        const auto near = [&](double v) { return static_cast<int32_t>(v) - 2 + static_cast<int32_t>(random() % 5); };
        const int32_t left = near(x), top = near(y);
        // No limit against the destination is needed: the left edge is at most 49 + 2 = 51, and
        // adding at most 12 gives 63, inside the 64 columns. The same holds for the rows. Widening
        // the ranges of x or y would break this.
        const CIntRect clip{left, top, left + 1 + static_cast<int32_t>(random() % 12),
                            top + 1 + static_cast<int32_t>(random() % 12)};
        DrawImage(part, picture, state, nullptr, 1, smooth, false, false, 0, 1, 1, &clip);
        for (int32_t py = clip.top; py < clip.bottom; ++py) {
            for (int32_t px = clip.left; px < clip.right; ++px) {
                ASSERT_EQ(part.GetRow(py)[px], whole.GetRow(py)[px])
                    << "run " << run << " at " << x << "," << y << " scale " << state.m[0][0] << "x"
                    << state.m[1][1] << " smooth " << smooth << " pixel " << px << "," << py << " clip "
                    << clip.left << "," << clip.top << "-" << clip.right << "," << clip.bottom;
            }
        }
    }
}
