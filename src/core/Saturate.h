#pragma once
#include <cstdint>

// A double truncated toward zero into int32_t, saturating at the ends (and 0
// for NaN) instead of the undefined out-of-range conversion.
inline int32_t SaturateToInt32(double v) {
    if (v != v)
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}
