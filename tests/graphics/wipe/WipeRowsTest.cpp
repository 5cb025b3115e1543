#include "WipeFixtures.h"
#include "core/CRandom.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/wipe/BlurRows.h"
#include "graphics/wipe/WipeDrawing.h"
#include "graphics/wipe/WipeRandom.h"
#include "graphics/wipe/WipeRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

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
// The shakes' remainder by multiplication is the remainder of a division for
// every draw and divisor: random ones and both ends of each.
TEST(WipeRows, DrawModuloIsTheRemainder) {
    std::mt19937 rng(97);
    std::vector<int32_t> divisors = {1, 2, 3, 7, 31, 33, 65, 1000, 65536, 999999937, INT32_MAX};
    for (int i = 0; i < 200; ++i) divisors.push_back(int32_t(rng() % 200) + 1);
    for (int i = 0; i < 50; ++i) divisors.push_back(int32_t(rng() >> 1) | 1);
    for (const int32_t divisor : divisors) {
        const wipe_detail::CDrawModulo modulo(divisor);
        std::vector<int32_t> draws = {0, 1, divisor - 1, divisor, INT32_MAX, INT32_MAX - 1};
        for (int i = 0; i < 300; ++i) draws.push_back(int32_t(rng() >> 1));
        for (const int32_t draw : draws) ASSERT_EQ(modulo(draw), draw % divisor) << draw << " % " << divisor;
        // A row of them at once, on every level, the row's length any.
        OnEveryLevel([&] {
            std::vector<int32_t> row = draws;
            const int32_t n = int32_t(row.size()) - int32_t(rng() % 9);
            ChooseDrawModuloRow()(row.data(), n, divisor);
            for (int32_t i = 0; i < int32_t(row.size()); ++i)
                ASSERT_EQ(row[size_t(i)], i < n ? draws[size_t(i)] % divisor : draws[size_t(i)])
                    << draws[size_t(i)] << " % " << divisor << " at " << i;
        });
        // Every multiple of the divisor below 2^31 near where the quotient
        // in doubles could fall short, and its neighbours.
        std::vector<int32_t> edges;
        for (int64_t q : {int64_t(1), int64_t(2), int64_t(INT32_MAX) / divisor, int64_t(INT32_MAX) / divisor / 3})
            for (int64_t delta = -1; delta <= 1; ++delta)
                if (const int64_t x = q * divisor + delta; x >= 0 && x <= INT32_MAX) edges.push_back(int32_t(x));
        OnEveryLevel([&] {
            std::vector<int32_t> row = edges;
            ChooseDrawModuloRow()(row.data(), int32_t(row.size()), divisor);
            for (size_t i = 0; i < row.size(); ++i) ASSERT_EQ(row[i], edges[i] % divisor) << edges[i] << " % " << divisor;
        });
    }
}

// Putting back the unpicked pixels and copying the picked ones give, on
// every level, each pixel as its own mark says: random marks, runs of 24
// alike and one gap, from several offsets and lengths.
TEST(WipeRows, PickedRowsMatchEachPixelsMark) {
    std::mt19937 random(5);
    std::vector<uint32_t> dest(300), saved(300);
    std::vector<uint8_t> marks(300);
    for (uint32_t& p : dest) p = random();
    for (uint32_t& p : saved) p = random();
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i] = i < 100 ? (random() & 1) : i < 200 ? (i / 24) & 1 : i != 250;
    for (int offset : {0, 1, 3, 8}) {
        for (int n : {0, 1, 7, 8, 9, 31, 64, 129, 280}) {
            std::vector<uint32_t> kept = dest, copied = dest;
            for (int i = offset; i < offset + n; ++i) {
                if (!marks[size_t(i)]) kept[size_t(i)] = saved[size_t(i)];
                else copied[size_t(i)] = saved[size_t(i)];
            }
            OnEveryLevel([&] {
                std::vector<uint32_t> got = dest;
                ChooseKeepUnpicked()(got.data() + offset, saved.data() + offset, marks.data() + offset, n);
                EXPECT_EQ(got, kept) << offset << " " << n;
                got = dest;
                ChooseCopyPicked()(got.data() + offset, saved.data() + offset, marks.data() + offset, n);
                EXPECT_EQ(got, copied) << offset << " " << n;
            });
        }
    }
}

