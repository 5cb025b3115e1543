#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorCopy.h"
#include "decor/kinds/CDecorLine.h"
#include "decor/kinds/CDecorMask.h"
#include "decor/kinds/CDecorWindow.h"
#include "decor/kinds/KindsTestSupport.h"
#include "graphics/draw/Lines.h"
#include "support/BoundedCost.h"
#include "support/DirtySceneCheck.h"

namespace {
TEST(CopyDecor, ShowsTheTargetAtItsOwnPlace) {
    CSceneTestHost host(400, 300, 0xFF000000u);
    auto* target = AddNode(host.Root(), "t", 300, 200);
    target->SetScale(2, 2);
    AddShown(*target, "dot", new CDecorColor(0, 0, 0, 10, 10, 0xFFFFFFFFu, 1));
    auto* copy = AddShown(host.Root(), "c", new CDecorCopy(0, "t"));
    copy->SetPosition(100, 0);
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 105, 5), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(host, 112, 5), 0xFF000000u); // unscaled: 10 wide
    EXPECT_EQ(PixelAt(host, 315, 215), 0xFFFFFFFFu); // the target stays, at 200 %
    std::string name;
    EXPECT_TRUE(host.Root().HitTestNamed(105, 5, CDrawState(), false, name));
    EXPECT_EQ(name, "t/dot");
    // Moving the copy repaints where it was.
    copy->SetPosition(150, 50);
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 105, 5), 0xFF000000u);
    EXPECT_EQ(PixelAt(host, 155, 55), 0xFFFFFFFFu);
    // Destroying the target empties the copy and repaints its area.
    host.Root().DestroyByPath("t");
    host.RunFrame(16);
    EXPECT_EQ(copy->GetTarget(), nullptr);
    EXPECT_EQ(PixelAt(host, 155, 55), 0xFF000000u);
    host.RunFrame(16);
}

// A hidden or never entered Copy shows nothing of its target, and moving it
// then leaves nothing behind.
TEST(CopyDecor, HiddenCopyDrawsNothing) {
    CSceneTestHost host(300, 200, 0xFF000000u);
    AddShown(host.Root(), "t", new CDecorColor(10, 10, 0, 20, 20, 0xFFFF0000u, 1));
    auto* shown = AddShown(host.Root(), "c", new CDecorCopy(1, "t"));
    shown->SetPosition(100, 0);
    auto* never = new CDecorCopy(1, "t");
    host.Root().AddChild("n", never);
    never->Activate();
    never->SetPosition(200, 0);
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 115, 15), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(host, 215, 15), 0xFF000000u);
    shown->SetEntered(false, false);
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 115, 15), 0xFF000000u);
    shown->SetPosition(150, 100);
    never->SetPosition(200, 100);
    host.RunFrame(16);
    ASSERT_TRUE(MatchesFullRedraw(host));
    EXPECT_EQ(PixelAt(host, 165, 115), 0xFF000000u);
    EXPECT_EQ(PixelAt(host, 215, 115), 0xFF000000u);
    // Shown again, it draws where it now is.
    shown->SetEntered(true, false);
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 165, 115), 0xFFFF0000u);
}

// A Copy shows its target wherever the target's own place is cut away (a
// mask or window lying outside the one it is in). A child that came there
// before the Copy did, then leaves (destroyed or moved), repaints its place
// in the Copy.
TEST(CopyDecor, AChildLeavingATargetCutAwayRepaintsItsPlaceInTheCopy) {
    for (const bool window : {false, true}) {
        for (const bool destroy : {false, true}) {
            CSceneTestHost host(300, 200, 0xFF000000u);
            // The masks' shape: a layer shown only through them.
            auto* shape = AddShown(host.Root(), "s", new CDecorBuffer(0, 0, 0, 80, 60, CDecorBuffer::kModeLayer, 0,
                                                                      1, false));
            shape->SetOpacity(0);
            AddShown(*shape, "f", new CDecorColor(0, 0, 0, 80, 60, 0xFFFFFFFFu, 1));
            auto container = [&](CDecor& parent, const std::string& name, int32_t x) -> CDecor* {
                if (window) return AddShown(parent, name, new CDecorWindow(x, 0, 0, 80, 60));
                return AddShown(parent, name,
                                new CDecorMask(x, 0, 0, CPath(), CDecorRef(shape), CDecorMask::kMaskAuto, 1, false));
            };
            CDecor* inner = container(*container(host.Root(), "o", 0), "i", 150);
            AddShown(*AddNode(*inner, "t"), "dot", new CDecorColor(5, 5, 0, 10, 10, 0xFF00FF00u, 1));
            host.RunFrame(16);
            AddShown(host.Root(), "c", new CDecorCopy(0, "o/i/t"))->SetPosition(40, 120);
            host.RunFrame(16);
            ASSERT_EQ(PixelAt(host, 50, 130), 0xFF00FF00u) << window;
            if (destroy) host.Root().DestroyByPath("o/i/t/dot");
            else host.Root().MoveToParent("o/i/t/dot", "moved");
            host.RunFrame(16);
            EXPECT_TRUE(MatchesFullRedraw(host)) << "window " << window << " destroyed " << destroy;
        }
    }
}

