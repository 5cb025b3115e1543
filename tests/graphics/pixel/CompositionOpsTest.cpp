// The destination-alpha composition, the dissolve forms and the tint,
// checked against reference formulas written out here on their own, over
// every destination alpha and weight; and the HSV conversions.
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/TransitionOps.h"
#include "PixelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255; }
uint32_t Colour(uint32_t p) { return p & 0x00FFFFFFu; }

// Each colour channel through f(d, s); alpha as given.
template <class F>
uint32_t PerChannel(uint32_t d, uint32_t s, uint32_t alpha, F f) {
    uint32_t out = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) out |= (f(Channel(d, shift), Channel(s, shift)) & 255) << shift;
    return out;
}

uint32_t Recip(uint32_t i) { return 65536u / i; }

// The second step of the destination-alpha composite: the destination holds
// the mode's result and is mixed back toward the source by its coverage.
uint32_t MixOpaque(uint32_t d, uint32_t s) {
    const uint32_t a = d >> 24;
    if (a == 0) return s | 0xFF000000u;
    if (a == 255) return d;
    return PerChannel(d, s, 255, [&](uint32_t dc, uint32_t sc) { return (dc * a + sc * (256 - a)) >> 8; });
}
uint32_t MixAlpha(uint32_t d, uint32_t s, uint32_t b) {
    const uint32_t a = d >> 24;
    if (b == 0 || a == 255) return d;
    if (a == 0) return Colour(s) | b << 24;
    const uint32_t w = ((256 - a) * b) >> 8, e = (a + w) & 255;
    if (e == 0) return d;
    return PerChannel(d, s, e, [&](uint32_t dc, uint32_t sc) { return (Recip(e) * (w * sc + dc * a)) >> 16; });
}

// The dissolve entry for a destination pixel's address.
uint32_t Entry(const uint32_t* p) { return GetDissolveTable()[reinterpret_cast<uintptr_t>(p) & 0xFFFF]; }

// The destination-alpha composite over inner operator m, at the address p.
uint32_t DestAlpha(const CBlendOp& m, const uint32_t* p, uint32_t d, uint32_t s, int weight) {
    const uint32_t a = d >> 24;
    if (m.IsDissolve()) {
        if (weight == 0) return d;
        const bool drawn = weight < 0 || weight == 255 || Entry(p) < uint32_t(weight);
        return drawn ? s | 0xFF000000u : d;
    }
    if (weight < 0) {
        if (a == 0) return s | 0xFF000000u;
        uint32_t r = d;
        m.BlendOpaque(&r, &s);
        return a == 255 ? r : MixOpaque(r, s);
    }
    const uint32_t b = uint32_t(weight);
    if (b == 0) return d;
    if (a == 0) return Colour(s) | b << 24;
    uint32_t r = d;
    ApplyOp(m, b, &s, &r);
    if (a == 255) return r;
    return b == 255 ? MixOpaque(r, s) : MixAlpha(r, s, b);
}

// A row of destinations in which every alpha meets random colours.
std::vector<uint32_t> Destinations(std::mt19937& random, size_t n) {
    std::vector<uint32_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = uint32_t(i & 255) << 24 | (random() & 0x00FFFFFFu);
    return d;
}

// `op`'s row form against the per-pixel protocol from the row `start`: over
// `source`, or over the row itself where `source` is null (each pixel then
// reads only itself, or with `behind` 1 the pixel before it, as drawn just
// before). Both forms run on the same memory (a dissolve depends on the
// address), one pixel in: rows need not be aligned.
::testing::AssertionResult RowMatchesEachPixel(const CBlendOp& op, const CAlphaSource& alpha,
                                               const std::vector<uint32_t>& start,
                                               const std::vector<uint32_t>* source, int behind = 0) {
    const int32_t n = int32_t(start.size()) - 1;
    std::vector<uint32_t> row = start;
    // The source of pixel 1 on.
    const uint32_t* s = source ? source->data() + 1 : row.data() + 1 - behind;
    for (size_t i = 1; i <= size_t(n); ++i) ApplyOp(op, alpha.Weight(&row[i], &s[i - 1]), &s[i - 1], &row[i]);
    const std::vector<uint32_t> each = row;
    row = start; // the same memory again
    op.BlendRow(row.data() + 1, s, n, alpha);
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] != each[i])
            return ::testing::AssertionFailure() << (source ? "" : "in place, ") << "pixel " << i << " of " << n
                                                 << ": row " << std::hex << row[i] << ", each " << each[i];
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(CompositionOps, DestAlphaMixMatchesItsFormula) {
    const CBlendOpDestAlphaMix mix;
    std::mt19937 random(31);
    int failures = 0;
    for (int weight = -1; weight < 256 && failures < 5; ++weight) {
        const std::vector<uint32_t> start = Destinations(random, 1024);
        for (uint32_t d0 : start) {
            const uint32_t s = random();
            uint32_t d = d0;
            uint32_t want;
            if (weight < 0) {
                mix.BlendOpaque(&d, &s);
                want = MixOpaque(d0, s);
            } else {
                mix.BlendAlpha(&d, &s, uint32_t(weight));
                want = MixAlpha(d0, s, uint32_t(weight));
            }
            if (d != want && failures++ < 5)
                ADD_FAILURE() << std::hex << "weight " << weight << " d " << d0 << " s " << s << ": " << d << " not "
                              << want;
        }
    }
}