// The quadratic blur window's loops give the plain loops' lanes on every
// level: widening with every keep/force/alpha case, steps whose differences
// reach both ends of their range, and divisions whose quotient sits exactly
// on, just below and just above a whole number, for counted weights from 1
// up to the widest window's full weight.
TEST(WipeRows, QuadBlurRowsMatchThePlainRows) {
    std::mt19937 random(11);
    constexpr int32_t kN = 64;
    std::vector<uint32_t> pixels(kN);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t& p : pixels) p = random() & (random() % 3 == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu);
        const uint32_t keep = round % 3 == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        const uint32_t force = round % 4 == 1 ? 0xFF000000u : 0;
        const bool significant = round % 2 == 0;
        std::vector<uint32_t> wantChannels(4 * kN, 7), wantCounts(kN, 7);
        QuadWidenPlain(wantChannels.data(), wantCounts.data(), pixels.data(), kN, keep, force, significant);

        const int32_t lanes = 5 * kN;
        std::vector<uint32_t> taps(6 * size_t(lanes)), state(3 * size_t(lanes));
        for (size_t i = 0; i < taps.size(); ++i) taps[i] = i % 7 == 0 ? 255 * (random() & 1) : random() % 256;
        for (uint32_t& v : state) v = random();
        const uint32_t* tapRows[6];
        for (int t = 0; t < 6; ++t) tapRows[t] = taps.data() + size_t(t) * size_t(lanes);
        const uint32_t weight = 4 * (1 + random() % 256);
        std::vector<uint32_t> wantState = state;
        QuadStepPlain(wantState.data(), tapRows, weight, lanes);

        const uint32_t fullWeight = round == 0 ? 11184896u : 1 + random() % (round < 20 ? 64 : 11184896u);
        std::vector<uint32_t> sums(4 * kN), counts(kN);
        for (int32_t i = 0; i < kN; ++i) {
            const uint32_t counted = i % 9 == 0 ? 0 : i % 9 == 1 ? 1 : 1 + random() % fullWeight;
            counts[size_t(i)] = counted;
            for (int c = 0; c < 4; ++c) {
                const uint32_t by = c == 3 ? fullWeight : counted;
                const uint32_t q = random() % 256;
                const uint32_t rest = by == 0 ? 0 : random() % 3 == 0 ? 0 : random() % 2 ? by - 1 : random() % by;
                sums[4 * size_t(i) + size_t(c)] = by == 0 ? 0 : q * by + rest;
            }
        }
        std::vector<uint32_t> wantCounted(kN), wantFull(kN);
        QuadNormalisePlain(wantCounted.data(), sums.data(), counts.data(), fullWeight, kN);
        QuadNormalisePlain(wantFull.data(), sums.data(), nullptr, fullWeight, kN);

        OnEveryLevel([&] {
            const QuadRows& rows = ChooseQuadRows();
            std::vector<uint32_t> channels(4 * kN, 7), gotCounts(kN, 7);
            rows.widen(channels.data(), gotCounts.data(), pixels.data(), kN, keep, force, significant);
            EXPECT_EQ(channels, wantChannels) << round;
            EXPECT_EQ(gotCounts, wantCounts) << round;
            std::vector<uint32_t> gotState = state;
            rows.step(gotState.data(), tapRows, weight, lanes);
            EXPECT_EQ(gotState, wantState) << round;
            std::vector<uint32_t> out(kN);
            rows.normalise(out.data(), sums.data(), counts.data(), fullWeight, kN);
            EXPECT_EQ(out, wantCounted) << round;
            rows.normalise(out.data(), sums.data(), nullptr, fullWeight, kN);
            EXPECT_EQ(out, wantFull) << round;
        });
    }
}

