#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

TEST(PlatformVideo, ClipCopy) {
    struct Case { int sx, sy, x, y, w, h; bool any; int wantSx, wantSy, wantX, wantY, wantW, wantH; };
    // Source 10 × 8, target 6 × 5.
    const Case cases[] = {
        {0, 0, 0, 0, 4, 4, true, 0, 0, 0, 0, 4, 4},
        {0, 0, -2, -1, 4, 4, true, 2, 1, 0, 0, 2, 3},
        {-3, 0, 0, 0, 5, 2, true, 0, 0, 3, 0, 2, 2},
        {8, 6, 4, 3, 5, 5, true, 8, 6, 4, 3, 2, 2},
        {0, 0, 6, 0, 1, 1, false, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 3, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int sx = c.sx, sy = c.sy, x = c.x, y = c.y, w = c.w, h = c.h;
        ASSERT_EQ(ClipVideoCopy(10, 8, 6, 5, sx, sy, x, y, w, h), c.any) << c.sx << "," << c.x;
        if (!c.any) continue;
        EXPECT_EQ(std::vector<int>({sx, sy, x, y, w, h}), std::vector<int>({c.wantSx, c.wantSy, c.wantX, c.wantY, c.wantW, c.wantH}));
    }
}

TEST(PlatformVideo, HeadlessKeepsTheWindowPixels) {
    CHeadlessVideo video;
    EXPECT_FALSE(video.IsWindowOpen());
    ASSERT_TRUE(video.OpenWindow(4, 3, "タイトル"));
    EXPECT_EQ(video.GetTitle(), "タイトル");
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6}; // 3 × 2
    video.CopyToWindow({pixels, 3, 2, 12}, 1, 0, 2, 1, 5, 5);
    EXPECT_EQ(video.GetWindowPixels(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 5, 6}));
    video.ShowFrame();
    EXPECT_EQ(video.GetShownFrames(), 1);
    video.SetVerticalSync(true);
    EXPECT_TRUE(video.IsVerticalSync());
    CVideoMode mode;
    EXPECT_FALSE(video.GetDesktopMode(3, mode));
    EXPECT_TRUE(video.ListModes(-1).empty());
}

TEST(PlatformVideo, HeadlessWindowGetsTheHeadlessBackend) {
    CPlatformWindowDesc desc;
    desc.className = "VideoTest";
    desc.title = "v";
    desc.width = 32;
    desc.height = 24;
    auto window = CPlatformWindow::Create(desc, DefaultWindowProcedure);
    ASSERT_NE(window, nullptr);
    auto video = CreateWindowVideo(*window);
    ASSERT_NE(video, nullptr);
    int w = 0, h = 0;
    video->GetClientSize(w, h);
    EXPECT_EQ(w * 100 + h, 3224);
    EXPECT_NE(dynamic_cast<CHeadlessVideo*>(video.get()), nullptr);
    window->Destroy();
}
