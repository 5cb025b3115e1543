#include "graphics/wipe/WipeRandom.h"
#include "graphics/wipe/WipeRows.h"

void CWipeRandom::Seed(uint32_t seed) {
    // Each word takes the high halves of two consecutive congruential steps.
    for (uint32_t& word : m_state) {
        word = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        word |= seed >> 16;
        seed = 69069u * seed + 1u;
    }
    m_index = kStateSize;
}

void CWipeRandom::Turn() {
    if (m_index == kUnseeded) Seed(4357);
    ChooseNoiseTurn()(m_state, m_words);
    m_index = 0;
}
