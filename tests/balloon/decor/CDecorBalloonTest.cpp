/*
 * Puts decorated balloons into a small test scene and compares their size, text place, picture,
 * hits and seed with expected values or with a twin balloon. MakeBalloon prepares a balloon that
 * stands alone; Attach hands it to the scene root and activates it, and by its return the words
 * are laid out. The picture has a life of its own: it can be built later, on first use, and be
 * released and built again. Style, seed and text entry are therefore set before Attach. The
 * deferral flag and the seed source are shared by the whole process, so the tests that change them
 * put them back.
 */
#include "balloon/decor/CDecorBalloon.h"

#include "core/CException.h"
#include "decor/DecorTypes.h"
#include "graphics/draw/CDrawState.h"
#include "script/runtime/DecorPaths.h"
#include "support/CSceneTestHost.h"
#include "support/BoundedCost.h"
#include "support/MessageBoxScript.h"
#include "text/decor/CDecorText.h"

#include <gtest/gtest.h>

namespace {
// A host with a tempo group of its own, as a SubStage has.
class CGroupHost : public CSceneTestHost {
public:
    CGroupHost() : CSceneTestHost(640, 360, 0xFF204060u) {}
    // Null stands for a host without a group, so one host can show both cases by switching
    // withGroup between two attachments.
    CTempoGroup* GetTempoGroup() override { return withGroup ? &group : nullptr; }
    CTempoGroup group;
    bool withGroup = false;
};

// A width or height of 0 means automatic: (300, 0) fixes the width at 300 and leaves the height to
// the words.
std::unique_ptr<CDecorBalloon> MakeBalloon(const char* shape, const char* text, int32_t w = 0, int32_t h = 0,
                                           int32_t effect = 3, bool tail = false, int32_t angle = 0) {
    auto balloon = std::make_unique<CDecorBalloon>(0, w, h, w == 0, h == 0, CCommand(shape), angle, tail, effect,
                                                   0xFF000000u, 0xF5FFFFFFu, 1, false, text);
    CDecorText& prototype = balloon->GetTextPrototype();
    prototype.glyphQuality = 1;
    prototype.baseStyle.face = "G";
    prototype.baseStyle.size = 16;
    prototype.baseStyle.interval = 100;
    prototype.baseStyle.speed = 200;
    // A fixed seed keeps shapes that draw random numbers the same from run to run.
    balloon->SetSeed(3);
    return balloon;
}

// Ownership passes to the scene root. The returned pointer is only borrowed and ends with the host
// or with DestroyChild.
CDecorBalloon* Attach(CSceneTestHost& host, std::unique_ptr<CDecorBalloon> made, const char* name = "b") {
    CDecorBalloon* balloon = made.release();
    host.Root().AddChild(name, balloon);
    balloon->Activate();
    return balloon;
}

// The text must exist, as it is used without a check; the layout test asserts that first.
CIntRect TextBox(const CDecorBalloon& balloon) { return balloon.FindBalloonText()->GetLayoutRect(); }
} // namespace

TEST(CDecorBalloon, LayoutFitsThePictureAroundTheWords) {
    // Padding is kept outside the balloon, so values left by another test would otherwise enter
    // the sizes.
    ClearBalloonPadding();
    struct Case {
        const char* shape;
        int32_t w, h;
    };
    for (const Case& c : {Case{"Ellipse", 0, 0}, Case{"Rectangle", 0, 0}, Case{"RoundRect", 300, 0},
                          Case{"None", 0, 120}, Case{"Burst", 0, 0}}) {
        CSceneTestHost host(640, 360);
        CDecorBalloon* balloon = Attach(host, MakeBalloon(c.shape, "Hello, balloon", c.w, c.h));
        ASSERT_NE(balloon->FindBalloonText(), nullptr) << c.shape;
        const CIntRect box = TextBox(*balloon);
        const int32_t tw = box.right - box.left, th = box.bottom - box.top;
        // Guards against an empty text box, with which the comparisons below would prove little.
        EXPECT_GT(tw, 40) << c.shape;
        CBalloonFitRequest request;
        request.shapeId = LookupBalloonShape(c.shape);
        request.widthAuto = c.w == 0, request.heightAuto = c.h == 0, request.width = c.w, request.height = c.h;
        // The expected fit comes from the measured words and the same automatic flags. This checks
        // that the balloon applies the fit, not the arithmetic of the fit itself.
        const CBalloonFit fit = FitBalloonToText(request, tw, th);
        int32_t pw = 0, ph = 0;
        balloon->GetSize(pw, ph);
        EXPECT_EQ(pw, fit.width) << c.shape;
        EXPECT_EQ(ph, fit.height) << c.shape;
        EXPECT_EQ(balloon->FindBalloonText()->GetX(), fit.textX) << c.shape;
        EXPECT_EQ(balloon->FindBalloonText()->GetY(), fit.textY) << c.shape;
        // The one place checked by plain numbers: the words are centred in 300 pixels, so a text
        // 101 wide starts at 150 - 50 = 100.
        if (c.w == 300) {
            EXPECT_EQ(fit.textX, 150 - tw / 2);
        }
        // Built and present are separate states: "None" counts as built though it has no picture.
        EXPECT_TRUE(balloon->IsPictureBuilt()) << c.shape;
        // Only "None" goes without a picture, and its content is empty.
        EXPECT_EQ(balloon->HasPicture(), std::string(c.shape) != "None") << c.shape;
        CIntRect content;
        balloon->GetContentRect(content);
        EXPECT_EQ(content.IsEmpty(), std::string(c.shape) == "None") << c.shape;
    }
}

