// Curve motions against their textbook forms: de Casteljau for Bézier, the
// Hermite basis, the uniform B-spline basis, and uniform speed against a
// numeric arc length.
#include "CommandTestSupport.h"

#include "decor/CDecorNode.h"
#include "decor/commands/CurveMotions.h"

#include <cmath>

namespace {
using Lines = std::vector<std::string>;

// Checks curve motions in two ways. Some tests ask a command for its point at a chosen progress
// and compare it with a value worked out here; others apply the command to a decor in a headless
// host and read back its place and heading as time runs. Evaluate takes one progress from 0 to 1
// for the whole chain, so the reference code first splits it into a segment number and a parameter
// within that segment. The last test uses the plain Bézier curve as a ruler for the uniform one.
struct CPointD {
    double x, y;
};
CPointD Lerp(CPointD a, CPointD b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
CPointD Of(const CPoint2& p) { return {double(p.x), double(p.y)}; }

// Repeated linear interpolation of one cubic segment.
CPointD DeCasteljau(const CPoint2* p, double t) {
    // Four points give three, then two, then one. At t = 0.5 the first segment of kSeven gives
    // (15, 45), (45, 25), (80, -10), then (30, 35) and (62.5, 7.5), then (46.25, 21.25).
    const CPointD a = Lerp(Of(p[0]), Of(p[1]), t), b = Lerp(Of(p[1]), Of(p[2]), t), c = Lerp(Of(p[2]), Of(p[3]), t);
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

// Neighbouring segments share an end point, so two cubic segments need 3 * 2 + 1 = 7 points; (100,
// 20) closes the first and opens the second.
const CPointList kSeven = {{0, 0}, {30, 90}, {60, -40}, {100, 20}, {140, 80}, {170, -60}, {220, 10}};

TEST(CurveMotion, BezierChainFollowsDeCasteljau) {
    const CMoveBezierCommand curve(kSeven, 1000, nullptr, false);
    ASSERT_EQ(curve.GetSegments(), 2);
    for (double p : {0.0, 0.1, 0.37, 0.5, 0.73, 0.99, 1.0}) {
        // Progress 0.73 gives u = 1.46: segment 1 at parameter 0.46, whose points start at index
        // 3.
        const double u = p * 2;
        int k = static_cast<int>(u);
        // Progress 1 gives k = 2, whose four points would start at index 6 and run past the list;
        // the end belongs to segment 1 at parameter 1.
        if (k == 2) k = 1;
        const CPointD want = DeCasteljau(&kSeven[3 * k], u - k);
        const CCurvePoint got = curve.Evaluate(p);
        EXPECT_NEAR(got.x, want.x, 1e-9) << p;
        EXPECT_NEAR(got.y, want.y, 1e-9) << p;
    }
}

TEST(CurveMotion, HermiteUsesPointTangentPairs) {
    // P0 T0 P1 T1 P2 T2.
    const CPointList points = {{0, 0}, {50, 0}, {100, 100}, {0, 80}, {200, 0}, {-30, 10}};
    const CMoveHermiteCommand curve(points, 1000, nullptr, false);
    ASSERT_EQ(curve.GetSegments(), 2);
    for (double p : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        const double u = p * 2;
        int k = static_cast<int>(u);
        if (k == 2) k = 1;
        const double t = u - k;
        const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
        const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
        // A segment steps on by one pair, so segment 1 reads entries 2 to 5 and shares P1 and T1
        // with segment 0. At p = 0.5, t is 0, h00 is 1 and the other weights are 0, which leaves
        // P1, (100, 100).
        const CPoint2* s = &points[2 * k];
        const double x = h00 * s[0].x + h10 * s[1].x + h01 * s[2].x + h11 * s[3].x;
        const double y = h00 * s[0].y + h10 * s[1].y + h01 * s[2].y + h11 * s[3].y;
        EXPECT_NEAR(curve.Evaluate(p).x, x, 1e-9) << p;
        EXPECT_NEAR(curve.Evaluate(p).y, y, 1e-9) << p;
    }
    // Ends on the last point.
    EXPECT_NEAR(curve.Evaluate(1).x, 200, 1e-9);
}

TEST(CurveMotion, BSplineEndsByUnit) {
    const CPointList points = {{0, 0}, {60, 30}, {120, -30}, {180, 60}, {240, 0}};
    const CMoveBSplineCommand clamped(points, 1000, nullptr, false, true);
    // Five points give 5 - 3 = 2 open segments. Counting each end point three times makes nine
    // points and so six segments, and pulls the curve onto its first and last point.
    EXPECT_EQ(clamped.GetSegments(), 6);
    EXPECT_NEAR(clamped.Evaluate(0).x, 0, 1e-12);
    EXPECT_NEAR(clamped.Evaluate(1).x, 240, 1e-12);
    EXPECT_NEAR(clamped.Evaluate(1).y, 0, 1e-12);
    const CMoveBSplineCommand open(points, 1000, nullptr, false, false);
    EXPECT_EQ(open.GetSegments(), 2);
    // (P0 + 4 P1 + P2) / 6 and (P2 + 4 P3 + P4) / 6.
    EXPECT_NEAR(open.Evaluate(0).x, (0 + 4 * 60 + 120) / 6.0, 1e-12);
    EXPECT_NEAR(open.Evaluate(0).y, (0 + 4 * 30 - 30) / 6.0, 1e-12);
    EXPECT_NEAR(open.Evaluate(1).x, (120 + 4 * 180 + 240) / 6.0, 1e-12);
    EXPECT_NEAR(open.Evaluate(1).y, (-30 + 4 * 60 + 0) / 6.0, 1e-12);
    // Halfway through the first open segment, by the basis.
    const double t = 0.5;
    // At t = 0.5 the weights are 1/48, 23/48, 23/48 and 1/48, which add up to 1 and give x = 90.
    // Progress 0.25 over two segments is this same halfway point of the first.
    const double w[4] = {std::pow(1 - t, 3) / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                         (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
    EXPECT_NEAR(open.Evaluate(0.25).x, w[0] * 0 + w[1] * 60 + w[2] * 120 + w[3] * 180, 1e-12);
}

TEST(CurveMotion, OpenBSplineNeedsFourPoints) {
    // Has to exist before the constructors run, because it collects the codes of the boxes they
    // show before throwing.
    CMessageBoxScript script;
    EXPECT_THROW(CMoveBSplineCommand({{0, 0}, {1, 1}, {2, 2}}, 0, nullptr, false, false), CException_Abort);
    EXPECT_THROW(CMoveBSplineUniformCommand({{0, 0}, {1, 1}, {2, 2}}, 0, nullptr, false, false), CException_Abort);
    EXPECT_EQ(script.TakeCodes(), "20230-49 20232-48");
}

TEST(CurveMotion, RelativeCurveStartsAtTheDecorAndWritesHeading) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a", 500, 300);
    const CPointList points = {{0, 0}, {0, -100}, {100, -100}, {100, 0}};
    // The points count from the decor's place, so the last one, (100, 0), becomes (600, 300).
    node.ApplyCommand(CMoveBezierCommand(points, 1000, nullptr, true));
    EXPECT_DOUBLE_EQ(node.GetX(), 500);
    // Leaving straight up: heading 90 degrees.
    EXPECT_NEAR(node.GetDirection(), 90, 1e-9);
    host.RunFrameSlices({500});
    // Halfway the tangent is along (P3 + P2 - P1 - P0), here (200, 0): straight to the right.
    EXPECT_NEAR(node.GetDirection(), 0, 1e-9);
    host.RunFrameSlices({500});
    EXPECT_DOUBLE_EQ(node.GetX(), 600);
    EXPECT_DOUBLE_EQ(node.GetY(), 300);
    // The last edge runs from (100, -100) to (100, 0), which is down the screen because y grows
    // downwards, so the heading is negative.
    EXPECT_NEAR(node.GetDirection(), -90, 1e-9);
    EXPECT_EQ(host.log, (Lines{"ended a 2"}));
}

TEST(CurveMotion, TimeZeroLandsOnTheLastPoint) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(CMoveBezierCommand({{1, 2}, {3, 4}, {5, 6}, {70, 80}}, 0, nullptr, false));
    EXPECT_DOUBLE_EQ(node.GetX(), 70);
    EXPECT_DOUBLE_EQ(node.GetY(), 80);
}

// Arc length of the curve up to parameter progress p, by fine sampling.
double ArcLength(const CCurveMotion& curve, double p) {
    const int steps = 20000;
    double length = 0;
    CCurvePoint previous = curve.Evaluate(0);
    for (int i = 1; i <= steps; ++i) {
        // The samples are spread over 0 to p, not 0 to 1, so a short stretch is measured with as
        // many chords as the whole curve.
        const CCurvePoint point = curve.Evaluate(p * i / steps);
        length += std::hypot(point.x - previous.x, point.y - previous.y);
        previous = point;
    }
    return length;
}

TEST(CurveMotion, UniformSpeedCrossesEqualLengthsInEqualTimes) {
    // Control points bunched at one end: at parameter speed the decor would
    // crawl there and race elsewhere.
    const CPointList points = {{0, 0}, {5, 0}, {10, 0}, {400, 0}, {402, 200}, {404, 200}, {405, 200}};
    const CMoveBezierUniformCommand uniform(points, 1000, nullptr, false);
    const CMoveBezierCommand plain(points, 1000, nullptr, false);
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(uniform);
    const double total = ArcLength(plain, 1);
    // The walked distance along the curve at each tenth of the time.
    for (int tenth = 1; tenth <= 10; ++tenth) {
        host.RunFrameSlices({100});
        // Find the parameter whose arc length reaches the decor's point.
        double best = 0, bestDistance = 1e9;
        // Searches the whole curve for the sample nearest to the decor, since the uniform motion's
        // own parameter can't be read from the decor.
        for (int i = 0; i <= 20000; ++i) {
            const CCurvePoint point = plain.Evaluate(i / 20000.0);
            const double d = std::hypot(point.x - node.GetX(), point.y - node.GetY());
            if (d < bestDistance) {
                bestDistance = d;
                best = i / 20000.0;
            }
        }
        // The decor must lie on the plain curve; if it were far off, the nearest parameter would
        // say nothing about the distance walked.
        EXPECT_LT(bestDistance, 0.5) << tenth;
        // At tenth 3 the length up to the decor must be between 0.297 and 0.303 of the total.
        EXPECT_NEAR(ArcLength(plain, best) / total, tenth / 10.0, 0.003) << tenth;
    }
    EXPECT_DOUBLE_EQ(node.GetX(), 405);
    EXPECT_DOUBLE_EQ(node.GetY(), 200);
}
} // namespace
