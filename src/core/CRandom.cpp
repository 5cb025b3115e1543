/*
 * A 32-bit Mersenne Twister that produces its state words in blocks. Seeding only fills the state
 * and marks it spent, so the first draw regenerates it, and a new block is built whenever the last
 * one is used up. Draws of every kind go through NextWord, so each moves the sequence on by one
 * word.
 */
#include "core/CRandom.h"

namespace {
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
} // namespace

void CRandom::Seed(uint32_t seed) {
    FillState(seed, m_state);
    m_index = kStateSize;
}

void CRandom::FillState(uint32_t seed, uint32_t (&state)[kStateSize]) {
    // Each word takes the high halves of two consecutive congruential steps.
    for (uint32_t& word : state) {
        word = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        word |= seed >> 16;
        seed = 69069u * seed + 1u;
    }
}

void CRandom::Regenerate() {
    if (m_index == kUnseeded)
        Seed(kDefaultSeed);
    // Works in place: from k = 227 the shifted index wraps, 227 + 397 = 624 giving word 0, which
    // is already new.
    for (int k = 0; k < kStateSize; ++k) {
        const uint32_t y = (m_state[k] & kUpperMask) | (m_state[(k + 1) % kStateSize] & kLowerMask);
        m_state[k] = m_state[(k + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

uint32_t CRandom::NextWord() {
    if (m_index >= kStateSize)
        Regenerate();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t CRandom::Next() { return static_cast<int32_t>(NextWord() & 0x7FFFFFFFu); }

void CRandom::Skip() { NextWord(); }

CRandom& GetGlobalRandom() {
    static CRandom generator;
    return generator;
}
