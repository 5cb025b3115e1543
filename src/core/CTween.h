#pragma once
#include "core/CSerializable.h"
#include "core/Easing.h"

#include <cstdint>

// Progress of a timed change. The owner adds each frame's elapsed time to
// `current` and clamps it to `total`; progress moves only at multiples of
// `step` ms (1 = smooth) and is shaped by the easing curve (null = linear).
class CTween : public CSerializable {
public:
    // A step below 1 is an internal fault and ends the program.
    CTween(int32_t step, uint32_t total, EasingFunction easing);
    CTween(const CTween&) = default;
    CTween& operator=(const CTween&) = default;

    void Reset(int32_t step, uint32_t total, EasingFunction easing);

    // 0..1; 1 when `total` is 0 or the tween is finished.
    double GetProgress() const;
    // from + progress * (to - from), rounded half up; `to` once finished.
    // Computed wide, so long durations and large or negative spans neither
    // overflow nor round the wrong way.
    int32_t InterpolateInt(int32_t from, int32_t to) const;
    double Interpolate(double from, double to) const;

    // total, current and step as 4 bytes each, then the easing id.
    void Serialize(CBinaryStream& stream) override;

    uint32_t total;
    uint32_t current = 0;
    int32_t step;
    EasingFunction easing;

private:
    bool IsFinished() const { return total == 0 || current >= total; }
    uint32_t QuantizedCurrent() const;
};
