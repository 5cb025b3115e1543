#include "core/CRandom.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/wipe/WipeRandom.h"
#include "graphics/wipe/WipeRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Runs `check` on every vector level the processor has.
template <class F>
void OnEveryLevel(F check) {
    const VectorLevel best = GetBestVectorLevel();
    for (int level = 0; level <= int(best); ++level) {
        ForceVectorLevel(VectorLevel(level));
        SCOPED_TRACE(level);
        check();
    }
    ForceVectorLevel(best);
}

} // namespace

// The bulk generator gives the engine generator's draws, whichever way they
// are taken (one at a time, skipped one by one or in runs, read in runs) and
// on every level, across several turns of the state and from the
// never-seeded start.
TEST(WipeRows, BulkNoiseIsTheEngineSequence) {
    OnEveryLevel([] {
        for (const uint32_t seed : {0u, 1u, 4357u, 12845u, 0x80000000u, 0xFFFFFFFFu}) {
            CRandom engine;
            CWipeRandom bulk;
            engine.Seed(seed);
            bulk.Seed(seed);
            std::mt19937 how(seed);
            for (int done = 0; done < 5000;) {
                const uint32_t kind = how() % 4;
                if (kind == 0) {
                    ASSERT_EQ(bulk.Next(), engine.Next()) << seed << " at " << done;
                    ++done;
                } else if (kind == 1) {
                    bulk.Skip();
                    engine.Skip();
                    ++done;
                } else if (kind == 2) {
                    // Runs skipped whole, across turns or within one.
                    const int64_t n = how() % 1500;
                    bulk.Skip(n);
                    for (int64_t i = 0; i < n; ++i) engine.Skip();
                    done += int(n);
                } else {
                    const int32_t* words;
                    const int32_t n = bulk.Take(1 + int32_t(how() % 700), words);
                    ASSERT_GE(n, 1);
                    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(words[i], engine.Next()) << seed << " at " << done + i;
                    done += n;
                }
            }
        }
        CRandom engine;
        CWipeRandom bulk;
        for (int i = 0; i < 1300; ++i) ASSERT_EQ(bulk.Next(), engine.Next()) << "unseeded at " << i;
        // Skipped from the never-seeded start, then read in a run.
        for (const int64_t n : {0, 1, 623, 624, 625, 1248, 2000}) {
            CRandom fresh;
            CWipeRandom skipped;
            for (int64_t i = 0; i < n; ++i) fresh.Skip();
            skipped.Skip(n);
            int32_t words[700];
            skipped.Read(words, 700);
            for (int i = 0; i < 700; ++i) ASSERT_EQ(words[i], fresh.Next()) << "skipped " << n << " at " << i;
        }
    });
}

// Putting back the unpicked pixels gives the plain row's pixels on every
// level, at odd lengths and offsets, with marks scattered, in short runs and
// in a long run with one gap.
TEST(WipeRows, KeepUnpickedRowsMatchThePlainRow) {
    std::mt19937 random(5);
    std::vector<uint32_t> dest(300), saved(300);
    std::vector<uint8_t> marks(300);
    for (uint32_t& p : dest) p = random();
    for (uint32_t& p : saved) p = random();
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i] = i < 100 ? (random() & 1) : i < 200 ? (i / 24) & 1 : i != 250;
    for (int offset : {0, 1, 3, 8}) {
        for (int n : {0, 1, 7, 8, 9, 31, 64, 129, 280}) {
            std::vector<uint32_t> want = dest;
            KeepUnpickedPlain(want.data() + offset, saved.data() + offset, marks.data() + offset, n);
            OnEveryLevel([&] {
                std::vector<uint32_t> got = dest;
                ChooseKeepUnpicked()(got.data() + offset, saved.data() + offset, marks.data() + offset, n);
                EXPECT_EQ(got, want) << offset << " " << n;
            });
        }
    }
}
