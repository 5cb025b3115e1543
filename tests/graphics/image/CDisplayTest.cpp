/*
 * Drives CDisplay on top of a headless video with two monitors and checks what reaches the
 * simulated window, which modes are offered and chosen, and which handlers run. The fixture gives
 * each test a fresh video with an open window, and each test builds its own CDisplay on it. Pixels
 * drawn into the back image reach the window through a present call, and mode changes are read
 * back from both the display and the video. IsAborting is global and stops frames, so the fixture
 * clears it before and after each test.
 */
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
// The bounds come from the desktop mode with the top edge at 0, so x alone places a monitor: x
// 1920 with a 1600x900 desktop gives {1920, 0, 1600, 900}.
CHeadlessVideo::CDisplay Display(const std::string& name, int x, CVideoMode desktop, std::vector<CVideoMode> modes) {
    return {name, {x, 0, desktop.width, desktop.height}, desktop, std::move(modes)};
}

// Nearest sampling at pixel centres, enough for the display's own tests (the
// engine's scaler lives above pictures and is tested with the presenter).
class CNearestScaler : public CFrameScaler {
public:
    // Walks the destination pixels and maps each one back to a source pixel, so no destination
    // pixel is left as a hole when enlarging. The unnamed last argument is ignored: sampling here
    // is the same for smooth and plain requests.
    void Scale(CImage& dest, double left, double top, double right, double bottom, const CImage& source,
               const CFrameRect& clip, bool) const override {
        const CFrameRect area = clip.Intersect({0, 0, dest.GetWidth(), dest.GetHeight()});
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                // With 64 source columns spread over 128 destination columns, x 15 gives 15.5 * 64
                // / 128 = 7.75, so column 7 is read.
                const int sx = static_cast<int>((x + 0.5 - left) * source.GetWidth() / (right - left));
                const int sy = static_cast<int>((y + 0.5 - top) * source.GetHeight() / (bottom - top));
                // A clip larger than the destination rectangle can map to indexes outside the
                // source; those pixels keep their value instead of reading past a row.
                if (sx >= 0 && sy >= 0 && sx < source.GetWidth() && sy < source.GetHeight())
                    dest.GetRow(y)[x] = source.GetRow(sy)[sx];
            }
    }
};

class CDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        IsAborting = false;
        m_video.OpenWindow(1280, 720, "t");
        // The two desktops differ in depth, 24 against 32, and the monitors share no size, so a
        // test can tell from a mode which monitor it was taken from. DISPLAY2 starts at 1920,
        // right where DISPLAY1 ends.
        m_video.SetDisplays({Display("DISPLAY1", 0, {1920, 1080, 24, 60}, {{1920, 1080, 24, 60}, {1280, 720, 32, 60}, {800, 600, 16, 60}}),
                             Display("DISPLAY2", 1920, {1600, 900, 32, 60}, {{1600, 900, 32, 60}, {640, 480, 16, 60}})});
    }
    void TearDown() override { IsAborting = false; }
    CHeadlessVideo m_video;
};
} // namespace

TEST_F(CDisplayTest, BackImageAndPresentation) {
    CDisplay display(&m_video);
    EXPECT_EQ(CDisplay::GetInstance(), &display);
    display.SetOffscreenSize(64, 32);
    display.SetCooperativeNormal();
    CImage* back = display.GetBackImage();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->UsesDibSection());
    // Both sizes are folded into one number: 64 * 100 + 32 = 6432.
    EXPECT_EQ(back->GetWidth() * 100 + back->GetHeight(), 6432);
    // The marked pixel (7, 5) lies inside the dirty rectangle presented below, which covers
    // columns 4 to 9 and rows 4 to 7.
    back->GetRow(5)[7] = 0xFFABCDEFu;

    m_video.SetClientSize(64, 32);
    const CFrameRect dirty{4, 4, 10, 8};
    display.PresentRect(&dirty);
    // A partial present does not count as a shown frame until FinishFrame is called.
    EXPECT_EQ(m_video.GetShownFrames(), 0);
    display.FinishFrame();
    EXPECT_EQ(m_video.GetShownFrames(), 1);
    EXPECT_EQ(m_video.GetWindowPixel(7, 5), 0xFFABCDEFu);

    const CNearestScaler scaler;
    CFramePresenter presenter(m_video, scaler);
    presenter.Configure(ScreenLayout::kWindow, 64, 32, 128, 64);
    m_video.SetClientSize(128, 64);
    display.Attach(&presenter);
    // A null rectangle presents the whole frame, and the count rises here without a FinishFrame
    // call.
    display.Present(nullptr);
    EXPECT_EQ(m_video.GetShownFrames(), 2);
    EXPECT_EQ(m_video.GetWindowPixel(15, 11), 0xFFABCDEFu); // doubled
    display.SetSyncRefresh(true);
    EXPECT_TRUE(m_video.IsVerticalSync());
    IsAborting = true; // frames stop once a fatal box is up
    display.Present(nullptr);
    EXPECT_EQ(m_video.GetShownFrames(), 2);
}

