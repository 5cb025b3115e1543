/*
 * Checks the pixel blend operators against integer formulas worked out separately in the test.
 * Reference gives the expected channel value for a mode, and ChannelModes tabulates it for each
 * destination, source and weight before comparing whole pixels from the operators. Modes that
 * don't fit a per-channel formula, the HSV helpers, the composition wrappers and the clipped
 * single-pixel copy are checked at chosen points, mostly through Blend or direct operator calls.
 * Dissolve results depend on where a pixel lies in memory, so those tests look up the expected
 * value by the address of the pixel that was drawn.
 */
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/PixelTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Reference channel formulas, written out per mode as the operator table
// gives them. a < 0 asks for the opaque form.
int SoftT(int d, int j) { return int(255 * std::pow(d * (1.0 / 255), j * (1.0 / 255))); }
// Maps the source to a table column from 510 (s = 0) down to 128 (s = 255). SoftT divides it by
// 255 to get an exponent, so s = 128 gives 32640 / 128 = 255, an exponent of 1.
int SoftJ(int s) { return s >= 128 ? 32640 / s : 2 * (255 - s); }
// Neither division can meet a zero divisor: at s = 255 the test d < 0 fails and 255 is returned,
// and at s = 0 the test d > 255 fails and 0 is returned.
int V(int d, int s) {
    if (s >= 128) return d < 510 - 2 * s ? d * 255 / (510 - 2 * s) : 255;
    return d > 255 - 2 * s ? (d + 2 * s - 255) * 255 / (2 * s) : 0;
}
int Lin(int d, int s) { return std::clamp(d + 2 * s - 255, 0, 255); }
int Pin(int d, int s) { return s >= 128 ? std::max(d, 2 * s - 255) : std::min(d, 2 * s); }
// s = 255 must be caught before the division by 255 - s. For d = 100, s = 128 the result is 25500
// / 127 = 200.
int G(int d, int s) { return s == 255 ? 255 : std::min(d * 255 / (255 - s), 255); }
// s = 0 must be caught before the division. For d = 200, s = 100 the result is 255 - 14025 / 100 =
// 115.
int Kb(int d, int s) { return s == 0 ? 0 : std::max(255 - ((255 - d) * 255) / s, 0); }
int Hl(int d, int b) { return b >= 128 ? 255 - (((255 - d) * (255 - b)) >> 7) : (b * d) >> 7; }

