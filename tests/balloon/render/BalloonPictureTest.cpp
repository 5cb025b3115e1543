#include "balloon/render/BalloonPicture.h"

#include "balloon/outline/BalloonOutline.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/CException.h"
#include "core/CRandom.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/image/CImage.h"
#include "support/MessageBoxScript.h"
#include "support/PicturePixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {
constexpr uint32_t kBody = 0xF5FFFFFF, kRim = 0xFF000000;

struct CRendered {
    CBalloonOutline outline;
    CImage picture;
};

// The picture of a shape at a size, rendered with a seed.
CRendered Render(const char* shape, int32_t w, int32_t h, int32_t effect, uint32_t body, uint32_t rim,
                 uint32_t seed = 1, bool tail = false, int32_t angle = 0) {
    CRendered r;
    CBalloonOutlineRequest request;
    request.shapeId = LookupBalloonShape(shape);
    request.width = w, request.height = h, request.effect = effect, request.hasTail = tail,
    request.tailAngle = angle;
    CRandom random;
    random.Seed(seed);
    r.outline = BuildBalloonOutline(request, random);
    EXPECT_EQ(r.picture.CreateFilled(w, h, 0), 0);
    DrawBalloonPicture(r.picture, r.outline, {request.shapeId, effect, body, rim}, random);
    return r;
}

uint32_t At(const CImage& p, int32_t x, int32_t y) { return p.GetRow(y)[x]; }
uint32_t Alpha(const CImage& p, int32_t x, int32_t y) { return At(p, x, y) >> 24; }

} // namespace

TEST(BalloonPicture, BodiesAndVividRim) {
    // A clear body without rim leaves a clear picture.
    const CRendered clear = Render("Ellipse", 160, 90, kBalloonRimNone, 0x00FFFFFF, kRim);
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 160; ++x) ASSERT_EQ(Alpha(clear.picture, x, y), 0u);

    // The plain body: full body alpha inside, nothing outside, antialiased
    // edge pixels between.
    const CRendered plain = Render("Rectangle", 160, 90, kBalloonRimNone, 0xC0102030, kRim);
    EXPECT_EQ(At(plain.picture, 80, 45), 0xC0102030u);
    EXPECT_EQ(Alpha(plain.picture, 5, 5), 0u);
    EXPECT_EQ(At(plain.picture, 18, 45), 0xC0102030u); // the body starts 18 pixels in
    EXPECT_EQ(Alpha(plain.picture, 17, 45), 0u);

    // Vivid with a clear body: only a frame one pixel wide in the rim
    // colour's alpha, inside the outline.
    const CRendered frame = Render("Rectangle", 160, 90, kBalloonRimVivide, 0x00FFFFFF, 0x80FF0000);
    EXPECT_EQ(At(frame.picture, 18, 45), 0x80FF0000u);
    EXPECT_EQ(Alpha(frame.picture, 19, 45), 0u);
    EXPECT_EQ(Alpha(frame.picture, 17, 45), 0u);
    EXPECT_EQ(At(frame.picture, 141, 45), 0x80FF0000u);
    EXPECT_EQ(Alpha(frame.picture, 80, 45), 0u);
    // With a body the frame keeps the rim colour and alpha over the body.
    const CRendered both = Render("Ellipse", 160, 90, kBalloonRimVivide, 0xF0FFFFFF, 0xFF0000FF);
    EXPECT_EQ(At(both.picture, 80, 45), 0xF0FFFFFFu);
    int rimPixels = 0;
    for (int32_t x = 0; x < 80; ++x) {
        const uint32_t p = At(both.picture, x, 45);
        if ((p & 0xFF) > 0x80 && (p >> 16 & 0xFF) < 0x80) ++rimPixels;
    }
    EXPECT_GE(rimPixels, 1);
    EXPECT_LE(rimPixels, 2);
}

