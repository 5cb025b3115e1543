#pragma once
#include "core/CVector3.h"

// 4x4 matrix of doubles for the 3-D scene, row-vector convention like
// CMatrix3: p' = (x, y, z, 1) x M, translation in m[3][0..2], and in A x B the
// transform A is applied first. Angles are radians.
class CMatrix4 {
public:
    CMatrix4(); // identity
    CMatrix4(const CMatrix4&) = default;
    CMatrix4(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
             double m13, double m20, double m21, double m22, double m23, double m30, double m31,
             double m32, double m33);
    CMatrix4& operator=(const CMatrix4&) = default;
    virtual ~CMatrix4() = default;

    void SetIdentity();
    void Assign(const CMatrix4& other);
    // Returns other x this (`other` applied first); this is unchanged.
    CMatrix4 Multiply(const CMatrix4& other) const;
    // this = this x other.
    void PostMultiply(const CMatrix4& other);
    void SetRotationX(double angle);
    void SetRotationY(double angle);
    void SetRotationZ(double angle);
    // this = this x Rz(az) x Rx(ax) x Ry(ay).
    void Rotate(double ax, double ay, double az);
    void Translate(double tx, double ty, double tz);
    void Scale(double sx, double sy, double sz);
    double Determinant() const;
    // out = inverse; a singular matrix is copied into out unchanged.
    void Invert(CMatrix4& out) const;

    void TransformPoint(CVector3& point) const;
    // Through the upper 3x3 of the inverse, without translation.
    void InverseTransformDirection(CVector3& vector) const;
    // (x, y, z, w) x M.
    void TransformVector(const double source[4], double destination[4]) const;

    double m[4][4];
};
