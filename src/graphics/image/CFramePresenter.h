#pragma once
#include "graphics/image/CImage.h"

#include <algorithm>
#include <memory>

class CPlatformVideo;

// A rectangle of whole pixels: right and bottom exclusive; empty when
// right <= left or bottom <= top.
struct CFrameRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CFrameRect Intersect(const CFrameRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    bool operator==(const CFrameRect&) const = default;
};

// Scales a whole picture into a rectangle of another, touching only the
// destination pixels inside `clip`: nearest sampling, or bilinear when
// `smooth`. The pixel engine provides the one implementation
// (CPixelFrameScaler, through its scaled copy loops); pictures sit below the
// pixel engine, so the presenter reaches it through this interface.
class CFrameScaler {
public:
    virtual ~CFrameScaler() = default;
    // `left`..`bottom`: the destination rectangle in pixels (fractions allowed).
    virtual void Scale(CImage& dest, double left, double top, double right, double bottom, const CImage& source,
                       const CFrameRect& clip, bool smooth) const = 0;
};

// How the window shows the frame.
enum class ScreenLayout {
    kWindow = 1,     // a normal window; scaled when the drawing area differs from the frame
    kFullScreen = 2, // full screen at the frame's own size, 1:1, shifted up by a shown menu
    kLetterbox = 3,  // full screen at the desktop's size, the frame scaled into a letterbox
};

// Copies the off-screen frame to the window, 1:1 or through a scale image of
// the drawing area's size. Only the destination area a dirty rectangle
// touches is scaled again, widened by half a source pixel when smoothing so
// that its edges match the neighbouring areas.
class CFramePresenter {
public:
    CFramePresenter(CPlatformVideo& video, const CFrameScaler& scaler);
    ~CFramePresenter();
    CFramePresenter(const CFramePresenter&) = delete;
    CFramePresenter& operator=(const CFramePresenter&) = delete;

    // Sets the layout for a frame of frameWidth × frameHeight in a drawing
    // area of clientWidth × clientHeight, and makes, resizes or frees the
    // scale image: none when the frame is shown 1:1; in the letterbox layout
    // it starts opaque black, so the borders stay black. `menuHeight` is the
    // height of a menu bar shown over a full-screen layout (0 for none).
    void Configure(ScreenLayout layout, int frameWidth, int frameHeight, int clientWidth, int clientHeight,
                   int menuHeight = 0);
    // The letterbox: the largest rectangle of the frame's proportions centred in
    // the drawing area (whole pixels).
    static CFrameRect ComputeLetterbox(int frameWidth, int frameHeight, int clientWidth, int clientHeight);
    void SetSmooth(bool smooth) { m_smooth = smooth; }

    // The whole frame, clipped to `clip` (window coordinates) when given.
    void PresentScaled(const CFrameRect* clip, const CImage& frame);
    // The frame area (sourceX, sourceY, width, height), which sits at (x, y)
    // in frame coordinates.
    void PresentRects(int x, int y, int width, int height, const CImage& frame, int sourceX, int sourceY);

    ScreenLayout GetLayout() const { return m_layout; }
    const CFrameRect& GetLetterbox() const { return m_letterbox; }
    const CImage* GetScaleImage() const { return m_scale ? m_scale.get() : nullptr; }
    int GetMenuHeight() const { return m_menuHeight; }

private:
    void Copy(const CImage& source, int sourceX, int sourceY, int x, int y, int width, int height);
    // D scaled by (kx, ky), widened by half a source pixel when smoothing,
    // rounded outward and moved by (offsetX, offsetY).
    CFrameRect AffectedArea(int x, int y, int width, int height, double kx, double ky, int offsetX, int offsetY) const;

    CPlatformVideo& m_video;
    const CFrameScaler& m_scaler;
    ScreenLayout m_layout = ScreenLayout::kWindow;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_menuHeight = 0;
    CFrameRect m_letterbox;
    std::unique_ptr<CImage> m_scale;
    bool m_smooth = false;
};
