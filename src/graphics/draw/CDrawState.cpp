/*
 * Maps points and rectangles through an affine matrix that carries an opacity, and builds such
 * states from placements. With translateOnly set, mapping just adds the translation; otherwise
 * rectangles become the bounding box of their four mapped corners. CTransformBlock caches its
 * built state and rebuilds the matrix when dirty is set.
 */
#include "graphics/draw/CDrawState.h"

#include "core/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// About 2.2e-16 and absolute, so comparisons with 1 are nearly exact: a scale off by 1e-15 already
// counts as scaled.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

bool NearlyEqual(double a, double b) { return std::fabs(a - b) < kEpsilon; }

// floor(v + 0.5) as an int32; beyond the range (or not a number) the nearest
// end, so a far-off transform never converts an out-of-range double.
int32_t RoundToInt(double v) {
    const double r = std::floor(v + 0.5);
    // The negated test also catches not-a-number, which r == r then tells apart: it gives 0, a low
    // value the minimum.
    if (!(r > -2147483648.0)) return r == r ? std::numeric_limits<int32_t>::min() : 0;
    if (r > 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

void Bounds(const CDrawState& s, double left, double top, double right, double bottom, double out[4]) {
    const double xs[4] = {left, left, right, right};
    const double ys[4] = {top, bottom, top, bottom};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Rotation or a negative scale can make any corner the extreme one, so all four are mapped.
    // Corner 0 seeds the box; the zeros above would otherwise pull it to the origin.
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        s.TransformPoint(x, y);
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    out[0] = minX, out[1] = minY, out[2] = maxX, out[3] = maxY;
}
} // namespace

void CDrawState::Assign(const CDrawState& other) {
    if (&other != this) std::copy(&other.m[0][0], &other.m[0][0] + 9, &m[0][0]);
    opacity = other.opacity;
    translateOnly = other.translateOnly;
}

void CDrawState::Compose(const CDrawState& other) {
    if (translateOnly && other.translateOnly) {
        m[2][0] += other.m[2][0];
        m[2][1] += other.m[2][1];
    } else {
        Multiply(other);
        translateOnly = false;
    }
    opacity *= other.opacity;
}

void CDrawState::TransformPoint(double& x, double& y) const {
    if (translateOnly) {
        x += m[2][0];
        y += m[2][1];
        return;
    }
    // Both sums are finished before x is overwritten, because ny needs the old x.
    const double nx = x * m[0][0] + y * m[1][0] + m[2][0];
    const double ny = x * m[0][1] + y * m[1][1] + m[2][1];
    x = nx;
    y = ny;
}

void CDrawState::TransformRect(CIntRect& rect) const {
    if (translateOnly) {
        // Edges shift by one amount, so the size survives: 0..10 moved by 0.5 becomes 1..11.
        rect.left = RoundToInt(rect.left + m[2][0]);
        rect.top = RoundToInt(rect.top + m[2][1]);
        rect.right = RoundToInt(rect.right + m[2][0]);
        rect.bottom = RoundToInt(rect.bottom + m[2][1]);
        return;
    }
    double b[4];
    Bounds(*this, rect.left, rect.top, rect.right, rect.bottom, b);
    rect = {RoundToInt(b[0]), RoundToInt(b[1]), RoundToInt(b[2]), RoundToInt(b[3])};
}

void CDrawState::TransformRectF(CRealRect& rect) const {
    if (translateOnly) {
        rect.left += m[2][0];
        rect.top += m[2][1];
        rect.right += m[2][0];
        rect.bottom += m[2][1];
        return;
    }
    double b[4];
    Bounds(*this, rect.left, rect.top, rect.right, rect.bottom, b);
    rect = {b[0], b[1], b[2], b[3]};
}

int32_t CDrawState::ScaleAlpha(int32_t alpha) const { return RoundToInt(alpha * opacity); }

uint32_t CDrawState::GetAlpha() const {
    const double a = std::floor(opacity * 255.0 + 0.5);
    if (!(a > 0)) return 0;
    return a >= 255 ? 255u : static_cast<uint32_t>(a);
}

bool CDrawState::IsVisible() const {
    if (std::fabs(opacity) < kEpsilon) return false;
    // All four entries must vanish; a scale of 0 by 1 still counts as visible.
    return !(std::fabs(m[0][0]) < kEpsilon && std::fabs(m[1][0]) < kEpsilon && std::fabs(m[0][1]) < kEpsilon &&
             NearlyEqual(m[1][1], 0));
}

bool CDrawState::IsUnscaled() const {
    if (translateOnly) return true;
    return std::fabs(m[0][0] - 1) < kEpsilon && std::fabs(m[1][0]) < kEpsilon && std::fabs(m[0][1]) < kEpsilon &&
           NearlyEqual(m[1][1], 1);
}

bool CDrawState::IsRotated() const {
    // Normalizing takes the scale out: (2, 0) becomes (1, 0) and passes, while (-2, 0) becomes
    // (-1, 0) and counts as rotated.
    CVector2 xAxis(m[0][0], m[0][1]);
    xAxis.Normalize();
    if (std::fabs(xAxis.x - 1) >= kEpsilon) return true;
    CVector2 yAxis(m[1][0], m[1][1]);
    yAxis.Normalize();
    return std::fabs(yAxis.y - 1) >= kEpsilon;
}

CDrawState InvertDrawState(const CDrawState& state) {
    // The copy supplies opacity and flag; the flag stays right because the inverse of a pure
    // translation is one too.
    CDrawState inverse(state);
    state.Invert(inverse);
    return inverse;
}

CTransformBlock::CTransformBlock(double x_, double y_, double opacity_, double scaleX_, double scaleY_,
                                 double rotation_) {
    Set(x_, y_, opacity_, scaleX_, scaleY_, rotation_);
}

void CTransformBlock::Set(double x_, double y_, double opacity_, double scaleX_, double scaleY_, double rotation_) {
    x = x_, y = y_, opacity = opacity_, scaleX = scaleX_, scaleY = scaleY_, rotation = rotation_;
    dirty = true;
    m_cached = CDrawState();
}

CDrawState CTransformBlock::GetDrawState() {
    // Written only when it changed: once brought up to date, the block is
    // only read, and threads drawing the same decor may ask at once.
    if (m_cached.opacity != opacity) m_cached.opacity = opacity;
    if (dirty) {
        m_cached.SetIdentity();
        const bool unscaled = scaleX == 1.0 && scaleY == 1.0;
        // The order matters: with scale 2, rotation 180 and x = 10, the point (1, 0) goes to (2,
        // 0), (-2, 0) and then (8, 0).
        if (!unscaled) m_cached.Scale(scaleX, scaleY);
        if (rotation != 0.0) m_cached.Rotate(rotation * 0.017453292519943295);
        if (x != 0.0 || y != 0.0) m_cached.Translate(x, y);
        // Exact comparisons match the skipped steps above, so the flag is set only over an
        // untouched identity; a rotation of 360 clears it.
        m_cached.translateOnly = unscaled && rotation == 0.0;
        dirty = false;
    }
    return m_cached;
}