TEST(CopyDecor, OpacitiesMultiply) {
    CSceneTestHost host(100, 100, 0xFF000000u);
    auto* target = AddNode(host.Root(), "t", 50, 50);
    target->SetOpacity(0.2);
    AddShown(*target, "dot", new CDecorColor(0, 0, 0, 10, 10, 0xFFFFFFFFu, 1));
    auto* copy = AddShown(host.Root(), "c", new CDecorCopy(0, "t"));
    copy->SetOpacity(0.5);
    host.RunFrame(16);
    // 0.1 of white over black: 26 (floor(255 x 0.1 + 0.5)).
    EXPECT_NEAR(static_cast<int>(PixelAt(host, 5, 5) & 0xFF), 26, 1);
}

TEST(CopyDecor, RefusesItselfAndMissingTargets) {
    CMessageBoxScript boxes;
    CSceneTestHost host(100, 100, 0xFF000000u);
    CDecorNode* parent = AddNode(host.Root(), "p");
    auto* own = new CDecorCopy(0, "p");
    parent->AddChild("c", own);
    EXPECT_THROW(own->Activate(), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20031-58"), std::string::npos);
    auto* lost = new CDecorCopy(0, "nothing");
    host.Root().AddChild("lost", lost);
    EXPECT_THROW(lost->Activate(), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20031-53"), std::string::npos);
}

// Each link of a chain of Copies (a Copy of a Copy of ... of a colour)
// shows the colour at its own place; its first frame, and a frame after the
// colour moved and a link was hidden, cost time in proportion to the
// chain's length (a chain twice as long costs twice, not four times as
// much), and draw what a full redraw draws.
TEST(CopyDecor, ChainsCostInProportionToTheirLengthAndDrawLikeAFullRedraw) {
    for (const int links : {1600, 3200}) {
        ExpectBoundedCost("a chain of " + std::to_string(links) + " Copies", [links] {
            CSceneTestHost host(links + 10, 100, 0xFF000000u);
            CDecor* colour = AddShown(host.Root(), "c0", new CDecorColor(0, 0, 0, 2, 2, 0xFFFFFFFFu, 1));
            std::vector<CDecorCopy*> chain;
            for (int i = 1; i <= links; ++i) {
                auto* link =
                    AddShown(host.Root(), "c" + std::to_string(i), new CDecorCopy(0, "c" + std::to_string(i - 1)));
                link->SetPosition(i, 0);
                chain.push_back(link);
            }
            host.RunFrame(16);
            if (!MatchesFullRedraw(host)) return 10;
            for (int i : {0, 1, 37, links}) {
                if (PixelAt(host, i, 1) != 0xFFFFFFFFu) return 11;
            }
            if (PixelAt(host, links + 2, 0) != 0xFF000000u) return 12;
            // The colour's own placement is cancelled in every link: moving
            // it moves only itself. Links above a hidden one show nothing.
            colour->SetPosition(0, 50);
            chain[links / 2]->SetEntered(false, false);
            host.RunFrame(16);
            if (!MatchesFullRedraw(host)) return 13;
            if (PixelAt(host, 0, 51) != 0xFFFFFFFFu || PixelAt(host, 0, 1) != 0xFF000000u) return 14;
            if (PixelAt(host, links / 4, 1) != 0xFFFFFFFFu || PixelAt(host, links * 3 / 4, 1) != 0xFF000000u) return 15;
            // Shown again, the upper half follows once more.
            chain[links / 2]->SetEntered(true, false);
            host.RunFrame(16);
            if (!MatchesFullRedraw(host)) return 16;
            if (PixelAt(host, links * 3 / 4, 1) != 0xFFFFFFFFu) return 17;
            return 0;
        }, size_t{64} << 20, 2.0);
    }
}

// Links that scale, turn, fade and stand at fractional places: the links a
// chain skips still shape what its end shows, and the dirty frames equal a
// full redraw while links and the colour move.
TEST(CopyDecor, TransformedChainsDrawLikeAFullRedraw) {
    CSceneTestHost host(320, 240, 0xFF203040u);
    CDecor* colour = AddShown(host.Root(), "c0", new CDecorColor(3, 4, 0, 9, 7, 0xFFE08040u, 1));
    colour->SetAngle(10);
    std::vector<CDecorCopy*> chain;
    for (int i = 1; i <= 12; ++i) {
        auto* link = AddShown(host.Root(), "c" + std::to_string(i), new CDecorCopy(0, "c" + std::to_string(i - 1)));
        link->SetPosition(7.3 * i, 5.55 * i);
        link->SetScale(1.0 + 0.03 * i, 1.0 - 0.02 * i);
        link->SetAngle(4.5 * i);
        link->SetOpacity(i % 3 == 0 ? 0.75 : 1.0);
        chain.push_back(link);
    }
    host.RunFrame(16);
    ASSERT_TRUE(MatchesFullRedraw(host));
    for (int frame = 0; frame < 8; ++frame) {
        chain[static_cast<size_t>(frame * 5 % 12)]->SetPosition(9.1 * frame + 0.5, 140.0 - 11.7 * frame);
        chain[static_cast<size_t>(frame * 7 % 12)]->SetAngle(33.0 * frame);
        colour->SetPosition(frame * 1.5, frame * 0.25);
        host.RunFrame(16);
        ASSERT_TRUE(MatchesFullRedraw(host)) << "frame " << frame;
    }
}

// The points a Line joins, as the pixels of its segments show them.
class LineCase {
public:
    LineCase(int32_t shape, int32_t connect, const std::vector<std::pair<double, double>>& points)
        : m_host(200, 200, 0xFF000000u) {
        m_line = AddShown(m_host.Root(), "l", new CDecorLine(0, shape, connect, 0xFFFFFFFFu, false, 1));
        int i = 0;
        for (const auto& p : points) AddNode(*m_line, "p" + std::to_string(i++), int32_t(p.first), int32_t(p.second));
        m_host.RunFrame(16);
    }
    bool Lit(int32_t x, int32_t y) { return PixelAt(m_host, x, y) != 0xFF000000u; }
    CDecorLine& Line() { return *m_line; }
    CSceneTestHost& Host() { return m_host; }

private:
    CSceneTestHost m_host;
    CDecorLine* m_line;
};

TEST(LineDecor, LinearConnectModes) {
    const std::vector<std::pair<double, double>> points = {{10, 10}, {100, 10}, {100, 100}};
    LineCase normal(CDecorLine::kLinear, CDecorLine::kNormal, points);
    EXPECT_TRUE(normal.Lit(50, 10));
    EXPECT_TRUE(normal.Lit(100, 50));
    EXPECT_FALSE(normal.Lit(55, 55));
    LineCase loop(CDecorLine::kLinear, CDecorLine::kLoop, points);
    EXPECT_TRUE(loop.Lit(55, 55)); // the closing segment
    LineCase gaps(CDecorLine::kLinear, CDecorLine::kBreak, points);
    EXPECT_TRUE(gaps.Lit(50, 10));
    EXPECT_FALSE(gaps.Lit(100, 50));
}

TEST(LineDecor, PointsFollowEnteredChildrenAndTheLinesTransform) {
    LineCase line(CDecorLine::kPoint, CDecorLine::kNormal, {{10, 10}, {20, 20}});
    EXPECT_TRUE(line.Lit(10, 10));
    EXPECT_TRUE(line.Lit(20, 20));
    // A child not yet entered is no point.
    auto* hidden = new CDecorNode(30, 30, 0);
    line.Line().AddChild("hidden", hidden);
    hidden->Activate();
    std::vector<CCurvePoint> points;
    line.Line().CollectPoints(CDrawState(), points);
    EXPECT_EQ(points.size(), 2u);
    // A scale moves the points with the line.
    line.Line().SetScale(2, 2);
    line.Host().RunFrame(16);
    EXPECT_TRUE(line.Lit(20, 20));
    EXPECT_TRUE(line.Lit(40, 40));
    EXPECT_FALSE(line.Lit(10, 10));
    // Moving a control point redraws the line.
    line.Line().FindChild("p0")->SetPosition(50, 5);
    line.Host().RunFrame(16);
    EXPECT_TRUE(line.Lit(100, 10));
    EXPECT_FALSE(line.Lit(20, 20));
}

TEST(LineDecor, CurveShapesDrawWithoutFault) {
    for (int32_t shape : {CDecorLine::kHermite, CDecorLine::kBezier, CDecorLine::kBSpline}) {
        for (int32_t connect : {CDecorLine::kNormal, CDecorLine::kLoop, CDecorLine::kBreak}) {
            for (size_t n = 0; n <= 7; ++n) {
                std::vector<std::pair<double, double>> points;
                for (size_t i = 0; i < n; ++i) points.push_back({20.0 + 20 * i, 50.0 + 30 * (i % 2)});
                LineCase line(shape, connect, points);
                if (shape == CDecorLine::kBezier && connect == CDecorLine::kNormal && n == 4)
                    EXPECT_TRUE(line.Lit(20, 50)); // the first control point lies on the curve
                if (shape == CDecorLine::kBSpline && connect == CDecorLine::kNormal && n == 1)
                    EXPECT_TRUE(line.Lit(20, 50)); // collapsed to its one point
            }
        }
    }
    CIntRect rect;
    LineCase hermite(CDecorLine::kHermite, CDecorLine::kNormal, {{1, 1}});
    hermite.Line().GetDrawRect(rect);
    EXPECT_EQ(rect.left, -32768);
}
} // namespace
