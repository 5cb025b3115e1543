/*
 * Checks how a frame reaches the window through CFramePresenter, using a headless video whose
 * window pixels and list of copies can be read back. Each test opens a window through
 * CWindowFixture, configures the presenter with a layout and the frame and window sizes,
 * optionally sets smoothing, and then presents a whole frame or single dirty rectangles. The
 * results are compared with the frame itself, with worked-out rectangles, or with a picture scaled
 * directly by the blit loops. Presenting in tiles and presenting all at once must leave the same
 * window.
 */
#include "graphics/image/CFramePresenter.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "platform/PlatformVideo.h"
#include "PixelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {
// A frame with a distinct value in every pixel.
CImage MakeFrame(int w, int h, uint32_t seed = 1) {
    CImage frame;
    // A fatal assertion needs a function returning void, so this one can only record the failure
    // and carry on.
    EXPECT_EQ(frame.Create(w, h), 0);
    std::mt19937 random(seed);
    // The fixed seed makes the frame repeatable. Alpha is forced to 255, so no frame pixel equals
    // 0, the value the tests expect where nothing has been drawn.
    for (size_t i = 0; i < frame.GetPixelCount(); ++i) frame.GetPixels()[i] = random() | 0xFF000000u;
    return frame;
}

struct CWindowFixture {
    CHeadlessVideo video;
    CPixelFrameScaler scaler;
    // Built from the two members above, so they must stay declared before it; members are
    // constructed in declaration order.
    CFramePresenter presenter{video, scaler};
    CWindowFixture(int cw, int ch) { video.OpenWindow(cw, ch, "t"); }
};
} // namespace

TEST(CFramePresenter, OneToOneCopiesEachDirtyRectangle) {
    CWindowFixture f(8, 6);
    const CImage frame = MakeFrame(8, 6);
    f.presenter.Configure(ScreenLayout::kWindow, 8, 6, 8, 6);
    // Equal frame and window sizes need no intermediate scaled picture.
    EXPECT_EQ(f.presenter.GetScaleImage(), nullptr);
    f.presenter.PresentRects(1, 2, 3, 2, frame, 1, 2);
    ASSERT_EQ(f.video.GetCopies().size(), 1u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // The rectangle at (1, 2), 3 wide and 2 high, covers columns 1 to 3 and rows 2 to 3;
            // the rest of the window must still be 0.
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(f.video.GetWindowPixel(x, y), inside ? frame.GetRow(y)[x] : 0u) << x << "," << y;
        }
}

