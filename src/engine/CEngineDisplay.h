#pragma once
#include "core/Rect.h"

#include <cstdint>
#include <vector>

class CImage;

// What the engine uses of the display object: the back picture the stages
// draw into, presentation into the main window, and the screen modes.
class CEngineDisplay {
public:
    virtual ~CEngineDisplay() = default;

    virtual CImage& GetBackImage() = 0;
    // Shows the whole back picture (null) or one rectangle of it.
    virtual void Present(const CIntRect* rect) = 0;
    // Shows several rectangles of the back picture as one frame (a display
    // that cannot shows the rectangle around them).
    virtual void PresentRects(const std::vector<CIntRect>& rects) {
        CIntRect bounds;
        for (const CIntRect& rect : rects) bounds = UnionRect(bounds, rect);
        if (!bounds.IsEmpty()) Present(&bounds);
    }
    // Whether a full-screen mode of that size and depth is offered (bpp -1:
    // the current depth; 0: the current depth, then 32, 24, 16).
    virtual bool HasDisplayMode(int32_t width, int32_t height, int32_t bpp) = 0;
    // 1 window, 2 exclusive full screen at width x height x bits, 3 virtual
    // full screen over the monitor.
    virtual void SetScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits) = 0;
    // Whether the last SetScreenMode left the screen full (a full-screen
    // mode that failed leaves a window).
    virtual bool IsFullScreen() const { return false; }
    // Moves full screen to the monitor that holds the main window.
    virtual void FollowWindowMonitor() = 0;
    // Makes the back picture; a failure is fatal.
    virtual void SetCooperativeNormal() = 0;
    // The configured monitor (1-based) and whether its mode may change.
    virtual void SetFullDisplay(int32_t display) = 0;
    virtual void SetFullChange(int32_t change) = 0;
    // Paints the window black where no frame can be shown (before and after
    // the frame loop, during a fatal box).
    virtual void FillBlack() {}
    // Frames wait for the vertical blank ("IsSyncReflesh").
    virtual void SetSyncRefresh(bool on) { (void)on; }
    // Scaled presentation filters ("IsSmoothScreen").
    virtual void SetSmooth(bool smooth) { (void)smooth; }
};