TEST(CompositionOps, DestAlphaOverEveryKindOfInnerMode) {
    // Normal, Multiply, Screen, a hue mode and the two dissolves, at partial
    // destination alphas as well as 0 and 255.
    const int modes[] = {1, 4, 5, 7, 25, 24};
    std::mt19937 random(32);
    int failures = 0;
    for (const int mode : modes) {
        const CBlendOp& inner = *GetBlendOp(mode);
        CBlendOpDestAlpha composite(&inner);
        for (int weight = -1; weight < 256; weight += weight < 4 ? 1 : 7) {
            std::vector<uint32_t> row = Destinations(random, 512);
            const std::vector<uint32_t> before = row;
            std::vector<uint32_t> sources(row.size());
            for (uint32_t& s : sources) s = random();
            for (size_t i = 0; i < row.size(); ++i) {
                if (weight < 0) composite.BlendOpaque(&row[i], &sources[i]);
                else composite.BlendAlpha(&row[i], &sources[i], uint32_t(weight));
                const uint32_t want = DestAlpha(inner, &row[i], before[i], sources[i], weight);
                if (row[i] != want && failures++ < 5)
                    ADD_FAILURE() << std::hex << "mode " << std::dec << mode << " weight " << weight << std::hex
                                  << " d " << before[i] << " s " << sources[i] << ": " << row[i] << " not " << want;
            }
        }
    }
}

TEST(CompositionOps, OverDissolveDrawsOpaqueSourceWhereTheTableAllows) {
    const CBlendOpOverDissolve op;
    EXPECT_EQ(op.IsDissolve(), 1);
    std::vector<uint32_t> row(16384);
    for (const uint32_t weight : {0u, 1u, 77u, 128u, 254u, 255u}) {
        std::fill(row.begin(), row.end(), 0x40102030u);
        const uint32_t s = 0x00ABCDEFu;
        size_t drawn = 0;
        for (uint32_t& p : row) {
            op.BlendAlpha(&p, &s, weight);
            const bool want = weight == 255 || Entry(&p) < weight;
            EXPECT_EQ(p, want ? 0xFFABCDEFu : 0x40102030u);
            drawn += want;
        }
        // The table spreads the drawn share in proportion to the weight.
        EXPECT_NEAR(double(drawn) / double(row.size()), weight == 255 ? 1.0 : weight / 256.0, 0.02) << weight;
    }
    uint32_t d = 0x00000000u;
    const uint32_t s = 0x12345678u;
    op.BlendOpaque(&d, &s);
    EXPECT_EQ(d, 0xFF345678u);
}

TEST(CompositionOps, DissolveTintDependsOnTheDestinationAddress) {
    // The tint colour is dissolved into the source at the destination's own
    // address, then the tinted source is drawn (here by Normal at a weight).
    const CBlendOp& dissolve = *GetBlendOp(24);
    const CBlendOp& normal = *GetBlendOp(1);
    std::mt19937 random(33);
    for (const uint32_t tintAlpha : {0u, 1u, 90u, 200u, 255u})
        for (const int weight : {-1, 0, 1, 128, 254, 255}) {
            const uint32_t tintColour = tintAlpha << 24 | 0x00C08040u;
            const CBlendOpTint tint(tintColour, &dissolve, &normal);
            std::vector<uint32_t> row = Destinations(random, 4096);
            const std::vector<uint32_t> before = row;
            for (size_t i = 0; i < row.size(); ++i) {
                const uint32_t s = random();
                const bool tinted = tintAlpha == 255 || (tintAlpha != 0 && Entry(&row[i]) < tintAlpha);
                const uint32_t t = tinted ? (s & 0xFF000000u) | Colour(tintColour) : s;
                uint32_t want = before[i];
                if (weight < 0) normal.BlendOpaque(&want, &t);
                else ApplyOp(normal, uint32_t(weight), &t, &want);
                if (weight < 0) tint.BlendOpaque(&row[i], &s);
                else tint.BlendAlpha(&row[i], &s, uint32_t(weight));
                ASSERT_EQ(row[i], want) << std::hex << "tint " << tintColour << " weight " << std::dec << weight
                                        << " at " << i;
            }
        }
}