TEST(CFramePresenter, FullScreenMenuHidesTheTopRows) {
    const int m = 2;
    CWindowFixture f(8, 6);
    const CImage frame = MakeFrame(8, 6);
    f.presenter.Configure(ScreenLayout::kFullScreen, 8, 6, 8, 6, m);
    f.presenter.PresentScaled(nullptr, frame);
    // Window row y shows frame row y + 2, so only 4 of the 6 rows have a counterpart to compare.
    for (int y = 0; y < 6 - m; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(f.video.GetWindowPixel(x, y), frame.GetRow(y + m)[x]);
    // Drops the copies recorded for the whole frame, so that the count below is that of the dirty
    // rectangle alone.
    f.video.ClearCopies();
    f.presenter.PresentRects(0, 3, 2, 1, frame, 0, 3);
    ASSERT_EQ(f.video.GetCopies().size(), 1u);
    EXPECT_EQ(f.video.GetCopies()[0].y, 3 - m);
}

TEST(CFramePresenter, LetterboxBordersStayBlack) {
    CWindowFixture f(10, 10);
    const CImage frame = MakeFrame(4, 2);
    f.presenter.Configure(ScreenLayout::kLetterbox, 4, 2, 10, 10);
    // The width limits the scale to 2.5, giving a picture 10 by 5. The 5 spare rows split into 2
    // above and 3 below, so it spans rows 2 to 6.
    EXPECT_EQ(f.presenter.GetLetterbox(), (CFrameRect{0, 2, 10, 7}));
    f.presenter.SetSmooth(true);
    f.presenter.PresentScaled(nullptr, frame);
    // Smoothing widens a dirty rectangle, and this one touches the picture's top edge, so it would
    // spill into the border if it weren't clipped to the letterbox.
    f.presenter.PresentRects(0, 0, 1, 1, frame, 0, 0);
    // The row test sits in the inner loop's condition, so rows inside the picture are skipped at
    // once.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10 && (y < 2 || y >= 7); ++x) ASSERT_EQ(f.video.GetWindowPixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST(CFramePresenter, Geometry) {
    struct Letterbox { int fw, fh, cw, ch; CFrameRect want; };
    // Wanted values are edges, not sizes. 800 by 600 in 1920 by 1080 scales by 1.8 to 1440 wide,
    // leaving 240 on each side, hence 240 to 1680. A frame with no width gives an empty rectangle.
    const Letterbox boxes[] = {
        {1280, 720, 1920, 1080, {0, 0, 1920, 1080}}, {1280, 720, 1920, 1200, {0, 60, 1920, 1140}},
        {800, 600, 1920, 1080, {240, 0, 1680, 1080}}, {4, 2, 10, 10, {0, 2, 10, 7}}, {0, 2, 10, 10, {}},
    };
    for (const Letterbox& b : boxes)
        EXPECT_EQ(CFramePresenter::ComputeLetterbox(b.fw, b.fh, b.cw, b.ch), b.want) << b.fw << "x" << b.fh;

    // The destination area a dirty rectangle refreshes in a window twice the
    // frame's size: the scaled rectangle, widened by half a source pixel a side when smooth.
    struct Dirty { int x, y, w, h; bool smooth; CFrameRect want; };
    // At twice the size, half a source pixel is one window pixel: pixel (3, 3) covers 6 to 8, or 5
    // to 9 when smooth. Values may lie outside the window, as -1 does, because they are clipped
    // before the comparison.
    const Dirty dirty[] = {
        {3, 3, 1, 1, false, {6, 6, 8, 8}}, {3, 3, 1, 1, true, {5, 5, 9, 9}},
        {0, 0, 2, 1, true, {-1, -1, 5, 3}}, {5, 1, 3, 4, false, {10, 2, 16, 10}},
    };
    for (const Dirty& d : dirty) {
        // A fresh window for each case keeps the list of copies down to the one under test.
        CWindowFixture f(16, 12);
        const CImage frame = MakeFrame(8, 6);
        f.presenter.Configure(ScreenLayout::kWindow, 8, 6, 16, 12);
        f.presenter.SetSmooth(d.smooth);
        f.presenter.PresentRects(d.x, d.y, d.w, d.h, frame, d.x, d.y);
        ASSERT_EQ(f.video.GetCopies().size(), 1u);
        const CVideoBounds& c = f.video.GetCopies()[0];
        const CFrameRect got{c.x, c.y, c.x + c.width, c.y + c.height};
        EXPECT_EQ(got, d.want.Intersect({0, 0, 16, 12})) << d.x << "," << d.y << " smooth " << d.smooth;
    }
}

TEST(CFramePresenter, DirtyTilesMatchAWholeScaledFrame) {
    // Scaling tile by tile must give the same window as scaling all at once,
    // for both samplings and for an uneven scale.
    for (bool smooth : {false, true}) {
        // 20 by 12 into 33 by 19 puts tile edges between window pixels: the edge at x = 5 falls at
        // 8.25. Wrong rounding would show as a seam or a stale column.
        const CImage frame = MakeFrame(20, 12, 7);
        CWindowFixture whole(33, 19), tiled(33, 19);
        for (CWindowFixture* f : {&whole, &tiled}) {
            f->presenter.Configure(ScreenLayout::kWindow, 20, 12, 33, 19);
            f->presenter.SetSmooth(smooth);
        }
        whole.presenter.PresentScaled(nullptr, frame);
        for (int y = 0; y < 12; y += 4)
            for (int x = 0; x < 20; x += 5) tiled.presenter.PresentRects(x, y, 5, 4, frame, x, y);
        EXPECT_EQ(whole.video.GetWindowPixels(), tiled.video.GetWindowPixels()) << smooth;
    }
}

class FramePresenterLoops : public PixelSwitchTest {};

// The window after presenting a whole frame must be the engine's own scaled
// copy of it: BlitCopyScaled or BlitScaledSmooth into a picture of the
// drawing area (black around a letterbox) with the letterbox as the
// destination rectangle. Odd sizes up and down, both samplings, both pixel
// switch settings and every vector level; dirty tiles give the same window.
TEST_F(FramePresenterLoops, PresentationIsTheEngineScaledCopy) {
    struct Case { ScreenLayout layout; int fw, fh, cw, ch; };
    // Covers uneven enlargement, shrinking, an exact factor of 3, and letterboxes with bars above
    // and below or at the sides, one of them shrinking the frame.
    const Case cases[] = {
        {ScreenLayout::kWindow, 37, 23, 61, 41},    {ScreenLayout::kWindow, 37, 23, 20, 15},
        {ScreenLayout::kWindow, 31, 17, 93, 51},    {ScreenLayout::kLetterbox, 37, 23, 80, 57},
        {ScreenLayout::kLetterbox, 23, 37, 61, 41}, {ScreenLayout::kLetterbox, 40, 30, 33, 29},
    };
    for (const Case& c : cases)
        for (const bool smooth : {false, true})
            for (const bool mmx : {false, true}) {
                // Set before the reference is drawn, so that it and the presenter run under the
                // same switches.
                SetPixelSwitches(mmx, mmx);
                const CImage frame = MakeFrame(c.fw, c.fh, static_cast<uint32_t>(c.fw * 100 + c.cw));
                CImage want;
                // The letterbox reference starts opaque black because the blit below is clipped to
                // the picture and never touches the borders.
                ASSERT_EQ(want.CreateFilled(c.cw, c.ch, c.layout == ScreenLayout::kLetterbox ? 0xFF000000u : 0), 0);
                const CFrameRect box = c.layout == ScreenLayout::kLetterbox
                                           ? CFramePresenter::ComputeLetterbox(c.fw, c.fh, c.cw, c.ch)
                                           : CFrameRect{0, 0, c.cw, c.ch};
                const DoubleRect rect{double(box.left), double(box.top), double(box.right), double(box.bottom)};
                const IntRect clip{box.left, box.top, box.right, box.bottom};
                // The loop below leaves another level forced, so each reference has to go back to
                // scalar first. Every level is then held to that one result.
                ForceVectorLevel(VectorLevel::Scalar);
                if (smooth)
                    BlitScaledSmooth(PixelSurface(want), &rect, PixelSurface(frame), nullptr, &clip);
                else
                    BlitCopyScaled(&rect, nullptr, PixelSurface(want), PixelSurface(frame), &clip);
                const std::vector<uint32_t> wanted(want.GetPixels(), want.GetPixels() + want.GetPixelCount());
                for (int level = 0; level < kVectorLevelCount; ++level) {
                    ForceVectorLevel(static_cast<VectorLevel>(level));
                    // A level that did not take effect reads back as a different one and is
                    // skipped, so it isn't tested twice under the wrong name.
                    if (static_cast<int>(GetVectorLevel()) != level) continue;
                    CWindowFixture whole(c.cw, c.ch), tiled(c.cw, c.ch);
                    for (CWindowFixture* f : {&whole, &tiled}) {
                        f->presenter.Configure(c.layout, c.fw, c.fh, c.cw, c.ch);
                        f->presenter.SetSmooth(smooth);
                    }
                    whole.presenter.PresentScaled(nullptr, frame);
                    // An older frame first: the tiles must replace all of it.
                    tiled.presenter.PresentScaled(nullptr, MakeFrame(c.fw, c.fh, 99));
                    for (int y = 0; y < c.fh; y += 5)
                        for (int x = 0; x < c.fw; x += 7)
                            tiled.presenter.PresentRects(x, y, std::min(7, c.fw - x), std::min(5, c.fh - y), frame, x, y);
                    const std::string name = std::to_string(c.fw) + "x" + std::to_string(c.fh) + " in " +
                                             std::to_string(c.cw) + "x" + std::to_string(c.ch) + (smooth ? " smooth" : "") +
                                             (mmx ? " mmx" : "") + " level " + std::to_string(level);
                    EXPECT_EQ(whole.video.GetWindowPixels(), wanted) << name;
                    EXPECT_EQ(tiled.video.GetWindowPixels(), wanted) << name;
                }
            }
}
