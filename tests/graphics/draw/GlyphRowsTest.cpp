#include "graphics/draw/GlyphMasks.h"
#include "graphics/draw/GlyphRows.h"

#include "graphics/image/CImage.h"
#include "graphics/pixel/PixelPaths.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
// Mask samples with stray bits above the low byte now and then (the rows
// read the low byte only), runs of empty and full coverage.
uint32_t Sample(std::mt19937& rng) {
    const uint32_t r = rng();
    const uint32_t k = r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : (r >> 8) & 255;
    return r % 7 == 0 ? k | (rng() & 0xFFFFFF00u) : k;
}
} // namespace

// Every vector level gives the plain row's pixels: odd lengths and offsets,
// every destination alpha (0 and 255 included) under the 2 × 2 glyph,
// colours of every alpha.
TEST(GlyphRows, VectorLevelsEqualPlain) {
    std::mt19937 rng(41);
    const Reduce4x4RowFn reduce[] = {GetReduce4x4RowSse2(), GetReduce4x4RowAvx2()};
    const Under2x2RowFn under[] = {GetUnder2x2RowSse2(), GetUnder2x2RowAvx2()};
    const VectorLevel needs[] = {VectorLevel::Sse2, VectorLevel::Avx2};
    int checked = 0;
    for (int l = 0; l < 2; ++l) {
        if (!reduce[l] || !under[l] || GetBestVectorLevel() < needs[l]) continue;
        for (int n : {1, 3, 4, 7, 8, 9, 15, 17, 33, 1000})
            for (int offset : {0, 1, 3})
                for (uint32_t colour : {0xFF202020u, 0x80FF7F01u, 0x00FFFFFFu, 0x01000000u}) {
                    std::vector<uint32_t> mask[4], d1(size_t(n + offset));
                    for (std::vector<uint32_t>& m : mask) {
                        m.resize(size_t(4 * (n + offset)));
                        for (uint32_t& p : m) p = Sample(rng);
                    }
                    for (size_t i = 0; i < d1.size(); ++i)
                        d1[i] = i % 5 == 0 ? rng() & 0x00FFFFFFu : i % 5 == 1 ? rng() | 0xFF000000u : rng();
                    std::vector<uint32_t> d2 = d1;
                    const uint32_t* rows[4] = {mask[0].data() + 4 * offset, mask[1].data() + 4 * offset,
                                               mask[2].data() + 4 * offset, mask[3].data() + 4 * offset};
                    Reduce4x4RowPlain(d1.data() + offset, rows, n, colour);
                    reduce[l](d2.data() + offset, rows, n, colour);
                    ASSERT_EQ(d1, d2) << "reduce level " << l << " n " << n << " offset " << offset;
                    Under2x2RowPlain(d1.data() + offset, rows[0], rows[1], n, colour);
                    under[l](d2.data() + offset, rows[0], rows[1], n, colour);
                    ASSERT_EQ(d1, d2) << "under level " << l << " n " << n << " offset " << offset;
                    ++checked;
                }
    }
    if (GetBestVectorLevel() >= VectorLevel::Sse2) EXPECT_GT(checked, 0);
}

// Every pair of destination alpha and coverage through the 2 × 2 row, on
// every level: the row's pixel is CompositeUnder's.
TEST(GlyphRows, UnderRowsGiveCompositeUnderForEveryAlphaAndCoverage) {
    const int n = 256;
    std::vector<uint32_t> upper(2 * n), lower(2 * n);
    for (int k = 0; k < n; ++k) {
        // Four samples averaging to k: the sum 4k is spread over them.
        upper[2 * k] = upper[2 * k + 1] = lower[2 * k] = lower[2 * k + 1] = uint32_t(k);
    }
    const Under2x2RowFn rows[] = {&Under2x2RowPlain, GetUnder2x2RowSse2(), GetUnder2x2RowAvx2()};
    for (int l = 0; l < 3; ++l) {
        if (!rows[l] || int(GetBestVectorLevel()) < l) continue;
        for (uint32_t colour : {0xFF3060C0u, 0x7FFF0080u}) {
            for (uint32_t da = 0; da < 256; ++da) {
                std::vector<uint32_t> dest(n), expected(n);
                for (int k = 0; k < n; ++k) {
                    dest[size_t(k)] = da << 24 | (0x00A0B0C0u ^ uint32_t(k * 0x010307));
                    expected[size_t(k)] = CompositeUnder(dest[size_t(k)], colour, uint32_t(k));
                }
                rows[l](dest.data(), upper.data(), lower.data(), n, colour);
                ASSERT_EQ(dest, expected) << "level " << l << " alpha " << da;
            }
        }
    }
}

// The routines pick the row of the vector level in use: the same pixels on
// every level for a glyph cut by both pictures.
TEST(GlyphRows, RoutinesGiveTheSamePixelsOnEveryLevel) {
    std::mt19937 rng(43);
    CImage mask4, mask2;
    ASSERT_EQ(mask4.Create(4 * 37, 4 * 21), 0);
    ASSERT_EQ(mask2.Create(2 * 37, 2 * 21), 0);
    for (size_t i = 0; i < mask4.GetPixelCount(); ++i) mask4.GetPixels()[i] = Sample(rng);
    for (size_t i = 0; i < mask2.GetPixelCount(); ++i) mask2.GetPixels()[i] = Sample(rng);
    std::vector<uint32_t> background(40 * 30);
    for (uint32_t& p : background) p = rng();
    const CIntRect rect{-3, 2, 50, 40};
    std::vector<uint32_t> results[2];
    for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
        ForceVectorLevel(VectorLevel(level));
        for (int routine = 0; routine < 2; ++routine) {
            CImage dest;
            ASSERT_EQ(dest.Create(40, 30), 0);
            std::copy(background.begin(), background.end(), dest.GetPixels());
            if (routine == 0) ReduceGlyph4x4(dest, mask4, rect, 0xC0123456u);
            else BlendGlyph2x2Under(dest, mask2, rect, 0xC0123456u);
            std::vector<uint32_t> pixels(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount());
            if (level == 0) {
                EXPECT_NE(pixels, background) << routine;
                results[routine] = pixels;
            } else {
                ASSERT_EQ(pixels, results[routine]) << "routine " << routine << " level " << level;
            }
        }
    }
    ForceVectorLevel(GetBestVectorLevel());
}
