// Transit and UniversalTransit: the regions and weights they draw with.
#include "TransitionTestSupport.h"
#include "core/CTween.h"
#include "core/Easing.h"
#include "stage/transitions/CTransitTransition.h"

#include <cmath>

namespace {
using Universal = CUniversalTransitTransition;

// The new picture starts at x = 100, so the two 200-wide pictures make three strips: columns 0 to
// 99 hold the old one alone, 100 to 199 both, 200 to 299 the new one alone. Halfway, each adds
// about 255 * 0.5 = 128 in its own colour channel, which tells the strips apart.
TEST_F(TransitionTest, TransitDrawsFadeOutCrossFadeAndFadeInRegions) {
    CTestPicture* old = AddPicture("old", 200, 4, 0xFFFF0000u);
    AddPicture("new", 200, 4, 0xFF0000FFu, false);
    CTransitTransition prototype(1000, MakeStringVariant("new"), 100, 0, 0.0, 1.0, EaseLinear);
    auto* transit = Apply<CTransitTransition>(*old, prototype);
    ASSERT_NE(transit, nullptr);
    transit->Step(500);
    EXPECT_DOUBLE_EQ(transit->GetProgress(), 0.5);
    const CImage out = Paint(*old, 320, 4);
    for (int y = 0; y < 4; ++y) {
        const uint32_t* row = out.GetRow(y);
        for (int x : {0, 50, 99}) EXPECT_TRUE(Near(row[x], 128, 0, 0)) << x << " " << std::hex << row[x];
        for (int x : {100, 150, 199}) EXPECT_TRUE(Near(row[x], 128, 0, 128)) << x << " " << std::hex << row[x];
        for (int x : {200, 250, 299}) EXPECT_TRUE(Near(row[x], 0, 0, 128)) << x << " " << std::hex << row[x];
        for (int x : {300, 319}) EXPECT_EQ(row[x], 0xFF000000u) << x;
    }
    CIntRect bounds;
    transit->GetDrawRect(bounds, 200, 4);
    EXPECT_EQ(bounds, (CIntRect{0, 0, 300, 4}));
    // In columns 0 to 99 only the fading old picture is drawn, so what lies beneath shows through.
    EXPECT_FALSE(transit->Covers(*old->GetPicture(), nullptr, CDrawState()));
}

TEST_F(TransitionTest, TransitWithoutImageFadesOutAndStopsBeingShown) {
    CTestPicture* decor = AddPicture("a", 10, 10, 0xFFFFFFFFu);
    CTransitTransition prototype(100, MakeStringVariant(""), 0, 0, 0.0, 1.0, EaseLinear);
    auto* transit = Apply<CTransitTransition>(*decor, prototype);
    EXPECT_TRUE(transit->Covers(*decor->GetPicture(), nullptr, CDrawState()));
    transit->Step(50);
    EXPECT_TRUE(Near(Paint(*decor, 10, 10).GetRow(5)[5], 128, 128, 128));
    EXPECT_TRUE(transit->Accepts(CDrawState()));
    // This second half brings the progress to 1, where the old picture has no weight left. Accepts
    // turns false there although the transition is not finished.
    transit->Step(50);
    EXPECT_FALSE(transit->Accepts(CDrawState()));
    EXPECT_FALSE(transit->IsFinished()); // ends at 1: stays attached
}

TEST_F(TransitionTest, SameSizeOpaqueIncomingCoversTheDecor) {
    CTestPicture* decor = AddPicture("a", 10, 10, 0xFFFF0000u);
    AddPicture("b", 10, 10, 0xFF00FF00u, false);
    CTransitTransition prototype(100, MakeStringVariant("b"), 0, 0, 0.0, 1.0, EaseLinear);
    auto* transit = Apply<CTransitTransition>(*decor, prototype);
    // Both pictures are opaque, 10 x 10 and at the same place, so no strip is left where one of
    // them fades alone. With an offset, as in the first test, Covers answers false.
    transit->Prepare(CDrawState());
    EXPECT_TRUE(transit->Covers(*decor->GetPicture(), nullptr, CDrawState()));
}

TEST_F(TransitionTest, ASourceThatLeadsBackToTheTargetIsRefused) {
    CTestPicture* a = AddPicture("a", 10, 10, 0xFFFF0000u);
    CTestPicture* b = AddPicture("b", 10, 10, 0xFF00FF00u);
    CTestPicture* c = AddPicture("c", 10, 10, 0xFF0000FFu);
    CTransitTransition toSelf(100, MakeStringVariant("a"), 0, 0, 0.0, 1.0, EaseLinear);
    EXPECT_THROW(a->ApplyCommand(toSelf), CException_Abort);
    EXPECT_EQ(m_boxes.TakeCodes(), "20184-159");
    // b draws c through its transit, c draws a: a may not draw b.
    CTransitTransition toC(100, MakeStringVariant("c"), 0, 0, 0.0, 1.0, EaseLinear);
    CTransitTransition toA(100, MakeStringVariant("a"), 0, 0, 0.0, 1.0, EaseLinear);
    // When b takes c, c leads nowhere yet, and when c takes a, a has no transit, so both are
    // accepted. Only a drawing b closes the ring a, b, c, a.
    b->ApplyCommand(toC);
    c->ApplyCommand(toA);
    // Reading the codes also clears them, so "ok" speaks for the last two commands alone.
    EXPECT_EQ(m_boxes.TakeCodes(), "ok");
    CTransitTransition toB(100, MakeStringVariant("b"), 0, 0, 0.0, 1.0, EaseLinear);
    EXPECT_THROW(a->ApplyCommand(toB), CException_Abort);
    EXPECT_EQ(m_boxes.TakeCodes(), "20184-159");
}

TEST_F(TransitionTest, DestroyingTheSourceLeavesTheOldPictureFadingAlone) {
    CTestPicture* decor = AddPicture("a", 10, 10, 0xFFFF0000u);
    CTestPicture* source = AddPicture("b", 10, 10, 0xFF00FF00u, false);
    CTransitTransition prototype(100, MakeStringVariant("b"), 0, 0, 0.0, 1.0, EaseLinear);
    auto* transit = Apply<CTransitTransition>(*decor, prototype);
    transit->Step(50);
    // The source goes away between a step and the Prepare inside Paint. At progress 0.5 the red
    // left over black is 128; a source still drawn would show in the green channel.
    source->Destroy();
    EXPECT_TRUE(Near(Paint(*decor, 10, 10).GetRow(0)[0], 128, 0, 0));
}

// The weights outside the rule picture, written from the rule: a level
// changes over (f + 256) steps of 65536 / f in 16.16; the level that changes
// last (255) decides.
double IncomingByRule(double p, int f) {
    const double step = std::floor(65536.0 / f);
    // With f = 255 the step is 257. At p = 1, x is -65536 and the quotient 256 / 255 needs the
    // clamp; at p = 0, x is 65791 and the negative result is clamped to 0.
    const double x = std::trunc((1 - p) * (f + 256) * step - 65536);
    return std::clamp(std::floor(-x / 256) / 255, 0.0, 1.0);
}
double OldByRule(double p, int f) {
    const double step = std::floor(65536.0 / f);
    // With f = 255 and p = 0.75, x is 32959, and (65535 - 32959) / 256 floors to 127, a weight of
    // about 0.5. Until about the middle the clamp holds the weight at 1.
    const double x = std::trunc(p * (f + 256) * step - 65536);
    return std::clamp(std::floor((255 * step - x) / 256) / 255, 0.0, 1.0);
}

TEST_F(TransitionTest, UniversalTransitWeightsFollowTheRule) {
    for (int f : {1, 2, 32, 128, 255}) {
        for (int i = 0; i <= 100; ++i) {
            const double p = i / 100.0;
            EXPECT_DOUBLE_EQ(Universal::IncomingWeight(p, f), IncomingByRule(p, f)) << f << " " << p;
            EXPECT_DOUBLE_EQ(Universal::OldWeight(p, f), OldByRule(p, f)) << f << " " << p;
        }
        EXPECT_EQ(Universal::IncomingWeight(0, f), 0.0);
        EXPECT_EQ(Universal::IncomingWeight(1, f), 1.0);
        EXPECT_EQ(Universal::OldWeight(0, f), 1.0);
        EXPECT_EQ(Universal::OldWeight(1, f), 0.0);
    }
    // A hard edge: level 255 changes at once near the end; a soft one early.
    EXPECT_EQ(Universal::IncomingWeight(0.99, 1), 0.0);
    // Here x is 0.01 * 511 * 257 - 65536, truncated to -64222, and 64222 / 256 floors to 250: a
    // weight of 250 / 255. With f = 1 the same p leaves x at 102891, still positive, hence 0.
    EXPECT_GT(Universal::IncomingWeight(0.99, 255), 0.4);
}

TEST_F(TransitionTest, UniversalTransitWithoutMaskDrawsLikeTransit) {
    CTestPicture* a = AddPicture("a", 200, 4, 0xFFFF0000u);
    CTestPicture* b = AddPicture("b", 200, 4, 0xFF808080u);
    AddPicture("in", 150, 4, 0xFF0000FFu, false);
    CTransitTransition plain(1000, MakeStringVariant("in"), 120, 0, 0.0, 1.0, EaseLinear);
    Universal rule(1000, MakeStringVariant("in"), 120, 0, MakeStringVariant(""), 0, 0, false, 0.0, 1.0, EaseLinear,
                   1);
    Apply<CTransitTransition>(*a, plain)->Step(300);
    Apply<Universal>(*b, rule)->Step(300);
    // b gets the colour of a only after its transit has begun and stepped. The byte-for-byte match
    // thus also shows that the old pixels are read when painting, not kept from the beginning.
    b->Pixels().FillRect(0xFFFF0000u);
    const CImage left = Paint(*a, 320, 4), right = Paint(*b, 320, 4);
    EXPECT_EQ(std::memcmp(left.GetPixels(), right.GetPixels(), left.GetByteSize()), 0);
}

TEST_F(TransitionTest, UniversalTransitSweepsThroughTheRule) {
    CTestPicture* decor = AddPicture("a", 4, 1, 0xFFFFFFFFu);
    CTestPicture* rule = AddPicture("rule", 4, 1, 0xFF000000u, false);
    // Rule levels 0, 85, 170, 255 from left to right.
    for (int x = 0; x < 4; ++x) rule->Pixels().GetRow(0)[x] = 0xFF000000u | (0x010101u * (x * 85));
    for (bool inverse : {false, true}) {
        Universal prototype(1000, MakeStringVariant(""), 0, 0, MakeStringVariant("rule"), 0, 0, inverse, 0.0, 1.0,
                            EaseLinear, 1);
        auto* transit = Apply<Universal>(*decor, prototype);
        transit->Step(500);
        const CImage out = Paint(*decor, 4, 1);
        const uint32_t* row = out.GetRow(0);
        // Dark levels go first; with inverse the light ones.
        const int gone = inverse ? 3 : 0, kept = inverse ? 0 : 3;
        // Where the old picture is gone, the black destination shows. Only the outer columns are
        // tested: their levels, 0 and 255, lie furthest from the edge that is crossing the middle.
        EXPECT_TRUE(Near(row[gone], 0, 0, 0)) << inverse << std::hex << " " << row[gone];
        EXPECT_TRUE(Near(row[kept], 255, 255, 255)) << inverse << std::hex << " " << row[kept];
    }
}
} // namespace