// Stretched columns read on the wider vector unit as the plain rows read
// them: runs of neighbouring source columns (as a vertical stretch draws
// them, so that groups are read down their columns) and scattered ones,
// steps that move on by less than a row a row, a row exactly, or more,
// columns that start and end inside the rows or cover them, positions held
// inside the picture or reaching past its edges.
TEST(WipeRows, StretchedRowsMatchThePlainRows) {
    std::mt19937 rng(4242);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    OnEveryLevel([&] {
        const StretchedRowsFn rows = ChooseStretchedRows();
        if (!rows) return;
        // The last rounds as wide as a screen: more groups than are planned
        // at once; the very last with steps that change slowly from lane to
        // lane, as across a stretch, so that runs of neighbouring groups
        // planned alike come between groups planned otherwise.
        for (int round = 0; round < 480; ++round) {
            const bool gradual = round >= 440;
            const int32_t width = pick(8, round >= 400 ? 1400 : 200), height = pick(1, 300);
            std::vector<uint32_t> source(size_t(width) * size_t(height));
            for (uint32_t& p : source) p = uint32_t(rng());
            const int32_t n = pick(1, width);
            const int32_t from = pick(0, 40), to = from + pick(1, 70);
            const bool neighbours = pick(0, 3) != 0, covered = pick(0, 2) != 0, inside = pick(0, 3) != 0;
            const int32_t first = pick(0, width - n);
            const size_t lanes = static_cast<size_t>(n);
            std::vector<int32_t> top(lanes), bottom(lanes), sourceX(lanes), step(lanes), position(lanes);
            for (int32_t i = 0; i < n; ++i) {
                const size_t k = size_t(i);
                sourceX[k] = neighbours ? first + i : pick(0, width - 1);
                top[k] = covered ? from - pick(0, 5) : pick(from - 5, to);
                bottom[k] = covered ? to + pick(0, 5) : pick(top[k], to + 5);
                const int32_t kind = pick(0, 5);
                step[k] = kind == 0 ? 65536 : kind == 1 ? 0 : kind < 5 ? pick(30000, 65536) : pick(65537, 140000);
                if (gradual) step[k] = (round % 2 ? 40000 : 70000) + i * (round % 5) * 9;
                // Where the lane's rows stay inside the picture, unless
                // asked otherwise.
                const int64_t span = int64_t(step[k]) * (to - 1 - from);
                const int64_t room = int64_t(height) * 65536 - 1 - span;
                position[k] = inside && room > 0 ? int32_t(std::uniform_int_distribution<int64_t>(0, room)(rng))
                                                 : pick(-200000, height * 65536 + 200000);
                if (gradual)
                    position[k] = int32_t(std::clamp<int64_t>(int64_t(height) * 65536 / 3 + int64_t(i) * (round % 3) * 300,
                                                              0, std::max<int64_t>(room, 0)));
            }
            const size_t outStride = size_t(n) + size_t(pick(0, 9));
            std::vector<uint32_t> fast(outStride * size_t(to - from), 7u), slow = fast;
            std::vector<int32_t> fastPosition = position, slowPosition = position;
            const StretchedLanes fastLanes{top.data(), bottom.data(), sourceX.data(), step.data(), fastPosition.data()};
            const StretchedLanes slowLanes{top.data(), bottom.data(), sourceX.data(), step.data(), slowPosition.data()};
            rows(fastLanes, from, to, n, source.data(), width, height - 1, fast.data(), outStride);
            StretchedRowsPlain(slowLanes, from, to, n, source.data(), width, height - 1, slow.data(), outStride);
            ASSERT_EQ(fast, slow) << "round " << round << " " << width << "x" << height << " lanes " << n << " rows "
                                  << from << ".." << to << (neighbours ? " neighbours" : "")
                                  << (covered ? " covered" : "");
        }
    });
}

