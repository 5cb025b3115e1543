/*
 * Draws dots, a polyline or cubic curves through the positions of the decor's children. A draw
 * first gathers the entered children as points, carried through the line's transform and their
 * own, then joins them by shape and by connect mode: as an open run, a closed loop or separate
 * pieces. The children serve as positions and are not painted here. Bounds are taken from the
 * children directly, in the line's own space, so they can be asked for without a draw.
 */
#include "decor/kinds/CDecorLine.h"

#include "graphics/draw/BlendModes.h"
#include <algorithm>
#include "graphics/draw/Lines.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/LinesAndPlots.h"

#include <cmath>

CDecorLine::CDecorLine(int32_t depth, int32_t shape, int32_t connect, uint32_t colour, bool fine, int32_t blendMode)
    : CDecorDrawable(0, 0, depth, blendMode, false), m_shape(shape), m_connect(connect), m_fine(fine) {
    // The line has no colour field of its own: DrawSelf reads the drawable's tint colour, alpha
    // included.
    m_tintColor = colour;
}

CDecor* CDecorLine::Clone() const { return new CDecorLine(*this); }

void CDecorLine::PrepareDraw(const CDrawState& state) {
    CDecorNode::PrepareDraw(state);
    // A control point that moved, entered or left reshapes the line.
    if (HasDirtyTree()) m_dirty = true;
}

// Unites a small box round each child not being removed. Whether the child has entered is not
// asked, so the result can be larger than the drawn line. Bezier and B-spline curves stay inside
// the hull of their control points, which is why these boxes do for them. A line without children
// gives the default rectangle.
void CDecorLine::GetDrawRect(CIntRect& rect) const {
    if (m_shape == kHermite) {
        // Tangents may carry the curve far from its points.
        rect = CIntRect{-32768, -32768, 32768, 32768};
        return;
    }
    rect = CIntRect();
    for (const auto& entry : m_children) {
        const CDecor* child = entry.second;
        if (IsRemovedChild(child)) continue;
        // The clamp comes before the cast because converting a double outside the int32_t range is
        // undefined.
        const auto bound = [](double v) {
            return static_cast<int32_t>(std::clamp(std::trunc(v), -1073741824.0, 1073741824.0));
        };
        // A child at (10, 20) gives the box 9, 19, 11, 21, so a single point or a level line still
        // has an area.
        const CIntRect box{bound(child->GetX() - 1), bound(child->GetY() - 1), bound(child->GetX() + 1),
                           bound(child->GetY() + 1)};
        rect = UnionRect(rect, box);
    }
}

