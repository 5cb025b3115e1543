/*
 * Scales a vector to length 1, leaving a zero vector unchanged.
 */
#include "core/CVector2.h"

#include <cmath>

void CVector2::Normalize() {
    const double length = std::sqrt(x * x + y * y);
    if (length != 0) {
        x /= length;
        y /= length;
    }
}
