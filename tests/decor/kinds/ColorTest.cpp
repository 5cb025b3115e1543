#include "decor/DecorTestSupport.h"
#include "decor/CDecorNode.h"
#include "decor/kinds/CDecorColor.h"
#include "support/CSceneTestHost.h"
#include "support/DirtySceneCheck.h"
#include "support/EveryVectorLevel.h"
#include "support/RecordedChecksums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>


namespace {
CDrawState Identity() { return CDrawState(); }

TEST(ColorDecor, CoverNeedsSizeOpacityAndConstantColour) {
    struct Case {
        int32_t w, h;
        uint32_t colour;
        int32_t mode;
        bool noCover;
        double opacity;
        bool cover;
    } cases[] = {
        {32, 31, 0xFF102030u, 1, false, 1.0, false}, // 992 pixels
        {32, 32, 0xFF102030u, 1, false, 1.0, true},
        {1024, 1, 0xFF102030u, 1, false, 1.0, true},
        {31, 40, 0xFF102030u, 1, false, 1.0, true},   // 1240 pixels, height over 31
        {31, 31, 0xFF102030u, 1, false, 1.0, false},
        {64, 64, 0xFF102030u, 1, true, 1.0, false},   // "cover" false
        {64, 64, 0xFE102030u, 1, false, 1.0, false},  // colour not opaque
        {64, 64, 0xFF102030u, 1, false, 0.99, false}, // decor faded
        {64, 64, 0xFF102030u, 2, false, 1.0, false},  // "Add" depends on what lies under
    };
    for (const Case& c : cases) {
        CDecorColor color(0, 0, 0, c.w, c.h, c.colour, c.mode);
        color.Activate();
        color.Show();
        color.SetNoCover(c.noCover);
        color.SetOpacity(c.opacity);
        EXPECT_EQ(color.IsOpaque(Identity()), c.cover) << c.w << "x" << c.h << " mode " << c.mode;
    }
}

TEST(ColorDecor, HitTestsFollowSizeAlphaAndMode) {
    struct Case {
        int32_t w, h;
        uint32_t colour;
        int32_t hitMode;
        double x, y;
        bool force;
        bool hit;
    } cases[] = {
        {40, 20, 0xFF00FF00u, kHitDetail, 39.5, 19.5, false, true},
        {40, 20, 0xFF00FF00u, kHitDetail, 40.0, 10.0, false, false}, // right edge is outside
        {40, 20, 0xFF00FF00u, kHitRect, 0.0, 0.0, false, true},
        {40, 20, 0xFF00FF00u, kHitEllipse, 1.0, 1.0, false, false},  // corner outside the ellipse
        {40, 20, 0xFF00FF00u, kHitEllipse, 20.0, 10.0, false, true},
        {40, 20, 0xFF00FF00u, kHitNone, 20.0, 10.0, false, false},
        {40, 20, 0xFF00FF00u, kHitNone, 20.0, 10.0, true, true},
        {40, 20, 0x0000FF00u, kHitRect, 20.0, 10.0, true, false},     // alpha 0 never hit
        {0, 20, 0xFF00FF00u, kHitRect, 0.0, 10.0, false, false},      // width 0 never hit
    };
    for (const Case& c : cases) {
        CDecorColor color(100, 50, 0, c.w, c.h, c.colour, 1);
        color.Activate();
        color.Show();
        color.SetHitMode(c.hitMode);
        EXPECT_EQ(color.HitTestSelf(100 + c.x, 50 + c.y, Identity(), c.force), c.hit)
            << c.w << "x" << c.h << " mode " << c.hitMode << " at " << c.x << "," << c.y;
    }
}

TEST(ColorDecor, ZeroDurationColourActionEndsInsideApply) {
    std::vector<std::string> log;
    CDecorColor color(0, 0, 0, 10, 10, 0xFF000000u, 1);
    CFakeCommand tint(kCommandColor, &log, "tint", 0, [](CDecor& d, double) {
        const uint32_t red = 0xFFFF0000u;
        d.GetTintSetting()->Set(&red);
    });
    color.ApplyCommand(tint);
    EXPECT_EQ(color.GetColor(), 0xFFFF0000u);
    EXPECT_EQ(color.GetColorAction(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"begin tint", "step tint 0", "end tint"}));
    EXPECT_FALSE(color.IsActing(kChannelAny));