TEST(CDecorBalloon, LaysOutOnceAndRebuildsItsPictureAfterRelease) {
    CSceneTestHost host(640, 360);
    CDecorBalloon* balloon = Attach(host, MakeBalloon("Ellipse", "once"));
    const CImage* picture = balloon->GetPicture();
    ASSERT_NE(picture, nullptr);
    // The pixel is copied out before the release, because the old picture pointer is not used
    // after it.
    const uint32_t centre = picture->GetRow(picture->GetHeight() / 2)[picture->GetWidth() / 2];
    // Resources asked for again: no second "Text" (a fatal box), no new layout.
    CMessageBoxScript boxes;
    balloon->LoadResources();
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    // The single child is the text; a repeated load must not add another.
    EXPECT_EQ(host.Root().FindChild("b")->GetChildren().size(), 1u);
    // Release keeps the layout; the next use builds the same picture.
    balloon->Release();
    EXPECT_FALSE(balloon->IsPictureBuilt());
    EXPECT_TRUE(balloon->IsLaidOut());
    const CImage* again = balloon->GetPicture();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRow(again->GetHeight() / 2)[again->GetWidth() / 2], centre);
}

TEST(CDecorBalloon, DeferredPictureIsBuiltWhenFirstNeeded) {
    // The flag is on only while both balloons are attached. Layout happens regardless; just the
    // pictures wait.
    DeferResourceLoading = true;
    CSceneTestHost host(640, 360);
    CDecorBalloon* a = Attach(host, MakeBalloon("Rectangle", "later"), "a");
    CDecorBalloon* b = Attach(host, MakeBalloon("Rectangle", "later"), "b");
    DeferResourceLoading = false;
    EXPECT_TRUE(a->IsLaidOut());
    EXPECT_NE(a->FindBalloonText(), nullptr);
    EXPECT_FALSE(a->IsPictureBuilt());
    CIntRect content;
    // Asking for the content box needs the picture, so this call builds it, for this balloon
    // alone.
    a->GetContentRect(content);
    EXPECT_TRUE(a->IsPictureBuilt());
    EXPECT_FALSE(content.IsEmpty());
    EXPECT_FALSE(b->IsPictureBuilt());
    b->Show();
    // For b, drawing a frame is the first use.
    host.RunFrame(16);
    EXPECT_TRUE(b->IsPictureBuilt());
}

