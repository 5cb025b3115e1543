#include "graphics/pixel/SoftLightCurve.h"

#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/PixelPaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kFractionBits = 24;
constexpr int64_t kOne = int64_t(1) << kFractionBits;
// The channel value of f = 0 and its least value for f < 1.
constexpr int32_t kTop = 255, kBottom = 127;
// How many moves of logFixed may be made before the curve is given up; the
// engine's table needs 17.
constexpr int32_t kMaxMoves = 256;

// y = x * 2^24; every product stays below 2^32 (checked when built).
uint32_t Fixed(const uint32_t* logFixed, int32_t d, int32_t s) {
    return uint32_t(SoftLightExponent(s)) * logFixed[d];
}

int32_t TableByte(const uint8_t* table, int32_t d, int32_t s) {
    return table[size_t(d) * 512 + size_t(SoftLightExponent(s))];
}

// Where the table's pairs say each step of floor(255 * 2^-f) must lie: a pair
// whose value must be at least m needs f < step[m], one whose value must be
// below m needs f >= step[m], so step[m] lies in (below[m], atLeast[m]].
// The destination byte of the pair that set each bound is kept, so that the
// bounds can be eased by moving that byte's logFixed.
struct StepBounds {
    std::array<int64_t, kTop + 1> below, atLeast;
    std::array<int32_t, kTop + 1> belowByte{}, atLeastByte{};
    // False when some pair's byte cannot come out of any placing of steps.
    bool possible = true;

    // The sum of the overlaps of (below, atLeast], and the step with the
    // largest (0 where none overlaps).
    std::pair<int64_t, int32_t> Overlap() const {
        if (!possible) return {std::numeric_limits<int64_t>::max(), 0};
        int64_t total = 0, largest = 0;
        int32_t worst = 0;
        for (int32_t m = kBottom + 1; m <= kTop; ++m) {
            const int64_t overlap = below[size_t(m)] + 1 - atLeast[size_t(m)];
            if (overlap <= 0) continue;
            total += overlap;
            if (overlap > largest) {
                largest = overlap;
                worst = m;
            }
        }
        return {total, worst};
    }
};

// `pairs` holds the table's byte of every pair at s * 256 + d.
StepBounds FindStepBounds(const uint32_t* logFixed, const uint8_t* pairs) {
    StepBounds bounds;
    bounds.below.fill(-1);
    bounds.atLeast.fill(kOne);
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d) {
            const int32_t r = pairs[size_t(s) * 256 + size_t(d)];
            const uint32_t y = Fixed(logFixed, d, s);
            const uint32_t n = y >> kFractionBits;
            if (n >= 8) {
                if (r != 0) bounds.possible = false;
                continue;
            }
            const int64_t f = y & (kOne - 1);
            const int32_t low = std::max(r << n, kBottom), high = std::min((r << n) + (1 << n) - 1, kTop);
            if (low > high) {
                bounds.possible = false;
                continue;
            }
            if (low > kBottom && f > bounds.below[size_t(low)]) {
                bounds.below[size_t(low)] = f;
                bounds.belowByte[size_t(low)] = d;
            }
            if (high < kTop && f < bounds.atLeast[size_t(high + 1)]) {
                bounds.atLeast[size_t(high + 1)] = f;
                bounds.atLeastByte[size_t(high + 1)] = d;
            }
        }
    return bounds;
}

// Rounding log2(255/d) to whole units of 2^-24 can put a pair whose x lies
// a few units from a step on the wrong side of one from another d. Where the
// bounds of a step overlap, the pair that set its upper bound is moved down
// or the one that set its lower bound up, by one or two units, keeping any
// move that shrinks the total overlap; false (no curve) when no move helps
// or the moves run out.
bool EaseSteps(uint32_t* logFixed, const uint8_t* pairs) {
    StepBounds bounds = FindStepBounds(logFixed, pairs);
    auto [overlap, worst] = bounds.Overlap();
    for (int32_t moves = 0; overlap > 0; ++moves) {
        if (moves == kMaxMoves || !bounds.possible) return false;
        const std::array<std::pair<int32_t, int32_t>, 4> tries = {{{bounds.belowByte[size_t(worst)], -1},
                                                                   {bounds.belowByte[size_t(worst)], -2},
                                                                   {bounds.atLeastByte[size_t(worst)], 1},
                                                                   {bounds.atLeastByte[size_t(worst)], 2}}};
        bool eased = false;
        for (const auto& [d, by] : tries) {
            // d = 0 never sets a bound (its n is at least 8).
            if (d == 0) continue;
            logFixed[d] = uint32_t(int64_t(logFixed[d]) + by);
            StepBounds next = FindStepBounds(logFixed, pairs);
            const auto [nextOverlap, nextWorst] = next.Overlap();
            if (nextOverlap < overlap) {
                bounds = next;
                overlap = nextOverlap;
                worst = nextWorst;
                eased = true;
                break;
            }
            logFixed[d] = uint32_t(int64_t(logFixed[d]) - by);
        }
        if (!eased) return false;
    }
    return bounds.possible;
}

