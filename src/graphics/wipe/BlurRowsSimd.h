#pragma once
// The quadratic blur window's loops written once over a lane type L (see
// graphics/pixel/PixelLanes.h); BlurRowsSse2.cpp and BlurRowsAvx2.cpp
// instantiate them with their own lanes and flags.

#include "graphics/wipe/BlurRows.h"

template <class L>
struct CBlurRows {
    using V = typename L::V;
    static constexpr int kPixels = L::kPixels;
    static_assert(kQuadUnit % kPixels == 0);

    // The kPixels pixels of p as 4 * kPixels lanes, in pixel order.
    static void StoreWide(uint32_t* channels, V p) {
        if constexpr (L::kWide) {
            const __m128i lo = _mm256_castsi256_si128(p), hi = _mm256_extracti128_si256(p, 1);
            L::Store(channels, _mm256_cvtepu8_epi32(lo));
            L::Store(channels + 8, _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)));
            L::Store(channels + 16, _mm256_cvtepu8_epi32(hi));
            L::Store(channels + 24, _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8)));
        } else {
            const V zero = L::Zero(), lo = L::UnpackLo8(p, zero), hi = L::UnpackHi8(p, zero);
            L::Store(channels, _mm_unpacklo_epi16(lo, zero));
            L::Store(channels + 4, _mm_unpackhi_epi16(lo, zero));
            L::Store(channels + 8, _mm_unpacklo_epi16(hi, zero));
            L::Store(channels + 12, _mm_unpackhi_epi16(hi, zero));
        }
    }

    static void Widen(uint32_t* channels, uint32_t* counts, const uint32_t* pixels, int32_t n, uint32_t keep,
                      uint32_t force, bool significant) {
        const V keepLanes = L::Set(int32_t(keep)), forceLanes = L::Set(int32_t(force)), one = L::Set(1);
        for (int32_t i = 0; i < n; i += kPixels) {
            V p = L::Or(L::And(L::Load(pixels + i), keepLanes), forceLanes);
            if (significant) {
                const V clear = L::Eq32(L::Shr32(p, 24), L::Zero());
                p = L::AndNot(clear, p);
                L::Store(counts + i, L::AndNot(clear, one));
            }
            StoreWide(channels + 4 * i, p);
        }
    }

    static void Step(uint32_t* state, const uint32_t* const* taps, uint32_t weight, int32_t lanes) {
        uint32_t* first = state;
        uint32_t* second = state + lanes;
        uint32_t* third = state + 2 * lanes;
        // The weight (at most 1024) in the low half of each 32-bit lane, 0 in
        // the high half: one signed 16-bit product per lane of a difference
        // of two lanes, which lies within +-255.
        const V w = L::Set(int32_t(weight));
        for (int32_t l = 0; l < lanes; l += kPixels) {
            const V back = L::MulAdd16(L::Sub32(L::Load(taps[3] + l), L::Load(taps[2] + l)), w);
            const V ahead = L::Add32(L::Load(taps[0] + l), L::Load(taps[1] + l));
            const V behind = L::Add32(L::Load(taps[4] + l), L::Load(taps[5] + l));
            const V a = L::Add32(L::Load(first + l), L::Add32(L::Sub32(ahead, behind), back));
            const V b = L::Add32(L::Load(second + l), a);
            L::Store(first + l, a);
            L::Store(second + l, b);
            L::Store(third + l, L::Add32(L::Load(third + l), b));
        }
    }

    // Each lane's count of its pixel (the pixels of the vector: kPixels / 4).
    static V SpreadCounts(const uint32_t* counts) {
        if constexpr (L::kWide)
            return _mm256_permutevar8x32_epi32(
                _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(counts))),
                _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
        else return L::Set(int32_t(counts[0]));
    }

    // floor(n / d) per lane, for n below 2^32, d from 1 to below 2^24 and
    // quotients up to 255, given about 1 / d. The float estimate lies within
    // one of the quotient (whatever the processor's reciprocal), so the
    // remainder, exact in 32 bits, lies in [-d, 2d) and tells the step back
    // or forward.
    static V Quotient(V n, V d, V dLess1, typename L::F inverse) {
        const auto f = L::AddF(L::MulF(L::ToFloat(L::Shr32(n, 1)), L::SetF(2.0f)), L::ToFloat(L::And(n, L::Set(1))));
        const V q = L::TruncateF(L::MulF(f, inverse));
        const V rest = L::Sub32(n, L::Mul32(q, d));
        return L::Sub32(L::Add32(q, L::Gt32(L::Zero(), rest)), L::Gt32(rest, dLess1));
    }

    static void Normalise(uint32_t* out, const uint32_t* sums, const uint32_t* counts, uint32_t fullWeight,
                          int32_t n) {
        constexpr int kPerVector = kPixels / 4;
        const V full = L::Set(int32_t(fullWeight)), fullLess1 = L::Set(int32_t(fullWeight - 1));
        const auto fullInverse = L::SetF(1.0f / float(fullWeight));
        const V alphaLanes = L::Eq32(L::And(L::StepLanes(1), L::Set(3)), L::Set(3));
        const auto channel = [&](int32_t i) {
            const V s = L::Load(sums + 4 * i);
            if (!counts) return Quotient(s, full, fullLess1, fullInverse);
            // A pixel whose counted weight is 0 is 0 whatever its lanes
            // divided to.
            const V counted = SpreadCounts(counts + i);
            const V d = L::Select(alphaLanes, full, counted);
            const V q = Quotient(s, d, L::Sub32(d, L::Set(1)), L::RoughReciprocal(L::ToFloat(d)));
            return L::AndNot(L::Eq32(counted, L::Zero()), q);
        };
        for (int32_t i = 0; i < n; i += 2 * kPerVector) {
            const V q0 = channel(i), q1 = channel(i + kPerVector);
            const V bytes = L::Pack16(L::PackSigned32(q0, q1), L::Zero());
            if constexpr (L::kWide)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm256_castsi256_si128(L::template InPixelOrder<2>(bytes)));
            else _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
        }
    }
};
