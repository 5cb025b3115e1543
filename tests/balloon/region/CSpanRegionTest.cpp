/*
 * Compares the region class with brute force, pixel by pixel. Random shapes come in two forms, a
 * built region and a plain geometric predicate. The central helper turns a predicate into a mask
 * and holds the region's point test, its fill and its equality with a region rebuilt from that
 * mask against it. The tests for combining, scaling, growing and shrinking wrap the shape's
 * predicate in the matching pixel logic and go through the same helper. Each random test seeds its
 * own generator with a constant, so adding, removing or reordering a draw changes all shapes after
 * it in that test.
 */
#include "balloon/region/CSpanRegion.h"

#include "graphics/image/CImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {
// Every check looks at the pixels of this window, which holds every shape
// the tests build with room to spare.
constexpr int kLo = -12, kHi = 90, kSide = kHi - kLo;

using PixelTest = std::function<bool(int, int)>;

// Row by row, with both coordinates shifted by kLo so that negative ones index from 0: with 102
// pixels a side, pixel (0, 0) sits at 12 * 102 + 12 = 1236. Other masks in these tests must use
// the same layout.
std::vector<uint8_t> MaskOf(const PixelTest& inside) {
    std::vector<uint8_t> mask(kSide * kSide);
    for (int y = kLo; y < kHi; ++y)
        for (int x = kLo; x < kHi; ++x) mask[(y - kLo) * kSide + (x - kLo)] = inside(x, y);
    return mask;
}

// The region built from a mask row by row: the canonical form every region
// of the same pixels must equal.
CSpanRegion RegionOf(const std::vector<uint8_t>& mask) {
    CSpanRegionBuilder builder;
    // One flat list per row, alternately the first x of a run and the x just past its end: pixels
    // 3, 4 and 7 give 3, 5, 7, 8.
    std::vector<int32_t> spans;
    for (int y = kLo; y < kHi; ++y) {
        spans.clear();
        for (int x = kLo; x < kHi; ++x) {
            const bool in = mask[(y - kLo) * kSide + (x - kLo)];
            // The x > kLo check keeps the first column from taking the last pixel of the row above
            // as its left neighbour.
            const bool left = x > kLo && mask[(y - kLo) * kSide + (x - 1 - kLo)];
            if (in && !left) spans.push_back(x);
            if (!in && left) spans.push_back(x);
        }
        // An odd count means a run still open at the right edge of the window, so its end is
        // supplied here to keep the list in pairs.
        if (spans.size() % 2) spans.push_back(kHi);
        builder.AddBand(y, y + 1, spans);
    }
    return builder.Finish();
}

// The region's pixels through its point test, its fill and its canonical
// form must all agree with the reference.
void ExpectPixels(const CSpanRegion& region, const PixelTest& want, const std::string& what) {
    const std::vector<uint8_t> mask = MaskOf(want);
    CImage image;
    // A failed ASSERT leaves only this helper; the calling test goes on with its next shape.
    ASSERT_EQ(image.Create(kSide, kSide), 0);
    image.FillRect(0);
    // Moves the window's corner (-12, -12) to image pixel (0, 0), so that shapes with negative
    // coordinates are painted in full.
    region.Offset(-kLo, -kLo).Fill(image, 0xFF);
    // Caps the failures reported for one shape at about three. A pixel wrong in both tests counts
    // twice.
    int wrong = 0;
    for (int y = kLo; y < kHi && wrong < 3; ++y)
        for (int x = kLo; x < kHi && wrong < 3; ++x) {
            const bool w = mask[(y - kLo) * kSide + (x - kLo)];
            // The comma keeps the count in the same statement as the failure, so both stay under
            // the if without braces.
            if (region.Contains(x, y) != w) ADD_FAILURE() << what << ": point (" << x << ", " << y << ") want " << w, ++wrong;
            if ((image.GetRow(y - kLo)[x - kLo] == 0xFF) != w)
                ADD_FAILURE() << what << ": fill (" << x << ", " << y << ") want " << w, ++wrong;
        }
    // Catches a region that has the right pixels but divides them differently into bands or spans.
    EXPECT_TRUE(region == RegionOf(mask)) << what << ": not in canonical form";
}

