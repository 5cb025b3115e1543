/*
 * Checks the SSE2 and AVX2 forms of six row routines against their plain form, which supplies the
 * expected pixels. A test fills source and destination rows from a generator with a fixed seed,
 * copies the destination, runs the plain row on one copy and the vector row on the other, and
 * compares the two buffers whole. A level is skipped when its getter gives null or the processor
 * lacks it, so a pass on an older machine covers fewer rows. After the loop, the matching chooser
 * must still return a row.
 */
#include "graphics/draw/FadeRows.h"

#include "graphics/pixel/PixelPaths.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

// Every vector level gives the plain row's pixels, on odd lengths and
// offsets, with equal colours sprinkled in, in both alpha arithmetics.
TEST(FadeRows, VectorLevelsEqualPlain) {
    std::mt19937 rng(7);
    const CrossFadeRowFn levels[] = {GetCrossFadeRowSse2(), GetCrossFadeRowAvx2()};
    // needs[l] is the processor level that levels[l] requires, so both arrays must keep the same
    // order; swapped entries could run AVX2 instructions on a processor that has only SSE2.
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    for (int l = 0; l < 2; ++l) {
        if (!levels[l] || GetBestVectorLevel() < needs[l]) continue;
        // An SSE2 register holds four pixels and an AVX2 register eight, so the lengths sit on and
        // around those sizes: 3 is less than one register, 8 is two or one exactly, and 33 leaves
        // a single pixel over at both levels. The offsets move the row's start off the register's
        // alignment.
        for (int n : {1, 3, 4, 7, 8, 9, 15, 33, 100})
            for (int offset : {0, 1, 3})
                for (uint32_t m : {0u, 1u, 127u, 128u, 255u})
                    for (bool alphaFromA : {false, true}) {
                        std::vector<uint32_t> a(n + offset), b(n + offset), d1(n + offset), d2;
                        for (int i = 0; i < n + offset; ++i) {
                            a[i] = rng();
                            // Every fifth pixel of b has the colour of a but an alpha of its own,
                            // so a shortcut for equal colours that forgot the alpha byte would
                            // show up here.
                            b[i] = i % 5 == 0 ? (a[i] & 0x00FFFFFF) | (rng() & 0xFF000000u) : rng();
                            d1[i] = rng();
                        }
                        // Both rows must start from the same random destination. The comparison
                        // also covers the offset pixels in front of the row, so a write before its
                        // start is caught as well as a wrong pixel.
                        d2 = d1;
                        // The two weights add up to 256: m = 0 gives 256 and 0, m = 128 gives 128
                        // and 128, and m = 255 gives 1 and 255.
                        CrossFadeRowPlain(d1.data() + offset, a.data() + offset, b.data() + offset, n, 256 - m, m,
                                          alphaFromA);
                        levels[l](d2.data() + offset, a.data() + offset, b.data() + offset, n, 256 - m, m, alphaFromA);
                        ASSERT_EQ(d1, d2) << l << " " << n << " " << offset << " " << m << " " << alphaFromA;
                    }
    }
    // Stands outside the loop, so it also holds on a machine where both vector levels were
    // skipped.
    EXPECT_NE(ChooseCrossFadeRow(), nullptr);
}

TEST(FadeRows, CrossFadeOpacityLevelsEqualPlain) {
    std::mt19937 rng(10);
    const CrossFadeOpacityRowFn levels[] = {GetCrossFadeOpacityRowSse2(), GetCrossFadeOpacityRowAvx2()};
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    // (q, progress): the weights as the loop derives them, wA + wB ≤ q.
    const std::pair<uint32_t, double> weights[] = {{0, 0.5}, {1, 0.3}, {128, 0.5}, {200, 0.0}, {254, 1.0}, {255, 0.7}};
    for (int l = 0; l < 2; ++l) {
        if (!levels[l] || GetBestVectorLevel() < needs[l]) continue;
        for (int n : {1, 3, 4, 7, 8, 9, 15, 33, 100})
            for (int offset : {0, 1, 3})
                for (auto [q, progress] : weights) {
                    // Both weights are cut down separately, so their sum can fall short of q. With
                    // q = 255 and progress 0.7 they are 76 and 178, together 254; with q = 1 and
                    // progress 0.3 both become 0; with q = 128 and progress 0.5 they are 64 and
                    // 64, exactly q.
                    const uint32_t wA = uint32_t((255 - 255 * progress) * q / 255), wB = uint32_t(255 * progress * q / 255);
                    std::vector<uint32_t> a(n + offset), b(n + offset), d1(n + offset), d2;
                    for (int i = 0; i < n + offset; ++i) {
                        a[i] = rng();
                        b[i] = i % 5 == 0 ? (a[i] & 0x00FFFFFF) | (rng() & 0xFF000000u) : rng();
                        d1[i] = rng();
                    }
                    d2 = d1;
                    CrossFadeOpacityRowPlain(d1.data() + offset, a.data() + offset, b.data() + offset, n, q, wA, wB);
                    levels[l](d2.data() + offset, a.data() + offset, b.data() + offset, n, q, wA, wB);
                    ASSERT_EQ(d1, d2) << l << " " << n << " " << offset << " " << q << " " << progress;
                }
    }
    EXPECT_NE(ChooseCrossFadeOpacityRow(), nullptr);
}

