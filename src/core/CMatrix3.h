#pragma once
#include "core/CVector2.h"

struct CIntRect;

// 3x3 matrix of doubles for 2-D affine transforms. Points are row vectors
// multiplied on the left (p' = p x M): the translation is (m[2][0], m[2][1]),
// and in a product A x B the transform A is applied first.
class CMatrix3 {
public:
    CMatrix3(); // identity
    CMatrix3(const CMatrix3&) = default;
    CMatrix3& operator=(const CMatrix3&) = default;
    virtual ~CMatrix3() = default;

    void SetIdentity();
    // out = inverse of this; a singular matrix (determinant exactly 0) is
    // copied into out unchanged.
    void Invert(CMatrix3& out) const;
    // this = other x this: `other` is applied first.
    void Multiply(const CMatrix3& other);
    // this = this x other: `other` is applied after this.
    void PostMultiply(const CMatrix3& other);
    // this = this x R: (x, y) maps to (x cos + y sin, -x sin + y cos).
    void Rotate(double angle);
    void Translate(double tx, double ty);
    void Scale(double sx, double sy);
    // Scales both axis rows to unit length (drops scale, keeps rotation and
    // shear direction); nothing when either row is shorter than 2^-52.
    void NormalizeAxes();

    CVector2 TransformPoint(const CVector2& point) const;
    // Maps through the inverse; a singular matrix maps the point forward.
    void InverseTransformPoint(CVector2& point) const;

    double m[3][3];
};

// The mapping helpers of draw states: a draw state carries a matrix and a flag
// that is true exactly when the matrix is a pure translation, which lets these
// skip the full product.
void InverseMapPoint(const CMatrix3& matrix, bool translateOnly, double& x, double& y);
// Replaces `rect` by the integer bounds of its image: floor of the smallest
// and ceil of the largest mapped coordinates, so every touched pixel is inside.
void MapRectBounds(CIntRect& rect, const CMatrix3& matrix, bool translateOnly);