// Winding number of the pixel centre by the crossing test with signs, all in
// doubled integer coordinates: an upward edge to the right of the point
// counts +1, a downward one −1.
int Winding(const std::vector<CIntPoint>& poly, int x, int y) {
    // Doubling makes pixel centres odd and corners even, so a centre never shares a row with a
    // corner and no corner is counted twice. For the square (0, 0), (4, 0), (4, 4), (0, 4) and
    // pixel (1, 1), the right edge gives side = 40 and counts +1, while the left edge gives 24 on
    // a downward edge and counts nothing: the winding number is 1.
    const int64_t px = 2 * x + 1, py = 2 * y + 1;
    int wn = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const int64_t x0 = 2 * poly[i].x, y0 = 2 * poly[i].y;
        // The remainder joins the last point to the first. Repeated points and level edges have y0
        // == y1, pass neither test below and add nothing.
        const int64_t x1 = 2 * poly[(i + 1) % poly.size()].x, y1 = 2 * poly[(i + 1) % poly.size()].y;
        // Zero when the centre lies exactly on the edge, which then counts as not being to the
        // right. A centre on the left side of a simple polygon is therefore inside, one on the
        // right side outside.
        const int64_t side = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
        if (y0 <= py && py < y1 && side > 0) ++wn;
        if (y1 <= py && py < y0 && side < 0) --wn;
    }
    return wn;
}

// Strict comparison: a centre exactly on the curve is outside. In the box (0, 0, 4, 4) pixel (1,
// 0) has u = -1, v = -3 and 16 + 144 = 160 < 256, so it is in; pixel (0, 0) has 144 + 144 = 288
// and is out.
bool InEllipse(int64_t l, int64_t t, int64_t r, int64_t b, int x, int y) {
    if (r <= l || b <= t) return false;
    // ((x + ½ − cx) / rx)² + ((y + ½ − cy) / ry)² < 1, multiplied out.
    const int64_t u = 2 * x + 1 - (l + r), v = 2 * y + 1 - (t + b), w = r - l, h = b - t;
    return u * u * h * h + v * v * w * w < w * w * h * h;
}

// Build goes through the region code and so obeys a clip window in force; Inside works from the
// numbers alone and knows nothing of one. The corner sizes matter only to kind 2, the points only
// to kind 3.
struct CShape {
    int kind; // 0 rect, 1 ellipse, 2 round rect, 3 polygon
    int l, t, r, b, ew, eh;
    std::vector<CIntPoint> points;

    CSpanRegion Build() const {
        switch (kind) {
        case 0: return CSpanRegion::Rect(l, t, r, b);
        case 1: return CSpanRegion::Ellipse(l, t, r, b);
        case 2: return CSpanRegion::RoundRect(l, t, r, b, ew, eh);
        default: return CSpanRegion::Polygon(points.data(), points.size());
        }
    }
    bool Inside(int x, int y) const {
        switch (kind) {
        case 0: return l <= x && x < r && t <= y && y < b;
        case 1: return InEllipse(l, t, r, b, x, y);
        case 2: {
            if (!(l <= x && x < r && t <= y && y < b)) return false;
            // The corner sizes are full widths and heights of the corner ellipses, limited to the
            // rectangle. A corner of 24 in a rectangle 10 wide becomes 10, and the left and right
            // ellipses coincide.
            const int w = std::min(ew, r - l), h = std::min(eh, b - t);
            // The columns between the centres of the left and right corner ellipses, in doubled
            // coordinates. With l = 0, r = 30 and w = 20 these are x = 10 to 19. A corner width of
            // 0 lets every column through, which leaves the plain rectangle.
            const bool crossX = 2 * x + 1 >= 2 * l + w && 2 * x + 1 <= 2 * r - w;
            const bool crossY = 2 * y + 1 >= 2 * t + h && 2 * y + 1 <= 2 * b - h;
            return crossX || crossY || InEllipse(l, t, l + w, t + h, x, y) || InEllipse(r - w, t, r, t + h, x, y) ||
                   InEllipse(l, b - h, l + w, b, x, y) || InEllipse(r - w, b - h, r, b, x, y);
        }
        default: return Winding(points, x, y) != 0;
        }
    }
};