void CDecorLine::GetSize(int32_t& width, int32_t& height) const {
    CIntRect rect;
    GetDrawRect(rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

// The points are not looked at: a visible line without children passes here, and DrawSelf then
// returns early.
bool CDecorLine::IsDrawable(const CDrawState& state) const {
    if (!m_visible) return false;
    CDrawState local;
    GetLocalTransform(local);
    CDrawState s = state;
    s.Compose(local);
    return s.IsVisible();
}

void CDecorLine::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    UniteDrawRect(state, false);
}

// Fills the list in draw list order, which is therefore the order in which points are joined. The
// child's transform is composed last, so its point lands in the space of the target. The vector is
// cleared first and may be reused by the caller.
void CDecorLine::CollectPoints(const CDrawState& state, std::vector<CCurvePoint>& points) const {
    points.clear();
    CDrawState local;
    GetLocalTransform(local);
    CDrawState s = state;
    s.Compose(local);
    for (const CDecor* child : m_drawList) {
        if (!child->IsEntered() || IsRemovedChild(child)) continue;
        CDrawState childLocal;
        child->GetLocalTransform(childLocal);
        CDrawState placed = s;
        placed.Compose(childLocal);
        CCurvePoint p;
        placed.TransformPoint(p.x, p.y);
        points.push_back(p);
    }
}

namespace {
// The arguments shared by all strokes of one draw. It holds references and a pointer into
// DrawSelf's arguments, so it must not outlive that call.
struct CLinePen {
    CImage& target;
    uint32_t colour;
    int mode;
    int kind;
    bool fine;
    const CIntRect* clip;

    void Segment(const CCurvePoint& a, const CCurvePoint& b) const {
        DrawBlendLine(target, a.x, a.y, b.x, b.y, colour, mode, kind, fine, clip);
    }
    void Curve(int32_t shape, const CCurvePoint& a, const CCurvePoint& b, const CCurvePoint& c,
               const CCurvePoint& d) const {
        switch (shape) {
        case CDecorLine::kHermite: DrawHermiteCurve(target, a, b, c, d, colour, mode, kind, fine, clip); break;
        case CDecorLine::kBezier: DrawBezierCurve(target, a, b, c, d, colour, mode, kind, fine, clip); break;
        default: DrawBSplineCurve(target, a, b, c, d, colour, mode, kind, fine, clip); break;
        }
    }
};

// One clamped B-spline over points [first, first + count): segments
// i = 0..count, the index held inside the run.
void DrawClampedSpline(const CLinePen& pen, const std::vector<CCurvePoint>& v, size_t first, int64_t count) {
    // Holding the index repeats the end points. With four points the first segment uses 0, 0, 0, 1
    // and the last 2, 3, 3, 3, and a point repeated three times makes a uniform cubic B-spline
    // start or end on it.
    const auto at = [&](int64_t i) { return v[first + static_cast<size_t>(std::clamp<int64_t>(i, 0, count - 1))]; };
    for (int64_t i = 0; i <= count; ++i) pen.Curve(CDecorLine::kBSpline, at(i - 2), at(i - 1), at(i), at(i + 1));
}
} // namespace

void CDecorLine::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    if (m_children.empty()) return;
    // The points are kept per thread from draw to draw, at their most.
    static thread_local std::vector<CCurvePoint> t_points;
    std::vector<CCurvePoint>& v = t_points;
    CollectPoints(state, v);
    CDrawState local;
    GetLocalTransform(local);
    CDrawState s = state;
    s.Compose(local);
    const uint32_t alpha = static_cast<uint32_t>(s.ScaleAlpha(static_cast<int32_t>(m_tintColor >> 24)));
    // The scaled alpha is capped at 255 before the shift so that no bits are lost off the top; the
    // colour's low 24 bits pass unchanged.
    const uint32_t colour = (std::min<uint32_t>(alpha, 255) << 24) | (m_tintColor & 0xFFFFFFu);
    const CLinePen pen{target, colour, m_blendMode, composition, m_fine, &clip};
    const int64_t n = static_cast<int64_t>(v.size());
    switch (m_shape) {
    case kPoint: {
        if (n == 0) return;
        COpForKind op(m_blendMode, composition);
        const PixelSurface surface(target);
        const IntRect c{clip.left, clip.top, clip.right, clip.bottom};
        for (const CCurvePoint& p : v) {
            const double x = std::floor(p.x + 0.5), y = std::floor(p.y + 0.5);
            // Tested as doubles and negated, so a NaN or a far-off position is skipped before the
            // casts to int32_t below.
            if (!(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)) continue;
            PlotPixelWithOp(&c, op, surface, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
        }
        return;
    }
    case kLinear: {
        // The first counted child being the last child of the list leaves
        // nothing to join.
        if (n < 2) return;
        for (int64_t i = 0; i + 1 < n; ++i) {
            // Break joins points in pairs: of four points, 0-1 and 2-3 are drawn and 1-2 is left
            // out.
            if (m_connect == kBreak && i % 2 == 1) continue;
            pen.Segment(v[i], v[i + 1]);
        }
        if (m_connect == kLoop) pen.Segment(v[n - 1], v[0]);
        return;
    }
    case kHermite:
        // Separate curves of four points each; one to three points left over at the end are not
        // drawn.
        if (m_connect == kBreak) {
            if (n >= 4)
                for (int64_t j = 0; j + 3 < n; j += 4) pen.Curve(kHermite, v[j], v[j + 1], v[j + 2], v[j + 3]);
            return;
        }
        if (m_connect == kLoop) {
            if (n < 2) return;
            // Curves advance by two points and share a pair with the next. Six points give k = 2:
            // 0-3, 2-5, then the closing curve 4, 5, 0, 1. With two or three points k is 0 and the
            // closing curve is 0, 1, 0, 1.
            const int64_t k = n >= 4 ? (n - 2) / 2 : 0;
            for (int64_t i = 0; i < k; ++i) pen.Curve(kHermite, v[2 * i], v[2 * i + 1], v[2 * i + 2], v[2 * i + 3]);
            pen.Curve(kHermite, v[2 * k], v[2 * k + 1], v[0], v[1]);
            return;
        }
        if (n >= 4)
            for (int64_t i = 0; i < (n - 2) / 2; ++i)
                pen.Curve(kHermite, v[2 * i], v[2 * i + 1], v[2 * i + 2], v[2 * i + 3]);
        return;
    case kBezier:
        if (m_connect == kBreak) {
            if (n >= 4)
                for (int64_t j = 0; j + 3 < n; j += 4) pen.Curve(kBezier, v[j], v[j + 1], v[j + 2], v[j + 3]);
            return;
        }
        if (m_connect == kLoop) {
            if (n < 3) return;
            // Curves advance by three and share an end point. Six points give k = 1: 0-3, then the
            // closing curve 3, 4, 5, 0. Points beyond the last full step are unused, as the
            // seventh of seven.
            const int64_t k = n >= 6 ? (n - 3) / 3 : 0;
            for (int64_t i = 0; i < k; ++i) pen.Curve(kBezier, v[3 * i], v[3 * i + 1], v[3 * i + 2], v[3 * i + 3]);
            pen.Curve(kBezier, v[3 * k], v[3 * k + 1], v[3 * k + 2], v[0]);
            return;
        }
        // Seven points give two curves, 0-3 and 3-6; an eighth or ninth would add nothing until a
        // tenth completes a third.
        if (n >= 4)
            for (int64_t i = 0; i < (n - 1) / 3; ++i)
                pen.Curve(kBezier, v[3 * i], v[3 * i + 1], v[3 * i + 2], v[3 * i + 3]);
        return;
    case kBSpline:
        if (n < 1) return;
        if (m_connect == kLoop) {
            // The index wraps round the list, giving n segments. Four points give 0123, 1230, 2301
            // and 3012, so the curve closes without a seam.
            const auto at = [&](int64_t i) { return v[static_cast<size_t>(((i % n) + n) % n)]; };
            for (int64_t i = 2; i <= n + 1; ++i) pen.Curve(kBSpline, at(i - 2), at(i - 1), at(i), at(i + 1));
            return;
        }
        if (m_connect == kBreak) {
            // Each run of up to four points is a spline of its own: six points give a run of four
            // and a run of two.
            for (int64_t first = 0; first < n; first += 4)
                DrawClampedSpline(pen, v, static_cast<size_t>(first), std::min<int64_t>(4, n - first));
            return;
        }
        DrawClampedSpline(pen, v, 0, n);
        return;
    default: return;
    }
}