TEST(CompositionOps, HsvRoundTripOverEveryHue) {
    // A fully saturated, full-value colour at every hue comes back to its
    // hue within the rounding of the integer formulas; the hue never jumps.
    int previous = -1;
    for (int hue = 0; hue < 256; ++hue) {
        int r = -1, g = -1, b = -1, h, s, v;
        HsvToRgb(hue, 255, 255, r, g, b);
        ASSERT_TRUE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) << hue;
        RgbToHsv(r, g, b, h, s, v);
        const int distance = std::min((h - hue + 256) % 256, (hue - h + 256) % 256);
        EXPECT_LE(distance, 1) << "hue " << hue << " came back as " << h;
        EXPECT_GE(s, 254) << hue;
        EXPECT_EQ(v, 255) << hue;
        if (previous >= 0) EXPECT_LE((h - previous + 256) % 256, 2) << hue;
        previous = h;
    }
    // Colours to HSV and back keep their value and stay near themselves.
    std::mt19937 random(34);
    for (int i = 0; i < 4096; ++i) {
        const int r0 = int(random() & 255), g0 = int(random() & 255), b0 = int(random() & 255);
        int h, s, v, r, g, b;
        RgbToHsv(r0, g0, b0, h, s, v);
        HsvToRgb(h, s, v, r, g, b);
        EXPECT_EQ(std::max({r, g, b}), v);
        EXPECT_LE(std::abs(r - r0) + std::abs(g - g0) + std::abs(b - b0), 24) << r0 << "," << g0 << "," << b0;
    }
    // Hues outside 0..255 count as the nearest inside; every output is written.
    const int cases[][2] = {{256, 255}, {1000, 255}, {-1, 0}, {-100000, 0}};
    for (const auto& c : cases) {
        int r = -7, g = -7, b = -7, wr, wg, wb;
        HsvToRgb(c[0], 200, 180, r, g, b);
        HsvToRgb(c[1], 200, 180, wr, wg, wb);
        EXPECT_EQ(r, wr) << c[0];
        EXPECT_EQ(g, wg) << c[0];
        EXPECT_EQ(b, wb) << c[0];
    }
}

class BlendRows : public PixelSwitchTest {};

// One weight source of each kind.
const CAlphaSource kAlphaKinds[] = {CAlphaSource(), CAlphaSource(CAlphaSource::Kind::Opacity, 77),
                                   CAlphaSource(CAlphaSource::Kind::SourceAlpha, 255),
                                   CAlphaSource(CAlphaSource::Kind::ScaledAlpha, 200)};

// Every mode's row form, on every vector level, gives the pixels of the
// per-pixel protocol, for each kind of alpha source and odd row lengths.
TEST_F(BlendRows, RowsMatchThePixelProtocol) {
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::mt19937 random(35);
        for (int mode = 1; mode <= kBlendModeCount; ++mode)
            for (const CAlphaSource& alpha : kAlphaKinds)
                for (const int n : {1, 7, 8, 9, 31, 100, 301}) {
                    const CBlendOp& op = *GetBlendOp(mode);
                    std::vector<uint32_t> row(size_t(n) + 1), source(size_t(n) + 1);
                    for (uint32_t& p : row) p = random();
                    // Sources all opaque now and then (whole runs at weight 255).
                    const bool opaque = n % 2 == 1;
                    for (uint32_t& p : source) p = opaque ? random() | 0xFF000000u : random();
                    ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, &source))
                        << "mode " << mode << " n " << n << " level " << level;
                    ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, nullptr))
                        << "mode " << mode << " n " << n << " level " << level;
                    ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, nullptr, 1))
                        << "shifted, mode " << mode << " n " << n << " level " << level;
                }
    }
}

// The fade toward a colour fades whole rows on each level and hands them to
// the inner mode's row: every mode, every weight kind, odd lengths (past
// one chunk), one pixel off alignment and in place.
TEST_F(BlendRows, ColourFadeRowsMatchThePixelProtocol) {
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::mt19937 random(36);
        for (int mode = 1; mode <= kBlendModeCount; ++mode)
            for (const CAlphaSource& alpha : kAlphaKinds)
                for (const double progress : {0.0, 0.37, 1.0})
                    for (const int n : {1, 9, 300}) {
                        const CColorFadeOp op(progress, GetBlendOp(mode), 0x80C04020u);
                        std::vector<uint32_t> row(size_t(n) + 1), source(size_t(n) + 1);
                        for (uint32_t& p : row) p = random();
                        for (uint32_t& p : source) p = random();
                        ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, &source))
                            << "mode " << mode << " n " << n << " level " << level;
                        ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, nullptr)) << "mode " << mode << " level " << level;
                    }
    }
}