TEST(CDecorBalloon, TheWordsEnterByTheTextEntry) {
    CSceneTestHost host(640, 360);
    struct Case {
        int32_t enter;
        bool atBegin, atEnd;
    };
    const Case cases[] = {{CDecorBalloon::kEnterBefore, true, true},
                          {CDecorBalloon::kEnterAfter, false, true},
                          {CDecorBalloon::kEnterNone, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        auto made = MakeBalloon("Ellipse", "enter");
        made->SetTextEnter(c.enter);
        CDecorBalloon* balloon = Attach(host, std::move(made), ("b" + std::to_string(n++)).c_str());
        CDecorText* text = balloon->FindBalloonText();
        EXPECT_FALSE(text->IsEntered());
        balloon->OnEnterBegin(500);
        EXPECT_EQ(text->IsEntered(), c.atBegin) << c.enter;
        balloon->OnEnterEnd(500);
        EXPECT_EQ(text->IsEntered(), c.atEnd) << c.enter;
        // Leaving must also be harmless for kEnterNone, whose words never entered.
        balloon->OnExitEnd();
        EXPECT_FALSE(text->IsEntered()) << c.enter;
    }
}

TEST(CDecorBalloon, HitsFollowTheOutline) {
    CSceneTestHost host(640, 360);
    CDecorBalloon* balloon = Attach(host, MakeBalloon("Ellipse", "hit me"));
    balloon->Show();
    int32_t pw = 0, ph = 0;
    balloon->GetSize(pw, ph);
    const CDrawState state;
    struct Case {
        int32_t mode;
        double x, y;
        bool force, want;
    };
    // The point (2, 2) tells the modes apart: it is in the rectangle but outside the ellipse. In a
    // 100 × 60 picture, 0.96² + 0.93² is about 1.79, above 1, while (50, 3) gives 0.9² = 0.81 and
    // hits. The right edge is exclusive, so x = pw misses, and force overrides kHitNone.
    const Case cases[] = {
        {kHitDetail, pw / 2.0, ph / 2.0, false, true}, {kHitDetail, 2, 2, false, false},
        {kHitRect, 2, 2, false, true},                 {kHitEllipse, 2, 2, false, false},
        {kHitEllipse, pw / 2.0, 3, false, true},       {kHitNone, pw / 2.0, ph / 2.0, false, false},
        {kHitNone, pw / 2.0, ph / 2.0, true, true},    {kHitRect, double(pw), 2, false, false},
    };
    for (const Case& c : cases) {
        balloon->SetHitMode(c.mode);
        EXPECT_EQ(balloon->HitTestSelf(c.x, c.y, state, c.force), c.want) << c.mode << " " << c.x << "," << c.y;
    }
}

TEST(CDecorBalloon, JoinsAndLeavesTheHostsTempoGroup) {
    CGroupHost host;
    host.withGroup = true;
    CDecorBalloon* balloon = Attach(host, MakeBalloon("Ellipse", "tempo"));
    ASSERT_EQ(host.group.Members().size(), 1u);
    EXPECT_EQ(host.group.Members()[0], balloon);
    // Destroying the balloon must take it out of the group, or the group would keep a dangling
    // pointer.
    host.Root().DestroyChild(balloon);
    EXPECT_TRUE(host.group.Members().empty());
    host.withGroup = false;
    Attach(host, MakeBalloon("Ellipse", "none"), "c");
    EXPECT_TRUE(host.group.Members().empty());
}

TEST(CDecorBalloon, SeedsAndClones) {
    CSceneTestHost host(640, 360);
    SetBalloonSeedSource([] { return int32_t(7); });
    // Constructed directly, because MakeBalloon would give it a seed.
    auto unseeded = std::make_unique<CDecorBalloon>(0, 0, 0, true, true, CCommand("Burst"), 0, false, 3,
                                                    0xFF000000u, 0xF5FFFFFFu, 1, false, "seed");
    // Cloned before the original is attached, so the copy starts without a seed from the source.
    std::unique_ptr<CDecorBalloon> copy(static_cast<CDecorBalloon*>(unseeded->Clone()));
    CDecorBalloon* a = Attach(host, std::move(unseeded), "a");
    // The source can go now: the balloon took its 7 while being attached, and that does not count
    // as a given seed.
    SetBalloonSeedSource(nullptr);
    EXPECT_FALSE(a->IsSeedGiven());
    EXPECT_EQ(a->GetSeed(), 7);
    EXPECT_FALSE(copy->IsLaidOut());
    EXPECT_FALSE(copy->IsPictureBuilt());
    // Giving the copy the same 7 by hand must lead to the same picture, pixel for pixel.
    copy->SetSeed(7);
    CDecorBalloon* b = Attach(host, std::move(copy), "b");
    const CImage* pa = a->GetPicture();
    const CImage* pb = b->GetPicture();
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(pa->GetWidth(), pb->GetWidth());
    for (int32_t y = 0; y < pa->GetHeight(); ++y)
        for (int32_t x = 0; x < pa->GetWidth(); ++x) ASSERT_EQ(pa->GetRow(y)[x], pb->GetRow(y)[x]);
}

TEST(CDecorBalloon, NegativeSizesAreRefused) {
    CMessageBoxScript boxes;
    EXPECT_THROW(CDecorBalloon(0, -1, 0, false, true, CCommand("Ellipse"), 0, false, 3, 0, 0), CException_Abort);
    EXPECT_THROW(CDecorBalloon(0, 0, -5, true, false, CCommand("Ellipse"), 0, false, 3, 0, 0), CException_Abort);
    // One code for each refusal, in order: width, then height.
    EXPECT_EQ(boxes.TakeCodes(), "20009-42 20009-43");
}

// A balloon whose picture and rim masks together hold more than one picture
// may is refused with the Graphic Error before anything of its size is made:
// a 20000 × 20000 Fade balloon once took 45 s and 4.7 GB.
TEST(CDecorBalloon, HugePicturesAreRefusedAtOnce) {
    struct Case {
        const char* shape;
        int32_t side;
        int32_t effect;
    };
    // At four bytes a pixel, 20000 × 20000 is 1.6 GB for the picture alone, before its masks.
    const Case cases[] = {
        {"Ellipse", 20000, 3}, {"Rectangle", 20000, 4}, {"Burst", 12000, 2}, {"Ellipse", 32767, 1},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.shape) + " " + std::to_string(c.side);
        ExpectBoundedCost(what, [&] {
            CSceneTestHost host(640, 360);
            CMessageBoxScript boxes;
            // The abort may come from attaching or from asking for the picture. It is swallowed
            // here, and the box code decides: 0 for the expected refusal, 1 for anything else,
            // including no refusal.
            try {
                (void)Attach(host, MakeBalloon(c.shape, "big", c.side, c.side, c.effect))->GetPicture();
            } catch (const CException_Abort&) {
            }
            return boxes.TakeCodes() == "20009-691" ? 0 : 1;
        });
    }
    // What one picture holds with its masks is drawn as before.
    CSceneTestHost host(640, 360);
    CMessageBoxScript boxes;
    // Same shape and effect as the first refused case, so only the size differs: 60,000 pixels
    // against 400 million.
    CDecorBalloon* balloon = Attach(host, MakeBalloon("Ellipse", "fits", 300, 200, 3));
    ASSERT_NE(balloon->GetPicture(), nullptr);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}