// Products are shifted by 8, not divided by 255, so full strength may fall one short: mode 4 turns
// 255 times 255 into 254. The exact rounding matters, because the operators must match bit for
// bit.
int Reference(int mode, int d, int s, int a) {
    const bool o = a < 0;
    switch (mode) {
    case 1:
    case 24:
    case 29:
        if (o) return s;
        if (mode == 1) return (a * s + d * (256 - a)) >> 8;
        return (d * (255 - a) + s * 256) >> 8 & 255; // PreMulti (Dissolve tested apart)
    // The two modes share an opaque form but weigh at different points: mode 2 scales the source
    // before saturating, mode 14 saturates first and then mixes. With d = 200, s = 100, a = 128
    // they give 250 and 226.
    case 2:
    case 14:
        if (o) return std::min(d + s, 255);
        if (mode == 2) return std::min(d + ((a * s) >> 8), 255);
        return ((std::min(d + s, 255) * a) >> 8) + ((d * (255 - a)) >> 8);
    case 3: return o ? std::max(d - s, 0) : std::max(d - ((a * s) >> 8), 0);
    case 4: return o ? (d * s) >> 8 : (d * (255 - (((255 - s) * a) >> 8))) >> 8;
    case 5: return o ? 255 - (((255 - d) * (255 - s)) >> 8) : 255 - (((255 - d) * (255 - ((s * a) >> 8))) >> 8);
    // The weight pulls the source toward 128, which leaves the destination as it is: at a = 0 both
    // branches return d.
    case 6:
        if (o) return d >= 128 ? 255 - (((255 - s) * (255 - d)) >> 7) : (s * d) >> 7;
        if (d >= 128) return 255 - (((128 - (((s - 128) * a) >> 8)) * (255 - d)) >> 7);
        return (d * (128 - (((128 - s) * a) >> 8))) >> 7;
    case 7: return SoftT(d, SoftJ(o ? s : 128 - (((128 - s) * a) >> 8)));
    case 8: return Hl(d, o ? s : 128 - (((128 - s) * a) >> 8));
    case 9: return o ? V(d, s) : (V(d, s) * a + d * (256 - a)) >> 8;
    case 10: return o ? Lin(d, s) : (Lin(d, s) * a + d * (256 - a)) >> 8;
    case 11: return o ? Pin(d, s) : (Pin(d, s) * a + d * (256 - a)) >> 8;
    case 12: return o ? G(d, s) : ((d * (255 - a)) >> 8) + ((G(d, s) * a) >> 8);
    case 13: return o ? G(d, s) : G(d, (a * s) >> 8);
    case 15: return o ? Kb(d, s) : ((d * (255 - a)) >> 8) + ((Kb(d, s) * a) >> 8);
    // Here the weight pulls the source toward 255, where Kb returns d unchanged; mode 15 instead
    // mixes the finished result with the destination.
    case 16: return o ? Kb(d, s) : Kb(d, 255 - (((255 - s) * a) >> 8));
    case 17: {
        const int lb = std::max(d + s - 255, 0);
        return o ? lb : ((d * (255 - a)) >> 8) + ((lb * a) >> 8);
    }
    case 18: return o ? std::min(d, s) : (s < d ? d - (((d - s) * a) >> 8) : d);
    // d - s is negative here and the right shift rounds down, so the smallest weight still moves
    // the channel: d = 0, s = 1, a = 1 gives 0 - (-1) = 1. Mode 18 shifts a positive difference
    // and would stay put.
    case 19: return o ? std::max(d, s) : (s > d ? d - (((d - s) * a) >> 8) : d);
    case 20: return o ? (s >= 255 - d ? 255 : 0) : ((256 - a) * d + (s >= 255 - d ? 255 * a : 0)) >> 8;
    case 21: {
        if (o) return std::abs(d - s);
        const int t = s < d ? (s * a) >> 8 : s + (((2 * d - s) * (255 - a)) >> 8);
        return std::abs(d - t);
    }
    case 22: return o ? std::abs(d - s) : std::abs(d - ((a * s) >> 8));
    case 23: return o ? 128 - (((128 - d) * (128 - s)) >> 7) : 128 - (((128 - d) * (128 - ((s * a) >> 8))) >> 7);
    }
    // Modes 25 to 28 end here. The caller masks this to 255, which looks like a real channel
    // value, so a mode needs its own case before it joins the parameter list.
    return -1;
}

class ChannelModes : public testing::TestWithParam<int> {};