// The ranges keep every filled pixel below 80 and no lower than -4, so that even a dilation by 2
// stays inside the checked window. Widen them only together with kLo and kHi. The distributions
// may give other values under another standard library, so a round number from a failure message
// identifies a shape only within one.
CShape RandomShape(std::mt19937& rng, int kind) {
    std::uniform_int_distribution<int> coord(-4, 50), size(0, 30), corner(0, 24);
    CShape s{kind, 0, 0, 0, 0, 0, 0, {}};
    s.l = coord(rng), s.t = coord(rng);
    // Now and then a rectangle given the wrong way round, which holds nothing.
    s.r = rng() % 10 == 0 ? s.l - size(rng) : s.l + size(rng);
    s.b = s.t + size(rng);
    s.ew = corner(rng), s.eh = corner(rng);
    if (kind == 3) {
        // Few distinct coordinates, so repeated and collinear points and
        // crossing edges are common.
        std::uniform_int_distribution<int> grid(0, 6), count(0, 12);
        // Zero to two points are wanted too: they enclose nothing, and the edges there and back
        // cancel in the winding number.
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            // The i > 0 check comes first because back() needs a point to repeat.
            if (i > 0 && rng() % 6 == 0)
                s.points.push_back(s.points.back());
            else
                s.points.push_back({grid(rng) * 8 - 2, grid(rng) * 7 + 1});
        }
    }
    return s;
}
} // namespace

TEST(CSpanRegion, PolygonsFollowTheWindingNumberAtPixelCentres) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 400; ++round) {
        const CShape shape = RandomShape(rng, 3);
        ExpectPixels(shape.Build(), [&](int x, int y) { return shape.Inside(x, y); },
                     "polygon " + std::to_string(round));
    }
    // A star drawn in one stroke crosses itself: its centre winds twice and
    // stays filled under the non-zero rule.
    const std::vector<CIntPoint> star = {{20, 0}, {32, 40}, {0, 14}, {40, 14}, {8, 40}};
    EXPECT_TRUE(CSpanRegion::Polygon(star.data(), star.size()).Contains(20, 20));
    // Makes sure the star really tells the two fill rules apart: with a winding number of 1 the
    // check above would pass under the even-odd rule as well. The sign depends only on the drawing
    // direction.
    EXPECT_EQ(std::abs(Winding(star, 20, 20)), 2);
}