    CFakeCommand slow(kCommandColor, &log, "slow", 100);
    color.ApplyCommand(slow);
    EXPECT_TRUE(color.IsActing(kChannelEnterExit));
    EXPECT_FALSE(color.IsActing(kChannelPosition));
    EXPECT_EQ(color.GetRestActionTime(kChannelAny), 100u);
    color.StepActions(100);
    EXPECT_EQ(color.GetColorAction(), nullptr);
}

TEST(ColorDecor, CloneKeepsSettingsNotActions) {
    std::vector<std::string> log;
    CDecorColor color(3, 4, 5, 10, 11, 0x80123456u, 3);
    color.SetNoCover(true);
    CFakeCommand slow(kCommandColor, &log, "slow", 100);
    color.ApplyCommand(slow);
    std::unique_ptr<CDecor> copy(color.Clone());
    auto* clone = static_cast<CDecorColor*>(copy.get());
    int32_t w = 0, h = 0;
    clone->GetSize(w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(clone->GetColor(), 0x80123456u);
    EXPECT_EQ(clone->GetBlendMode(), 3);
    EXPECT_TRUE(clone->IsNoCover());
    EXPECT_EQ(clone->GetColorAction(), nullptr);
    EXPECT_EQ(clone->GetClassId(), kClassColor);
    EXPECT_EQ(color.GetBlendSetting()->Get(), 3);
    EXPECT_EQ(color.GetSamplingSetting(), nullptr);
    EXPECT_EQ(color.GetFlipSetting(), nullptr);
}

// A rectangle that does not count as a cover leaves what lies beneath it
// to be redrawn: the picture stays equal to a full redraw.
TEST(ColorDecor, NoCoverRectangleStillRedrawsWhatLiesBeneath) {
    CSceneTestHost host(200, 150, 0xFF000000u);
    auto* below = AddShown(host.Root(), "below", new CDecorColor(10, 10, 0, 100, 100, 0xFF2040C0u, 1));
    auto* above = AddShown(host.Root(), "above", new CDecorColor(0, 0, 1, 150, 120, 0xFFC08020u, 1));
    above->SetNoCover(true);
    host.RunFrame(16);
    below->SetPosition(30, 20);
    host.RunFrame(16);
    ASSERT_TRUE(MatchesFullRedraw(host));
    EXPECT_FALSE(above->IsOpaque(CDrawState()));
}

TEST(ColorDecor, ZeroSizeDrawsNothing) {
    CSceneTestHost host(64, 48, 0xFF000000u);
    AddShown(host.Root(), "flat", new CDecorColor(0, 0, 0, 0, 40, 0xFFFFFFFFu, 1));
    host.RunFrame(16);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(host.Picture().GetRow(y)[x], 0xFF000000u);
}

// Pixel sizes on axes that are not adaptive stay as they are when the parent
// zooms, while positions follow the parent.
TEST(ColorDecor, AdaptiveAxesKeepPixelSize) {
    CSceneTestHost host(200, 150, 0xFF000000u);
    CDecorNode* parent = AddNode(host.Root(), "p");
    parent->SetScale(2, 2);
    AddShown(*parent, "fixed", new CDecorColorEx(10, 5, 0, 20, 10, 0xFFFFFFFFu, 1, false, false, 20, 10));
    AddShown(*parent, "scaled", new CDecorColorEx(10, 40, 0, 20, 10, 0xFFFF0000u, 1, true, true, 20, 10));
    AddShown(*parent, "broken", new CDecorColorEx(60, 5, 0, 20, 10, 0xFF00FF00u, 1, false, false, 0, 0));
    host.RunFrame(16);
    const CImage& p = host.Picture();
    // fixed: at (20, 10), 20 x 10 pixels.
    EXPECT_EQ(p.GetRow(10)[20], 0xFFFFFFFFu);
    EXPECT_EQ(p.GetRow(19)[39], 0xFFFFFFFFu);
    EXPECT_EQ(p.GetRow(10)[40], 0xFF000000u);
    EXPECT_EQ(p.GetRow(20)[20], 0xFF000000u);
    // scaled: at (20, 80), 40 x 20 pixels.
    EXPECT_EQ(p.GetRow(80)[20], 0xFFFF0000u);
    EXPECT_EQ(p.GetRow(99)[59], 0xFFFF0000u);
    EXPECT_EQ(p.GetRow(100)[59], 0xFF000000u);
    // base size 0: the plain transform, 40 x 20 at (120, 10).
    EXPECT_EQ(p.GetRow(10)[120], 0xFF00FF00u);
    EXPECT_EQ(p.GetRow(29)[159], 0xFF00FF00u);
    // A zoom of 0 falls back to the plain transform (nothing shown, no fault).
    parent->SetScale(0, 0);
    host.RunFrame(16);
}

// A small scene of colour rectangles in several modes and transforms gives
// the recorded frames on every pixel path.
std::vector<uint32_t> RunColorScene() {
    CSceneTestHost host(160, 120, 0xFF203040u);
    std::vector<uint32_t> sums;
    std::vector<std::string> log;
    AddShown(host.Root(), "back", new CDecorColor(0, 0, -1, 160, 120, 0xFF406080u, 1));
    auto* add = AddShown(host.Root(), "add", new CDecorColor(20, 20, 0, 60, 40, 0x80FF8000u, 2));
    auto* mul = AddShown(host.Root(), "mul", new CDecorColor(70, 30, 1, 50, 50, 0xFF80C0FFu, 4));
    auto* turn = AddShown(host.Root(), "turn", new CDecorColor(100, 80, 2, 40, 20, 0xC0FFFFFFu, 1));
    turn->SetOrigin(20, 10);
    CFakeCommand move(kCommandPosition, &log, "move", 80, [](CDecor& d, double t) { d.SetPosition(20 + 50 * t, 20); });
    CFakeCommand spin(kCommandRotation, &log, "spin", 96, [](CDecor& d, double t) { d.SetAngle(45 * t); });
    CFakeCommand fade(kCommandOpacity, &log, "fade", 64, [](CDecor& d, double t) { d.SetOpacity(1 - 0.5 * t); });
    add->ApplyCommand(move);
    turn->ApplyCommand(spin);
    mul->ApplyCommand(fade);
    for (int frame = 0; frame < 8; ++frame) {
        host.RunFrame(16);
        sums.push_back(host.Checksum());
    }
    return sums;
}

TEST(ColorDecor, GoldenFramesOnEveryPixelPath) {
    const std::vector<uint32_t> golden = {
#include "ColorGolden.inc"
    };
    ExpectRecordedChecksums(RunOnEveryLevel(RunColorScene), golden);
}

// The hit walk as it was, visiting every decor: children from the top of the
// draw list down, then the decor itself.
bool WalkEveryDecor(CDecor& decor, double x, double y, const CDrawState& state, std::string& name) {
    if (decor.GetHitMode() == kHitNone || !decor.IsVisible()) return false;
    CDrawState local;
    decor.GetLocalTransform(local);
    CDrawState childState = state;
    childState.Compose(local);
    const std::vector<CDecor*> children = decor.GetDrawList();
    for (size_t i = children.size(); i-- > 0;) {
        if (WalkEveryDecor(*children[i], x, y, childState, name)) return true;
    }
    if (!decor.HitTestSelf(x, y, state, false)) return false;
    name = decor.GetFullName();
    return true;
}

// Random trees of groups and Colors (turned, scaled, ellipses, hidden, not
// hit), resting between changes: the hit walk, which passes resting
// subtrees by where the point lies outside what they can hit, names the
// decor the walk over every decor names, at every point of a grid, after
// every change.
TEST(ColorDecor, RestingSubtreesHitAsTheWholeWalk) {
    std::mt19937 random(96);
    for (int scene = 0; scene < 6; ++scene) {
        CSceneTestHost host(320, 240);
        std::vector<CDecor*> decors;
        std::vector<CDecor*> parents{&host.Root()};
        for (int i = 0; i < 40; ++i) {
            CDecor& parent = *parents[random() % parents.size()];
            const std::string name = "d" + std::to_string(i);
            const auto x = static_cast<int32_t>(random() % 260) - 20, y = static_cast<int32_t>(random() % 200) - 20;
            CDecor* decor = nullptr;
            if (random() % 3 == 0) {
                decor = AddShown(parent, name, new CDecorNode(x / 3, y / 3, 0));
                parents.push_back(decor);
            } else {
                decor = AddShown(parent, name,
                                 new CDecorColor(x, y, static_cast<int32_t>(random() % 3),
                                                 static_cast<int32_t>(random() % 70), static_cast<int32_t>(random() % 50),
                                                 0xFF000000u | static_cast<uint32_t>(random()), 1));
            }
            if (random() % 4 == 0) decor->SetAngle(static_cast<double>(random() % 360));
            if (random() % 5 == 0) decor->SetScale(0.5 + static_cast<double>(random() % 4) * 0.5, 1.5);
            if (random() % 7 == 0) decor->SetHitMode(random() % 2 ? kHitNone : kHitEllipse);
            decors.push_back(decor);
        }
        for (int step = 0; step < 12; ++step) {
            host.RunFrameSlices({16});
            host.RunFrameSlices({16});
            if (step == 0) {
                EXPECT_TRUE(host.Root().IsRestingTree()) << "scene " << scene;
            }
            for (int y = -4; y < 244; y += 3) {
                for (int x = -4; x < 324; x += 3) {
                    std::string walked, whole;
                    const bool hit = WalkEveryDecor(host.Root(), x, y, CDrawState(), whole);
                    ASSERT_EQ(host.Root().HitTestNamed(x, y, CDrawState(), false, walked), hit)
                        << "scene " << scene << " step " << step << " at " << x << ", " << y;
                    if (hit) {
                        ASSERT_EQ(walked, whole) << "scene " << scene << " step " << step << " at " << x << ", " << y;
                    }
                }
            }
            // One change, which wakes the subtree above it.
            CDecor& decor = *decors[random() % decors.size()];
            switch (random() % 6) {
            case 0: decor.SetPosition(decor.GetX() + 17, decor.GetY() - 9); break;
            case 1: decor.SetAngle(decor.GetAngle() + 40); break;
            case 2: decor.SetEntered(!decor.IsEntered(), false); break;
            case 3: decor.SetHitMode(decor.GetHitMode() == kHitNone ? kHitDetail : kHitNone); break;
            case 4: decor.SetDepth(static_cast<int32_t>(random() % 3)); break;
            default: decor.SetScale(decor.GetScaleX() * 1.5, 1.0); break;
            }
        }
    }
}
} // namespace