TEST(BalloonPicture, FadeGlowsOutsideAndShadowFallsRightAndDown) {
    const CRendered none = Render("Ellipse", 200, 120, kBalloonRimNone, kBody, kRim);
    const CRendered fade = Render("Ellipse", 200, 120, kBalloonRimFade, kBody, kRim);
    const CRendered shadow = Render("Ellipse", 200, 120, kBalloonRimShadow, kBody, kRim);
    const CSpanRegion inner = none.outline.region.Eroded(1, 1);
    const CIntRect box = none.outline.region.GetBox();
    int glowLeft = 0, shadowLeft = 0, shadowRight = 0, shadowBelow = 0, shadowAbove = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            // Never over the body.
            if (inner.Contains(x, y)) {
                ASSERT_EQ(At(fade.picture, x, y), At(none.picture, x, y)) << x << "," << y;
                ASSERT_EQ(At(shadow.picture, x, y), At(none.picture, x, y)) << x << "," << y;
            }
            if (none.outline.region.Contains(x, y)) continue;
            const uint32_t g = Alpha(fade.picture, x, y), s = Alpha(shadow.picture, x, y);
            if (x < box.left - 9 || y < box.top - 9 || x >= box.right + 9 || y >= box.bottom + 9) {
                ASSERT_EQ(g, 0u) << x << "," << y;
                ASSERT_EQ(s, 0u) << x << "," << y;
            }
            if (x < box.left && g) ++glowLeft;
            if (x < box.left && s) ++shadowLeft;
            if (y < box.top && s) ++shadowAbove;
            if (x >= box.right && s) ++shadowRight;
            if (y >= box.bottom && s) ++shadowBelow;
            // Beyond the body's antialiased edge the glow is the rim colour.
            if (g && Alpha(none.picture, x, y) == 0) {
                ASSERT_EQ(At(fade.picture, x, y) & 0xFFFFFF, 0u);
            }
        }
    EXPECT_GT(glowLeft, 0);
    EXPECT_EQ(shadowLeft, 0);
    EXPECT_EQ(shadowAbove, 0);
    EXPECT_GT(shadowRight, 0);
    EXPECT_GT(shadowBelow, 0);
    // The glow fades with the distance from the outline.
    const int32_t cy = (box.top + box.bottom) / 2;
    EXPECT_GT(Alpha(fade.picture, box.left - 1, cy), Alpha(fade.picture, box.left - 4, cy));
    EXPECT_GT(Alpha(fade.picture, box.left - 4, cy), Alpha(fade.picture, box.left - 7, cy));
}

