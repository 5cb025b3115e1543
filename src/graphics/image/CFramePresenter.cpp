#include "graphics/image/CFramePresenter.h"

#include "platform/PlatformVideo.h"

#include <cmath>
#include <vector>

namespace {
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The samples of one axis, one entry per destination pixel first..last−1:
// the first source index, the second (the first again when the weight is
// 0, so that nothing past the picture is ever read) and the weight of the
// second out of 256.
struct CAxisSamples {
    std::vector<int32_t> first, second;
    std::vector<uint32_t> weight;
};

// 16.16 positions step from the rectangle's first pixel `start`, whatever
// part is asked for, so that areas scaled separately meet without a seam.
// `smooth` moves the position by half a source pixel so that it names the
// left or upper sample of the pair; positions outside the source clamp to
// its edge with weight 0.
void BuildSamples(CAxisSamples& samples, int first, int last, int start, double origin, double scale, int sourceSize,
                  bool smooth) {
    const size_t count = static_cast<size_t>(last - first);
    samples.first.resize(count);
    samples.second.resize(count);
    samples.weight.resize(count);
    const int64_t step = std::llround(scale * 65536.0);
    const int64_t base = std::llround(((start + 0.5 - origin) * scale - (smooth ? 0.5 : 0.0)) * 65536.0);
    for (int i = first; i < last; ++i) {
        const int64_t position = base + (i - start) * step;
        int64_t index = position >> 16;
        uint32_t weight = smooth ? static_cast<uint32_t>((position >> 8) & 255) : 0;
        if (index < 0) index = 0, weight = 0;
        if (index >= sourceSize - 1) {
            if (index > sourceSize - 1) index = sourceSize - 1;
            weight = 0;
        }
        const size_t k = static_cast<size_t>(i - first);
        samples.first[k] = static_cast<int32_t>(index);
        samples.second[k] = static_cast<int32_t>(weight != 0 ? index + 1 : index);
        samples.weight[k] = weight;
    }
}

// (a × (256 − f) + b × f) >> 8 on each byte, two bytes at a time.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}
} // namespace

void CPlainFrameScaler::NearestRowPlain(uint32_t* out, const uint32_t* row, const int32_t* first, int count) {
    for (int i = 0; i < count; ++i) out[i] = row[first[i]];
}

void CPlainFrameScaler::SmoothRowPlain(uint32_t* out, const uint32_t* upper, const uint32_t* lower,
                                       const CFrameColumns& columns, int count, uint32_t fy) {
    for (int i = 0; i < count; ++i) {
        const int32_t c = columns.first[i], d = columns.second[i];
        const uint32_t fx = columns.weight[i];
        out[i] = Lerp(Lerp(upper[c], upper[d], fx), Lerp(lower[c], lower[d], fx), fy);
    }
}

void CPlainFrameScaler::Scale(CImage& dest, double left, double top, double right, double bottom, const CImage& source,
                              const CFrameRect& clip, bool smooth) const {
    if (!dest.HasPixels() || !source.HasPixels() || !(right > left) || !(bottom > top)) return;
    const CFrameRect rect{RoundToInt(left), RoundToInt(top), RoundToInt(right), RoundToInt(bottom)};
    const CFrameRect area = rect.Intersect(clip)
                                .Intersect({0, 0, dest.GetWidth(), dest.GetHeight()});
    if (area.IsEmpty()) return;
    CAxisSamples columns, rows;
    BuildSamples(columns, area.left, area.right, rect.left, left, source.GetWidth() / (right - left), source.GetWidth(), smooth);
    BuildSamples(rows, area.top, area.bottom, rect.top, top, source.GetHeight() / (bottom - top), source.GetHeight(), smooth);
    const CFrameColumns view{columns.first.data(), columns.second.data(), columns.weight.data()};
    const int width = area.Width();
    for (int j = 0; j < area.Height(); ++j) {
        uint32_t* out = dest.GetRow(area.top + j) + area.left;
        const uint32_t* upper = source.GetRow(rows.first[static_cast<size_t>(j)]);
        if (!smooth) {
            NearestRow(out, upper, view.first, width);
            continue;
        }
        const uint32_t* lower = source.GetRow(rows.second[static_cast<size_t>(j)]);
        SmoothRow(out, upper, lower, view, width, rows.weight[static_cast<size_t>(j)]);
    }
}