// Every operator's colour row (Normal's a vector mix on each level, the
// channel modes' direct calls, the wrappers' per-pixel default) against
// ApplyOp pixel by pixel, with weights 0 and 255 among the others.
TEST_F(BlendRows, ColourRowsMatchThePixelProtocol) {
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::mt19937 random(52);
        const CBlendOpDestAlpha destAlpha(GetBlendOp(1));
        for (int mode = 1; mode <= kBlendModeCount + 1; ++mode)
            for (const int n : {1, 9, 300, 600}) {
                const CBlendOp& op = mode <= kBlendModeCount ? *GetBlendOp(mode) : destAlpha;
                const uint32_t colour = random() & 0x00FFFFFFu;
                std::vector<uint32_t> row(size_t(n) + 1);
                std::vector<uint8_t> weights(row.size());
                for (uint32_t& p : row) p = random();
                for (uint8_t& w : weights) w = uint8_t(random() % 3 == 0 ? (random() & 1) * 255 : random());
                // On the same memory: a dissolve reads the destination's address.
                const std::vector<uint32_t> start = row;
                for (size_t i = 1; i <= size_t(n); ++i) ApplyOp(op, weights[i], &colour, &row[i]);
                const std::vector<uint32_t> each = row;
                row = start;
                op.BlendColourRow(row.data() + 1, colour, n, weights.data() + 1);
                ASSERT_EQ(row, each) << "mode " << mode << " n " << n << " level " << level;
            }
    }
}

// The rule fade toward a colour weighs each pixel by its rule level: its row
// (and the unscaled loop) against the per-pixel protocol for every mode,
// weight kind, progress and soft edge, in place as well.
TEST_F(BlendRows, RuleColourFadeRowsMatchThePixelProtocol) {
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::mt19937 random(61);
        for (int mode = 1; mode <= kBlendModeCount; ++mode)
            for (const CAlphaSource& alpha : kAlphaKinds)
                for (const double progress : {0.1, 0.5, 0.9})
                    for (const int32_t vague : {0, 1, 40, 255})
                        for (const int n : {9, 300}) {
                            const CRuleColorFadeOp op(0x80C04020u, progress, GetBlendOp(mode), vague);
                            std::vector<uint32_t> row(size_t(n) + 1), rule(size_t(n) + 1);
                            for (uint32_t& p : row) p = random();
                            for (uint32_t& p : rule) p = random();
                            ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, &rule))
                                << "mode " << mode << " vague " << vague << " level " << level;
                            ASSERT_TRUE(RowMatchesEachPixel(op, alpha, row, nullptr)) << "mode " << mode << " level " << level;
                        }
    }
}

// SoftLight's fast row looks every channel up in its own way on each level:
// every (source, destination) pair reaches every channel, at an odd length
// (the rows' tails), one pixel off alignment, and in place.
TEST_F(BlendRows, SoftLightRowCoversEveryPairOnEveryLevel) {
    const CBlendOp& op = *GetBlendOp(7);
    const CAlphaSource fixed;
    constexpr size_t kCount = 65536 + 13;
    std::vector<uint32_t> dest(kCount + 1), source(kCount + 1);
    std::mt19937 random(71);
    for (size_t i = 1; i <= kCount; ++i) {
        // Odd multipliers are bijections of the pairs: each channel sees all.
        const uint32_t b = uint32_t(i) & 0xFFFF, g = (b * 40503u) & 0xFFFF, r = (b * 30011u + 7u) & 0xFFFF;
        dest[i] = (random() & 0xFF000000u) | (r & 255) << 16 | (g & 255) << 8 | (b & 255);
        source[i] = (random() & 0xFF000000u) | (r >> 8) << 16 | (g >> 8) << 8 | (b >> 8);
    }
    std::vector<uint32_t> expected = dest, expectedInPlace = dest;
    for (size_t i = 1; i <= kCount; ++i) {
        ApplyOp(op, 255, &source[i], &expected[i]);
        ApplyOp(op, 255, &expectedInPlace[i], &expectedInPlace[i]);
    }
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::vector<uint32_t> row = dest;
        op.BlendRow(row.data() + 1, source.data() + 1, int32_t(kCount), fixed);
        EXPECT_EQ(row, expected) << "level " << level;
        row = dest;
        op.BlendRow(row.data() + 1, row.data() + 1, int32_t(kCount), fixed);
        EXPECT_EQ(row, expectedInPlace) << "level " << level << " in place";
    }
}
