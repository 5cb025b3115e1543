/*
 * Exercises the copy clipping on its own and then two video backends that draw pixel blocks into a
 * window. The headless backend is checked through the pixels, title and frame count it keeps in
 * memory. The SDL backend is checked from outside, by reading the surface of the window it opened.
 * The clipping function links the two halves: its hand-worked rows come first, and the random SDL
 * test then uses it to predict what a copy changes.
 */
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

TEST(PlatformVideo, ClipCopy) {
    // The want fields hold the rectangle after clipping, which cuts against the source and the
    // target. In the second row x = −2 loses two columns, so sx moves to 2 and w drops from 4 to
    // 2; y = −1 likewise gives sy 1 and h 3. A negative sx works the other way round: −3 moves x
    // to 3.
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
        // When nothing is left to copy just the false result is checked; the rectangle values of
        // such a row are not compared.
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
    // The pitch of 12 is in bytes, three pixels of four bytes. The 5 × 5 request is cut to 2 × 2,
    // since the source has two columns right of x = 1 and two rows, and the window has as much
    // room from (2, 1). So 2, 3 land in row 1 and 5, 6 in row 2.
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
    // Width and height are folded into one number so that a single check covers both: 32 × 100 +
    // 24 = 3224.
    EXPECT_EQ(w * 100 + h, 3224);
    EXPECT_NE(dynamic_cast<CHeadlessVideo*>(video.get()), nullptr);
    window->Destroy();
}

// SDL's own window video on its stand-in driver: random copies from a random
// picture, shown now and then, with vertical sync off (the window's surface)
// and on (the renderer), switched between; after each show the window holds
// what the same copies make of a black area, and a show without copies
// changes nothing.
TEST(PlatformVideo, SdlWindowHoldsWhatWasCopied) {
    constexpr int kWidth = 53, kHeight = 37;
    auto video = CreateSdlVideo();
    ASSERT_TRUE(video->OpenWindow(kWidth, kHeight, "SdlVideoCopies"));
    SDL_Window* window = nullptr;
    // The test needs SDL's own handle to read the pixels back, so it looks through the low window
    // ids for the title given above. That title must therefore differ from those of other open
    // windows.
    for (Uint32 id = 1; id < 256 && window == nullptr; ++id) {
        SDL_Window* candidate = SDL_GetWindowFromID(id);
        if (candidate && std::strcmp(SDL_GetWindowTitle(candidate), "SdlVideoCopies") == 0) window = candidate;
    }
    ASSERT_NE(window, nullptr);
    // The fixed seed gives the same picture and the same copies on each run, so a failing round
    // can be repeated.
    std::mt19937 random(76);
    std::vector<uint32_t> picture(70 * 50);
    for (uint32_t& pixel : picture) pixel = static_cast<uint32_t>(random()) | 0xFF000000U;
    const CPixelView view{picture.data(), 70, 50, 70 * 4};
    std::vector<uint32_t> expected(static_cast<size_t>(kWidth) * kHeight, 0);
    const auto shown = [&] {
        const SDL_Surface* surface = SDL_GetWindowSurface(window);
        std::vector<uint32_t> pixels(expected.size());
        // A lost or resized surface yields a black picture, which fails the comparison with the
        // random pixels instead of reading out of bounds.
        if (surface == nullptr || surface->w != kWidth || surface->h != kHeight) return pixels;
        for (int y = 0; y < kHeight; ++y) {
            // The surface's pitch is in bytes and may exceed the width times four, so the row
            // start is computed on byte pointers.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                static_cast<size_t>(y) * surface->pitch);
            // The top byte is dropped here and in the expected picture, because the window's
            // surface need not keep alpha.
            for (int x = 0; x < kWidth; ++x) pixels[static_cast<size_t>(y) * kWidth + x] = row[x] & 0xFFFFFFU;
        }
        return pixels;
    };
    const auto masked = [&] {
        std::vector<uint32_t> pixels = expected;
        for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFU;
        return pixels;
    };
    // Going off, on and off again covers the switch in both directions.
    for (const bool sync : {false, true, false}) {
        video->SetVerticalSync(sync);
        // A switch starts from black, as a new drawing area does: the whole
        // frame is copied first.
        video->CopyToWindow(view, 0, 0, 0, 0, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) expected[static_cast<size_t>(y) * kWidth + x] = picture[static_cast<size_t>(y) * 70 + x];
        for (int round = 0; round < 40; ++round) {
            for (int copies = static_cast<int>(random() % 4); copies > 0; --copies) {
                // The ranges reach past the edges on purpose: sx runs from −5 to 74 on a picture
                // 70 wide, x from −8 to 61 in a window 53 wide, and sizes start at 0. Clipped,
                // empty and wholly outside copies therefore all can occur.
                int sx = static_cast<int>(random() % 80) - 5, sy = static_cast<int>(random() % 60) - 5;
                int x = static_cast<int>(random() % 70) - 8, y = static_cast<int>(random() % 50) - 8;
                int w = static_cast<int>(random() % 30), h = static_cast<int>(random() % 30);
                // The backend must get the raw rectangle before the next line clips these
                // variables in place; in the other order its own clipping would not be exercised.
                video->CopyToWindow(view, sx, sy, x, y, w, h);
                if (!ClipVideoCopy(70, 50, kWidth, kHeight, sx, sy, x, y, w, h)) continue;
                for (int row = 0; row < h; ++row)
                    for (int column = 0; column < w; ++column)
                        expected[static_cast<size_t>(y + row) * kWidth + x + column] =
                            picture[static_cast<size_t>(sy + row) * 70 + sx + column];
            }
            video->ShowFrame();
            ASSERT_EQ(shown(), masked()) << "round " << round << " sync " << sync;
        }
        const std::vector<uint32_t> before = shown();
        video->ShowFrame();
        EXPECT_EQ(shown(), before);
    }
    video->CloseWindow();
}