TEST(CSpanRegion, EllipsesRectanglesAndRoundRectsByCentreTests) {
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round)
        for (int kind : {0, 1, 2}) {
            const CShape shape = RandomShape(rng, kind);
            ExpectPixels(shape.Build(), [&](int x, int y) { return shape.Inside(x, y); },
                         "kind " + std::to_string(kind) + " round " + std::to_string(round));
        }
    // A corner as large as the rectangle makes the round rectangle an ellipse.
    EXPECT_TRUE(CSpanRegion::RoundRect(0, 0, 30, 20, 30, 20) == CSpanRegion::Ellipse(0, 0, 30, 20));
    EXPECT_TRUE(CSpanRegion::RoundRect(0, 0, 30, 20, 0, 0) == CSpanRegion::Rect(0, 0, 30, 20));
    EXPECT_TRUE(CSpanRegion::Ellipse(0, 0, 0, 0).IsEmpty());
    // The direct ellipse fill paints what the region's fill paints, also
    // where the ellipse leaves the picture.
    CImage direct, viaRegion;
    // Smaller than the range of the shapes, which start as far out as -4 and end as far as 80, so
    // many ellipses are cut at an edge or miss the picture.
    ASSERT_EQ(direct.Create(40, 30), 0);
    ASSERT_EQ(viaRegion.Create(40, 30), 0);
    for (int round = 0; round < 300; ++round) {
        const CShape shape = RandomShape(rng, 1);
        direct.FillRect(0), viaRegion.FillRect(0);
        CSpanRegion::FillEllipse(direct, shape.l, shape.t, shape.r, shape.b, 7);
        shape.Build().Fill(viaRegion, 7);
        // Compares the whole buffer, taking four bytes a pixel and rows without gaps, so a pixel
        // painted anywhere else in the picture shows up too.
        ASSERT_EQ(0, std::memcmp(direct.GetPixels(), viaRegion.GetPixels(), 40 * 30 * 4)) << round;
    }
}

TEST(CSpanRegion, CombinationsMatchPixelLogic) {
    struct Op {
        CSpanRegion::Combine op;
        bool (*want)(bool, bool);
    };
    const Op ops[] = {{CSpanRegion::Combine::Or, [](bool a, bool b) { return a || b; }},
                      {CSpanRegion::Combine::And, [](bool a, bool b) { return a && b; }},
                      {CSpanRegion::Combine::Diff, [](bool a, bool b) { return a && !b; }},
                      {CSpanRegion::Combine::Xor, [](bool a, bool b) { return a != b; }}};
    std::mt19937 rng(2024);
    for (int round = 0; round < 200; ++round) {
        // Drawn before the loop over the operations, so all four see the same three shapes.
        const CShape a = RandomShape(rng, rng() % 4), b = RandomShape(rng, rng() % 4), c = RandomShape(rng, rng() % 4);
        for (const Op& op : ops) {
            // Chained, so inputs with many bands and spans take part too.
            CSpanRegion got = CSpanRegion::Combined(a.Build(), b.Build(), op.op);
            // Works on the first result in place, giving (a op b) op c; for Diff that is a without
            // b and without c.
            got.CombineWith(c.Build(), op.op);
            ExpectPixels(got, [&](int x, int y) {
                return op.want(op.want(a.Inside(x, y), b.Inside(x, y)), c.Inside(x, y));
            }, "combine round " + std::to_string(round) + " op " + std::to_string(int(op.op)));
        }
    }
}

TEST(CSpanRegion, ScalingRebuildsEveryPieceThroughTheFactors) {
    // Each row run [x0, x1) of the source scales to the rows
    // [round(y·sy), round((y + 1)·sy)) and columns [round(x0·sx), round(x1·sx)).
    auto round = [](double v) { return int(std::floor(v + 0.5)); };
    std::mt19937 rng(31337);
    // No factor exceeds 1, so scaled shapes stay inside the window. The writes into the mask below
    // have no bounds check and rely on this.
    const double factors[][2] = {{0.5, 0.5}, {0.625, 0.625}, {1.0, 1.0}, {0.3, 0.8}, {1.0 / 3, 0.5}};
    for (int i = 0; i < 150; ++i) {
        const CShape shape = RandomShape(rng, rng() % 4);
        const CSpanRegion source = shape.Build();
        for (const auto& f : factors) {
            std::vector<uint8_t> want(kSide * kSide);
            for (int y = kLo; y < kHi; ++y)
                for (int x = kLo; x < kHi; ++x) {
                    if (!shape.Inside(x, y)) continue;
                    int end = x;
                    while (end < kHi && shape.Inside(end, y)) ++end;
                    // Neighbouring rows share a rounded boundary, so they neither overlap nor
                    // leave a gap, but a row can vanish. At 0.5, row 0 becomes [0, 1), row 1
                    // becomes [1, 1), which is empty, and row 2 becomes [1, 2).
                    for (int yy = round(y * f[1]); yy < round((y + 1) * f[1]); ++yy)
                        for (int xx = round(x * f[0]); xx < round(end * f[0]); ++xx)
                            want[(yy - kLo) * kSide + (xx - kLo)] = 1;
                    // The loop's own step then skips the pixel at end, which is already known to
                    // be outside the shape or the window.
                    x = end;
                }
            ExpectPixels(source.Scaled(f[0], f[1]), [&](int x, int y) { return want[(y - kLo) * kSide + (x - kLo)]; },
                         "scale " + std::to_string(i));
        }
    }
    EXPECT_TRUE(CSpanRegion::Rect(0, 0, 9, 9).Scaled(0, 1).IsEmpty());
    EXPECT_TRUE(CSpanRegion::Rect(0, 0, 9, 9).Scaled(std::nan(""), 1).IsEmpty());
    EXPECT_TRUE(CSpanRegion::Rect(1, 1, 9, 9).Scaled(2, 2) == CSpanRegion::Rect(2, 2, 18, 18));
}