// Once asked for, a decor keeps the children of its last rest changes:
// each wake and each start of a rest names its child under the change's
// number, a frame's rests name each woken child once, and changes from
// before the log began or too long ago are not answered.
TEST(ColorDecor, RestChangesNameTheirChildren) {
    std::mt19937 random(32);
    CSceneTestHost host(320, 240);
    std::vector<CDecor*> colors;
    for (int i = 0; i < 40; ++i) {
        colors.push_back(AddShown(host.Root(), "c" + std::to_string(i),
                                  new CDecorColor(i * 7, i * 5, 0, 20, 20, 0xFF336699u, 1)));
    }
    host.RunFrameSlices({16});
    host.RunFrameSlices({16});
    ASSERT_TRUE(host.Root().IsRestingTree());
    CDecor& root = host.Root();
    const uint32_t before = root.GetChildRestChanges();
    const CDecor* named = nullptr;
    EXPECT_FALSE(root.GetRestChangeChild(before - 1, named));
    root.KeepRestChangeLog();
    EXPECT_FALSE(root.GetRestChangeChild(before, named));
    for (int round = 0; round < 12; ++round) {
        std::vector<const CDecor*> woken;
        for (int n = 1 + static_cast<int>(random() % 20); n > 0; --n) {
            CDecor* color = colors[random() % colors.size()];
            const uint32_t change = root.GetChildRestChanges();
            const bool resting = color->IsRestingTree();
            color->WakeTree();
            // A decor awake already changes nothing.
            ASSERT_EQ(root.GetChildRestChanges(), change + (resting ? 1u : 0u)) << "round " << round;
            if (!resting) continue;
            woken.push_back(color);
            ASSERT_TRUE(root.GetRestChangeChild(change, named));
            EXPECT_EQ(named, color) << "round " << round;
        }
        const uint32_t frame = root.GetChildRestChanges();
        host.RunFrameSlices({16});
        ASSERT_TRUE(root.IsRestingTree());
        ASSERT_EQ(root.GetChildRestChanges(), frame + woken.size()) << "round " << round;
        std::vector<const CDecor*> rested;
        for (uint32_t change = frame; change != root.GetChildRestChanges(); ++change) {
            ASSERT_TRUE(root.GetRestChangeChild(change, named));
            rested.push_back(named);
        }
        std::sort(woken.begin(), woken.end());
        std::sort(rested.begin(), rested.end());
        EXPECT_EQ(rested, woken) << "round " << round;
        const uint32_t now = root.GetChildRestChanges();
        EXPECT_FALSE(root.GetRestChangeChild(now, named));
        // The last 32 changes are kept; the one before them is not.
        EXPECT_EQ(root.GetRestChangeChild(now - 32, named), now - 32 - before < now - before);
        if (now - before > 32) {
            EXPECT_FALSE(root.GetRestChangeChild(now - 33, named));
        }
    }
    EXPECT_GT(root.GetChildRestChanges() - before, 64u);
}