// The outlined shapes painted the plain way: every mask as large as the
// picture (or twice as large), every reduction over the whole picture.
void PaintWithWholeMasks(CImage& picture, const CBalloonOutline& o, int32_t effect, uint32_t body, uint32_t rim) {
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    const uint32_t rgb = 0xFFFFFF, ab = body >> 24, ar = rim >> 24;
    const bool rimShown = ar != 0 && effect != kBalloonRimNone;
    CImage mask;
    ASSERT_EQ(mask.CreateFilled(2 * pw, 2 * ph, 0), 0);
    auto fill = [&](const CSpanRegion& region, uint32_t alpha, uint32_t colour) {
        mask.FillRect(0);
        region.Fill(mask, alpha);
        ReduceMaskToColour2x2(picture, mask, colour & rgb);
    };
    if (ab == 0 && !(effect == kBalloonRimVivide && rimShown)) {
        picture.FillRect(0);
    } else if (effect == kBalloonRimVivide && rimShown && ab == 0) {
        fill(VividRimFrame(o.doubleRegion), ar, rim);
    } else if (effect == kBalloonRimVivide && rimShown) {
        const CSpanRegion frame = VividRimFrame(o.doubleRegion);
        mask.FillRect(body & rgb);
        frame.Fill(mask, rim & rgb);
        for (int32_t y = 0; y < ph; ++y)
            for (int32_t x = 0; x < pw; ++x) {
                uint32_t sum[3] = {};
                for (int32_t k = 0; k < 4; ++k) {
                    const uint32_t sample = mask.GetRow(2 * y + k / 2)[2 * x + k % 2];
                    for (int32_t c = 0; c < 3; ++c) sum[c] += sample >> (8 * c) & 255;
                }
                picture.GetRow(y)[x] = (sum[0] / 4) | (sum[1] / 4) << 8 | (sum[2] / 4) << 16;
            }
        mask.FillRect(0);
        o.doubleRegion.Fill(mask, ab);
        frame.Fill(mask, ar);
        ReduceMaskToAlpha2x2(picture, mask);
    } else {
        fill(o.doubleRegion, ab, body);
    }
    if ((effect == kBalloonRimFade || effect == kBalloonRimShadow) && rimShown) {
        const bool shadow = effect == kBalloonRimShadow;
        CImage a, b;
        ASSERT_EQ(a.CreateFilled(pw, ph, 0), 0);
        ASSERT_EQ(b.CreateFilled(pw, ph, 0), 0);
        o.region.Fill(a, ar);
        for (int i = 0; i < (shadow ? 4 : 8); ++i) {
            if (shadow)
                BlurMask4(i % 2 ? a : b, i % 2 ? b : a, &o.contentBox);
            else
                BlurMask8(i % 2 ? a : b, i % 2 ? b : a, &o.contentBox);
        }
        o.region.Fill(a, 0);
        o.region.Frame(1, 1).Fill(a, shadow ? 0x808080u : 0x80u);
        BlendMaskUnder(picture, a, rim & rgb);
    }
}

TEST(BalloonPicture, MasksOverTheOutlineBoxPaintLikeWholePictureMasks) {
    // Random outlined shapes, sizes, tails (some reaching the picture's
    // edge), effects and colours (clear ones too), painted over leftover
    // pixels: the masks cut to the outline's box give every pixel the value
    // the whole-picture masks give.
    std::mt19937 rng(5);
    const char* shapes[] = {"Ellipse", "Rectangle", "RoundRect", "PolyRect", "None"};
    const uint32_t colours[] = {kBody, kRim, 0x00FFFFFF, 0x80C04020, 0xFF3060C0, 0x01020304};
    for (int round = 0; round < 60; ++round) {
        CBalloonOutlineRequest request;
        request.shapeId = LookupBalloonShape(shapes[rng() % 5]);
        request.width = 1 + int32_t(rng() % 260), request.height = 1 + int32_t(rng() % 160);
        request.hasTail = rng() % 3 != 0, request.tailAngle = int32_t(rng() % 720) - 360;
        request.effect = 1 + int32_t(rng() % 4);
        CRandom random;
        random.Seed(uint32_t(rng()));
        const CBalloonOutline outline = BuildBalloonOutline(request, random);
        const uint32_t body = colours[rng() % 6], rim = colours[rng() % 6];
        CImage ours, whole;
        ASSERT_EQ(ours.CreateFilled(request.width, request.height, 0x5A5A5A5A), 0);
        ASSERT_EQ(whole.CreateFilled(request.width, request.height, 0x5A5A5A5A), 0);
        DrawBalloonPicture(ours, outline, {request.shapeId, request.effect, body, rim}, random);
        PaintWithWholeMasks(whole, outline, request.effect, body, rim);
        ASSERT_TRUE(SamePixels(ours, whole)) << "round " << round << " " << BalloonShapeName(request.shapeId)
                                             << " effect " << request.effect;
    }
}