// Places the 128 steps inside their bounds, as near their exact places as
// those allow; false when two steps would share a bucket.
bool PlaceSteps(SoftLightCurve& curve, const StepBounds& bounds) {
    std::array<int64_t, kTop + 1> step{};
    int64_t previous = 0;
    for (int32_t m = kTop; m > kBottom; --m) {
        // The first f at which 255 * 2^-f drops below m.
        const int64_t exact = int64_t(std::floor(std::log2(255.0 / m) * double(kOne))) + 1;
        const int64_t below = bounds.below[size_t(m)], atLeast = bounds.atLeast[size_t(m)];
        if (below + 1 > atLeast) return false;
        step[size_t(m)] = std::max(std::clamp(exact, below + 1, atLeast), previous);
        if (step[size_t(m)] > atLeast) return false;
        previous = step[size_t(m)];
    }
    for (int32_t bucket = 0; bucket < 256; ++bucket) {
        const int64_t start = int64_t(bucket) << 16;
        int32_t passed = 0, inside = 0;
        int64_t at = 0;
        for (int32_t m = kBottom + 1; m <= kTop; ++m) {
            if (step[m] <= start) {
                ++passed;
            } else if (step[m] < start + 65536) {
                ++inside;
                at = step[m];
            }
        }
        if (inside > 1) return false;
        const uint32_t split = inside ? uint32_t(at - start - 1) : 0xFFFFu;
        curve.bucketValue[bucket] = uint8_t(kTop - passed);
        curve.bucketSplit[0][bucket] = uint8_t(split);
        curve.bucketSplit[1][bucket] = uint8_t(split >> 8);
    }
    return true;
}

std::unique_ptr<SoftLightCurve> BuildCurve() {
    auto curve = std::make_unique<SoftLightCurve>();
    // The exponent must be what the rows take it to be.
    for (int32_t s = 0; s < 256; ++s) {
        const int32_t j = SoftLightExponent(s);
        if (s < 128 ? j != 510 - 2 * s : j < 128 || j > 255) return nullptr;
        if (s >= 128) curve->exponentLow[s - 128] = uint8_t(j);
    }
    curve->logFixed[0] = uint32_t(1) << 20;
    for (int32_t d = 1; d < 256; ++d)
        curve->logFixed[d] = uint32_t(std::llround(std::log2(255.0 / d) / 255.0 * double(kOne)));
    // The pairs in the order the steps are searched in, so that each of the
    // many passes over them reads one small array in turn.
    const uint8_t* table = GetSoftLightTable();
    std::vector<uint8_t> pairs(65536);
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d) pairs[size_t(s) * 256 + size_t(d)] = uint8_t(TableByte(table, d, s));
    if (!EaseSteps(curve->logFixed, pairs.data()) || !PlaceSteps(*curve, FindStepBounds(curve->logFixed, pairs.data())))
        return nullptr;
    // The layout the rows rely on: every product below 2^32, the high part
    // in a byte and 0 from 128 up.
    for (int32_t d = 0; d < 256; ++d) {
        const uint32_t log = curve->logFixed[d], high = log >> 16;
        if (uint64_t(log) * 510 > 0xFFFFFFFFu || high > 255 || (d >= 128 && high != 0)) return nullptr;
        curve->logLow[0][d] = uint8_t(log);
        curve->logLow[1][d] = uint8_t(log >> 8);
        if (d < 128) curve->logHigh[d] = uint8_t(high);
    }
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d)
            if (SoftLightCurveChannel(*curve, d, s) != TableByte(table, d, s)) return nullptr;
    return curve;
}

} // namespace

// The row itself lives in a file built for AVX-512; null where the build has
// no such file.
void SoftLightMixAvx512(uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table,
                        const SoftLightCurve& curve);

int32_t SoftLightExponent(int32_t s) { return s >= 128 ? 32640 / s : 2 * (255 - s); }

int32_t SoftLightCurveChannel(const SoftLightCurve& curve, int32_t d, int32_t s) {
    const uint32_t y = Fixed(curve.logFixed, d, s);
    const uint32_t n = y >> kFractionBits, bucket = (y >> 16) & 255u, low = y & 0xFFFFu;
    const uint32_t split = curve.bucketSplit[0][bucket] | uint32_t(curve.bucketSplit[1][bucket]) << 8;
    const uint32_t value = curve.bucketValue[bucket] - (low > split ? 1u : 0u);
    return n >= 16 ? 0 : int32_t(value >> n);
}

const SoftLightCurve* GetSoftLightCurve() {
    static const std::unique_ptr<SoftLightCurve> curve = BuildCurve();
    return curve.get();
}

TableMixFn GetSoftLightMixAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool available = CpuHasAvx512Permutes() && GetSoftLightCurve() != nullptr;
    if (available)
        return [](uint32_t* dest, const uint32_t* source, int32_t n, const uint8_t* table) {
            SoftLightMixAvx512(dest, source, n, table, *GetSoftLightCurve());
        };
#endif
    return nullptr;
}

TableMixFn ChooseSoftLightMix() {
    TableMixFn mix = nullptr;
    if (VectorLevelAtLeast(VectorLevel::Avx512)) mix = GetSoftLightMixAvx512();
    return mix ? mix : ChooseTableMix();
}
