/*
 * Builds and applies 2-D transforms held as 3x3 row-vector matrices. Rotate, Translate and Scale
 * each append an elementary matrix through the shared Product, so the order of calls decides the
 * result. Points go forward through TransformPoint and back through Invert, while the two free
 * functions at the end take a shortcut when the caller's flag says the matrix only translates.
 */
#include "core/CMatrix3.h"

#include "core/MathTables.h"
#include "core/Rect.h"
#include "core/Saturate.h"

#include <algorithm>
#include <cmath>

namespace {
// The result is gathered in a local array because callers pass the same matrix as an operand and
// as `out`; writing directly would overwrite elements still to be read.
void Product(const double a[3][3], const double b[3][3], double out[3][3]) {
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}
} // namespace

CMatrix3::CMatrix3() {
    InitSineTable();
    SetIdentity();
}

void CMatrix3::SetIdentity() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// Divides the cofactors by the determinant; the first row's three cofactors serve both the
// determinant and the inverse's first column. A scale of (2, 4) with translation (6, 8) has
// determinant 8 and inverts to scale (0.5, 0.25) with translation (-3, -2).
void CMatrix3::Invert(CMatrix3& out) const {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0) {
        if (&out != this)
            out = *this;
        return;
    }
    // `out` may be this matrix, so its elements are replaced only after all nine are computed.
    double r[3][3];
    r[0][0] = c00 / det;
    r[1][0] = c01 / det;
    r[2][0] = c02 / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    std::copy(&r[0][0], &r[0][0] + 9, &out.m[0][0]);
}

void CMatrix3::Multiply(const CMatrix3& other) { Product(other.m, m, m); }

void CMatrix3::PostMultiply(const CMatrix3& other) { Product(m, other.m, m); }

void CMatrix3::Rotate(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    Product(m, r, m);
}

void CMatrix3::Translate(double tx, double ty) {
    const double t[3][3] = {{1, 0, 0}, {0, 1, 0}, {tx, ty, 1}};
    Product(m, t, m);
}

// Also scales a translation already present: Translate(10, 0) then Scale(2, 2) leaves an offset of
// 20, the reverse order 10.
void CMatrix3::Scale(double sx, double sy) {
    const double s[3][3] = {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}};
    Product(m, s, m);
}

// Both lengths are checked before any division, so either both rows change or neither does. A row
// (3, 4) becomes (0.6, 0.8); the translation stays.
void CMatrix3::NormalizeAxes() {
    constexpr double kEpsilon = 2.220446049250313e-16;
    const double lengthX = std::hypot(m[0][0], m[0][1]);
    const double lengthY = std::hypot(m[1][0], m[1][1]);
    if (lengthX < kEpsilon || lengthY < kEpsilon)
        return;
    m[0][0] /= lengthX;
    m[0][1] /= lengthX;
    m[1][0] /= lengthY;
    m[1][1] /= lengthY;
}

// The third column is ignored and nothing is divided by it, which is right only while it stays (0,
// 0, 1).
CVector2 CMatrix3::TransformPoint(const CVector2& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]};
}

void CMatrix3::InverseTransformPoint(CVector2& point) const {
    CMatrix3 inverse;
    Invert(inverse);
    point = inverse.TransformPoint(point);
}

void InverseMapPoint(const CMatrix3& matrix, bool translateOnly, double& x, double& y) {
    if (translateOnly) {
        x -= matrix.m[2][0];
        y -= matrix.m[2][1];
        return;
    }
    CVector2 point(x, y);
    matrix.InverseTransformPoint(point);
    x = point.x;
    y = point.y;
}

void MapRectBounds(CIntRect& rect, const CMatrix3& matrix, bool translateOnly) {
    double minX, minY, maxX, maxY;
    if (translateOnly) {
        minX = rect.left + matrix.m[2][0];
        minY = rect.top + matrix.m[2][1];
        maxX = rect.right + matrix.m[2][0];
        maxY = rect.bottom + matrix.m[2][1];
    } else {
        // Rotation or a negative scale can make any corner the extreme one, so all four are
        // mapped.
        const CVector2 corners[4] = {
            matrix.TransformPoint({double(rect.left), double(rect.top)}),
            matrix.TransformPoint({double(rect.right), double(rect.top)}),
            matrix.TransformPoint({double(rect.left), double(rect.bottom)}),
            matrix.TransformPoint({double(rect.right), double(rect.bottom)}),
        };
        minX = maxX = corners[0].x;
        minY = maxY = corners[0].y;
        for (const CVector2& c : corners) {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
    }
    // Rounding goes outwards: edges 10 and 20 moved by 0.5 become 10 and 21.
    rect = {SaturateToInt32(std::floor(minX)), SaturateToInt32(std::floor(minY)),
            SaturateToInt32(std::ceil(maxX)), SaturateToInt32(std::ceil(maxY))};
}