// Every (d, s) for the opaque form and every (d, s, a) for the weighted
// form. Three combinations ride in one pixel (blue, green, red), and the
// alpha byte must come back unchanged.
TEST_P(ChannelModes, MatchTheTableExhaustively) {
    const int mode = GetParam();
    // GetBlendOp returns null for a number outside the modes, so the parameter must be a valid
    // mode.
    const CBlendOp& op = *GetBlendOp(mode);
    // One slice of 256 by 256 for each weight, plus slice 0 for the opaque form, which is why
    // index adds 1 to a. Each value is looked up from three channels, so it is computed once in
    // advance.
    std::vector<int> expect(256 * 256 * 257);
    auto index = [](int d, int s, int a) { return (size_t(a + 1) * 256 + size_t(s)) * 256 + size_t(d); };
    for (int a = -1; a < 256; ++a)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) expect[index(d, s, a)] = Reference(mode, d, s, a);
    int failures = 0;
    // The limit is tested only between weights, so a failing weight runs to its end, while the
    // check below reports no more than five pixels in total.
    for (int a = -1; a < 256 && failures < 5; ++a) {
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; d += 3) {
                const int d1 = std::min(d + 1, 255), d2 = std::min(d + 2, 255);
                // Both expressions permute 0..255 (7 is odd), so as s runs, each channel meets
                // every source value. With d, d + 1 and d + 2 in the three channels, steps of 3
                // leave no (d, s) pair out.
                const int s1 = 255 - s, s2 = (s * 7) & 255;
                const uint32_t src = 0x5A000000u | uint32_t(s2) << 16 | uint32_t(s1) << 8 | uint32_t(s);
                uint32_t dst = 0xA5000000u | uint32_t(d2) << 16 | uint32_t(d1) << 8 | uint32_t(d);
                if (a < 0)
                    op.BlendOpaque(&dst, &src);
                else
                    op.BlendAlpha(&dst, &src, uint32_t(a));
                // The source alpha is 0x5A and the destination's 0xA5, so an operator that let the
                // source alpha through would fail here.
                const uint32_t want = 0xA5000000u | uint32_t(expect[index(d2, s2, a)] & 255) << 16 |
                                      uint32_t(expect[index(d1, s1, a)] & 255) << 8 |
                                      uint32_t(expect[index(d, s, a)] & 255);
                if (dst != want && failures++ < 5)
                    ADD_FAILURE() << GetBlendModeName(mode) << " d=" << d << " s=" << s << " a=" << a << std::hex
                                  << " got " << dst << " want " << want;
            }
        }
    }
}

// Mode 24 is left out because its result depends on the pixel's address, and 25 to 28 because
// Reference has no formula for them.
INSTANTIATE_TEST_SUITE_P(Modes, ChannelModes,
                         testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                         23, 29),
                         [](const testing::TestParamInfo<int>& info) {
                             // GoogleTest builds the test name from this, so mode names must be
                             // unique, non-empty and free of spaces and punctuation.
                             return std::string(GetBlendModeName(info.param));
                         });

// Calls the operator directly, without ApplyOp's handling of weights 0 and 255. The pixel is a
// by-value parameter with an arbitrary address, so a weighted dissolve can't be predicted through
// this helper.
uint32_t Blend(int mode, uint32_t d, uint32_t s, int a) {
    const CBlendOp& op = *GetBlendOp(mode);
    if (a < 0)
        op.BlendOpaque(&d, &s);
    else
        op.BlendAlpha(&d, &s, uint32_t(a));
    return d;
}

TEST(CBlendOp, NamesAndNumbers) {
    EXPECT_EQ(GetBlendModeName(1), "Normal");
    EXPECT_EQ(GetBlendModeName(29), "PreMulti");
    // 0 means no mode: its name is empty, and looking up an unknown name gives 0.
    EXPECT_EQ(GetBlendModeName(0), "");
    EXPECT_EQ(FindBlendMode("Difference5"), 22);
    EXPECT_EQ(FindBlendMode("BieLinear"), 0);
    EXPECT_EQ(GetBlendOp(30), nullptr);
    for (int m = 1; m <= kBlendModeCount; ++m) EXPECT_EQ(GetBlendOp(m)->IsDissolve(), m == 24 ? 1 : 0);
}

TEST(CBlendOp, EdgeCases) {
    // Weight 255 in the weighted form is not the source; ApplyOp sends 255 to the opaque form.
    EXPECT_EQ(Blend(1, 0xFF000000u, 0x00FFFFFFu, 255) & 255, (255u * 255) >> 8);
    uint32_t d = 0xFF000000u, s = 0x00FFFFFFu;
    ApplyOp(*GetBlendOp(1), 255, &s, &d);
    EXPECT_EQ(d, 0xFFFFFFFFu);
    // The assignment yields d itself, so the operator gets the address of d after 7 is stored;
    // weight 0 must leave it alone.
    ApplyOp(*GetBlendOp(1), 0, &s, &(d = 7));
    EXPECT_EQ(d, 7u);
    EXPECT_EQ(Blend(5, 0, 0, -1) & 255, 1u);        // Screen of black on black
    EXPECT_EQ(Blend(6, 128, 0, -1) & 255, 2u);      // Overlay at d = 128 screens
    EXPECT_EQ(Blend(20, 100, 155, -1) & 255, 255u); // HardMix
    EXPECT_EQ(Blend(20, 100, 154, -1) & 255, 0u);
    EXPECT_EQ(Blend(19, 0, 1, 1) & 255, 1u);       // Lighten rounds its step up
    // s is not below d, so t = 210 + ((190 * 254) >> 8) = 398 and the result is |200 - 398| = 198,
    // where mode 22 would give 200.
    EXPECT_EQ(Blend(21, 200, 210, 1) & 255, 198u); // Difference
    const uint8_t* t = GetSoftLightTable();
    // The table has 512 columns for each destination value, and SoftJ gives the column: 255, 128
    // and 510 for sources 128, 255 and 0.
    EXPECT_EQ(Blend(7, 100, 128, -1) & 255, t[100 * 512 + 255]);
    EXPECT_EQ(Blend(7, 100, 255, -1) & 255, t[100 * 512 + 128]);
    EXPECT_EQ(Blend(7, 100, 0, -1) & 255, t[100 * 512 + 510]);
}