TEST(BalloonPicture, DrawnShapes) {
    // Mist has no strokes: the rim colour changes nothing.
    EXPECT_TRUE(SamePixels(Render("Mist", 200, 120, kBalloonRimFade, kBody, kRim).picture,
                           Render("Mist", 200, 120, kBalloonRimFade, kBody, 0x00000000).picture));
    // PopUrchin's strokes lie under the body: where the body is opaque the
    // strokes do not show.
    const CRendered bare = Render("PopUrchin", 200, 120, kBalloonRimFade, 0xFFFFFFFF, 0x00000000);
    const CRendered spiked = Render("PopUrchin", 200, 120, kBalloonRimFade, 0xFFFFFFFF, 0xFF000000);
    int changed = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            if (Alpha(bare.picture, x, y) == 255) {
                ASSERT_EQ(At(spiked.picture, x, y), At(bare.picture, x, y));
            }
            changed += At(spiked.picture, x, y) != At(bare.picture, x, y);
        }
    EXPECT_GT(changed, 0);
    // The random rims repeat with the start value and change with another.
    for (const char* shape : {"Burst", "PeakedUrchin", "HuskyUrchin", "Gas", "Urchin"}) {
        const CRendered a = Render(shape, 240, 120, kBalloonRimFade, kBody, kRim, 5);
        const CRendered b = Render(shape, 240, 120, kBalloonRimFade, kBody, kRim, 5);
        const CRendered c = Render(shape, 240, 120, kBalloonRimFade, kBody, kRim, 6);
        EXPECT_TRUE(SamePixels(a.picture, b.picture)) << shape;
        EXPECT_FALSE(SamePixels(a.picture, c.picture)) << shape;
        EXPECT_FALSE(SamePixels(a.picture, Render(shape, 240, 120, kBalloonRimFade, kBody, 0).picture)) << shape;
    }
}

TEST(BalloonPicture, RadialBodyIsExactOnTallPictures) {
    // The squares of the distance need 64 bits beyond about 2,000 pixels.
    CImage tall;
    ASSERT_EQ(tall.CreateFilled(3, 9000, 0), 0);
    FillRadialBody(tall, 4, 0.95, 0xFF102030);
    const int64_t cy = 4500, cx = 1;
    for (int32_t y : {0, 100, 1000, 2500, 3400, 4300, 4499, 4500, 6000, 8999})
        for (int32_t x : {0, 1, 2}) {
            const int64_t dy = y - cy, dx = x - cx;
            const int64_t vy = int64_t(double(dy * dy * 510 / (cy * cy)) / 0.95);
            const int64_t vx = int64_t(double(dx * dx * 510 / (cx * cx)) / 0.95);
            int64_t r = (vx + vy) / 2;
            uint32_t want = 0;
            if (r <= 255) {
                for (int i = 0; i < 4; ++i) r = r * r / 255;
                int64_t u = 255 - r;
                for (int i = 0; i < 4; ++i) u = u * u / 255;
                want = uint32_t(255 * u / 255);
            }
            EXPECT_EQ(tall.GetRow(y)[x], want << 24 | 0x102030u) << x << "," << y;
        }
    EXPECT_GT(tall.GetRow(4500)[1] >> 24, 200u);
}

TEST(BalloonPicture, UnknownEffectIsAnInternalFault) {
    CMessageBoxScript boxes;
    EXPECT_THROW(Render("Ellipse", 100, 100, 5, kBody, kRim), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20018-155");
}

TEST(BalloonPicture, MaskLines) {
    CImage mask;
    ASSERT_EQ(mask.CreateFilled(10, 10, 0), 0);
    DrawMaskLine(mask, 1, 1, 8, 1, 7, 1);
    DrawMaskLine(mask, 5, 5, 5, 5, 9, 4);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(mask.GetRow(1)[x], x >= 1 && x <= 8 ? 7u : 0u) << x;
    for (int32_t y = 2; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(mask.GetRow(y)[x], x >= 3 && x <= 6 && y >= 3 && y <= 6 ? 9u : 0u) << x << "," << y;
    DrawMaskLine(mask, -50, -50, 60, 60, 1, 1); // cut to the mask
    EXPECT_EQ(mask.GetRow(9)[9], 1u);
}

namespace {
// FNV-1a over the picture's pixels.
uint64_t Checksum(const CImage& picture) {
    uint64_t hash = 14695981039346656037ull;
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const uint32_t p = At(picture, x, y);
            for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((p >> shift) & 255)) * 1099511628211ull;
        }
    return hash;
}

// Taken when the shape builders were written (seed 11, tail 300, Fade).
#include "BalloonShapes.golden"
} // namespace

