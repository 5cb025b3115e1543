#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/text/TextMotions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const CIntRect kBox{0, 0, 20, 30};

// Where the motion puts a point of the box.
void Map(int effect, int elapsed, double& x, double& y, double& opacity, int size = 20, CIntRect box = kBox) {
    CDrawState state;
    ApplyTextMotion(box, effect, 200, elapsed, state, size, 1.0f, 1000);
    state.TransformPoint(x, y);
    opacity = state.opacity;
}

} // namespace

TEST(TextMotions, TransformAndOpacityByEffectAndTime) {
    const double pi = std::acos(-1.0);
    struct Case { int effect; int elapsed; double px, py; double wantX, wantY, wantOpacity; };
    const Case cases[] = {
        {2, 0, 0, 0, -20, -30, 0},                 // Spit: three times larger about the centre, transparent
        {2, 200, 0, 0, 0, 0, 1},                   // over
        {3, 0, 0, 0, -10, -15, 1},                 // Bang: twice the size at first
        {4, 100, 0, 0, 0, -8, 1},                  // Jump: highest half-way
        {5, 100, 0, 0, 0, 0, 1 - std::cos(pi / 4)},
        {6, 100, 0, 0, 10 - 10 * std::sin(pi / 4), 0, 1}, // Shutter: only x scales
        {7, 50, 0, 0, -10, -15, 1},                // Flicker: sin(π/2) + 1 = 2
        {8, 50, 0, 0, -5, -7.5, 1},
        {10, 0, 0, 0, 0, 30, 0},                   // Rise: a 30-pixel box starts 30 below, transparent
        {11, 50, 0, 0, 0, -3, 1},
        {12, 100, 0, 0, (4 - 10) * 2.2 + 10, 0, 1}, // Spring at t = 0.5, size 20: 2.2 wide, 4 right
        {13, 100, 0, 0, (5 - 10) * 1.3 + 10, (-5 - 15) * 1.3 + 15, 1},
        {1, 0, 3, 4, 3, 4, 1},
    };
    for (const Case& c : cases) {
        double x = c.px, y = c.py, o = 0;
        Map(c.effect, c.elapsed, x, y, o);
        EXPECT_NEAR(x, c.wantX, 1e-9) << c.effect << "@" << c.elapsed;
        EXPECT_NEAR(y, c.wantY, 1e-9) << c.effect << "@" << c.elapsed;
        EXPECT_NEAR(o, c.wantOpacity, 1e-9) << c.effect << "@" << c.elapsed;
    }
}

TEST(TextMotions, DurationsAndShakes) {
    CDrawState state;
    // Time factor 0: every motion is over at once.
    EXPECT_EQ(ApplyTextMotion(kBox, 2, 200, 0, state, 20, 0.0f, 0), 0);
    EXPECT_TRUE(state.translateOnly);
    EXPECT_EQ(ApplyTextMotion(kBox, 2, -200, 0, state, 20, 1.0f, 0), 0); // a negative speed is no motion
    EXPECT_EQ(ApplyTextMotion(kBox, 5, 200, 150, state, 20, 1.0f, 0), 50);
    // Bang: unscaled but shaken by -2..2 between its end and 250 ms later.
    bool moved = false;
    for (int elapsed = 200; elapsed < 450; elapsed += 7) {
        const CTextMotionFrame f = EvaluateTextMotion(kBox, 3, 200, elapsed, 20, 1.0f, 1234);
        EXPECT_EQ(f.scaleX, 1.0);
        EXPECT_TRUE(f.dx >= -2 && f.dx <= 2 && f.dy >= -2 && f.dy <= 2);
        moved |= f.dx != 0 || f.dy != 0;
        EXPECT_EQ(f.remaining, 450 - elapsed);
    }
    EXPECT_TRUE(moved);
    const CTextMotionFrame late = EvaluateTextMotion(kBox, 3, 200, 450, 20, 1.0f, 1234);
    EXPECT_EQ(late.dx, 0);
    EXPECT_EQ(late.remaining, 0);
    // OffCenter: offsets within -g..h-1-g, one seed per clock.
    const CTextMotionFrame a = EvaluateTextMotion(kBox, 9, 200, 0, 20, 1.0f, 77);
    const CTextMotionFrame b = EvaluateTextMotion(kBox, 9, 200, 0, 20, 1.0f, 77);
    EXPECT_EQ(a.dx, b.dx);
    EXPECT_TRUE(a.dx >= -16 && a.dx <= 16);
    // An odd box width scales about x = 5.
    double x = 5, y = 0, o = 0;
    Map(7, 50, x, y, o, 20, CIntRect{0, 0, 11, 30});
    EXPECT_NEAR(x, 5, 1e-9);
}
