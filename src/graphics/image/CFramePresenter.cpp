/*
 * Brings a frame to the window either 1:1 or by way of a scale image as large as the drawing area.
 * Configure makes that choice and stores the layout, menu height, letterbox and scale image; both
 * present methods only read them, so it has to run again whenever the frame or drawing area
 * changes size. PresentScaled starts from a clip in window coordinates, while PresentRects starts
 * from a frame area and works out which scaled pixels it touches. Both finish in Copy, which
 * passes the pixels to the video layer.
 */
#include "graphics/image/CFramePresenter.h"

#include "platform/PlatformVideo.h"

#include <cmath>

// Keeps references only, so the video layer and the scaler must outlive the presenter.
CFramePresenter::CFramePresenter(CPlatformVideo& video, const CFrameScaler& scaler)
    : m_video(video), m_scaler(scaler) {}

CFramePresenter::~CFramePresenter() = default;

CFrameRect CFramePresenter::ComputeLetterbox(int frameWidth, int frameHeight, int clientWidth, int clientHeight) {
    if (frameWidth <= 0 || frameHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return {};
    // Compare the proportions in 64 bits: frame w/h against client w/h.
    int width = clientWidth, height = clientHeight;
    // A drawing area wider than the frame keeps its full height and gets bars at the sides;
    // otherwise it keeps its full width. For 1280×720 in 1920×1200, 1382400 is not above 1536000,
    // so the height is 1920 * 720 / 1280 = 1080 and the box is {0, 60, 1920, 1140}.
    if (static_cast<int64_t>(clientWidth) * frameHeight > static_cast<int64_t>(clientHeight) * frameWidth)
        width = static_cast<int>(static_cast<int64_t>(clientHeight) * frameWidth / frameHeight);
    else
        height = static_cast<int>(static_cast<int64_t>(clientWidth) * frameHeight / frameWidth);
    const int x = (clientWidth - width) / 2, y = (clientHeight - height) / 2;
    return {x, y, x + width, y + height};
}

void CFramePresenter::Configure(ScreenLayout layout, int frameWidth, int frameHeight, int clientWidth, int clientHeight,
                                int menuHeight) {
    m_layout = layout;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    m_menuHeight = layout == ScreenLayout::kWindow ? 0 : std::max(menuHeight, 0);
    m_letterbox = layout == ScreenLayout::kLetterbox
                      ? ComputeLetterbox(frameWidth, frameHeight, clientWidth, clientHeight)
                      : CFrameRect{};
    const bool scaled = layout == ScreenLayout::kLetterbox ||
                        (layout == ScreenLayout::kWindow && (clientWidth != frameWidth || clientHeight != frameHeight));
    // An unusable size such as 0×0 must not reach CreateFilled, where it would be fatal. Without a
    // scale image the present methods copy 1:1.
    if (!scaled || !CImage::IsValidSize(clientWidth, clientHeight)) {
        m_scale.reset();
        return;
    }
    if (!m_scale) m_scale = std::make_unique<CImage>();
    const uint32_t background = layout == ScreenLayout::kLetterbox ? 0xFF000000u : 0;
    // Dropping the image on failure keeps the rule that a non-null m_scale has pixels and matches
    // the drawing area.
    if (m_scale->CreateFilled(clientWidth, clientHeight, background) != 0) m_scale.reset();
}

void CFramePresenter::Copy(const CImage& source, int sourceX, int sourceY, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !source.HasPixels()) return;
    const CPixelView view{source.GetPixels(), source.GetWidth(), source.GetHeight(), source.GetPitch()};
    m_video.CopyToWindow(view, sourceX, sourceY, x, y, width, height);
}

// Rounds outward so that partly covered pixels are included. With kx 1.5, x 10 and width 10, the
// span is 15 to 30; smoothing widens it to floor(14.25) = 14 and ceil(30.75) = 31, because
// bilinear sampling lets neighbouring pixels blend in.
CFrameRect CFramePresenter::AffectedArea(int x, int y, int width, int height, double kx, double ky, int offsetX,
                                         int offsetY) const {
    const double widen = m_smooth ? 0.5 : 0.0;
    return {static_cast<int>(std::floor(kx * (x - widen))) + offsetX, static_cast<int>(std::floor(ky * (y - widen))) + offsetY,
            static_cast<int>(std::ceil(kx * (x + width + widen))) + offsetX,
            static_cast<int>(std::ceil(ky * (y + height + widen))) + offsetY};
}

