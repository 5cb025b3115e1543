#include "graphics/pixel/SoftLightCurve.h"

#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/PixelPaths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kFractionBits = 24;
constexpr int64_t kOne = int64_t(1) << kFractionBits;
// The channel value of f = 0 and its least value for f < 1.
constexpr int32_t kTop = 255, kBottom = 127;

uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// y = x * 2^24 truncated; x < 32 for every pair, so y fits.
uint32_t Fixed(const SoftLightCurve& curve, int32_t d, int32_t s) {
    const float x = float(SoftLightExponent(s)) * curve.logScaled[d];
    return uint32_t(int32_t(x));
}

int32_t TableByte(const uint8_t* table, int32_t d, int32_t s) {
    return table[size_t(d) * 512 + size_t(SoftLightExponent(s))];
}

// Places the 128 steps of floor(255 * 2^-f) where every pair's byte in the
// table says they must lie, as near their exact places as that allows;
// false when the pairs leave no room or two steps would share a bucket.
bool PlaceSteps(SoftLightCurve& curve, const uint8_t* table) {
    // A pair whose value must be at least m needs f < step[m]; one whose value
    // must be below m needs f >= step[m].
    std::array<int64_t, kTop + 1> below{}, atLeast{};
    below.fill(-1);
    atLeast.fill(kOne);
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t d = 0; d < 256; ++d) {
            const int32_t r = TableByte(table, d, s);
            const uint32_t y = Fixed(curve, d, s);
            const uint32_t n = y >> kFractionBits;
            if (n >= 8) {
                if (r != 0) return false;
                continue;
            }
            const int64_t f = y & (kOne - 1);
            const int32_t low = std::max(r << n, kBottom), high = std::min((r << n) + (1 << n) - 1, kTop);
            if (low > high) return false;
            if (low > kBottom) below[low] = std::max(below[low], f);
            if (high < kTop) atLeast[high + 1] = std::min(atLeast[high + 1], f);
        }
    std::array<int64_t, kTop + 1> step{};
    int64_t previous = 0;
    for (int32_t m = kTop; m > kBottom; --m) {
        // The first f at which 255 * 2^-f drops below m.
        const int64_t exact = int64_t(std::floor(std::log2(255.0 / m) * double(kOne))) + 1;
        if (below[m] + 1 > atLeast[m]) return false;
        step[m] = std::max(std::clamp(exact, below[m] + 1, atLeast[m]), previous);
        if (step[m] > atLeast[m]) return false;
        previous = step[m];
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
    for (int32_t s = 128; s < 256; ++s) {
        const uint32_t bits = FloatBits(float(SoftLightExponent(s)));
        curve->exponentBits[255 - s] = uint8_t(bits >> 16);
    }
    // The layout the rows rely on, for every exponent.
    for (int32_t s = 0; s < 256; ++s) {
        const uint32_t bits = FloatBits(float(SoftLightExponent(s)));
        const uint32_t middle = s < 128 ? uint32_t(255 - s) : curve->exponentBits[255 - s];
        if ((bits & 0xFFFFu) != 0 || bits >> 24 != 0x43u || ((bits >> 16) & 255u) != middle) return nullptr;
    }
    for (int32_t d = 0; d < 256; ++d) {
        const float v = d == 0 ? 0.0625f * float(kOne) : float(std::log2(255.0 / d) / 255.0 * double(kOne));
        curve->logScaled[d] = v;
        const uint32_t bits = FloatBits(v);
        for (int32_t b = 0; b < 4; ++b) curve->logBytes[b][d] = uint8_t(bits >> (8 * b));
    }
    const uint8_t* table = GetSoftLightTable();
    if (!PlaceSteps(*curve, table)) return nullptr;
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
    const uint32_t y = Fixed(curve, d, s);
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
    if (GetVectorLevel() == VectorLevel::Avx2) mix = GetSoftLightMixAvx512();
    return mix ? mix : ChooseTableMix();
}
