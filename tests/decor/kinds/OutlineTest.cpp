/*
 * Checks the decors that surround or clip other content: outlines through the names and pixels of
 * their parts, windows through drawing and hits, and frames through the window and outline they
 * create. An outline needs no host, since Activate builds its parts as image children that can be
 * read straight from the tree. The window and frame tests place their decors in a scene host. In
 * outlines and frames, Release drops the built children and the next Activate makes new ones.
 */
#include "decor/kinds/CDecorFrame.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorWindow.h"
#include "decor/kinds/KindsTestSupport.h"

#include <cmath>
#include <numbers>

namespace {
// The names come in the order in which the children are stored, and the expected lists are written
// alphabetically to match it. A new expected part has to go in at its sorted place.
std::vector<std::string> ChildNames(const CDecor& decor) {
    std::vector<std::string> names;
    for (const auto& entry : decor.GetChildren()) names.push_back(entry.first);
    return names;
}

std::unique_ptr<CDecorOutline> Built(int32_t w, int32_t h, int32_t t, int32_t style, uint32_t colour = 0xFFFFFFFFu,
                                     int32_t mask = kOutlineAll, int32_t version = kDefaultDecorVersion) {
    auto outline = std::make_unique<CDecorOutline>(0, 0, 0, w, h, colour, t, style, 1, false, false, mask, false);
    // The version has to be set before Activate, because the parts are named while they are built:
    // version 100 yields "Up" where the default yields "Top".
    outline->SetVersion(version);
    outline->Activate();
    return outline;
}

// Answers null for a part that was not built, so tests assert on it before reading pixels. The
// cast relies on each part being a CDecorImage. The picture is only borrowed from the part, so the
// outline must outlive its use.
CImage* PartPicture(CDecor& outline, const std::string& name) {
    CDecor* part = outline.FindChild(name);
    return part ? static_cast<CDecorImage*>(part)->GetPicture() : nullptr;
}

// Nothing is built for zero or negative thickness, for a colour whose alpha byte is 0, or for the
// style kOutlineNone. The fade, round and flicker styles add corners to the sides, the vivide ones
// do not. Shadows keep to the right and bottom, inner styles to the left and top.
TEST(OutlineDecor, PartsOfEachStyle) {
    struct Case {
        int32_t w, h, t, style;
        uint32_t colour;
        // A corner appears only when both of its sides are in the mask: left and top together give
        // "TopLeft", while right alone gives just "Right".
        int32_t mask;
        // A part without area is left out: at width 0 the round style loses "Top" and "Bottom" but
        // keeps its sides and corners, whose size comes from the thickness.
        std::vector<std::string> parts;
    } cases[] = {
        {100, 50, 0, kOutlineFade, 0xFFFFFFFFu, kOutlineAll, {}},
        {100, 50, 4, kOutlineFade, 0x00FFFFFFu, kOutlineAll, {}},
        {100, 50, -3, kOutlineFade, 0xFFFFFFFFu, kOutlineAll, {}}, // a negative thickness builds nothing
        {100, 50, 4, kOutlineNone, 0xFFFFFFFFu, kOutlineAll, {}},
        {100, 50, 4, kOutlineVivide, 0xFFFFFFFFu, kOutlineAll, {"Bottom", "Left", "Right", "Top"}},
        {100, 50, 4, kOutlineFade, 0xFFFFFFFFu, kOutlineAll,
         {"Bottom", "BottomLeft", "BottomRight", "Left", "Right", "Top", "TopLeft", "TopRight"}},
        {0, 50, 4, kOutlineRound, 0xFFFFFFFFu, kOutlineAll,
         {"BottomLeft", "BottomRight", "Left", "Right", "TopLeft", "TopRight"}},
        // One pixel wide: no room for a shadow, and no 0 x 0 parts.
        {1, 50, 4, kOutlineFadeShadow, 0xFFFFFFFFu, kOutlineAll, {}},
        {100, 1, 4, kOutlineFadeShadow, 0xFFFFFFFFu, kOutlineAll, {}},
        {100, 50, 4, kOutlineFadeShadow, 0xFFFFFFFFu, kOutlineAll,
         {"Bottom", "BottomLeft", "BottomRight", "Right", "TopRight"}},
        {3, 50, 4, kOutlineVivideShadow, 0xFFFFFFFFu, kOutlineAll, {"Bottom", "Right"}},
        {100, 50, 4, kOutlineFlicker, 0xFFFFFFFFu, kOutlineLeft | kOutlineTop, {"Left", "Top", "TopLeft"}},
        {100, 50, 4, kOutlineFlicker, 0xFFFFFFFFu, kOutlineRight, {"Right"}},
        {100, 50, 4, kOutlineFadeInner, 0xFFFFFFFFu, kOutlineAll, {"Left", "Top", "TopLeft"}},
        {100, 50, 4, kOutlineVivideInner, 0xFFFFFFFFu, kOutlineAll, {"Left", "Top"}},
    };
    for (const Case& c : cases) {
        auto outline = Built(c.w, c.h, c.t, c.style, c.colour, c.mask);
        EXPECT_EQ(ChildNames(*outline), c.parts) << "style " << c.style << " " << c.w << "x" << c.h << " t " << c.t;
    }
    EXPECT_EQ(ChildNames(*Built(10, 10, 2, kOutlineVivide, 0xFFFFFFFFu, kOutlineAll, 100)),
              (std::vector<std::string>{"Bottom", "Left", "Right", "Up"}));
}

TEST(OutlineDecor, FadeAndRoundPixels) {
    const int32_t t = 4;
    auto fade = Built(20, 10, t, kOutlineFade, 0xFF102030u);
    CImage* top = PartPicture(*fade, "Top");
    ASSERT_NE(top, nullptr);
    // From the outside in: P(0) = 0, P(1), P(2), P(3).
    for (int32_t r = 0; r < t; ++r) {
        // For r = 2 the term is cos(pi / 4) = 0.707, and 255 * 0.293 is cut to 74. The four rows
        // have the alphas 0, 19, 74 and 157, growing towards the rectangle.
        const int32_t v = r; // t - d with d = t - r
        const int32_t expected = static_cast<int32_t>(255 * (1 - std::cos(v * std::numbers::pi / (2.0 * t))));
        EXPECT_EQ(top->GetRow(r)[5], (uint32_t(expected) << 24) | 0x102030u) << r;
    }
    auto round = Built(20, 10, 1, kOutlineRound, 0xFF102030u);
    // The colour bytes stay in place even where the alpha is 0, so the expected value is not plain
    // zero.
    EXPECT_EQ(PartPicture(*round, "TopLeft")->GetRow(0)[0], 0x00102030u); // d = sqrt 2 > 1
    EXPECT_EQ(PartPicture(*round, "Left")->GetRow(3)[0], 0xFF102030u);
    // Emboss thicker than the rectangle: parts as high as the rectangle.
    auto emboss = Built(20, 3, 8, kOutlineEmboss);
    EXPECT_EQ(PartPicture(*emboss, "Top")->GetHeight(), 3);
    EXPECT_EQ(PartPicture(*emboss, "Bottom")->GetHeight(), 3);
}

TEST(OutlineDecor, SameOutlineSamePixelsAndSettingsDoNotRebuild) {
    // Two separate builds must agree pixel for pixel, so the noise may depend on the outline's
    // settings but not on what was built before.
    auto a = Built(30, 20, 5, kOutlineNoise);
    auto b = Built(30, 20, 5, kOutlineNoise);
    for (const char* name : {"Top", "TopLeft", "Left", "Right", "BottomRight"}) {
        CImage* pa = PartPicture(*a, name);
        CImage* pb = PartPicture(*b, name);
        ASSERT_TRUE(pa && pb);
        EXPECT_TRUE(std::equal(pa->GetPixels(), pa->GetPixels() + pa->GetPixelCount(), pb->GetPixels())) << name;
    }
    a->GetBlendSetting()->Set(2);
    // The part keeps the blend mode 1 it was built with; changing the outline's setting reaches no
    // part that already exists.
    EXPECT_EQ(static_cast<CDecorImage*>(a->FindChild("Top"))->GetBlendMode(), 1);
    auto f1 = Built(40, 30, 6, kOutlineFlicker);
    auto f2 = Built(40, 30, 6, kOutlineFlicker);
    CImage* p1 = PartPicture(*f1, "TopLeft");
    CImage* p2 = PartPicture(*f2, "TopLeft");
    EXPECT_TRUE(std::equal(p1->GetPixels(), p1->GetPixels() + p1->GetPixelCount(), p2->GetPixels()));
    // Released and activated again: the parts are built again.
    f1->Release();
    // p1 came from a part that is now gone and must not be used from here on.
    EXPECT_TRUE(f1->GetChildren().empty());
    f1->Activate();
    EXPECT_EQ(f1->GetChildren().size(), 8u);
}

TEST(WindowDecor, ClipsDrawingAndHits) {
    CSceneTestHost host(200, 150, 0xFF000000u);
    auto* window = AddShown(host.Root(), "w", new CDecorWindow(20, 20, 0, 50, 40));
    // The child's place counts from the window, so it covers x 50 to 109 in the scene, while the
    // window ends at 70. The point (75, 55) is therefore on the child but outside the window, for
    // drawing and for hits.
    auto* inside = AddShown(*window, "c", new CTestPicture(30, 30, 0, 60, 20, 0xFFFF0000u));
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 60, 55), 0xFFFF0000u); // inside the window
    EXPECT_EQ(PixelAt(host, 75, 55), 0xFF000000u); // beyond its right edge (70)
    std::string name;
    EXPECT_TRUE(host.Root().HitTestNamed(60, 55, CDrawState(), false, name));
    EXPECT_EQ(name, "w/c");
    name.clear();
    EXPECT_FALSE(host.Root().HitTestNamed(75, 55, CDrawState(), false, name));
    // A turned window hides its children.
    window->SetAngle(10);
    // A new frame is needed, as the host's picture still holds the red pixel of the first one.
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 60, 55), 0xFF000000u);
    (void)inside;
    // Without children it draws and hits nothing.
    CDecorWindow empty(0, 0, 0, 10, 10);
    EXPECT_FALSE(empty.HitTestNamed(1, 1, CDrawState(), true, name));
}