TEST(FadeRows, RuleMixLevelsEqualPlain) {
    std::mt19937 rng(8);
    uint16_t weights[256];
    // One weight for each byte value, with flat ends: 39 gives 0, 40 gives 40, 200 gives 200 and
    // 201 gives 256. The value 256 is why the table holds 16-bit numbers.
    for (int i = 0; i < 256; ++i) weights[i] = uint16_t(i < 40 ? 0 : i > 200 ? 256 : i);
    const RuleMixRowFn levels[] = {GetRuleMixRowSse2(), GetRuleMixRowAvx2()};
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    for (int l = 0; l < 2; ++l) {
        if (!levels[l] || GetBestVectorLevel() < needs[l]) continue;
        for (int n : {1, 3, 4, 5, 9, 15, 17, 64, 101})
            for (int offset : {0, 1, 2}) {
                std::vector<uint32_t> a(n + offset), b(n + offset), r(n + offset), d1(n + offset);
                for (int i = 0; i < n + offset; ++i) a[i] = rng(), b[i] = rng(), r[i] = rng(), d1[i] = rng();
                std::vector<uint32_t> d2 = d1;
                // Sources, rule and destination all shift by the same offset, while the weight
                // table is passed from its start because it is not laid out per pixel.
                RuleMixRowPlain(d1.data() + offset, a.data() + offset, b.data() + offset, r.data() + offset, n,
                                weights);
                levels[l](d2.data() + offset, a.data() + offset, b.data() + offset, r.data() + offset, n, weights);
                ASSERT_EQ(d1, d2) << l << " " << n << " " << offset;
            }
    }
    EXPECT_NE(ChooseRuleMixRow(), nullptr);
}

TEST(FadeRows, RuleBlendLevelsEqualPlain) {
    std::mt19937 rng(9);
    uint16_t weights[256];
    // The flat ends are wider than in the mix test: 59 and below give 0, 191 and above give 256,
    // so random rule pixels meet the two extreme weights more often.
    for (int i = 0; i < 256; ++i) weights[i] = uint16_t(i < 60 ? 0 : i > 190 ? 256 : i);
    const RuleBlendRowFn levels[] = {GetRuleBlendRowSse2(), GetRuleBlendRowAvx2()};
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    for (int l = 0; l < 2; ++l) {
        if (!levels[l] || GetBestVectorLevel() < needs[l]) continue;
        // Both settings of allBytes go through all lengths and offsets, because a vector row could
        // agree with the plain one under one setting and differ under the other.
        for (bool allBytes : {false, true})
            for (int n : {1, 3, 4, 5, 8, 9, 15, 17, 64, 101})
                for (int offset : {0, 1, 2}) {
                    std::vector<uint32_t> s(n + offset), r(n + offset), d1(n + offset);
                    for (int i = 0; i < n + offset; ++i) s[i] = rng(), r[i] = rng(), d1[i] = rng();
                    std::vector<uint32_t> d2 = d1;
                    RuleBlendRowPlain(d1.data() + offset, s.data() + offset, r.data() + offset, n, weights, allBytes);
                    levels[l](d2.data() + offset, s.data() + offset, r.data() + offset, n, weights, allBytes);
                    ASSERT_EQ(d1, d2) << l << " " << allBytes << " " << n << " " << offset;
                }
    }
    EXPECT_NE(ChooseRuleBlendRow(), nullptr);
}