TEST(CBlendOp, DissolveFollowsTheTable) {
    const uint8_t* table = GetDissolveTable();
    // The first values of the sequence from state 1: 41, 18467, 6334, 26500.
    EXPECT_EQ(table[0], 41 & 255);
    EXPECT_EQ(table[1], 18467 & 255);
    EXPECT_EQ(table[2], 6334 & 255);
    std::vector<uint32_t> pixels(4096, 0xFF000000u);
    const uint32_t s = 0x00123456u;
    for (uint32_t& p : pixels) GetBlendOp(24)->BlendAlpha(&p, &s, 100);
    for (uint32_t& p : pixels) {
        // The low 16 bits of the byte address pick the entry, and the comparison is strict: entry
        // 99 draws at weight 100, entry 100 does not. The vector must not be reallocated between
        // the two loops.
        const bool drawn = table[reinterpret_cast<uintptr_t>(&p) & 0xFFFF] < 100;
        EXPECT_EQ(p, drawn ? 0xFF123456u : 0xFF000000u);
    }
}

TEST(CBlendOp, HueChromaLumaModes) {
    // A grey source has no hue: Hue rebuilds a grey equal to the destination's luma.
    const uint32_t d = 0x40C08020u;
    const uint32_t got = Blend(25, d, 0x00808080u, -1);
    // The weights add up to 65536, so a grey keeps its own value as luma. This colour gives
    // 8925472 >> 16 = 136.
    const int luma = (19595 * 0xC0 + 38470 * 0x80 + 7471 * 0x20) >> 16;
    EXPECT_EQ(got, 0x40000000u | uint32_t(luma) * 0x010101u);
    // Luminosity of a grey destination onto itself changes nothing.
    EXPECT_EQ(Blend(28, 0xFF646464u, 0x00646464u, -1), 0xFF646464u);
    // Color takes hue and chroma from the source and keeps the destination's luma.
    const uint32_t c = Blend(27, 0xFF808080u, 0x00FF0000u, -1);
    const HueChromaLuma h = GetHueChromaLuma(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255));
    EXPECT_NEAR(h.luma, 128, 1);
    EXPECT_EQ(h.hue, 0);
    // Weighted forms mix the rebuilt colour by the weight.
    const uint32_t half = Blend(25, d, 0x00FF0000u, 128);
    const uint32_t full = Blend(25, d, 0x00FF0000u, -1);
    EXPECT_EQ(half & 255, (((full & 255) * 128 + (d & 255) * 128) >> 8));
}