TEST(CSpanRegion, FrameErosionAndDilationAgreeWithTheirNeighbourhoods) {
    std::mt19937 rng(5);
    for (int i = 0; i < 150; ++i) {
        const CShape shape = RandomShape(rng, rng() % 4);
        for (int w : {1, 2})
            for (int h : {1, 2}) {
                // True where the whole block of (2w + 1) × (2h + 1) pixels around the point is
                // inside. Erosion keeps just these pixels and the frame is the rest of the shape:
                // a 5 × 5 square with w = h = 1 erodes to 3 × 3 and has a frame of 16 pixels.
                auto interior = [&](int x, int y) {
                    for (int dy = -h; dy <= h; ++dy)
                        for (int dx = -w; dx <= w; ++dx)
                            if (!shape.Inside(x + dx, y + dy)) return false;
                    return true;
                };
                const CSpanRegion region = shape.Build();
                ExpectPixels(region.Frame(w, h), [&](int x, int y) { return shape.Inside(x, y) && !interior(x, y); },
                             "frame " + std::to_string(i));
                ExpectPixels(region.Eroded(w, h), interior, "erosion " + std::to_string(i));
                // The counterpart for dilation: one inside pixel in the block is enough, so the
                // same 5 × 5 square grows to 7 × 7.
                auto near = [&](int x, int y) {
                    for (int dy = -h; dy <= h; ++dy)
                        for (int dx = -w; dx <= w; ++dx)
                            if (shape.Inside(x + dx, y + dy)) return true;
                    return false;
                };
                ExpectPixels(region.Dilated(w, h), near, "dilation " + std::to_string(i));
            }
    }
}

TEST(CSpanRegion, BoxAndRectangleTests) {
    std::mt19937 rng(8);
    for (int i = 0; i < 300; ++i) {
        const CShape shape = RandomShape(rng, rng() % 4);
        const CSpanRegion region = shape.Build();
        // Starts inside out, so the first pixel found sets all four sides. Right and bottom are
        // exclusive, hence the + 1 below.
        CIntRect want{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = kLo; y < kHi; ++y)
            for (int x = kLo; x < kHi; ++x)
                if (shape.Inside(x, y))
                    want = {std::min(want.left, x), std::min(want.top, y), std::max(want.right, x + 1),
                            std::max(want.bottom, y + 1)};
        // A shape without pixels must report the all-zero box.
        if (want.left == INT_MAX) want = {};
        EXPECT_EQ(region.GetBox(), want) << i;
        for (int j = 0; j < 20; ++j) {
            const CShape probe = RandomShape(rng, 0);
            // Probes can be empty or the wrong way round; the loops below then find no pixel, and
            // the region must report no intersection.
            const CIntRect rect{probe.l, probe.t, probe.r, probe.b};
            bool hit = false;
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x) hit = hit || shape.Inside(x, y);
            EXPECT_EQ(region.Intersects(rect), hit) << i << " " << j;
        }
    }
}

