/*
 * Checks how CFramePresenter carries a frame into a headless window and how CPlainFrameScaler
 * samples pixels. The presenter tests configure a layout with the frame and client sizes, present
 * a whole frame or a dirty rectangle, then read back window pixels or the recorded copy
 * rectangles. Configure has to come first, because the placement and scale of later presents
 * follow from it. Frames hold pseudo-random pixels, so a shifted or wrongly scaled copy shows up
 * as a mismatch.
 */
#include "graphics/image/CFramePresenter.h"
#include "platform/PlatformVideo.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A frame with a distinct value in every pixel.
CImage MakeFrame(int w, int h, uint32_t seed = 1) {
    CImage frame;
    EXPECT_EQ(frame.Create(w, h), 0);
    // A fixed seed makes the frame the same on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    // The alpha byte is forced to 255, so no frame pixel can equal the 0 that an untouched window
    // pixel holds.
    for (size_t i = 0; i < frame.GetPixelCount(); ++i) frame.GetPixels()[i] = random() | 0xFF000000u;
    return frame;
}

// The order of the members matters: presenter is constructed from video, so video has to be
// declared first. The window opens in the constructor body, after both exist.
struct CWindowFixture {
    CHeadlessVideo video;
    CFramePresenter presenter{video};
    CWindowFixture(int cw, int ch) { video.OpenWindow(cw, ch, "t"); }
};
} // namespace

