#pragma once
// The wipe rows written once over a lane type L (see
// graphics/pixel/PixelLanes.h); WipeRowsSse2.cpp and WipeRowsAvx2.cpp
// instantiate them with their own lanes and flags.

#include "graphics/wipe/WipeRows.h"

#include <cstring>

template <class L>
struct CWipeRows {
    using V = typename L::V;
    static constexpr int kPixels = L::kPixels;

    // A vector of words of the turn from the words k, k + 1 and the far
    // word, as wipe_rows::TurnWord computes each.
    static V Turn(V word, V next, V far) {
        using namespace wipe_rows;
        const V y = L::Or(L::And(word, L::Set(int32_t(kUpperMask))), L::And(next, L::Set(int32_t(kLowerMask))));
        const V odd = L::Sub32(L::Zero(), L::And(y, L::Set(1)));
        return L::Xor(L::Xor(far, L::Shr32(y, 1)), L::And(odd, L::Set(int32_t(kMatrixA))));
    }

    // The turn a vector of words a step: the words whose far word lies ahead
    // (k below 227) read the old state, the rest read far words already
    // turned; every step reads its next words before they turn. The last
    // words, which wrap round to word 0, go one by one.
    static void NoiseTurn(uint32_t* state, int32_t* words) {
        using namespace wipe_rows;
        constexpr int32_t kNear = kStateSize - kShift;
        static_assert(kStateSize % kPixels == 0);
        int32_t k = 0;
        for (; k + kPixels <= kNear; k += kPixels)
            L::Store(state + k, Turn(L::Load(state + k), L::Load(state + k + 1), L::Load(state + k + kShift)));
        for (; k < kNear; ++k) TurnWord(state, k);
        for (; k + kPixels < kStateSize; k += kPixels)
            L::Store(state + k, Turn(L::Load(state + k), L::Load(state + k + 1), L::Load(state + k - kNear)));
        for (; k < kStateSize; ++k) TurnWord(state, k);
        if (!words) return;
        const V b = L::Set(int32_t(0x9D2C5680u)), c = L::Set(int32_t(0xEFC60000u));
        const V low = L::Set(int32_t(kLowerMask));
        for (k = 0; k < kStateSize; k += kPixels) {
            V y = L::Load(state + k);
            y = L::Xor(y, L::Shr32(y, 11));
            y = L::Xor(y, L::And(L::Shl32(y, 7), b));
            y = L::Xor(y, L::And(L::Shl32(y, 15), c));
            y = L::Xor(y, L::Shr32(y, 18));
            L::Store(words + k, L::And(y, low));
        }
    }

    // A vector of pixels put back where their marks are 0.
    static void KeepMarked(uint32_t* dest, const uint32_t* saved, typename L::Marks marks) {
        L::Store(dest, L::Select(L::Unmarked(marks), L::Load(saved), L::Load(dest)));
    }

    static typename L::Marks MarksAt(const uint8_t* picked) {
        typename L::Marks marks;
        std::memcpy(&marks, picked, sizeof marks);
        return marks;
    }

    static void CopyPicked(uint32_t* dest, const uint32_t* source, const uint8_t* picked, int32_t n) {
        constexpr typename L::Marks kAllPicked = typename L::Marks(0x0101010101010101ull);
        int32_t i = 0;
        // A vector picked throughout is copied, one with none passed over,
        // any other mixed with the destination by its marks.
        for (; i + kPixels <= n; i += kPixels) {
            const typename L::Marks marks = MarksAt(picked + i);
            if (marks == kAllPicked) L::Store(dest + i, L::Load(source + i));
            else if (marks != 0)
                L::Store(dest + i, L::Select(L::Unmarked(marks), L::Load(dest + i), L::Load(source + i)));
        }
        CopyPickedPlain(dest + i, source + i, picked + i, n - i);
    }

    static void KeepUnpicked(uint32_t* dest, const uint32_t* saved, const uint8_t* picked, int32_t n) {
        constexpr typename L::Marks kAllPicked = typename L::Marks(0x0101010101010101ull);
        int32_t i = 0;
        // Four vectors' marks a step: a run picked throughout is passed over,
        // any other put back a vector at a time without a test each (within
        // a run of mixed marks such tests go either way).
        const V ones = L::Set8(1);
        for (; i + 4 * kPixels <= n; i += 4 * kPixels) {
            if (L::MaskBytes(L::Eq8(L::Load(picked + i), ones)) == L::kAllBytes) continue;
            for (int32_t j = i; j < i + 4 * kPixels; j += kPixels) KeepMarked(dest + j, saved + j, MarksAt(picked + j));
        }
        for (; i + kPixels <= n; i += kPixels) {
            const typename L::Marks marks = MarksAt(picked + i);
            if (marks != kAllPicked) KeepMarked(dest + i, saved + i, marks);
        }
        KeepUnpickedPlain(dest + i, saved + i, picked + i, n - i);
    }
};
