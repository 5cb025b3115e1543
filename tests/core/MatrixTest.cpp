/*
 * Checks the 3x3 and 4x4 matrices and the small vector types by sending known points through them
 * and comparing with results worked by hand. Points are row vectors, so a builder called later on
 * a matrix acts later on the point. The tests share no state. Singular matrices, zero-length axes
 * and coordinates beyond the integer range get their own checks, because they must still leave a
 * defined result.
 */
#include "core/CMatrix3.h"
#include "core/CMatrix4.h"
#include "core/Rect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The tolerance is needed because cos(M_PI / 2) is not exactly 0 in floating point.
void ExpectPoint(const CVector2& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
}
// Fills the matrix row by row from a flat list. The copy has no bounds check, so the list must not
// exceed nine numbers.
CMatrix3 Make3(std::initializer_list<double> values) {
    CMatrix3 m;
    std::copy(values.begin(), values.end(), &m.m[0][0]);
    return m;
}
} // namespace

TEST(CMatrix3, BuildersFollowTheRowVectorOrder) {
    CMatrix3 rotate;
    rotate.Rotate(M_PI / 2);
    ExpectPoint(rotate.TransformPoint({1, 0}), 0, -1);

    CMatrix3 translateThenScale;
    translateThenScale.Translate(10, 0);
    translateThenScale.Scale(2, 2);
    // Translate first: (1, 1) becomes (11, 1), then (22, 2). The reverse order below gives (2, 2),
    // then (12, 2).
    ExpectPoint(translateThenScale.TransformPoint({1, 1}), 22, 2);
    CMatrix3 scaleThenTranslate;
    scaleThenTranslate.Scale(2, 2);
    scaleThenTranslate.Translate(10, 0);
    ExpectPoint(scaleThenTranslate.TransformPoint({1, 1}), 12, 2);

    // Multiply puts the argument first, PostMultiply last.
    CMatrix3 t, s;
    t.Translate(10, 0);
    s.Scale(2, 2);
    CMatrix3 pre = s;
    pre.Multiply(t);
    ExpectPoint(pre.TransformPoint({1, 1}), 22, 2);
    CMatrix3 post = s;
    post.PostMultiply(t);
    ExpectPoint(post.TransformPoint({1, 1}), 12, 2);
}

TEST(CMatrix3, InverseAndSingular) {
    CMatrix3 m;
    m.Rotate(0.3);
    m.Scale(2, 0.5);
    m.Translate(7, -3);
    CVector2 p = m.TransformPoint({3, 4});
    m.InverseTransformPoint(p);
    ExpectPoint(p, 3, 4);

    // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0. Invert then hands
    // back the source matrix unchanged.
    const CMatrix3 singular = Make3({1, 2, 0, 2, 4, 0, 5, 6, 1});
    CMatrix3 out;
    singular.Invert(out);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ((&out.m[0][0])[i], (&singular.m[0][0])[i]);
    CVector2 q(1, 1);
    singular.InverseTransformPoint(q); // maps forward
    // x = 1*1 + 1*2 + 5 = 8 and y = 1*2 + 1*4 + 6 = 12, the forward mapping.
    ExpectPoint(q, 8, 12);
}

TEST(CMatrix3, NormalizeAxes) {
    CMatrix3 m = Make3({3, 0, 0, 0, 4, 0, 0, 0, 1});
    m.NormalizeAxes();
    ExpectPoint(m.TransformPoint({1, 1}), 1, 1);
    CMatrix3 zeroRow = Make3({0, 0, 0, 0, 4, 0, 0, 0, 1});
    zeroRow.NormalizeAxes();
    // One zero-length row stops the whole call: the valid second row keeps its 4 instead of
    // becoming 1.
    EXPECT_EQ(zeroRow.m[1][1], 4);
}

TEST(CMatrix3, DrawStateMapping) {
    CMatrix3 half;
    half.Translate(0.5, 0.5);
    CIntRect rect{0, 0, 10, 10};
    MapRectBounds(rect, half, true);
    // The bounds grow outward to whole numbers: 0.5 goes down to 0 and 10.5 up to 11. Both flag
    // values must agree for a pure translation.
    EXPECT_EQ(rect, (CIntRect{0, 0, 11, 11}));
    rect = {0, 0, 10, 10};
    MapRectBounds(rect, half, false);
    EXPECT_EQ(rect, (CIntRect{0, 0, 11, 11}));

    CMatrix3 rotate;
    rotate.Rotate(M_PI / 4);
    rect = {0, 0, 10, 10};
    MapRectBounds(rect, rotate, false);
    // The corners land on (0, 0), (7.07, -7.07), (7.07, 7.07) and (14.14, 0), and rounding outward
    // gives this rectangle.
    EXPECT_EQ(rect, (CIntRect{0, -8, 15, 8}));

    CMatrix3 huge;
    huge.Scale(1e12, 1e12);
    rect = {-5, -5, 5, 5};
    MapRectBounds(rect, huge, false); // saturates, no overflow
    EXPECT_EQ(rect, (CIntRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));

    double x = 5, y = 5;
    InverseMapPoint(half, true, x, y);
    EXPECT_EQ(x, 4.5);
    EXPECT_EQ(y, 4.5);
    CMatrix3 scale;
    scale.Scale(2, 4);
    // Works in place on the 4.5 left by the call above: 4.5 / 2 = 2.25 and 4.5 / 4 = 1.125.
    InverseMapPoint(scale, false, x, y);
    EXPECT_NEAR(x, 2.25, 1e-12);
    EXPECT_NEAR(y, 1.125, 1e-12);
}

