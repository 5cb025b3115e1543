#include "balloon/outline/BalloonOutline.h"

#include "balloon/shape/BalloonShapes.h"
#include "core/CException.h"
#include "core/CRandom.h"
#include "script/value/CCommand.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
CBalloonOutlineRequest Request(const char* shape, int32_t w, int32_t h, bool tail = false, int32_t angle = 0,
                               int32_t effect = 1) {
    CBalloonOutlineRequest r;
    r.shapeId = LookupBalloonShape(shape);
    r.width = w, r.height = h, r.hasTail = tail, r.tailAngle = angle, r.effect = effect;
    return r;
}

CBalloonOutline Build(const CBalloonOutlineRequest& request) {
    CRandom random;
    random.Seed(7);
    return BuildBalloonOutline(request, random);
}
} // namespace

TEST(BalloonOutline, PlainShapesAndMinimumSizes) {
    // The body is inset by the margin: at double scale 36 units on every side.
    const CBalloonOutline ellipse = Build(Request("Ellipse", 200, 100));
    ASSERT_TRUE(ellipse.present);
    EXPECT_TRUE(ellipse.doubleRegion == CSpanRegion::Ellipse(36, 36, 364, 164));
    EXPECT_TRUE(ellipse.region == ellipse.doubleRegion.Scaled(0.5, 0.5));
    EXPECT_EQ(ellipse.drawKind, 1);
    EXPECT_TRUE(Build(Request("Rectangle", 200, 100)).doubleRegion == CSpanRegion::Rect(36, 36, 364, 164));
    EXPECT_TRUE(Build(Request("RoundRect", 200, 150)).doubleRegion ==
                CSpanRegion::RoundRect(36, 36, 364, 264, 64, 64));
    // An older balloon insets its body by 16.
    CBalloonOutlineRequest old = Request("Rectangle", 200, 100);
    old.version = 100;
    EXPECT_TRUE(Build(old).doubleRegion == CSpanRegion::Rect(32, 32, 368, 168));

    // "None" leaves an empty region: nothing to draw, an empty content box.
    const CBalloonOutline none = Build(Request("None", 120, 40));
    EXPECT_TRUE(none.present);
    EXPECT_TRUE(none.region.IsEmpty());
    EXPECT_TRUE(none.contentBox.IsEmpty());

    // A drawn shape has the ellipse of its full inset as outline, no tail.
    const CBalloonOutline burst = Build(Request("Burst", 200, 100, true, 0));
    EXPECT_EQ(burst.drawKind, 2);
    EXPECT_TRUE(burst.doubleRegion == CSpanRegion::Ellipse(36, 36, 400 - 36, 200 - 36));

    // Too small a picture is built with its smaller side at the minimum and
    // scaled back: 40 × 200 as 64 × 320 (RoundRect as 100 × 500).
    struct Case {
        const char* shape;
        int32_t builtW, builtH;
    };
    for (const Case& c : {Case{"Ellipse", 64, 320}, Case{"RoundRect", 100, 500}, Case{"Rectangle", 64, 320}})
        for (bool tail : {false, true}) {
            const CBalloonOutline small = Build(Request(c.shape, 40, 200, tail, 200));
            const CBalloonOutline built = Build(Request(c.shape, c.builtW, c.builtH, tail, 200));
            EXPECT_TRUE(small.doubleRegion == built.doubleRegion.Scaled(40.0 / c.builtW, 200.0 / c.builtH)) << c.shape;
            EXPECT_TRUE(small.region == small.doubleRegion.Scaled(0.5, 0.5)) << c.shape;
            EXPECT_LE(small.region.GetBox().right, 40) << c.shape;
        }
    // Every shape has a builder (or is drawn). One that leaves no region
    // (RippleRect at its minimum size) has the whole picture as content box.
    for (int32_t id = 1; id <= kBalloonShapeCount; ++id) EXPECT_TRUE(IsBuiltBalloonShape(id)) << id;
    const CBalloonOutline bare = Build(Request("RippleRect", 64, 64));
    EXPECT_FALSE(bare.present);
    EXPECT_EQ(bare.contentBox, (CIntRect{0, 0, 64, 64}));
    // Nothing for an empty picture, a fault for an unknown shape.
    EXPECT_FALSE(Build(Request("Ellipse", 0, 100)).present);
    CMessageBoxScript boxes;
    CBalloonOutlineRequest unknown = Request("Ellipse", 100, 100);
    unknown.shapeId = 93;
    EXPECT_THROW(Build(unknown), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20012-204");
}

TEST(BalloonOutline, RoundRectCornerParameter) {
    CCommand shape("RoundRect");
    shape.AddIntParam("corner", 5);
    CBalloonOutlineRequest r = Request("RoundRect", 200, 150);
    r.shape = &shape;
    EXPECT_TRUE(Build(r).doubleRegion == CSpanRegion::RoundRect(36, 36, 364, 264, 20, 20));
}

TEST(BalloonOutline, TailsOfRectanglesAndEllipses) {
    const int32_t pw = 200, ph = 100;
    // Tail 0: the anchor lies 14 pixels left of the middle of the right body
    // side, and the tip reaches the right edge of the picture (the pixels
    // next to the tip vertex are too thin to hold a centre).
    const CBalloonOutline right = Build(Request("Rectangle", pw, ph, true, 0));
    const int32_t midY = 18 + 64 - 45 * 64 / 90;
    EXPECT_GE(right.doubleRegion.GetBox().right, 2 * pw - 4);
    EXPECT_LE(right.doubleRegion.GetBox().right, 2 * pw);
    EXPECT_TRUE(right.doubleRegion.Contains(2 * pw - 6, 2 * midY));
    EXPECT_FALSE(right.doubleRegion.Contains(2 * pw - 6, 2 * midY + 6));
    // Outside the body (which ends at pw − 18) the tail narrows to the tip.
    EXPECT_TRUE(right.region.Contains(190, midY));
    EXPECT_TRUE(right.region.Contains(184, midY + 2));
    EXPECT_FALSE(right.region.Contains(190, midY + 3));
    EXPECT_FALSE(right.region.Contains(190, midY - 4));

    // Tail 45: the anchor is the top right body corner moved 14 pixels back
    // along the diagonal; the tip lies 32 pixels out from it.
    const CBalloonOutline corner = Build(Request("Rectangle", pw, ph, true, 45));
    const double d = std::sqrt(0.5);
    const double ax = (pw - 18) - 14 * d, ay = 18 + 14 * d;
    const double tx = ax + 32 * d, ty = ay - 32 * d;
    // The corners are truncated to whole pixels before they are doubled.
    const int tipX = int(tx), tipY = int(ty);
    EXPECT_TRUE(corner.region.Contains(tipX - 4, tipY + 4));
    EXPECT_FALSE(corner.region.Contains(tipX + 1, tipY - 2));
    EXPECT_FALSE(corner.region.Contains(tipX - 1, tipY + 7));

    // −90 and 270 are the same tail; 90 points up from the ellipse's top.
    for (const char* shape : {"Rectangle", "Ellipse", "RoundRect"}) {
        EXPECT_TRUE(Build(Request(shape, pw, ph, true, -90)).doubleRegion ==
                    Build(Request(shape, pw, ph, true, 270)).doubleRegion)
            << shape;
        EXPECT_TRUE(Build(Request(shape, pw, ph, true, 90 + 360)).doubleRegion ==
                    Build(Request(shape, pw, ph, true, 90)).doubleRegion)
            << shape;
    }
    const CBalloonOutline up = Build(Request("Ellipse", pw, ph, true, 90));
    EXPECT_LE(up.region.GetBox().top, 2);
    EXPECT_TRUE(up.region.Contains(pw / 2, 4));
    const CBalloonOutline down = Build(Request("Ellipse", pw, ph, true, 270));
    EXPECT_GE(down.region.GetBox().bottom, ph - 2);
}

TEST(BalloonOutline, ContentBoxGrowsForTheRims) {
    struct Case {
        int32_t effect;
        CIntRect grow; // added to the outline's box before the picture cuts it
    };
    const Case cases[] = {{1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}, {3, {-8, -8, 8, 8}}, {4, {0, 0, 8, 8}}};
    for (const Case& c : cases)
        for (bool tail : {false, true}) {
            const CBalloonOutline o = Build(Request("Ellipse", 200, 100, tail, 300, c.effect));
            const CIntRect box = o.region.GetBox();
            const CIntRect want{std::max(box.left + c.grow.left, 0), std::max(box.top + c.grow.top, 0),
                                std::min(box.right + c.grow.right, 200), std::min(box.bottom + c.grow.bottom, 100)};
            EXPECT_EQ(o.contentBox, want) << c.effect << " " << tail;
        }
    // Without a tail the ellipse leaves room for the whole glow: 16 wider.
    const CBalloonOutline fade = Build(Request("Ellipse", 200, 100, false, 0, 3));
    EXPECT_EQ(fade.contentBox.right - fade.contentBox.left, fade.region.GetBox().right - fade.region.GetBox().left + 16);
}

TEST(BalloonOutline, ThoughtBubblesAndPolygonTails) {
    CRandom random;
    CBalloonOutlineRequest r = Request("Ellipse", 300, 300, true, 0);
    {
        // At tail angle 0 the bubbles lie 2, 14 and 21 pixels right of the
        // anchor and 0, 2 and 5 pixels below it, radii 8, 4 and 3 pixels.
        CBalloonShaper shaper(r, 300, 300, random);
        shaper.AddThinkBubbles(100, 100); // no region yet: nothing
        EXPECT_FALSE(shaper.HasRegion());
        shaper.SetRegion(CSpanRegion());
        shaper.AddThinkBubbles(100, 100);
        CSpanRegion want = CSpanRegion::Ellipse(242 - 6, 210 - 6, 242 + 6, 210 + 6);
        want.CombineWith(CSpanRegion::Ellipse(228 - 8, 204 - 8, 228 + 8, 204 + 8), CSpanRegion::Combine::Or);
        want.CombineWith(CSpanRegion::Ellipse(204 - 16, 200 - 16, 204 + 16, 200 + 16), CSpanRegion::Combine::Or);
        EXPECT_TRUE(shaper.Region() == want);
    }
    {
        // At 90 (up) the side flips: the offsets point left of the anchor.
        r.tailAngle = 90;
        CBalloonShaper shaper(r, 300, 300, random);
        shaper.SetRegion(CSpanRegion());
        shaper.AddThinkBubbles(100, 100);
        EXPECT_TRUE(shaper.Region().Contains(2 * 95, 2 * 79));
        EXPECT_TRUE(shaper.Region().Contains(2 * 100, 2 * 98));
    }
    {
        // A polygon tail of no steps, or over no points, places nothing.
        r.tailAngle = 0;
        CBalloonShaper shaper(r, 300, 300, random);
        const std::vector<CIntPoint> square = {{100, 100}, {500, 100}, {500, 500}, {100, 500}};
        shaper.SetRegion(CSpanRegion::Polygon(square.data(), square.size()));
        const CSpanRegion body = shaper.Region();
        shaper.PlaceTailOnPolygon(square, 400, 400, 300, 300, 0);
        shaper.PlaceTailAtNearestPoint({}, 400, 400, 300, 300);
        EXPECT_TRUE(shaper.Region() == body);
        // With steps the tail leaves the middle of the right side.
        shaper.PlaceTailOnPolygon(square, 400, 400, 300, 300, 10);
        EXPECT_FALSE(shaper.Region() == body);
        EXPECT_TRUE(shaper.Region().Contains(2 * 250 - 4, 2 * 150));
        EXPECT_GE(shaper.Region().GetBox().right, 2 * (250 - 14 + 32) - 4);
        EXPECT_LE(shaper.Region().GetBox().right, 2 * (250 - 14 + 32));
    }
}

TEST(BalloonOutline, PolyRectIsAJitteredRectangleWithCutCorners) {
    auto build = [](int32_t w, int32_t h, uint32_t seed, bool tail = false) {
        CRandom random;
        random.Seed(seed);
        return BuildBalloonOutline(Request("PolyRect", w, h, tail, 0), random);
    };
    // The same seed repeats the outline; another moves its corners.
    EXPECT_TRUE(build(700, 400, 3).doubleRegion == build(700, 400, 3).doubleRegion);
    EXPECT_FALSE(build(700, 400, 3).doubleRegion == build(700, 400, 4).doubleRegion);
    // A large balloon keeps its corner cuts (96 units), inside the working
    // rectangle (36, 36, 1328, 728); the middle of each side moves in by
    // less than 16 units.
    for (uint32_t seed = 1; seed < 20; ++seed) {
        const CSpanRegion large = build(700, 400, seed).doubleRegion;
        const CIntRect box = large.GetBox();
        EXPECT_GE(box.left, 36);
        EXPECT_GE(box.top, 36);
        EXPECT_LE(box.right, 36 + 1328);
        EXPECT_LE(box.bottom, 36 + 728);
        EXPECT_FALSE(large.Contains(36 + 20, 36 + 20)) << seed;
        EXPECT_TRUE(large.Contains(36 + 16, 36 + 364)) << seed;
        EXPECT_TRUE(large.Contains(36 + 664, 36 + 16)) << seed;
        // A small one scales its points: the cut shrinks to 168/300 of it.
        const CSpanRegion small = build(120, 80, seed).doubleRegion;
        EXPECT_FALSE(small.Contains(36 + 8, 36 + 4)) << seed;
        EXPECT_TRUE(small.Contains(36 + 84, 36 + 44)) << seed;
    }
    // The tail leaves the middle of the right side. That side moves in by up
    // to 15 units (7 pixels), and the tip lies 18 pixels beyond the point it
    // leaves, so the tip reaches at least pixel 692; its last two pixels are
    // thinner than a pixel's centre line.
    for (uint32_t seed = 1; seed < 20; ++seed) {
        const CSpanRegion plain = build(700, 400, seed).region;
        const CSpanRegion tailed = build(700, 400, seed, true).region;
        EXPECT_GE(tailed.GetBox().right, 690) << seed;
        EXPECT_GE(tailed.GetBox().right, plain.GetBox().right + 8) << seed;
        const CIntRect tail = CSpanRegion::Combined(tailed, plain, CSpanRegion::Combine::Diff).GetBox();
        EXPECT_GE(tail.top, 200 - 9) << seed;
        EXPECT_LE(tail.bottom, 200 + 9) << seed;
        EXPECT_GE(tail.left, plain.GetBox().right - 8) << seed;
    }
}