// Columns moved whole read on every level as the plain rows read them:
// scattered and neighbouring offsets, rows reaching the picture's first and
// last, lane counts with and without a tail; and a row where only some
// lanes draw (the others, whose reads would fall outside the picture, left
// as they were).
TEST(WipeRows, MovedRowsMatchThePlainRows) {
    std::mt19937 rng(9606);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    OnEveryLevel([&] {
        const MovedRowsFn rows = ChooseMovedRows();
        for (int round = 0; round < 300; ++round) {
            const int32_t width = pick(1, 200), height = pick(1, 120);
            std::vector<uint32_t> source(size_t(width) * size_t(height));
            for (uint32_t& p : source) p = uint32_t(rng());
            const int32_t n = pick(1, 90);
            // Each lane's reach in rows, the rows read staying inside.
            const int32_t reach = pick(0, height - 1);
            const int32_t from = pick(0, height - 1 - reach), to = from + pick(1, height - reach - from);
            const bool neighbours = pick(0, 2) == 0;
            std::vector<int32_t> offset(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                offset[size_t(i)] = pick(0, reach) * width + (neighbours ? (i % width) : pick(0, width - 1));
            const size_t outStride = size_t(n) + size_t(pick(0, 9));
            std::vector<uint32_t> fast(outStride * size_t(to - from), 7u), slow = fast;
            rows(offset.data(), from, to, n, source.data(), width, fast.data(), outStride);
            MovedRowsPlain(offset.data(), from, to, n, source.data(), width, slow.data(), outStride);
            ASSERT_EQ(fast, slow) << "round " << round << " " << width << "x" << height << " lanes " << n;
            // One row y where each lane draws [top, bottom) around it or not;
            // a lane that does not draw reads from the row past the last.
            const int32_t y = pick(0, height - 1);
            std::vector<int32_t> top(offset.size()), bottom(offset.size()), moved(offset.size());
            std::vector<uint32_t> part(static_cast<size_t>(n)), want(static_cast<size_t>(n));
            for (size_t i = 0; i < offset.size(); ++i) {
                const bool draws = pick(0, 2) != 0;
                top[i] = draws ? pick(y - 5, y) : pick(y + 1, y + 6);
                bottom[i] = draws ? pick(y + 1, y + 6) : pick(top[i] - 3, top[i] + 2);
                moved[i] = draws ? int32_t(i % size_t(width)) : height * width;
                part[i] = want[i] = uint32_t(rng());
                if (draws) want[i] = source[size_t(y) * size_t(width) + size_t(moved[i])];
            }
            ChooseMovedRowPart()(moved.data(), top.data(), bottom.data(), y, n, source.data(), width, part.data());
            ASSERT_EQ(part, want) << "round " << round << " row " << y;
        }
    });
}

// Columns moved whole, each lane drawing its own rows, read over many rows
// at once on every level as row after row reads them: runs of neighbouring
// source columns (as the shaken lines show them) moved a few rows apart or
// farther than a group is turned for, scattered columns, lanes that draw
// none of the rows, some or all, over more rows than one band turns, at the
// picture's first and last columns and rows, with and without a tail.
TEST(WipeRows, MovedColumnsMatchRowAfterRow) {
    std::mt19937 rng(9607);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    OnEveryLevel([&] {
        const MovedColumnsFn columns = ChooseMovedColumns();
        if (!columns) return;
        // The last rounds as wide as a screen: many chunks of groups, and
        // groups that read through a chunk's turned rows beside groups
        // that do not.
        for (int round = 0; round < 340; ++round) {
            const bool wide = round >= 300;
            const int32_t width = pick(1, wide ? 1400 : 120), height = pick(1, round % 4 == 0 ? 700 : 120);
            std::vector<uint32_t> source(size_t(width) * size_t(height));
            for (uint32_t& p : source) p = uint32_t(rng());
            const int32_t n = pick(1, wide ? 1400 : 70);
            const int32_t reach = pick(0, 3) == 0 ? pick(0, height - 1) : std::min(height - 1, pick(0, 40));
            const bool neighbours = pick(0, 3) != 0;
            const int32_t firstColumn = pick(0, std::max(0, width - n));
            const int32_t from = pick(-5, height / 2), to = from + pick(1, height + 10);
            std::vector<int32_t> offset(static_cast<size_t>(n)), top(offset.size()), bottom(offset.size());
            for (size_t i = 0; i < offset.size(); ++i) {
                const int32_t column = neighbours ? (firstColumn + int32_t(i)) % width : pick(0, width - 1);
                // Row y shows source row y + move, the rows drawn inside the
                // picture; some lanes draw none, some a part.
                const int32_t move = pick(-reach, reach);
                const int32_t lowest = std::max(0, -move), highest = std::min(height, height - move);
                const int32_t kind = pick(0, 5);
                if (kind == 0 || lowest >= highest) {
                    top[i] = pick(-3, 3);
                    bottom[i] = top[i] - pick(0, 2);
                } else if (kind == 1) {
                    top[i] = pick(lowest, highest - 1);
                    bottom[i] = pick(top[i] + 1, highest);
                } else {
                    top[i] = lowest;
                    bottom[i] = highest;
                }
                offset[i] = move * width + column;
            }
            const size_t outStride = size_t(n) + size_t(pick(0, 9));
            std::vector<uint32_t> fast(outStride * size_t(to - from));
            for (uint32_t& p : fast) p = uint32_t(rng());
            std::vector<uint32_t> slow = fast;
            columns(offset.data(), top.data(), bottom.data(), from, to, n, source.data(), width, fast.data(),
                    outStride);
            MovedColumnsPlain(offset.data(), top.data(), bottom.data(), from, to, n, source.data(), width,
                              slow.data(), outStride);
            ASSERT_EQ(fast, slow) << "round " << round << " " << width << "x" << height << " lanes " << n
                                  << " rows " << from << ".." << to << " reach " << reach
                                  << (neighbours ? " neighbours" : "");
        }
    });
}
