// The nine list sort states in a play file: twelve bytes each, in their
// stored order, kind and flag sharing the first word.
#include "CampaignFixture.h"

#include "game/campaign/ListSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Appends the word lowest byte first whatever the host's byte order: 0x00010003 becomes 03 00 01
// 00.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Builds the expected bytes by hand beside the random states, looks for them in the stored play,
// then reads the play back and compares field by field.
TEST_F(CCampaignTest, TheNineSortStatesAreTwelveBytesEachAndSurviveAPlayFile) {
    std::mt19937 random(67);
    for (int round = 0; round < 8; ++round) {
        std::vector<uint8_t> expected;
        for (int i = 0; i < kListSortCount; ++i) {
            CListSortState& state = m_play.listSort[static_cast<size_t>(i)];
            state.sortKind = static_cast<uint16_t>(random() % 15);
            state.sortToggle = random() % 2 == 0;
            // Takes the full 32 bits, so negative counts occur; position below starts at -10 for
            // the same reason.
            state.repeatCount = static_cast<int32_t>(random());
            state.position = static_cast<int32_t>(random() % 1000) - 10;
            // The flag sits just above the 16-bit kind: kind 3 with the flag set gives 0x10003.
            PutWord(expected, state.sortKind | (state.sortToggle ? 0x10000u : 0u));
            PutWord(expected, static_cast<uint32_t>(state.repeatCount));
            PutWord(expected, static_cast<uint32_t>(state.position));
        }
        const std::vector<uint8_t> bytes = StoredBytes(m_play);
        // Searches for the whole run, so the states must lie together without gaps, though their
        // offset is left open.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()), bytes.end()) << round;
        CPlayData loaded;
        loaded.NewGame(m_database, m_share);
        ReadStored(bytes, loaded);
        for (size_t i = 0; i < m_play.listSort.size(); ++i) {
            const CListSortState& a = m_play.listSort[i];
            const CListSortState& b = loaded.listSort[i];
            EXPECT_EQ(std::tie(a.sortKind, a.sortToggle, a.repeatCount, a.position),
                      std::tie(b.sortKind, b.sortToggle, b.repeatCount, b.position))
                << round << " " << i;
        }
    }
}

} // namespace
