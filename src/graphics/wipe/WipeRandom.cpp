/*
 * Keeps a block of 624 draws and an index into it, refilled a turn at a time, so long skips and
 * reads go by blocks.
 */
#include "graphics/wipe/WipeRandom.h"
#include "core/CRandom.h"
#include "graphics/wipe/WipeRows.h"

#include <cstring>

void CWipeRandom::Seed(uint32_t seed) {
    CRandom::FillState(seed, m_state);
    m_index = kStateSize;
}

void CWipeRandom::Turn() {
    if (m_index == kUnseeded) Seed(CRandom::kDefaultSeed);
    ChooseNoiseTurn()(m_state, m_words);
    m_index = 0;
}

void CWipeRandom::Skip(int64_t n) {
    if (n <= 0) return;
    const int64_t rest = m_index < kStateSize ? kStateSize - m_index : 0;
    if (n <= rest) {
        m_index += int32_t(n);
        return;
    }
    n -= rest;
    // The loop below bypasses Turn, which would otherwise do this seeding.
    if (m_index == kUnseeded) Seed(CRandom::kDefaultSeed);
    // Turns whose draws are all skipped move the state alone.
    for (; n > kStateSize; n -= kStateSize) ChooseNoiseTurn()(m_state, nullptr);
    // Here n is 1..624: from index 600, Skip(1300) uses 24, passes two turns (1248) and ends at
    // index 28.
    Turn();
    m_index = int32_t(n);
}

void CWipeRandom::Read(int32_t* out, int64_t n) {
    while (n > 0) {
        const int32_t* words;
        // Take stops at the block's end, hence the loop.
        const int32_t count = Take(int32_t(std::min<int64_t>(n, kStateSize)), words);
        std::memcpy(out, words, size_t(count) * sizeof(int32_t));
        out += count;
        n -= count;
    }
}