CFramePresenter::CFramePresenter(CPlatformVideo& video, const CFrameScaler* scaler)
    : m_video(video), m_scaler(scaler != nullptr ? scaler : &m_plainScaler) {}

CFramePresenter::~CFramePresenter() = default;

CFrameRect CFramePresenter::ComputeLetterbox(int frameWidth, int frameHeight, int clientWidth, int clientHeight) {
    if (frameWidth <= 0 || frameHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return {};
    // Compare the proportions in 64 bits: frame w/h against client w/h.
    int width = clientWidth, height = clientHeight;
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
    if (!scaled || !CImage::IsValidSize(clientWidth, clientHeight)) {
        m_scale.reset();
        return;
    }
    if (!m_scale) m_scale = std::make_unique<CImage>();
    const uint32_t background = layout == ScreenLayout::kLetterbox ? 0xFF000000u : 0;
    if (m_scale->CreateFilled(clientWidth, clientHeight, background) != 0) m_scale.reset();
}

void CFramePresenter::Copy(const CImage& source, int sourceX, int sourceY, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !source.HasPixels()) return;
    const CPixelView view{source.GetPixels(), source.GetWidth(), source.GetHeight(), source.GetPitch()};
    m_video.CopyToWindow(view, sourceX, sourceY, x, y, width, height);
}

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
        const CFrameRect r = clipped({0, -m, fw, fh - m});
        if (!r.IsEmpty()) Copy(frame, r.left, r.top + m, r.left, r.top, r.Width(), r.Height());
    } else if (m_layout == ScreenLayout::kLetterbox) {
        const CFrameRect& box = m_letterbox;
        const CFrameRect target = clipped(box);
        m_scaler->Scale(*m_scale, box.left, box.top, box.right, box.bottom, frame, target, m_smooth);
        const CFrameRect r = clipped({0, -m, m_clientWidth, m_clientHeight - m});
        if (!r.IsEmpty()) Copy(*m_scale, r.left, r.top + m, r.left, r.top, r.Width(), r.Height());
    } else if (m_scale) {
        const int sw = m_scale->GetWidth(), sh = m_scale->GetHeight();
        m_scaler->Scale(*m_scale, 0, 0, sw, sh, frame, clipped({0, 0, sw, sh}), m_smooth);
        const CFrameRect r = clipped({0, 0, sw, sh});
        if (!r.IsEmpty()) Copy(*m_scale, r.left, r.top, r.left, r.top, r.Width(), r.Height());
    } else {
        const CFrameRect r = clipped({0, 0, fw, fh});
        if (!r.IsEmpty()) Copy(frame, r.left, r.top, r.left, r.top, r.Width(), r.Height());
    }
}

void CFramePresenter::PresentRects(int x, int y, int width, int height, const CImage& frame, int sourceX, int sourceY) {
    if (!frame.HasPixels() || width <= 0 || height <= 0) return;
    const double fw = frame.GetWidth(), fh = frame.GetHeight();
    const int m = m_menuHeight;
    if (m_layout == ScreenLayout::kFullScreen || (m_layout == ScreenLayout::kLetterbox && !m_scale)) {
        Copy(frame, sourceX, sourceY, x, y - m, width, height);
    } else if (m_layout == ScreenLayout::kLetterbox) {
        const CFrameRect& box = m_letterbox;
        const CFrameRect t = AffectedArea(x, y, width, height, box.Width() / fw, box.Height() / fh, box.left, box.top);
        m_scaler->Scale(*m_scale, box.left, box.top, box.right, box.bottom, frame, t, m_smooth);
        Copy(*m_scale, t.left, t.top, t.left, t.top - m, t.Width(), t.Height());
    } else if (m_scale) {
        const int sw = m_scale->GetWidth(), sh = m_scale->GetHeight();
        const CFrameRect t = AffectedArea(x, y, width, height, sw / fw, sh / fh, 0, 0);
        m_scaler->Scale(*m_scale, 0, 0, sw, sh, frame, t, m_smooth);
        Copy(*m_scale, t.left, t.top, t.left, t.top, t.Width(), t.Height());
    } else {
        Copy(frame, sourceX, sourceY, x, y, width, height);
    }
}
