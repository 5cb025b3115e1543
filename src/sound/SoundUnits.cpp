/*
 * Turns linear factors into hundredths of a decibel, with a floor that keeps zero out of the
 * logarithm.
 */
#include "sound/SoundUnits.h"

#include <cmath>

namespace {
constexpr double kSilentFactor = 0.00001;
}

int32_t VolumeFactorToHundredths(double product, bool& silent) {
    // Written as a negation so that NaN also counts as silent.
    if (!(product > kSilentFactor)) {
        silent = true;
        return -10000;
    }
    // A product of 0.5 gives -602.
    const auto v = static_cast<int32_t>(std::trunc(2000.0 * std::log10(product)));
    silent = v == -10000;
    return v;
}

int32_t PanToDirectSound(double pan) {
    const double a = 1.0 - std::fabs(pan);
    int32_t magnitude = 0;
    if (a <= kSilentFactor) magnitude = 10000;
    else if (a != 1.0) magnitude = static_cast<int32_t>(std::trunc(-2000.0 * std::log10(a)));
    return pan >= 0 ? magnitude : -magnitude;
}
