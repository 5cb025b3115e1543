#pragma once

// A 3-D point or direction of doubles.
class CVector3 {
public:
    CVector3() = default;
    CVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    virtual ~CVector3() = default;
    CVector3(const CVector3&) = default;
    CVector3& operator=(const CVector3&) = default;

    static CVector3 Subtract(const CVector3& a, const CVector3& b);
    static CVector3 Negate(const CVector3& v);
    static CVector3 Cross(const CVector3& a, const CVector3& b);
    // True when any coordinate differs (exact comparison).
    static bool NotEqual(const CVector3& a, const CVector3& b);

    // Divides by the length unless it is below 2^-52.
    void Normalize();

    double x = 0;
    double y = 0;
    double z = 0;
};
