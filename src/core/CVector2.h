#pragma once

// A 2-D point or direction of doubles.
class CVector2 {
public:
    CVector2() = default;
    CVector2(double x_, double y_) : x(x_), y(y_) {}
    virtual ~CVector2() = default;
    CVector2(const CVector2&) = default;
    CVector2& operator=(const CVector2&) = default;

    // Divides by the length unless it is 0.
    void Normalize();

    double x = 0;
    double y = 0;
};