TEST(CSpanRegion, HostileCoordinatesAreClamped) {
    // The width of this rectangle does not fit in 32 bits, so its sides have to be limited before
    // anything is computed from their difference.
    const CSpanRegion wide = CSpanRegion::Rect(INT_MIN, 0, INT_MAX, 2);
    EXPECT_EQ(wide.GetBox(), (CIntRect{-CSpanRegion::kCoordLimit, 0, CSpanRegion::kCoordLimit, 2}));
    const CIntPoint far[] = {{INT_MIN, 0}, {INT_MAX, 0}, {INT_MAX, 3}, {INT_MIN, 3}};
    // Polygon and Rect must limit coordinates alike, or the same four corners would give two
    // different regions.
    EXPECT_TRUE(CSpanRegion::Polygon(far, 4) == CSpanRegion::Rect(INT_MIN, 0, INT_MAX, 3));
    EXPECT_TRUE(wide.Offset(INT_MAX, INT_MIN).Scaled(1e300, 1e300).GetBox().right <= CSpanRegion::kCoordLimit);
    EXPECT_TRUE(CSpanRegion::Polygon(far, 2).IsEmpty());
    // A null pointer must give the empty region whatever the count says.
    EXPECT_TRUE(CSpanRegion::Polygon(nullptr, 5).IsEmpty());
}

// Under a clip window every builder gives exactly its unclipped region cut
// to the window, over random shapes of every kind and random windows (empty
// and inside-out ones among them); nested windows restore the outer one.
TEST(CSpanRegion, ClipWindowsCutEveryBuilderToTheirRectangle) {
    std::mt19937 rng(8128);
    // Sizes from -4 up produce the empty and inside-out windows, which must leave nothing of any
    // shape.
    std::uniform_int_distribution<int> coord(-6, 52), size(-4, 40);
    for (int round = 0; round < 800; ++round) {
        const CShape shape = RandomShape(rng, round % 4);
        const int l = coord(rng), t = coord(rng);
        const CIntRect window{l, t, l + size(rng), t + size(rng)};
        // Both this and the wanted region must be built before the clip window exists, since Rect
        // and the other builders would be cut by it.
        const CSpanRegion whole = shape.Build();
        const CSpanRegion want =
            CSpanRegion::Combined(whole, CSpanRegion::Rect(window.left, window.top, window.right, window.bottom),
                                  CSpanRegion::Combine::And);
        // The window is in force for as long as this object lives, here until the end of the
        // round. It needs a name: an unnamed temporary would be gone before the next statement.
        const CSpanRegion::CClipWindow clip(window);
        EXPECT_TRUE(shape.Build() == want) << "kind " << shape.kind << " round " << round;
    }
    // So large that it covers both windows below completely, which makes each clipped result
    // exactly its window. Near its lower tip it is narrower than a pixel, so the last check asks
    // only for a bottom beyond 999000.
    const std::vector<CIntPoint> far = {{-1000000, -1000000}, {1000000, -1000000}, {0, 1000000}};
    {
        const CSpanRegion::CClipWindow outer({0, 0, 100, 100});
        {
            const CSpanRegion::CClipWindow inner({10, 10, 20, 20});
            EXPECT_TRUE(CSpanRegion::Polygon(far.data(), far.size()) == CSpanRegion::Rect(10, 10, 20, 20));
        }
        // The inner object has been destroyed by now, so the outer window must apply again.
        EXPECT_TRUE(CSpanRegion::Polygon(far.data(), far.size()) == CSpanRegion::Rect(0, 0, 100, 100));
    }
    // Without a window the region reaches as far as its points.
    EXPECT_GT(CSpanRegion::Polygon(far.data(), far.size()).GetBox().bottom, 999000);
}