TEST(BalloonPicture, EveryShapeKeepsItsPixels) {
    // Every shape at two sizes: a change in a builder, a tail routine or the
    // painting shows here. QM_PRINT_BALLOON_GOLDEN=1 prints the table.
    const bool print = std::getenv("QM_PRINT_BALLOON_GOLDEN") != nullptr;
    const int32_t sizes[2][2] = {{480, 240}, {100, 60}};
    for (int32_t id = 1; id <= kBalloonShapeCount; ++id)
        for (int k = 0; k < 2; ++k) {
            const CRendered r = Render(BalloonShapeName(id), sizes[k][0], sizes[k][1], kBalloonRimFade, kBody, kRim, 11,
                                       true, 300);
            const uint64_t sum = Checksum(r.picture);
            if (print)
                std::printf("%s0x%016llxull%s", k == 0 ? "    {" : ", ", static_cast<unsigned long long>(sum),
                            k == 1 ? "},\n" : "");
            else
                EXPECT_EQ(sum, kBalloonShapeGolden[id - 1][k]) << BalloonShapeName(id) << " " << sizes[k][0];
        }
}

// The vivid rim is the one-pixel frame wherever a part is thick enough to
// hold it on both sides; a tail's thin tip keeps body samples between its
// rims instead of turning into a solid stub of rim colour.
TEST(BalloonPicture, VividRimLeavesATailTipItsBody) {
    using Combine = CSpanRegion::Combine;
    const CSpanRegion plain[] = {CSpanRegion::Rect(10, 10, 300, 120), CSpanRegion::Ellipse(0, 0, 320, 180),
                                 CSpanRegion::RoundRect(4, 4, 300, 160, 64, 64)};
    for (const CSpanRegion& region : plain) {
        const CSpanRegion diff =
            CSpanRegion::Combined(VividRimFrame(region), region.Frame(2, 2), Combine::Xor);
        EXPECT_TRUE(diff.IsEmpty());
    }
    // Wedges pointing right and down, as a tail's triangle at double scale.
    const CIntPoint right[] = {{0, 0}, {200, 20}, {0, 40}};
    const CIntPoint down[] = {{0, 0}, {40, 0}, {20, 160}};
    struct Case {
        const CIntPoint* points;
        bool vertical;
        int32_t length;
    };
    for (const Case& c : {Case{right, false, 200}, Case{down, true, 160}}) {
        const CSpanRegion wedge = CSpanRegion::Polygon(c.points, 3);
        const CSpanRegion frame = VividRimFrame(wedge);
        // The base's own rim is two samples deep. A stub would be a whole
        // pixel along the tail (two sample lines) thicker than a pixel
        // across and all rim; where the inside ends, one line may be.
        bool lastAllRim = false;
        for (int32_t along = 2; along < c.length; ++along) {
            int32_t inside = 0, framed = 0;
            for (int32_t across = -2; across < 44; ++across) {
                const int32_t x = c.vertical ? across : along, y = c.vertical ? along : across;
                if (!wedge.Contains(x, y)) continue;
                ++inside;
                if (frame.Contains(x, y)) ++framed;
                else EXPECT_TRUE(wedge.Eroded(1, 1).Contains(x, y)) << along << " " << across;
            }
            const bool allRim = inside >= 3 && framed == inside;
            EXPECT_FALSE(allRim && lastAllRim) << (c.vertical ? "down " : "right ") << along;
            lastAllRim = allRim;
            // Both edges stay rimmed all the way to the tip.
            if (inside >= 1) EXPECT_GE(framed, std::min(inside, 2)) << along;
        }
    }
}