void CFramePresenter::PresentScaled(const CFrameRect* clip, const CImage& frame) {
    if (!frame.HasPixels()) return;
    const int fw = frame.GetWidth(), fh = frame.GetHeight(), m = m_menuHeight;
    auto clipped = [&](const CFrameRect& r) { return clip != nullptr ? r.Intersect(*clip) : r; };
    if (m_layout == ScreenLayout::kFullScreen || (m_layout == ScreenLayout::kLetterbox && !m_scale)) {
        // A menu of height m moves the picture up, so window row y shows frame row y + m. With m
        // 20 and a clip starting at row 0, copying starts at frame row 20.
        const CFrameRect r = clipped({0, -m, fw, fh - m});
        if (!r.IsEmpty()) Copy(frame, r.left, r.top + m, r.left, r.top, r.Width(), r.Height());
    } else if (m_layout == ScreenLayout::kLetterbox) {
        const CFrameRect& box = m_letterbox;
        const CFrameRect target = clipped(box);
        m_scaler.Scale(*m_scale, box.left, box.top, box.right, box.bottom, frame, target, m_smooth);
        // Covers the whole drawing area rather than just the box, so the black borders are copied
        // too.
        const CFrameRect r = clipped({0, -m, m_clientWidth, m_clientHeight - m});
        if (!r.IsEmpty()) Copy(*m_scale, r.left, r.top + m, r.left, r.top, r.Width(), r.Height());
    } else if (m_scale) {
        const int sw = m_scale->GetWidth(), sh = m_scale->GetHeight();
        m_scaler.Scale(*m_scale, 0, 0, sw, sh, frame, clipped({0, 0, sw, sh}), m_smooth);
        const CFrameRect r = clipped({0, 0, sw, sh});
        if (!r.IsEmpty()) Copy(*m_scale, r.left, r.top, r.left, r.top, r.Width(), r.Height());
    } else {
        const CFrameRect r = clipped({0, 0, fw, fh});
        if (!r.IsEmpty()) Copy(frame, r.left, r.top, r.left, r.top, r.Width(), r.Height());
    }
}

void CFramePresenter::PresentRects(int x, int y, int width, int height, const CImage& frame, int sourceX, int sourceY) {
    if (!frame.HasPixels() || width <= 0 || height <= 0) return;
    // Held as double so the factors below keep their fractions: 1920 / 1280 must give 1.5, not 1.
    const double fw = frame.GetWidth(), fh = frame.GetHeight();
    const int m = m_menuHeight;
    if (m_layout == ScreenLayout::kFullScreen || (m_layout == ScreenLayout::kLetterbox && !m_scale)) {
        Copy(frame, sourceX, sourceY, x, y - m, width, height);
    } else if (m_layout == ScreenLayout::kLetterbox) {
        const CFrameRect& box = m_letterbox;
        // With the box {0, 60, 1920, 1140} and a 1280×720 frame, the area (100, 100, 10, 10)
        // becomes {150, 210, 165, 225} without smoothing.
        const CFrameRect t = AffectedArea(x, y, width, height, box.Width() / fw, box.Height() / fh, box.left, box.top);
        // The whole frame is mapped to the whole box and t only limits what is written, so the
        // pixels line up with those of a full pass. The source follows from x and y here; sourceX
        // and sourceY count only in the 1:1 branches.
        m_scaler.Scale(*m_scale, box.left, box.top, box.right, box.bottom, frame, t, m_smooth);
        Copy(*m_scale, t.left, t.top, t.left, t.top - m, t.Width(), t.Height());
    } else if (m_scale) {
        const int sw = m_scale->GetWidth(), sh = m_scale->GetHeight();
        const CFrameRect t = AffectedArea(x, y, width, height, sw / fw, sh / fh, 0, 0);
        m_scaler.Scale(*m_scale, 0, 0, sw, sh, frame, t, m_smooth);
        Copy(*m_scale, t.left, t.top, t.left, t.top, t.Width(), t.Height());
    } else {
        Copy(frame, sourceX, sourceY, x, y, width, height);
    }
}
