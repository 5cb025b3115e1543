/*
 * Checks the random generator, lookup tables, curves and rectangles against values worked out
 * another way. The generator is compared with std::mt19937 loaded with the same starting state,
 * the tables with library functions and known quotients, and the curves with hand-computed end
 * points and numeric slopes. The rectangle tests fix which edges count as inside, how empty
 * rectangles join and how released list nodes are reused.
 */
#include "core/CRandom.h"
#include "core/Curves.h"
#include "core/MathTables.h"
#include "core/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {
// An independent reference: the standard library's 32-bit Mersenne Twister,
// loaded with the state the congruential seeding gives and an index of 624
// (so it regenerates before the first draw).
std::mt19937 ReferenceGenerator(uint32_t seed) {
    std::ostringstream text;
    for (int i = 0; i < 624; ++i) {
        // A word joins the upper halves of two successive values. For seed 1 the first half is 0;
        // the next value is 69070, whose upper half is 1, so the word is 1.
        uint32_t word = seed & 0xFFFF0000u;
        seed = seed * 69069u + 1u;
        word |= seed >> 16;
        seed = seed * 69069u + 1u;
        text << word << ' ';
    }
    text << 624;
    std::mt19937 reference;
    std::istringstream in(text.str());
    in >> reference;
    return reference;
}
} // namespace

