#pragma once
#include "engine/CEngineDisplay.h"
#include "engine/CStageManager.h"
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "stage/CStage.h"
#include "support/PicturePixels.h"

#include <cstdint>
#include <vector>

// The engine's display for stage tests: the back picture is a headless
// display's off-screen picture (so stages take its size), and presenting
// copies rectangles into a separate "window" picture the test can compare.
class CRecordingDisplay : public CEngineDisplay {
public:
    CRecordingDisplay(int32_t width, int32_t height);

    CImage& GetBackImage() override { return *m_display.GetBackImage(); }
    void Present(const CIntRect* rect) override;
    void PresentRects(const std::vector<CIntRect>& rects) override;
    bool HasDisplayMode(int32_t, int32_t, int32_t) override { return false; }
    void SetScreenMode(int32_t, int32_t, int32_t, int32_t) override {}
    void FollowWindowMonitor() override {}
    void SetCooperativeNormal() override {}
    void SetFullDisplay(int32_t) override {}
    void SetFullChange(int32_t) override {}

    // One pass of the frame loop for the stage, as the engine runs it.
    void RunFrame(CStageBase& stage, uint32_t elapsed);

    // What the window shows: only presented rectangles reach it.
    CImage window;
    // The rectangles of the last frame (empty when it presented nothing).
    std::vector<CIntRect> presented;
    int32_t frames = 0;

private:
    void Copy(const CIntRect& rect);

    CHeadlessVideo m_video;
    CDisplay m_display{&m_video};
};