TEST_F(CDisplayTest, MissingVideoOrHugeFrameIsFatal) {
    CMessageBoxScript boxes;
    CDisplay none(nullptr);
    EXPECT_THROW(none.SetCooperativeNormal(), CException_Abort);
    // Unlike the call before it, this one reports the missing video by its return value and shows
    // no box, which is why only two boxes are counted at the end.
    EXPECT_EQ(none.SetScreenMode(CDisplay::kModeFullScreen, 640, 480, 0), -1);
    CDisplay huge(&m_video);
    // The oversized width is accepted here; the fatal box comes from the cooperative call that
    // follows.
    huge.SetOffscreenSize(40000, 10);
    EXPECT_THROW(huge.SetCooperativeNormal(), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    // The trailing space keeps the code from matching a longer number that starts with the same
    // digits.
    EXPECT_NE(boxes.Shown()[0].text.find("-10110-114 "), std::string::npos);
    EXPECT_NE(boxes.Shown()[1].text.find("-10110-137 "), std::string::npos);
}

TEST_F(CDisplayTest, DisplayModesAndDepthChoice) {
    CDisplay display(&m_video);
    struct Case { int w, h, bpp; bool want; };
    // Depth 0 accepts a size at whatever depth it is offered, while -1 asks for the desktop's
    // depth, here 24: 1920x1080 is listed at 24 and passes, 1280x720 only at 32 and fails. 640x480
    // exists only on DISPLAY2, so the other monitor's modes do not count.
    const Case cases[] = {{1280, 720, 32, true}, {1280, 720, 24, false}, {1920, 1080, -1, true},
                          {1280, 720, -1, false}, {1280, 720, 0, true}, {800, 600, 0, true}, {640, 480, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(display.HasDisplayMode(c.w, c.h, c.bpp), c.want) << c.w << " " << c.bpp;
    {
        CMessageBoxScript boxes;
        EXPECT_THROW(display.HasDisplayMode(1, 1, -2), CException_Abort);
    }

    // Depth 0: the desktop's (24) when offered, else 32, 24, 16, else the desktop's.
    struct Pick { int w, h; int depth; };
    // 1024x768 is not in DISPLAY1's list at all, yet the switch still returns 0 and falls back to
    // the desktop's depth of 24.
    const Pick picks[] = {{1920, 1080, 24}, {1280, 720, 32}, {800, 600, 16}, {1024, 768, 24}};
    for (const Pick& p : picks) {
        ASSERT_EQ(display.SetScreenMode(CDisplay::kModeFullScreen, p.w, p.h, 0), 0);
        EXPECT_TRUE(display.IsFullScreen());
        EXPECT_EQ(display.GetFullMode().bitsPerPixel, p.depth) << p.w;
        EXPECT_EQ(display.GetActiveMethod(), 1);
        EXPECT_EQ(display.GetSwitchState(), CDisplay::kSwitchIdle);
    }
    std::vector<CVideoMode> modes;
    display.ListDisplayModes(modes);
    // Three is the length of DISPLAY1's list; DISPLAY2 has two modes.
    EXPECT_EQ(modes.size(), 3u);
}

// The steps build on each other: each switch starts from the mode and monitor the previous one
// left, and the counters run on through the whole test.
TEST_F(CDisplayTest, ScreenModeSwitches) {
    CDisplay display(&m_video);
    std::vector<std::tuple<bool, int, int>> told;
    int failures = 0, monitorChanges = 0;
    display.SetScreenModeHandler([&](bool full, int w, int h) { told.emplace_back(full, w, h); });
    display.SetFullScreenFailedHandler([&] { ++failures; });
    display.SetMonitorChangedHandler([&] { ++monitorChanges; });

    // The window sits on the second of two monitors: full screen follows it.
    m_video.SetWindowDisplay(1);
    // Width and height are passed as 0 because this mode takes its size from the monitor, as the
    // handler's 1600x900 shows.
    ASSERT_EQ(display.SetScreenMode(CDisplay::kModeFullScreenDesktop, 0, 0, 0), 0);
    EXPECT_EQ(display.GetCurrentDevice(), "DISPLAY2");
    EXPECT_EQ(monitorChanges, 1);
    EXPECT_TRUE(m_video.IsFullScreen());
    EXPECT_EQ(m_video.GetCurrentMode(), CVideoMode{}); // the desktop's own size: no mode change
    EXPECT_EQ(display.GetMonitorRect().x, 1920);
    EXPECT_EQ(told.back(), std::make_tuple(true, 1600, 900));

    // A method changed while full screen leaves with the old one first.
    display.SetFullScreenMethod(4);
    ASSERT_EQ(display.SetScreenMode(CDisplay::kModeFullScreen, 640, 480, 16), 0);
    EXPECT_EQ(display.GetActiveMethod(), 4);
    // The list offers this mode at 60, but SetScreenMode takes no refresh rate and the video
    // receives 0.
    EXPECT_EQ(m_video.GetCurrentMode(), (CVideoMode{640, 480, 16, 0}));

    ASSERT_EQ(display.SetScreenMode(CDisplay::kModeWindow, 0, 0, 0), 0);
    EXPECT_FALSE(m_video.IsFullScreen());
    EXPECT_EQ(display.GetActiveMethod(), 0);
    EXPECT_EQ(told.back(), std::make_tuple(false, 0, 0));

    // A refused mode: the box, the handler, and still a window.
    CMessageBoxScript boxes;
    m_video.SetFullScreenRefused(true);
    display.SetFullScreenMethod(1);
    // The return value is 0 even though full screen was refused, so a caller learns of the failure
    // from IsFullScreen or from the failure handler.
    ASSERT_EQ(display.SetScreenMode(CDisplay::kModeFullScreen, 640, 480, 16), 0);
    EXPECT_FALSE(display.IsFullScreen());
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "エラー");
    EXPECT_NE(boxes.Shown()[0].text.find("w:640 h:480 bpp:16"), std::string::npos);

    // The same monitor again: nothing happens.
    display.SwitchMonitor("DISPLAY2");
    EXPECT_EQ(monitorChanges, 1);
    display.SwitchMonitor("NO SUCH");
    // An unknown name does not keep the old monitor: the device becomes empty, and that counts as
    // a change.
    EXPECT_EQ(display.GetCurrentDevice(), "");
    EXPECT_EQ(monitorChanges, 2);
}
