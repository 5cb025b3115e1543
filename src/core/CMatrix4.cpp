/*
 * Builds, combines, inverts and applies 4x4 transforms. Rotate, Translate and Scale each append a
 * plain matrix through PostMultiply, so it acts after whatever the matrix already holds, while the
 * SetRotation methods replace the contents altogether. Determinant and Invert both work from the
 * minors gathered by CMinors. Products, inverses and transformed vectors are worked out in locals
 * before they are stored, so an operand may also be the output.
 */
#include "core/CMatrix4.h"

#include "core/MathTables.h"

#include <algorithm>
#include <cmath>

namespace {
// PostMultiply passes m as both a and out: without r, writing out would overwrite elements that
// later sums still read.
void Product(const double a[4][4], const double b[4][4], double out[4][4]) {
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    std::copy(&r[0][0], &r[0][0] + 16, &out[0][0]);
}

// The 2x2 minors of the top two rows (s) and the bottom two rows (c), from
// which both the determinant and the inverse follow by Laplace expansion.
struct CMinors {
    // Both arrays take the column pairs in the order 01, 02, 03, 12, 13, 23, so s[k] and c[5-k]
    // cover complementary columns: s[1] uses columns 0 and 2, c[4] columns 1 and 3.
    double s[6], c[6];
    explicit CMinors(const double m[4][4]) {
        s[0] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
        s[1] = m[0][0] * m[1][2] - m[1][0] * m[0][2];
        s[2] = m[0][0] * m[1][3] - m[1][0] * m[0][3];
        s[3] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
        s[4] = m[0][1] * m[1][3] - m[1][1] * m[0][3];
        s[5] = m[0][2] * m[1][3] - m[1][2] * m[0][3];
        c[5] = m[2][2] * m[3][3] - m[3][2] * m[2][3];
        c[4] = m[2][1] * m[3][3] - m[3][1] * m[2][3];
        c[3] = m[2][1] * m[3][2] - m[3][1] * m[2][2];
        c[2] = m[2][0] * m[3][3] - m[3][0] * m[2][3];
        c[1] = m[2][0] * m[3][2] - m[3][0] * m[2][2];
        c[0] = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    }
    double Determinant() const {
        // For a diagonal of 2, 3, 4, 1 only s[0] = 6 and c[5] = 4 are nonzero, giving 24.
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
};
} // namespace

CMatrix4::CMatrix4() {
    InitSineTable();
    SetIdentity();
}

CMatrix4::CMatrix4(double m00, double m01, double m02, double m03, double m10, double m11,
                   double m12, double m13, double m20, double m21, double m22, double m23,
                   double m30, double m31, double m32, double m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {
    InitSineTable();
}

void CMatrix4::SetIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void CMatrix4::Assign(const CMatrix4& other) {
    if (&other != this)
        std::copy(&other.m[0][0], &other.m[0][0] + 16, &m[0][0]);
}

CMatrix4 CMatrix4::Multiply(const CMatrix4& other) const {
    CMatrix4 result;
    Product(other.m, m, result.m);
    return result;
}

void CMatrix4::PostMultiply(const CMatrix4& other) { Product(m, other.m, m); }

void CMatrix4::SetRotationX(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    *this = CMatrix4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

void CMatrix4::SetRotationY(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    *this = CMatrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

// A quarter turn has c near 0 and s = 1, so (1, 0, 0) goes to (0, 1, 0).
void CMatrix4::SetRotationZ(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    *this = CMatrix4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The turns are about the origin, so a translation already in the matrix is turned too. r can be
// reused because each SetRotation call overwrites all its elements.
void CMatrix4::Rotate(double ax, double ay, double az) {
    CMatrix4 r;
    r.SetRotationZ(az);
    PostMultiply(r);
    r.SetRotationX(ax);
    PostMultiply(r);
    r.SetRotationY(ay);
    PostMultiply(r);
}

void CMatrix4::Translate(double tx, double ty, double tz) {
    PostMultiply(CMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1));
}

// Stretches an earlier translation as well: Translate(5, 0, 0) then Scale(2, 2, 2) takes (1, 0, 0)
// to (12, 0, 0), the opposite order to (7, 0, 0).
void CMatrix4::Scale(double sx, double sy, double sz) {
    PostMultiply(CMatrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1));
}

double CMatrix4::Determinant() const { return CMinors(m).Determinant(); }

void CMatrix4::Invert(CMatrix4& out) const {
    const CMinors k(m);
    const double det = k.Determinant();
    // Returning here keeps the division by det away from zero.
    if (det == 0) {
        out.Assign(*this);
        return;
    }
    const double* s = k.s;
    const double* c = k.c;
    const double inv = 1.0 / det;
    // Each element is a signed 3x3 cofactor, transposed and divided by det. Columns 0 and 1 expand
    // along a top row with the bottom minors c, columns 2 and 3 along a bottom row with the top
    // minors s.
    double r[4][4];
    r[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]) * inv;
    r[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]) * inv;
    r[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]) * inv;
    r[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]) * inv;
    r[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]) * inv;
    r[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]) * inv;
    r[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]) * inv;
    r[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]) * inv;
    r[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]) * inv;
    r[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]) * inv;
    r[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]) * inv;
    r[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]) * inv;
    r[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]) * inv;
    r[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]) * inv;
    r[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]) * inv;
    r[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]) * inv;
    std::copy(&r[0][0], &r[0][0] + 16, &out.m[0][0]);
}

// The point counts as w = 1, so row 3 is added whole. Column 3 is not read and nothing is divided
// by w; TransformVector gives the full four components.
void CMatrix4::TransformPoint(CVector3& p) const {
    const double x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const double y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const double z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    p = CVector3(x, y, z);
}

void CMatrix4::InverseTransformDirection(CVector3& v) const {
    CMatrix4 inverse;
    // For a singular matrix this yields the matrix itself, so v then goes through the forward 3x3.
    Invert(inverse);
    const double(&n)[4][4] = inverse.m;
    const double x = v.x * n[0][0] + v.y * n[1][0] + v.z * n[2][0];
    const double y = v.x * n[0][1] + v.y * n[1][1] + v.z * n[2][1];
    const double z = v.x * n[0][2] + v.y * n[1][2] + v.z * n[2][2];
    v = CVector3(x, y, z);
}

void CMatrix4::TransformVector(const double source[4], double destination[4]) const {
    double r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = source[0] * m[0][j] + source[1] * m[1][j] + source[2] * m[2][j] + source[3] * m[3][j];
    std::copy(r, r + 4, destination);
}
