#include "graphics/wipe/WipeRandom.h"
#include "core/CRandom.h"
#include "graphics/wipe/WipeRows.h"

void CWipeRandom::Seed(uint32_t seed) {
    CRandom::FillState(seed, m_state);
    m_index = kStateSize;
}

void CWipeRandom::Turn() {
    if (m_index == kUnseeded) Seed(CRandom::kDefaultSeed);
    ChooseNoiseTurn()(m_state, m_words);
    m_index = 0;
}
