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
// destination pixels inside `clip`. CFramePresenter has a plain one of its
// own; the pixel engine's CPixelFrameScaler gives the same pixels faster.
class CFrameScaler {
public:
    virtual ~CFrameScaler() = default;
    // `left`..`bottom`: the destination rectangle in pixels (fractions allowed).
    virtual void Scale(CImage& dest, double left, double top, double right, double bottom, const CImage& source,
                       const CFrameRect& clip, bool smooth) const = 0;
};

// The source columns of a scaling, one entry per destination column: the
// first sample, the second (the first again when the weight is 0) and the
// weight of the second out of 256 (always 0 for nearest sampling).
struct CFrameColumns {
    const int32_t* first;
    const int32_t* second;
    const uint32_t* weight;
};

// The plain scaler: nearest sampling, or bilinear with weights out of 256.
// Destination pixel (i, j) samples the source at the pixel centre mapped
// back: u = (i + 0.5 − left) × sourceWidth / (right − left), in 16.16.
// Each mix is (a × (256 − f) + b × f) >> 8 per byte: first along the row on
// the upper and lower source rows, then between the two results.
//
// The sampling is decided here once; a faster scaler replaces only the two
// row operations, which must give the same pixels.
class CPlainFrameScaler : public CFrameScaler {
public:
    void Scale(CImage& dest, double left, double top, double right, double bottom, const CImage& source,
               const CFrameRect& clip, bool smooth) const final;

    // out[i] = row[first[i]].
    static void NearestRowPlain(uint32_t* out, const uint32_t* row, const int32_t* first, int count);
    // out[i] = mix(mix(upper[first[i]], upper[second[i]], weight[i]),
    //              mix(lower[first[i]], lower[second[i]], weight[i]), fy).
    static void SmoothRowPlain(uint32_t* out, const uint32_t* upper, const uint32_t* lower,
                               const CFrameColumns& columns, int count, uint32_t fy);

protected:
    virtual void NearestRow(uint32_t* out, const uint32_t* row, const int32_t* first, int count) const {
        NearestRowPlain(out, row, first, count);
    }
    virtual void SmoothRow(uint32_t* out, const uint32_t* upper, const uint32_t* lower, const CFrameColumns& columns,
                           int count, uint32_t fy) const {
        SmoothRowPlain(out, upper, lower, columns, count, fy);
    }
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
    explicit CFramePresenter(CPlatformVideo& video, const CFrameScaler* scaler = nullptr);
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
    CPlainFrameScaler m_plainScaler;
    const CFrameScaler* m_scaler;
    ScreenLayout m_layout = ScreenLayout::kWindow;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_menuHeight = 0;
    CFrameRect m_letterbox;
    std::unique_ptr<CImage> m_scale;
    bool m_smooth = false;
};
