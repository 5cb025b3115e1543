// Every vector row gives the plain row's pixels, on random rows of odd
// lengths at odd offsets.
#include "decor/effects/EffectRows.h"
#include "decor/effects/EffectTestSupport.h"
#include "decor/effects/FilterEffects.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/pixel/PixelPaths.h"

#include <array>
#include <random>
#include <utility>

namespace {

// Gathers the row tables to hold against the plain one. On a machine with no vector level the list
// is empty and the test below compares nothing in its main loop.
std::vector<const CEffectRows*> VectorRows() {
    std::vector<const CEffectRows*> rows;
    if (const CEffectRows* sse2 = GetSse2EffectRows()) rows.push_back(sse2);
    // Tested for the level as well as for null: a table that exists is not taken as proof that
    // this processor can run its instructions.
    if (const CEffectRows* avx2 = GetAvx2EffectRows(); avx2 && GetBestVectorLevel() >= VectorLevel::Avx2) rows.push_back(avx2);
    // Null where the processor lacks the wide level: skipped there.
    if (const CEffectRows* wide = GetWideEffectRows()) rows.push_back(wide);
    return rows;
}

TEST(EffectRows, VectorRowsEqualThePlainRows) {
    // A fixed seed gives the same pixels, palettes and weights on each run, so a reported n and
    // offset can be reproduced. Adding or moving a random() call changes all the values drawn
    // after it.
    std::mt19937 random(7);
    const CEffectRows& plain = GetPlainEffectRows();
    std::vector<uint32_t> palette(256), table(256 * 256);
    for (uint32_t& p : palette) p = random();
    for (uint32_t& t : table) t = random();
    // Pairs, planes and biased entries are all made from the one palette. The rows may read
    // different forms of it, so the forms must agree or the results would differ for a reason
    // outside the rows.
    const std::vector<uint64_t> pairs = MakePalettePairs(palette.data());
    // 1024 bytes are four for each of the 256 entries.
    uint8_t planes[1024];
    uint32_t biased[256];
    MakePalettePlanes(palette.data(), planes, biased);
    const CPaletteTable map{palette.data(), pairs.data(), planes, biased};
    // Without the biased entries, which the rows then bias themselves.
    const CPaletteTable unbiased{palette.data(), pairs.data(), planes, nullptr};
    // Weights at the edges (one of 255 or 256, the bytes' own limits) and at
    // random, all summing to 256.
    std::vector<std::array<uint32_t, 3>> weights = {{77, 28, 151}, {0, 0, 256},   {256, 0, 0}, {85, 86, 85},
                                                    {255, 1, 0},   {0, 255, 1},   {1, 0, 255}, {128, 0, 128}};
    for (int k = 0; k < 8; ++k) {
        // Drawing g from what r leaves keeps the third weight from wrapping below zero. With r =
        // 200, g is 0 to 56 and the last weight is 56 − g.
        const uint32_t r = random() % 257, g = random() % (257 - r);
        weights.push_back({r, g, 256 - r - g});
    }
    for (const CEffectRows* rows : VectorRows()) {
        // The lengths lie on both sides of 8, 16 and 64 pixels, so rows with nothing but
        // leftovers, rows of whole blocks and rows with both are run.
        for (int32_t n : {1, 3, 7, 8, 9, 15, 17, 33, 63, 64, 65, 101, 130}) {
            // A start moved by one or two pixels moves the row by 4 or 8 bytes, so the loads and
            // stores can't count on an aligned address.
            for (int offset = 0; offset < 3; ++offset) {
                // The four extra pixels lie behind the row. With the offset pixels before it they
                // are part of the comparison, so a write past either end that changes a pixel
                // shows as a difference.
                std::vector<uint32_t> source(size_t(n + offset + 4));
                for (uint32_t& p : source) p = random();
                // Runs one operation on two copies of the same source, first with the plain table
                // and then with the vector one, and compares the whole buffers, margins included.
                auto check = [&](const char* what, auto apply) {
                    std::vector<uint32_t> a = source, b = source;
                    apply(plain, a.data() + offset);
                    apply(*rows, b.data() + offset);
                    EXPECT_EQ(a, b) << what << " n=" << n << " offset=" << offset;
                };
                check("negative", [&](const CEffectRows& r, uint32_t* p) { r.negative(p, n); });
                check("monochrome", [&](const CEffectRows& r, uint32_t* p) { r.monochrome(p, n); });
                check("mask", [&](const CEffectRows& r, uint32_t* p) { r.mask(p, n, 0xFFE0E0E0u); });
                for (const auto& w : weights) {
                    check("colorMap",
                          [&](const CEffectRows& r, uint32_t* p) { r.colorMap(p, n, map, w[0], w[1], w[2]); });
                    // Strengths from the lowest to the highest of 1 to 255, with 128 as the even
                    // mix.
                    for (uint32_t a : {1u, 77u, 128u, 254u, 255u}) {
                        for (const CPaletteTable* table : {&map, &unbiased}) {
                            check("colorMapMix", [&](const CEffectRows& r, uint32_t* p) {
                                r.colorMapMix(p, n, *table, w[0], w[1], w[2], a);
                            });
                        }
                    }
                }
                // du loses its top three bits and stays below 2^29, while dv keeps the full range.
                // The texture check passes 0u - dv, which wraps, so the two checks step v in
                // opposite directions.
                const uint32_t u = random(), v = random(), du = random() >> 3, dv = random();
                check("texture",
                      [&](const CEffectRows& r, uint32_t* p) { r.texture(p, n, table.data(), u, v, du, 0u - dv); });
                // d lies in −5000 to 34999 and dd in −2000 to 1999, so the start falls on both
                // sides of the 20000 passed last, and the step has either sign.
                const int32_t d = int32_t(random() % 40000) - 5000, dd = int32_t(random() % 4000) - 2000;
                check("textureDepth", [&](const CEffectRows& r, uint32_t* p) {
                    r.textureDepth(p, n, table.data(), u, v, du, dv, d, dd, 20000);
                });
            }
        }
    }
}

// The plain mix row against the mix written byte by byte, over random
// pixels, palettes and strengths.
TEST(EffectRows, PlainColorMapMixEqualsTheByteMix) {
    // The test above takes the plain rows as the truth, so the plain mix needs a check of its own
    // that shares no code with it.
    std::mt19937 random(11);
    std::vector<uint32_t> palette(256);
    for (uint32_t& p : palette) p = random();
    // Pairs and planes are null and the biased entries, left out, are null too: the plain row has
    // to manage with the palette alone.
    const CPaletteTable map{palette.data(), nullptr, nullptr};
    for (int round = 0; round < 200; ++round) {
        // The weights sum to 256 and a lies in 1 to 255, the range the vector check uses.
        const uint32_t r = random() % 257, g = random() % (257 - r), b = 256 - r - g, a = 1 + random() % 255;
        std::vector<uint32_t> row(97);
        for (uint32_t& p : row) p = random();
        std::vector<uint32_t> want = row;
        for (uint32_t& p : want) {
            // With weights that sum to 256 the index is at most (255 × 256) >> 8 = 255, so it
            // stays inside the palette.
            const uint32_t m = palette[(((p >> 16) & 255) * r + ((p >> 8) & 255) * g + (p & 255) * b) >> 8];
            // Alpha comes from the pixel, not from the palette entry; the loop mixes just the
            // three lower bytes. For a byte of 100, an entry of 200 and a = 64: (100 × 192 + 200 ×
            // 64) >> 8 = 125.
            uint32_t out = p & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
                out |= ((((p >> shift) & 255) * (256 - a) + ((m >> shift) & 255) * a) >> 8) << shift;
            p = out;
        }
        GetPlainEffectRows().colorMapMix(row.data(), int32_t(row.size()), map, r, g, b, a);
        ASSERT_EQ(row, want) << "r=" << r << " g=" << g << " a=" << a;
    }
}

// One ColorMap drawn while the level changes under it: each level reads
// its own form of the palette (pairs or planes), made when first needed.
TEST_F(CEffectTest, ColorMapFollowsTheLevel) {
    const CIntRect area{0, 0, 150, 5};
    // An alpha of 1.0 puts in the whole entry and 0.6 mixes it with the pixel, so both ways
    // through the rows are drawn.
    for (double alpha : {1.0, 0.6}) {
        CColorMapEffect effect(150, 5, CPath(Base() + "Effect\\Sepia.png"), 85, 86, 85, alpha);
        effect.Setup();
        // The target is made anew from the same salt, because Draw changes it in place and the
        // next level must start from equal pixels. The pixels are copied out before the image goes
        // away.
        auto draw = [&](VectorLevel level) {
            ForceVectorLevel(level);
            CImage target = MakePattern(150, 5, true, 11);
            effect.Draw(CDrawState(), target, area, 1);
            return std::vector<uint32_t>(target.GetPixels(), target.GetPixels() + target.GetPixelCount());
        };
        const std::vector<uint32_t> plain = draw(VectorLevel::Scalar);
        const CImage source = MakePattern(150, 5, true, 11);
        // Without this an effect that drew nothing would pass, as all levels would then agree.
        EXPECT_NE(plain, std::vector<uint32_t>(source.GetPixels(), source.GetPixels() + source.GetPixelCount()));
        // The order goes down, back up to the widest level and down to the scalar one, on the same
        // effect. A palette form made for one level must therefore still be right after another
        // was used.
        const VectorLevel order[] = {VectorLevel::Avx512, VectorLevel::Avx2, VectorLevel::Sse2, VectorLevel::Avx512,
                                     VectorLevel::Scalar};
        for (VectorLevel level : order) EXPECT_EQ(draw(level), plain) << int(level);
        effect.Release();
    }
    // The forced level outlives the test, so it is put back for the tests that follow.
    ForceVectorLevel(GetBestVectorLevel());
}

} // namespace