TEST(CBlendOp, HsvPointsAndHueRamp) {
    int h, s, v, r, g, b;
    RgbToHsv(255, 0, 0, h, s, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    HsvToRgb(0, 0, 77, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 77);
    EXPECT_EQ(HueRamp(0), 1);
    EXPECT_EQ(HueRamp(500), 255);
    // The ramp repeats after 1530 = 6 * 255 steps.
    EXPECT_EQ(HueRamp(1530 + 300), HueRamp(300));
}

TEST(CBlendOp, Composition) {
    const CBlendOpOver over;
    uint32_t d = 0x00000000u, s = 0x11223344u;
    over.BlendAlpha(&d, &s, 128);
    // Onto a fully transparent pixel the weight becomes the alpha and the colour is taken unmixed;
    // the source's own alpha, 0x11, plays no part.
    EXPECT_EQ(d, 0x80223344u);
    d = 0xFF000000u;
    over.BlendAlpha(&d, &s, 128);
    EXPECT_EQ(d >> 24, 255u);
    // Alpha 128 onto alpha 128: w = 64, E = 192, channel (recip[192] * (128 s + 64 d)) >> 16.
    d = 0x80000000u | 0x10u;
    s = 0x40u;
    over.BlendAlpha(&d, &s, 128);
    // The truncated reciprocal is part of the expected result: 65536 / 192 = 341, and (341 * 9216)
    // >> 16 = 47, where an exact division would give 48.
    EXPECT_EQ(d, 0xC0000000u | (((65536u / 192) * (128 * 0x40u + 64 * 0x10u)) >> 16));
    over.BlendOpaque(&d, &s);
    EXPECT_EQ(d, 0xFF000040u);

    // Destination alpha with a Dissolve inner operator ignores the destination alpha.
    CBlendOpDestAlpha destAlpha(GetBlendOp(24));
    std::vector<uint32_t> pixels(512, 0x00000000u);
    const uint32_t src = 0x00ABCDEFu;
    for (uint32_t& p : pixels) destAlpha.BlendAlpha(&p, &src, 200);
    const uint8_t* table = GetDissolveTable();
    for (uint32_t& p : pixels) EXPECT_EQ(p, table[reinterpret_cast<uintptr_t>(&p) & 0xFFFF] < 200 ? 0xFFABCDEFu : 0u);
    // With Normal inside: opaque destination behaves as Normal; transparent takes the source.
    destAlpha.SetInner(GetBlendOp(1));
    d = 0xFF000000u;
    destAlpha.BlendOpaque(&d, &src);
    EXPECT_EQ(d, 0xFFABCDEFu);
    d = 0x00000000u;
    destAlpha.BlendAlpha(&d, &src, 77);
    EXPECT_EQ(d, 0x4DABCDEFu);

    // Mask alpha writes the mask's blue byte into the alpha.
    const CBlendOpMaskAlpha mask;
    d = 0xFF123456u;
    const uint32_t m = 0x00000080u;
    mask.BlendAlpha(&d, &m, 128);
    // The new alpha is (0x80 * 128) >> 8 = 0x40. The old alpha of 255 does not enter into it, and
    // the colour stays.
    EXPECT_EQ(d, 0x40123456u);
    mask.BlendOpaque(&d, &m);
    EXPECT_EQ(d, 0x80123456u);

    // A white tint of alpha 255 through Multiply lowers each channel by one.
    const CBlendOpTint tint(0xFFFFFFFFu, GetBlendOp(4), GetBlendOp(1));
    d = 0xFF000000u;
    s = 0x00808080u;
    tint.BlendOpaque(&d, &s);
    EXPECT_EQ(d, 0xFF7F7F7Fu);
}

TEST(CBlendOp, CopyPixelWithOpStaysInside) {
    std::vector<uint32_t> a(4, 0), b(4, 0x00FFFFFFu);
    const PixelSurface dest(a.data(), 2, 2), source(b.data(), 2, 2);
    const CAlphaSource fixed;
    // Destination column 2 and, in the next call, source row -1 lie outside the 2 by 2 surfaces,
    // so neither call may write anything.
    CopyPixelWithOp(dest, 2, 0, source, 0, 0, fixed, *GetBlendOp(1));
    CopyPixelWithOp(dest, 0, 0, source, 0, -1, fixed, *GetBlendOp(1));
    EXPECT_EQ(a, std::vector<uint32_t>(4, 0));
    CopyPixelWithOp(dest, 1, 1, source, 0, 0, fixed, *GetBlendOp(1));
    EXPECT_EQ(a[3], 0x00FFFFFFu);
}

} // namespace
