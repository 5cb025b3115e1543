#pragma once
// How the game pages show and place their values.
#include <cmath>
#include <cstdint>
#include <string>

// A value on a slider scaled by `scale`, rounded: floor(value × scale + 0.5).
// Values from a file may be anything: NaN gives 0, and the result stays
// far inside the integers.
inline int32_t SliderPosition(double value, double scale) {
    const double scaled = std::floor(value * scale + 0.5);
    if (!(scaled == scaled)) return 0;
    return static_cast<int32_t>(std::fmax(-1e6, std::fmin(scaled, 1e6)));
}

// A volume factor as whole percent, cut toward zero (the voice list).
inline int32_t TruncatedPercent(double value) {
    const double scaled = std::trunc(value * 100.0);
    if (!(scaled == scaled)) return 0;
    return static_cast<int32_t>(std::fmax(-1e6, std::fmin(scaled, 1e6)));
}

// "%d%".
inline std::string PercentText(int32_t percent) { return std::to_string(percent) + "%"; }

// "×%3.1f", whatever the process locale says about decimal points.
inline std::string SpeedText(double value) {
    const int32_t tenths = SliderPosition(value, 10.0);
    const int32_t whole = tenths / 10, tenth = tenths % 10;
    std::string sign = tenths < 0 ? "-" : "";
    return "×" + sign + std::to_string(whole < 0 ? -whole : whole) + "." + std::to_string(tenth < 0 ? -tenth : tenth);
}
