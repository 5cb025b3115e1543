/*
 * Turns elapsed time into progress and uses it to blend between two values. Each reader tests
 * IsFinished first, which also keeps a zero `total` out of the divisions. Otherwise `current` is
 * rounded down to a multiple of `step`, divided by `total` and shaped by the easing; linear
 * integer blends skip the doubles and stay exact.
 */
#include "core/CTween.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "core/Saturate.h"

#include <cmath>

namespace {
constexpr int kSourceFile = 10362;

void CheckStep(int32_t step, int line) {
    if (step < 1)
        ThrowFatalError(kSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// floor(a / b) for b > 0.
__int128 FloorDiv(__int128 a, __int128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

CTween::CTween(int32_t step_, uint32_t total_, EasingFunction easing_)
    : total(total_), step(step_), easing(easing_) {
    CheckStep(step_, 56);
}

void CTween::Reset(int32_t step_, uint32_t total_, EasingFunction easing_) {
    CheckStep(step_, 94);
    step = step_;
    total = total_;
    easing = easing_;
    current = 0;
}

uint32_t CTween::QuantizedCurrent() const {
    // A step below 1 cannot be stored through the constructor or Reset, but
    // a stored tween may carry one; treat it as smooth rather than dividing by 0.
    const uint32_t quantum = step < 1 ? 1u : static_cast<uint32_t>(step);
    // With step 16, a current of 50 counts as 48.
    return current - current % quantum;
}

double CTween::GetProgress() const {
    // The end is reached whatever the step: with total 100 and step 30, 99 gives 0.9 and 100 gives
    // 1.
    if (IsFinished())
        return 1.0;
    const double t = static_cast<double>(QuantizedCurrent()) / total;
    return easing ? easing(t) : t;
}

int32_t CTween::InterpolateInt(int32_t from, int32_t to) const {
    if (IsFinished())
        return to;
    if (!easing) {
        // Exactly floor(from + q * (to - from) / total + 0.5).
        const __int128 span = static_cast<__int128>(to) - from;
        // From 0 to -5 at 5 of 10: scaled is -25, and floor((-50 + 10) / 20) = -2, which is -2.5
        // rounded half up.
        const __int128 scaled = static_cast<__int128>(from) * total + span * QuantizedCurrent();
        return static_cast<int32_t>(FloorDiv(2 * scaled + total, 2 * static_cast<__int128>(total)));
    }
    const double span = static_cast<double>(to) - static_cast<double>(from);
    return SaturateToInt32(std::floor(from + GetProgress() * span + 0.5));
}

double CTween::Interpolate(double from, double to) const {
    if (IsFinished())
        return to;
    return from + GetProgress() * (to - from);
}

void CTween::Serialize(CBinaryStream& stream) {
    stream.Transfer(total).Transfer(current).Transfer(step);
    // A function pointer means nothing in a stored stream, so an id stands for it; when reading,
    // the 0 is overwritten.
    int32_t id = stream.IsWriting() ? GetEasingId(easing) : 0;
    stream.Transfer(id);
    if (stream.IsReading())
        easing = GetEasingById(id);
}
