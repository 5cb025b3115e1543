#include "graphics/draw/DrawGeometry.h"

#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitClip.h"

#include <algorithm>
#include <cmath>

namespace {
// Per thread: frames are drawn by several.
thread_local const char* g_lastLoop = "";

// 16.16 values must stay strictly inside the int32 range, with a margin for
// the loops' edge arithmetic.
constexpr double kFixedLimit = 2147483647.0 - 65536.0 * 4;

IntRect ToIntRect(const CIntRect& r) { return {r.left, r.top, r.right, r.bottom}; }
CIntRect ToCIntRect(const IntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The drawn part of the source: the source rectangle, or the whole picture.
// The rectangle is kept as given (loops cut it to the picture); zero width or
// height draws nothing.
bool DrawnPart(const CImage& source, const IntRect* sourceRect, IntRect& part) {
    if (sourceRect) {
        part = *sourceRect;
    } else {
        if (!source.GetPixels() || source.GetWidth() <= 0 || source.GetHeight() <= 0) return false;
        part = {0, 0, source.GetWidth(), source.GetHeight()};
    }
    return !part.IsEmpty();
}

bool Visible(const CImage& dest, const CImage& source, const CDrawState& state, uint32_t& alpha) {
    if (!dest.IsCreated() || !source.IsCreated() || !state.IsVisible()) return false;
    alpha = state.GetAlpha();
    return alpha != 0;
}

bool ToFixed(double v, int32_t& out) {
    const double f = v * 65536.0;
    if (!(f > -kFixedLimit && f < kFixedLimit)) return false;
    out = static_cast<int32_t>(f); // truncation towards zero
    return true;
}

bool MapCorners(const CDrawState& state, const DoubleRect& r, FixedPoint out[4]) {
    const double xs[4] = {r.left, r.right, r.right, r.left};
    const double ys[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        state.TransformPoint(x, y);
        if (!ToFixed(x, out[i].x) || !ToFixed(y, out[i].y)) return false;
    }
    return true;
}
} // namespace

bool PrepareDrawClip(const CImage& dest, const CDrawState& state, const IntRect* destClip, const IntRect* localClip,
                     IntRect& clip) {
    clip = {0, 0, dest.GetPixels() ? dest.GetWidth() : 0, dest.GetPixels() ? dest.GetHeight() : 0};
    if (destClip && !IntersectRects(clip, *destClip, clip)) return false;
    if (localClip) {
        CIntRect mapped = ToCIntRect(*localClip);
        state.TransformRect(mapped);
        if (!IntersectRects(clip, ToIntRect(mapped), clip)) return false;
    }
    return !clip.IsEmpty();
}

bool PrepareUnscaledDraw(const CImage& dest, const CDrawState& state, const CImage& source, const IntRect* sourceRect,
                         const IntRect* destClip, const IntRect* localClip, CUnscaledDraw& out) {
    IntRect part;
    if (!Visible(dest, source, state, out.alpha) || !DrawnPart(source, sourceRect, part)) return false;
    if (!PrepareDrawClip(dest, state, destClip, localClip, out.clip)) return false;
    // Where the part's top-left pixel lands, as floor(v + 0.5) of the mapped
    // origin; cut in 64 bits to the clip so far positions stay exact.
    double ox = 0, oy = 0;
    state.TransformPoint(ox, oy);
    const double fx = std::floor(ox + 0.5), fy = std::floor(oy + 0.5);
    const int64_t w = int64_t(part.right) - part.left, h = int64_t(part.bottom) - part.top;
    if (!(fx > out.clip.left - w - 1.0 && fx < out.clip.right + 1.0)) return false;
    if (!(fy > out.clip.top - h - 1.0 && fy < out.clip.bottom + 1.0)) return false;
    const int64_t left = int64_t(fx), top = int64_t(fy);
    const int64_t cutLeft = std::max<int64_t>(left, out.clip.left), cutTop = std::max<int64_t>(top, out.clip.top);
    const int64_t cutRight = std::min<int64_t>(left + w, out.clip.right);
    const int64_t cutBottom = std::min<int64_t>(top + h, out.clip.bottom);
    if (cutLeft >= cutRight || cutTop >= cutBottom) return false;
    out.sourceRect = {int32_t(part.left + (cutLeft - left)), int32_t(part.top + (cutTop - top)),
                      int32_t(part.left + (cutRight - left)), int32_t(part.top + (cutBottom - top))};
    out.x = int32_t(cutLeft);
    out.y = int32_t(cutTop);
    return true;
}

bool PrepareScaledDraw(const CImage& dest, const CDrawState& state, const CImage& source, const IntRect* sourceRect,
                       const IntRect* destClip, const IntRect* localClip, CScaledDraw& out) {
    if (!Visible(dest, source, state, out.alpha) || !DrawnPart(source, sourceRect, out.sourceRect)) return false;
    CRealRect r{0, 0, double(out.sourceRect.right - int64_t(out.sourceRect.left)),
                double(out.sourceRect.bottom - int64_t(out.sourceRect.top))};
    state.TransformRectF(r);
    if (!(r.left < r.right) || !(r.top < r.bottom)) return false;
    out.destRect = {r.left, r.top, r.right, r.bottom};
    return PrepareDrawClip(dest, state, destClip, localClip, out.clip);
}

bool MapQuadFixed(const CDrawState& state, double x, double y, int64_t w, int64_t h, FixedPoint out[4]) {
    return MapCorners(state, DoubleRect{x, y, x + w / 65536.0, y + h / 65536.0}, out);
}

bool MapQuadClipped(const CDrawState& state, DoubleRect& local, const IntRect& clip, FixedPoint out[4]) {
    if (MapCorners(state, local, out)) return true;
    // Cut the local rectangle to the bounding box of the clip's preimage (a
    // pixel wider on every side so edge pixels keep their coverage).
    CDrawState inverse = InvertDrawState(state);
    CRealRect back{clip.left - 1.0, clip.top - 1.0, clip.right + 1.0, clip.bottom + 1.0};
    inverse.TransformRectF(back);
    DoubleRect cut{std::max(local.left, back.left), std::max(local.top, back.top), std::min(local.right, back.right),
                   std::min(local.bottom, back.bottom)};
    if (!(cut.left < cut.right) || !(cut.top < cut.bottom)) return false;
    if (!MapCorners(state, cut, out)) return false;
    local = cut;
    return true;
}

bool PrepareQuadDraw(const CImage& dest, const CDrawState& state, const CImage& source, const IntRect* sourceRect,
                     bool flipX, bool flipY, const IntRect* destClip, const IntRect* localClip, bool smooth,
                     CQuadDraw& out) {
    IntRect r;
    if (!Visible(dest, source, state, out.alpha) || !DrawnPart(source, sourceRect, r)) return false;
    // A local clip cuts the part in the part's own coordinates (origin at
    // its top-left corner); the cut part keeps its local position.
    IntRect c = r;
    if (localClip) {
        const IntRect s{int32_t(std::clamp<int64_t>(int64_t(r.left) + localClip->left, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(int64_t(r.top) + localClip->top, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(int64_t(r.left) + localClip->right, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(int64_t(r.top) + localClip->bottom, INT32_MIN, INT32_MAX))};
        if (!IntersectRects(r, s, c)) return false;
    }
    // The destination clip only: the quad itself carries the local cut.
    if (!PrepareDrawClip(dest, state, destClip, nullptr, out.clip)) return false;
    DoubleRect local{double(c.left) - r.left, double(c.top) - r.top, double(c.right) - r.left,
                     double(c.bottom) - r.top};
    const DoubleRect whole = local;
    if (!MapQuadClipped(state, local, out.clip, out.dest)) return false;

    // Source corners: pixel coordinates of the first and last sampled pixels
    // (nearest) or the exact edges (bilinear), following a cut of `local`.
    const double end = smooth ? 0.0 : 1.0 / 65536.0;
    const double sx0 = c.left, sx1 = c.right - end, sy0 = c.top, sy1 = c.bottom - end;
    auto at = [](double a0, double a1, double w0, double w1, double v) {
        return w1 == w0 ? a0 : a0 + (a1 - a0) * ((v - w0) / (w1 - w0));
    };
    double x0 = at(sx0, sx1, whole.left, whole.right, local.left);
    double x1 = at(sx0, sx1, whole.left, whole.right, local.right);
    double y0 = at(sy0, sy1, whole.top, whole.bottom, local.top);
    double y1 = at(sy0, sy1, whole.top, whole.bottom, local.bottom);
    if (flipX) std::swap(x0, x1);
    if (flipY) std::swap(y0, y1);
    int32_t fx0, fx1, fy0, fy1;
    if (!ToFixed(x0, fx0) || !ToFixed(x1, fx1) || !ToFixed(y0, fy0) || !ToFixed(y1, fy1)) return false;
    // Exactly representable corners keep their exact values (the usual case).
    out.source[0] = {fx0, fy0};
    out.source[1] = {fx1, fy0};
    out.source[2] = {fx1, fy1};
    out.source[3] = {fx0, fy1};
    out.sourceRect = c;
    return true;
}

const char* GetLastDrawLoop() { return g_lastLoop; }
void ResetLastDrawLoop() { g_lastLoop = ""; }
void SetLastDrawLoop(const char* name) { g_lastLoop = name; }