class FrameTest : public CKindsTest {};

TEST_F(FrameTest, BuildsWindowAndOutlineOfThePictureSize) {
    const std::string path = WritePicture("frame.png", 200, 100, [](int32_t, int32_t) { return 0xFF336699u; });
    CSceneTestHost host(400, 300, 0xFF000000u);
    auto* frame = AddShown(host.Root(), "f", new CDecorFrame(50, 50, 0, path, 1, false, COutlineSettings()));
    // The frame has built both children by the time AddShown returns; the test adds neither of
    // them.
    EXPECT_EQ(ChildNames(*frame), (std::vector<std::string>{"Outline", "Window"}));
    int32_t w = 0, h = 0;
    frame->FindChild("Window")->GetSize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // A corner part tells the default outline from the vivide styles, which have sides only.
    EXPECT_EQ(frame->FindChild("Outline")->FindChild("TopLeft") != nullptr, true); // "Fade" glow
    EXPECT_TRUE(frame->FindChild("Window")->IsEntered());
    AddShown(*frame->FindChild("Window"), "content", new CDecorNode());
    frame->Release();
    frame->Activate();
    // The window is a new one after the second Activate, so content put into the old window is
    // lost and has to be added again.
    EXPECT_EQ(frame->FindChild("Window/content"), nullptr);
    EXPECT_NE(frame->FindChild("Outline"), nullptr);
}
} // namespace