TEST(FadeRows, WeightBlendLevelsEqualPlain) {
    std::mt19937 rng(11);
    const WeightBlendRowFn levels[] = {GetWeightBlendRowSse2(), GetWeightBlendRowAvx2()};
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    for (int l = 0; l < 2; ++l) {
        if (!levels[l] || GetBestVectorLevel() < needs[l]) continue;
        for (bool allBytes : {false, true})
            for (int n : {1, 3, 4, 5, 8, 9, 15, 17, 64, 101})
                for (int offset : {0, 1, 2}) {
                    std::vector<uint32_t> s(n + offset), d1(n + offset);
                    // Here the weights come per pixel rather than through a table, so w has the
                    // row's length and is shifted by the same offset as the pixels.
                    std::vector<uint16_t> w(n + offset);
                    for (int i = 0; i < n + offset; ++i) {
                        s[i] = rng(), d1[i] = rng();
                        // Runs of leave and copy among the blends.
                        const uint32_t pick = rng() % 8;
                        // Pixels 0 to 8, 27 to 35 and so on get weight 0, a run of nine, long
                        // enough to fill a whole eight-pixel register at offset 0. Elsewhere one
                        // draw in eight gives 256, one gives 0 and the rest give 0 to 255, so
                        // extreme and partial weights mix within one register.
                        w[i] = uint16_t(i / 9 % 3 == 0 ? 0 : pick == 0 ? 256 : pick == 1 ? 0 : rng() % 256);
                    }
                    std::vector<uint32_t> d2 = d1;
                    WeightBlendRowPlain(d1.data() + offset, s.data() + offset, w.data() + offset, n, allBytes);
                    levels[l](d2.data() + offset, s.data() + offset, w.data() + offset, n, allBytes);
                    ASSERT_EQ(d1, d2) << l << " " << allBytes << " " << n << " " << offset;
                }
    }
    EXPECT_NE(ChooseWeightBlendRow(), nullptr);
}

TEST(FadeRows, MixThreeLevelsEqualPlain) {
    std::mt19937 rng(12);
    const MixThreeRowFn levels[] = {GetMixThreeRowSse2(), GetMixThreeRowAvx2()};
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    for (int l = 0; l < 2; ++l) {
        if (!levels[l] || GetBestVectorLevel() < needs[l]) continue;
        for (int n : {1, 3, 4, 5, 8, 9, 15, 17, 64, 101})
            for (int offset : {0, 1, 2}) {
                std::vector<uint32_t> a(n + offset), b(n + offset), d1(n + offset);
                // Four 16-bit entries per pixel: the weights of destination, a and b, then the
                // copy flag. That is why the weight pointer moves by 4 * offset where the pixel
                // pointers move by offset.
                std::vector<uint16_t> w(4 * (n + offset));
                for (int i = 0; i < n + offset; ++i) {
                    a[i] = rng(), b[i] = rng(), d1[i] = rng();
                    // Weights summing to at most 256 (the whole 256 too), every fifth pixel a copy.
                    const uint32_t wA = rng() % 257, wB = rng() % (257 - wA), rest = 256 - wA - wB;
                    // The destination weight is rest or one less, so the total is 256 or 255. The
                    // test for rest > 0 keeps the unsigned subtraction from wrapping when a and b
                    // already take the whole 256.
                    const uint32_t wD = rest > 0 ? rest - rng() % 2 : 0;
                    w[4 * i] = uint16_t(wD), w[4 * i + 1] = uint16_t(wA);
                    // Flagged pixels still carry ordinary random weights, so a row that blended
                    // them instead of obeying the flag would be likely to differ.
                    w[4 * i + 2] = uint16_t(wB), w[4 * i + 3] = i % 5 == 2 ? 0xFFFF : 0;
                }
                std::vector<uint32_t> d2 = d1;
                MixThreeRowPlain(d1.data() + offset, a.data() + offset, b.data() + offset, w.data() + 4 * offset, n);
                levels[l](d2.data() + offset, a.data() + offset, b.data() + offset, w.data() + 4 * offset, n);
                ASSERT_EQ(d1, d2) << l << " " << n << " " << offset;
            }
    }
    EXPECT_NE(ChooseMixThreeRow(), nullptr);
}
