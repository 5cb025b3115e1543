/*
 * Does coordinate-wise arithmetic on 3-D vectors; the static functions return new values, while
 * Normalize changes its own object.
 */
#include "core/CVector3.h"

#include <cmath>

CVector3 CVector3::Subtract(const CVector3& a, const CVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

CVector3 CVector3::Negate(const CVector3& v) { return {-v.x, -v.y, -v.z}; }

// Operand order sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), swapped (0,0,-1).
CVector3 CVector3::Cross(const CVector3& a, const CVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool CVector3::NotEqual(const CVector3& a, const CVector3& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

void CVector3::Normalize() {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length < 2.220446049250313e-16)
        return;
    x /= length;
    y /= length;
    z /= length;
}