TEST(CMatrix4, RotationOrderInverseAndDeterminant) {
    CMatrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    CMatrix4 same = m;
    same.Rotate(0, 0, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((&same.m[0][0])[i], (&m.m[0][0])[i]);
    EXPECT_NEAR(m.Determinant(), 0, 1e-9);

    // Rotate applies z, then x, then y.
    CMatrix4 r;
    r.Rotate(M_PI / 2, M_PI / 2, M_PI / 2);
    CVector3 p(1, 0, 0);
    r.TransformPoint(p);
    CMatrix4 rz, rx, ry;
    rz.SetRotationZ(M_PI / 2);
    rx.SetRotationX(M_PI / 2);
    ry.SetRotationY(M_PI / 2);
    CVector3 q(1, 0, 0);
    rz.TransformPoint(q);
    rx.TransformPoint(q);
    ry.TransformPoint(q);
    EXPECT_NEAR(p.x, q.x, 1e-12);
    EXPECT_NEAR(p.y, q.y, 1e-12);
    EXPECT_NEAR(p.z, q.z, 1e-12);
    CVector3 zOnly(1, 0, 0);
    rz.TransformPoint(zOnly);
    // This pins the direction of turn: a positive angle takes +x to +y here, while
    // CMatrix3::Rotate takes it to -y.
    EXPECT_NEAR(zOnly.y, 1, 1e-12);

    // The 0.5 in the last column makes this more than a rotation, scale and translation, so the
    // full 4x4 inverse is exercised.
    CMatrix4 t(2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0.5, 5, -2, 1, 1);
    EXPECT_NEAR(t.Determinant(), 17.5, 1e-12);
    CMatrix4 inverse;
    t.Invert(inverse);
    const CMatrix4 product = inverse.Multiply(t); // t x inverse
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product.m[i][j], i == j ? 1 : 0, 1e-12) << i << j;

    CMatrix4 moved;
    moved.Translate(1, 2, 3);
    moved.Scale(2, 2, 2);
    CVector3 point(1, 1, 1);
    moved.TransformPoint(point);
    // Translation comes before scale: (1+1)*2 = 4, (1+2)*2 = 6, (1+3)*2 = 8.
    EXPECT_FALSE(CVector3::NotEqual(point, CVector3(4, 6, 8)));
    CVector3 direction(2, 2, 2);
    moved.InverseTransformDirection(direction); // scale undone, translation ignored
    EXPECT_FALSE(CVector3::NotEqual(direction, CVector3(1, 1, 1)));
    // A fourth component of 0 switches the translation off, so only the scale by 2 shows.
    const double source[4] = {1, 1, 1, 0};
    double destination[4];
    moved.TransformVector(source, destination);
    EXPECT_EQ(destination[0], 2);
    EXPECT_EQ(destination[3], 0);

    CMatrix4 singular(m);
    CMatrix4 out;
    singular.Invert(out);
    EXPECT_FALSE(CVector3::NotEqual({out.m[3][0], out.m[3][1], out.m[3][2]}, {13, 14, 15}));
}

TEST(CVector3, CrossNormalize) {
    const CVector3 z = CVector3::Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_FALSE(CVector3::NotEqual(z, {0, 0, 1}));
    EXPECT_TRUE(CVector3::NotEqual(z, {0, 0, -1}));
    EXPECT_FALSE(CVector3::NotEqual(CVector3::Negate(z), CVector3::Subtract({0, 0, 0}, z)));
    CVector3 v(3, 0, 4);
    v.Normalize();
    EXPECT_FALSE(CVector3::NotEqual(v, {0.6, 0, 0.8}));
    CVector3 tiny(1e-17, 0, 0);
    tiny.Normalize();
    // A length this close to zero is left alone, and the zero vector below stays zero instead of
    // becoming NaN.
    EXPECT_EQ(tiny.x, 1e-17);
    CVector2 flat(0, 0);
    flat.Normalize();
    EXPECT_EQ(flat.x, 0);
}
