/*
 * Plays the engine's display for stage tests: a stage draws into the back picture, and its
 * EndFrame presents through this object, which copies just the given rectangles into the window
 * picture. A changed region that is not presented therefore stays stale there and shows up in a
 * comparison.
 */
#include "StageFrameSupport.h"

#include <algorithm>
#include <cstring>

CRecordingDisplay::CRecordingDisplay(int32_t width, int32_t height) {
    m_video.OpenWindow(width, height, "stage");
    m_video.SetClientSize(width, height);
    m_display.SetOffscreenSize(width, height);
    m_display.SetCooperativeNormal();
    (void)window.CreateFilled(width, height, 0xFF000000u);
}

void CRecordingDisplay::Copy(const CIntRect& rect) {
    const CImage& back = GetBackImage();
    const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, back.GetWidth());
    const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, back.GetHeight());
    // Clipping can turn a rectangle inside out, and right - left would then become a huge size_t;
    // a negative height simply skips the loop.
    if (left >= right) return;
    for (int32_t y = top; y < bottom; ++y) {
        std::memcpy(window.GetRow(y) + left, back.GetRow(y) + left, static_cast<size_t>(right - left) * 4u);
    }
}

void CRecordingDisplay::Present(const CIntRect* rect) {
    const CImage& back = GetBackImage();
    const CIntRect whole{0, 0, back.GetWidth(), back.GetHeight()};
    presented = {rect ? *rect : whole};
    Copy(presented.front());
    ++frames;
}

void CRecordingDisplay::PresentRects(const std::vector<CIntRect>& rects) {
    presented = rects;
    for (const CIntRect& rect : rects) Copy(rect);
    ++frames;
}

void CRecordingDisplay::RunFrame(CStageBase& stage, uint32_t elapsed) {
    // EndFrame may present nothing, and the last frame's list must not linger then.
    presented.clear();
    CImage& back = GetBackImage();
    const CDrawState identity;
    const CIntRect clip{0, 0, back.GetWidth(), back.GetHeight()};
    stage.PreUpdate();
    stage.UpdateFrame(elapsed);
    stage.PrepareDraw(identity);
    stage.Draw(back, identity, clip);
    stage.EndFrame(*this);
}

