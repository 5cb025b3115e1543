/*
 * Keeps the fixed table that ties each easing curve's name, id and function together, and answers
 * lookups by any of the three. The curves are pure functions; the powered ones are templates over
 * the exponent and share one power routine. Lookups scan the table from the front and differ on a
 * miss: an unknown id falls back to the straight line, while an unknown name gives null so the
 * caller can tell.
 */
#include "core/Easing.h"

#include <cmath>
#include <iterator>

namespace {
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// The factor is a double already; the power goes by repeated squaring.
template <int N>
double Power(double factor) {
    // For N = 5 (binary 101) result takes factor, skips its square, then takes its fourth power,
    // which makes the fifth.
    double result = 1.0;
    double square = factor;
    for (int n = N; n > 0; n >>= 1) {
        if (n & 1)
            result *= square;
        square *= square;
    }
    return result;
}

double AccSin(double x) { return 1 - std::cos(x * kHalfPi); }
double DecSin(double x) { return std::sin(x * kHalfPi); }
double AccSig(double x) { return 0.5 - 0.5 * std::cos(x * kPi); }
// The halves meet at 0.5, where the sine is 1.
double DecSig(double x) { return x <= 0.5 ? 0.5 * std::sin(x * kPi) : 1 - 0.5 * std::sin(x * kPi); }

template <int N>
double Acc(double x) { return Power<N>(x); }
template <int N>
double Dec(double x) { return 1 - Power<N>(1 - x); }
template <int N>
double AccDec(double x) {
    // The second half mirrors the first: with N = 2, 0.25 gives 0.125 and 0.75 gives 0.875.
    return x <= 0.5 ? Power<N>(2 * x) / 2 : 1 - Power<N>(2 * (1 - x)) / 2;
}
template <int N>
double DecAcc(double x) {
    // Flattest in the middle: with N = 2, 0.25 gives 0.375 and 0.75 gives 0.625.
    return x <= 0.5 ? 0.5 - Power<N>(2 * (0.5 - x)) / 2 : (1 + Power<N>(2 * (x - 0.5))) / 2;
}

const CEasingEntry kEasings[] = {
    {"Linear", 100, EaseLinear},
    {"AccSin", 200, AccSin},      {"Acc2", 201, Acc<2>},        {"Acc3", 202, Acc<3>},
    {"Acc4", 203, Acc<4>},        {"Acc5", 204, Acc<5>},
    {"DecSin", 300, DecSin},      {"Dec2", 301, Dec<2>},        {"Dec3", 302, Dec<3>},
    {"Dec4", 303, Dec<4>},        {"Dec5", 304, Dec<5>},
    {"AccSig", 400, AccSig},      {"AccDec2", 401, AccDec<2>},  {"AccDec3", 402, AccDec<3>},
    {"AccDec4", 403, AccDec<4>},  {"AccDec5", 404, AccDec<5>},
    {"DecSig", 500, DecSig},      {"DecAcc2", 501, DecAcc<2>},  {"DecAcc3", 502, DecAcc<3>},
    {"DecAcc4", 503, DecAcc<4>},  {"DecAcc5", 504, DecAcc<5>},
};
static_assert(std::size(kEasings) == 21);

const CEasingEntry* FindByFunction(EasingFunction curve) {
    for (const CEasingEntry& entry : kEasings)
        if (entry.function == curve)
            return &entry;
    return nullptr;
}
} // namespace

double EaseLinear(double x) { return x; }

std::span<const CEasingEntry> GetEasingTable() { return kEasings; }

// Id 0 read back through GetEasingById becomes EaseLinear, so a function outside the table is not
// restored from its id.
int32_t GetEasingId(EasingFunction curve) {
    const CEasingEntry* entry = curve ? FindByFunction(curve) : nullptr;
    return entry ? entry->id : 0;
}

EasingFunction GetEasingById(int32_t id) {
    for (const CEasingEntry& entry : kEasings)
        if (entry.id == id)
            return entry.function;
    return EaseLinear;
}

std::string GetEasingName(EasingFunction curve) {
    if (!curve)
        return "Linear";
    const CEasingEntry* entry = FindByFunction(curve);
    return entry ? entry->name : "";
}

EasingFunction FindEasingByName(const std::string& name) {
    for (const CEasingEntry& entry : kEasings)
        if (name == entry.name)
            return entry.function;
    return nullptr;
}