TEST(CRandom, MatchesReferenceAcrossRegenerations) {
    for (uint32_t seed : {4357u, 0u, 1u, 0xFFFFFFFFu, 20061225u}) {
        std::mt19937 reference = ReferenceGenerator(seed);
        CRandom random;
        random.Seed(seed);
        for (int i = 0; i < 2000; ++i) { // crosses three regenerations
            // Next returns 31 bits, so the reference's top bit is dropped before comparing.
            const uint32_t want = reference() & 0x7FFFFFFFu;
            const int32_t got = random.Next();
            ASSERT_GE(got, 0);
            ASSERT_EQ(static_cast<uint32_t>(got), want) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(CRandom, UnseededActsAsSeed4357AndSkipAdvances) {
    CRandom unseeded, seeded, skipping;
    seeded.Seed(4357);
    skipping.Seed(4357);
    skipping.Skip();
    // Drawn before the loop so that the generators line up: seeded has drawn one value and
    // skipping has skipped one.
    const int32_t first = seeded.Next();
    EXPECT_EQ(unseeded.Next(), first);
    for (int i = 0; i < 700; ++i) {
        const int32_t s = seeded.Next();
        EXPECT_EQ(unseeded.Next(), s);
        EXPECT_EQ(skipping.Next(), s);
    }
    // Reseeding restarts the sequence.
    seeded.Seed(4357);
    EXPECT_EQ(seeded.Next(), first);
}

TEST(MathTables, SineAndReciprocal) {
    InitSineTable();
    // The second call checks that building the table again leaves it usable.
    InitSineTable();
    EXPECT_EQ(g_sineTable[0], 0.0);
    // 4096 steps make a full turn, so 1024 is 90 degrees. The table runs on past the turn, to 5119
    // at least, which lets a cosine be read at a + 1024 without wrapping.
    EXPECT_EQ(g_sineTable[1024], 1.0);
    EXPECT_NEAR(g_sineTable[2048], 0.0, 1e-15);
    EXPECT_NEAR(g_sineTable[3072], -1.0, 1e-15);
    EXPECT_NEAR(g_sineTable[5119], std::sin(5119 * 2 * M_PI / 4096), 1e-12);
    for (int a = 0; a < kAngleSteps; a += 37) // cos by offset
        EXPECT_NEAR(g_sineTable[a + 1024], std::cos(a * 2 * M_PI / 4096), 1e-12) << a;

    InitReciprocalTable();
    EXPECT_EQ(g_reciprocalTable[0], 0u);
    EXPECT_EQ(g_reciprocalTable[1], 65536u);
    // Entries are 65536 / n rounded down: 65536 / 3 = 21845.33 gives 21845. Index 0 has no
    // quotient and holds 0.
    EXPECT_EQ(g_reciprocalTable[3], 21845u);
    EXPECT_EQ(g_reciprocalTable[255], 257u);
    EXPECT_EQ(g_reciprocalTable[256], 256u);
}

TEST(Curves, EndpointsAndDerivatives) {
    const CIntPoint p0{0, 0}, p1{10, 20}, p2{30, -10}, p3{40, 5};
    auto expectPoint = [](CRealPoint got, double x, double y, const char* what) {
        EXPECT_NEAR(got.x, x, 1e-9) << what;
        EXPECT_NEAR(got.y, y, 1e-9) << what;
    };
    expectPoint(EvalBezier(p0, p1, p2, p3, 0), 0, 0, "bezier 0");
    expectPoint(EvalBezier(p0, p1, p2, p3, 1), 40, 5, "bezier 1");
    expectPoint(EvalBezierDerivative(p0, p1, p2, p3, 0), 30, 60, "bezier' 0 = 3(P1-P0)");
    expectPoint(EvalBezierDerivative(p0, p1, p2, p3, 1), 30, 45, "bezier' 1 = 3(P3-P2)");
    // At 0 the first three points weigh 1, 4 and 1 sixths: x = (0 + 40 + 30) / 6, y = (0 + 80 -
    // 10) / 6. At 1 the same weights move on to the last three.
    expectPoint(EvalBSpline(p0, p1, p2, p3, 0), 70.0 / 6, 70.0 / 6, "bspline 0");
    expectPoint(EvalBSpline(p0, p1, p2, p3, 1), (10 + 120 + 40) / 6.0, (20 - 40 + 5) / 6.0, "bspline 1");
    expectPoint(EvalHermite(p0, p1, p2, p3, 0), 0, 0, "hermite 0");
    // The Hermite arguments are start, start tangent, end, end tangent, so the curve ends at p2
    // and not at p3.
    expectPoint(EvalHermite(p0, p1, p2, p3, 1), 30, -10, "hermite 1");
    expectPoint(EvalHermiteDerivative(p0, p1, p2, p3, 0), 10, 20, "hermite' 0 = T0");
    expectPoint(EvalHermiteDerivative(p0, p1, p2, p3, 1), 40, 5, "hermite' 1 = T1");

    // Each derivative agrees with a central difference of its curve.
    const double h = 1e-6;
    for (double t : {0.1, 0.37, 0.8}) {
        using Fn = CRealPoint (*)(CIntPoint, CIntPoint, CIntPoint, CIntPoint, double);
        const std::pair<Fn, Fn> pairs[] = {{EvalHermite, EvalHermiteDerivative},
                                           {EvalBezier, EvalBezierDerivative},
                                           {EvalBSpline, EvalBSplineDerivative}};
        for (auto [f, d] : pairs) {
            const CRealPoint a = f(p0, p1, p2, p3, t - h), b = f(p0, p1, p2, p3, t + h);
            const CRealPoint want = d(p0, p1, p2, p3, t);
            EXPECT_NEAR((b.x - a.x) / (2 * h), want.x, 1e-4);
            EXPECT_NEAR((b.y - a.y) / (2 * h), want.y, 1e-4);
        }
    }
    // The fourth point has no weight at 0: x = 4 * 6 / 6 = 4, while y and z are 6 / 6 = 1.
    const CVector3 v = EvalBSpline3D({0, 0, 6}, {6, 0, 0}, {0, 6, 0}, {1, 1, 1}, 0);
    EXPECT_NEAR(v.x, 4, 1e-12);
    EXPECT_NEAR(v.y, 1, 1e-12);
    EXPECT_NEAR(v.z, 1, 1e-12);
}

TEST(Rect, ContainmentAndUnion) {
    const CRealRect square{0, 0, 10, 10};
    EXPECT_TRUE(RectContainsPoint(square, 0, 0));
    // Left and top edges belong to the rectangle, right and bottom do not, so neighbours sharing
    // an edge do not both claim a point.
    EXPECT_FALSE(RectContainsPoint(square, 10, 5));
    EXPECT_FALSE(RectContainsPoint(square, 5, 10));
    const CRealRect tall{0, 0, 10, 20};
    EXPECT_TRUE(EllipseContainsPoint(tall, 5, 10));
    EXPECT_TRUE(EllipseContainsPoint(tall, 5, 0.5));
    // With centre (5, 10) and radii 5 and 10, this point gives 0.81 + 0.9025 = 1.7125, above 1 and
    // outside; (5, 0.5) gives 0.9025.
    EXPECT_FALSE(EllipseContainsPoint(tall, 0.5, 0.5));
    // A width of almost zero contains nothing, not even a point on its left edge at half height.
    EXPECT_FALSE(EllipseContainsPoint(CRealRect{0, 0, 1e-17, 10}, 0, 5));

    const CIntRect empty{50, 50, 50, 60}, a{0, 0, 10, 10}, b{5, -5, 20, 8};
    EXPECT_EQ(UnionRect(a, b), (CIntRect{0, -5, 20, 10}));
    EXPECT_EQ(UnionRect(empty, a), a);
    EXPECT_EQ(UnionRect(a, empty), a);
    // Right 1 below left 3 makes this rectangle empty too, and two empty ones give the zero
    // rectangle.
    EXPECT_EQ(UnionRect(empty, CIntRect{3, 3, 1, 9}), CIntRect{});
}

TEST(Rect, NodeStoreReusesReleasedNodes) {
    CRectNodeStore store;
    CRectListNode* first = AllocRectNode({1, 2, 3, 4}, store);
    CRectListNode* second = AllocRectNode({5, 6, 7, 8}, store);
    EXPECT_EQ(store.allocatedCount, 2);
    EXPECT_EQ(second->rect, (CIntRect{5, 6, 7, 8}));
    ReleaseRectNode(first, store);
    CRectListNode* reused = AllocRectNode({9, 9, 10, 10}, store);
    EXPECT_EQ(reused, first);
    // allocatedCount counts nodes created, not nodes in use, so a release followed by a reuse
    // leaves it at 2.
    EXPECT_EQ(store.allocatedCount, 2);
    EXPECT_EQ(store.freeList, nullptr);
    EXPECT_EQ(reused->rect, (CIntRect{9, 9, 10, 10}));
    ReleaseRectNode(reused, store);
    ReleaseRectNode(second, store);
    // Both nodes are back on the free list by now, and freeing them brings the count to 0.
    FreeRectNodes(store);
    EXPECT_EQ(store.allocatedCount, 0);
}