TEST(CFramePresenter, OneToOneCopiesEachDirtyRectangle) {
    CWindowFixture f(8, 6);
    const CImage frame = MakeFrame(8, 6);
    f.presenter.Configure(ScreenLayout::kWindow, 8, 6, 8, 6);
    // No intermediate scaled picture is kept when the frame and the client area have the same
    // size.
    EXPECT_EQ(f.presenter.GetScaleImage(), nullptr);
    f.presenter.PresentRects(1, 2, 3, 2, frame, 1, 2);
    ASSERT_EQ(f.video.GetCopies().size(), 1u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Left 1 with width 3 covers columns 1 to 3, and top 2 with height 2 covers rows 2 and
            // 3.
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
    // Window rows 0 to 3 show frame rows 2 to 5; the two window rows below them are not checked.
    for (int y = 0; y < 6 - m; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(f.video.GetWindowPixel(x, y), frame.GetRow(y + m)[x]);
    // Dropping the copies of the full present leaves only the next dirty rectangle to count.
    f.video.ClearCopies();
    f.presenter.PresentRects(0, 3, 2, 1, frame, 0, 3);
    ASSERT_EQ(f.video.GetCopies().size(), 1u);
    EXPECT_EQ(f.video.GetCopies()[0].y, 3 - m);
}

TEST(CFramePresenter, LetterboxBordersStayBlack) {
    CWindowFixture f(10, 10);
    const CImage frame = MakeFrame(4, 2);
    f.presenter.Configure(ScreenLayout::kLetterbox, 4, 2, 10, 10);
    // The width limits the scale to 10 / 4 = 2.5, so the picture is 5 rows high; the spare 5 rows
    // put its top at 2, after rounding down, and its bottom at 7.
    EXPECT_EQ(f.presenter.GetLetterbox(), (CFrameRect{0, 2, 10, 7}));
    f.presenter.SetSmooth(true);
    f.presenter.PresentScaled(nullptr, frame);
    // Smoothing widens a dirty rectangle, so refreshing the frame's corner pixel would spill into
    // the border above row 2 if it were not held inside the letterbox.
    f.presenter.PresentRects(0, 0, 1, 1, frame, 0, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10 && (y < 2 || y >= 7); ++x) ASSERT_EQ(f.video.GetWindowPixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST(CFramePresenter, Geometry) {
    struct Letterbox { int fw, fh, cw, ch; CFrameRect want; };
    // The smaller of the two ratios wins: 800x600 in 1920x1080 allows 2.4 across but 1.8 down,
    // giving a width of 1440 and a left edge of (1920 - 1440) / 2 = 240. A frame with no width
    // gives an empty rectangle.
    const Letterbox boxes[] = {
        {1280, 720, 1920, 1080, {0, 0, 1920, 1080}}, {1280, 720, 1920, 1200, {0, 60, 1920, 1140}},
        {800, 600, 1920, 1080, {240, 0, 1680, 1080}}, {4, 2, 10, 10, {0, 2, 10, 7}}, {0, 2, 10, 10, {}},
    };
    for (const Letterbox& b : boxes)
        EXPECT_EQ(CFramePresenter::ComputeLetterbox(b.fw, b.fh, b.cw, b.ch), b.want) << b.fw << "x" << b.fh;

    // The destination area a dirty rectangle refreshes in a window twice the
    // frame's size: the scaled rectangle, widened by half a source pixel a side when smooth.
    struct Dirty { int x, y, w, h; bool smooth; CFrameRect want; };
    // Pixel (3, 3) scales to 6..8 on both axes; half a source pixel is one window pixel at this
    // scale, so smoothing makes it 5..9.
    const Dirty dirty[] = {
        {3, 3, 1, 1, false, {6, 6, 8, 8}}, {3, 3, 1, 1, true, {5, 5, 9, 9}},
        {0, 0, 2, 1, true, {-1, -1, 5, 3}}, {5, 1, 3, 4, false, {10, 2, 16, 10}},
    };
    for (const Dirty& d : dirty) {
        CWindowFixture f(16, 12);
        const CImage frame = MakeFrame(8, 6);
        f.presenter.Configure(ScreenLayout::kWindow, 8, 6, 16, 12);
        f.presenter.SetSmooth(d.smooth);
        f.presenter.PresentRects(d.x, d.y, d.w, d.h, frame, d.x, d.y);
        ASSERT_EQ(f.video.GetCopies().size(), 1u);
        const CVideoBounds& c = f.video.GetCopies()[0];
        const CFrameRect got{c.x, c.y, c.x + c.width, c.y + c.height};
        // The table holds unclipped areas, while copies stay inside the 16x12 window: {-1, -1, 5,
        // 3} is compared as {0, 0, 5, 3}.
        EXPECT_EQ(got, d.want.Intersect({0, 0, 16, 12})) << d.x << "," << d.y << " smooth " << d.smooth;
    }
}

TEST(CFramePresenter, DirtyTilesMatchAWholeScaledFrame) {
    // Scaling tile by tile must give the same window as scaling all at once,
    // for both samplings and for an uneven scale.
    for (bool smooth : {false, true}) {
        const CImage frame = MakeFrame(20, 12, 7);
        // The scale is 33 / 20 = 1.65 across, so a tile edge at column 5 falls at 8.25, inside a
        // window pixel. Such edges are where seams between tiles would appear.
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

TEST(CPlainFrameScaler, SamplingAndClip) {
    CImage source;
    ASSERT_EQ(source.Create(2, 1), 0);
    source.GetPixels()[0] = 0xFF000000u;
    source.GetPixels()[1] = 0xFF0000FFu;
    CImage dest;
    ASSERT_EQ(dest.CreateFilled(4, 2, 0x12345678u), 0);
    CPlainFrameScaler scaler;
    scaler.Scale(dest, 0, 0, 4, 1, source, {0, 0, 4, 2}, false);
    // Column 1 has its centre at 1.5 * 2 / 4 = 0.75 and reads source pixel 0; column 2 gives 1.25
    // and reads pixel 1.
    const uint32_t nearest[4] = {0xFF000000u, 0xFF000000u, 0xFF0000FFu, 0xFF0000FFu};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dest.GetPixels()[i], nearest[i]) << i;
    EXPECT_EQ(dest.GetRow(1)[0], 0x12345678u); // outside the destination rectangle

    // Bilinear: the pixel centres 0.5 and 2.5 fall a quarter into the pair.
    scaler.Scale(dest, 0, 0, 4, 1, source, {1, 0, 3, 1}, true);
    EXPECT_EQ(dest.GetPixels()[0], 0xFF000000u); // outside the clip: unchanged
    EXPECT_EQ(dest.GetPixels()[1], 0xFF00003Fu); // 255 × 64 / 256
    // Column 2 lies at 2.5 * 2 / 4 - 0.5 = 0.75 between the two source pixels: 255 * 192 / 256 =
    // 191.25, cut to 191, or 0xBF.
    EXPECT_EQ(dest.GetPixels()[2], 0xFF0000BFu);
    // This column is outside the clip too and still holds the value from the nearest pass.
    EXPECT_EQ(dest.GetPixels()[3], 0xFF0000FFu);
}
