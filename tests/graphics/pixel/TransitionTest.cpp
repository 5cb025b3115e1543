#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/OperatorLoops.h"
#include "graphics/pixel/TransitionLoops.h"
#include "graphics/pixel/TransitionOps.h"
#include "graphics/pixel/PixelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const CBlendOp& Normal() { return *GetBlendOp(1); }

TEST(OperatorLoops, AlphaSourcesAndSampling) {
    Pic src(48, 48), dst(48, 48, 0xFF000000u);
    for (size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = 0x80000000u | uint32_t(i * 2654435761u >> 8);
    // Fixed: every pixel goes to the opaque form (the colour bytes copied).
    BlitWithOp(dst.view, nullptr, 0, 0, src.view, nullptr, CAlphaSource(), Normal());
    for (size_t i = 0; i < src.pixels.size(); ++i) ASSERT_EQ(dst.pixels[i], 0xFF000000u | (src.pixels[i] & 0xFFFFFFu));
    // Opacity 0 writes nothing.
    Pic keep(48, 48, 5);
    BlitWithOp(keep.view, nullptr, 0, 0, src.view, nullptr, CAlphaSource(CAlphaSource::Kind::Opacity, 0), Normal());
    EXPECT_EQ(keep.pixels, std::vector<uint32_t>(48 * 48, 5));
    // A bilinear copy at scale 1 reproduces the picture.
    Pic smooth(48, 48, 0xFF000000u);
    BlitScaledSmoothWithOp(smooth.view, nullptr, src.view, nullptr, nullptr, CAlphaSource(), Normal());
    EXPECT_EQ(smooth.pixels, dst.pixels);
    Pic scaled(48, 48, 0xFF000000u);
    BlitScaledWithOp(scaled.view, nullptr, src.view, nullptr, nullptr, CAlphaSource(), Normal());
    EXPECT_EQ(scaled.pixels, dst.pixels);
    // Bilinear polygon: the first column's left half repeats it instead of reading outside.
    Pic col(1, 1, 0xFF112233u), out(4, 1);
    const FixedPoint corners[4] = {Fx(0, 0), Fx(4, 0), Fx(4, 1), Fx(0, 1)};
    const FixedPoint tex[4] = {Fx(0, 0), Fx(1, 0), Fx(1, 1), Fx(0, 1)};
    BlitPolySmoothWithOp(PolyRequest{out.view, corners, nullptr, col.view, tex}, nullptr, CAlphaSource(), Normal());
    EXPECT_EQ(out.pixels, std::vector<uint32_t>(4, 0x00112233u));
    // A white tint of alpha 255 lowers each non-zero channel by one and keeps the weight.
    Pic t(4, 1, 0xFF000000u), tsrc(1, 1, 0x80808080u);
    BlitPolyTintWithOp(PolyRequest{t.view, corners, nullptr, tsrc.view, tex},
                       CAlphaSource(CAlphaSource::Kind::SourceAlpha, 255), Normal(), 0xFFFFFFFFu);
    EXPECT_EQ(t.pixels[0] & 255, (0x7Fu * 128) >> 8);
    const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Pic c(4, 1, 0xFF000000u);
    BlitPolyTexColorWithOp(PolyRequest{c.view, corners, nullptr, col.view, tex}, CAlphaSource(), Normal(), colours);
    EXPECT_EQ(c.pixels[1], 0xFF0F2031u); // full alpha interpolates to weight (255 * 255 << 16) >> 24 = 254
}

// The rule cross-fade's row form gives the pixels of its per-pixel form on
// every flag, alpha source and inner operator, with random coverages that
// are often equal, zero or full.
class TransitionRows : public PixelSwitchTest {};

// Rows on every vector level against the operator's pixel form.
TEST_F(TransitionRows, RuleCrossFadeRowMatchesPixels) {
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::mt19937 rng(23);
        const int n = 300;
        auto coverage = [&](uint32_t p) {
            const uint32_t pick = rng() % 4;
            return pick == 0 ? p & 0x00FFFFFFu : pick == 1 ? p | 0xFF000000u : pick == 2 ? (p & 0x00FFFFFFu) | 0x80000000u : p;
        };
        const CAlphaSource alphas[] = {CAlphaSource(), CAlphaSource(CAlphaSource::Kind::ScaledAlpha, 100)};
        for (int mode : {1, 4, 7})
            for (const CAlphaSource& alpha : alphas)
                for (int flags = 0; flags < 8; ++flags)
                    for (double progress : {0.0, 0.3, 0.5, 1.0})
                        for (int vague : {0, 1, 32, 255}) {
                            const CRuleCrossFadeOp op(flags & 1, flags & 2, flags & 4, progress, GetBlendOp(mode), vague,
                                                      &alpha);
                            std::vector<uint32_t> a(n), b(n), rule(n), d(n);
                            for (int i = 0; i < n; ++i) {
                                a[i] = coverage(rng());
                                b[i] = rng() % 3 == 0 ? (a[i] & 0xFF000000u) | (rng() & 0x00FFFFFFu) : coverage(rng());
                                if (rng() % 8 == 0) b[i] = a[i];
                                rule[i] = rng();
                                d[i] = rng();
                            }
                            std::vector<uint32_t> each = d;
                            for (int i = 0; i < n; ++i) op.Apply(&each[size_t(i)], &a[i], &b[i], &rule[i]);
                            op.ApplyRow(d.data(), a.data(), b.data(), rule.data(), n);
                            ASSERT_EQ(d, each) << mode << " " << flags << " " << progress << " " << vague << " level "
                                               << level;
                        }
    }
}

// The unscaled rule fade toward a colour against its pixel form (each
// pixel weighed by its level and the colour's alpha), with the rule clipped
// and offset, on every level.
TEST_F(TransitionRows, RuleFadeColourLoopMatchesPixels) {
    for (int level = 0; level < kVectorLevelCount; ++level) {
        ForceVectorLevel(static_cast<VectorLevel>(level));
        if (static_cast<int>(GetVectorLevel()) != level) continue;
        std::mt19937 rng(41);
        Pic rule(301, 3);
        for (uint32_t& p : rule.pixels) p = rng();
        const IntRect ruleRect{2, 0, 299, 3};
        for (int mode : {1, 2, 4, 24})
            for (uint32_t colour : {0xFF2080C0u, 0x80FFFFFFu, 0x01102030u})
                for (double progress : {0.1, 0.5, 0.9})
                    for (int vague : {0, 1, 32, 255}) {
                        // On the same memory: a dissolve reads the destination's address.
                        Pic d(320, 4);
                        for (uint32_t& p : d.pixels) p = rng();
                        const std::vector<uint32_t> start = d.pixels;
                        std::vector<uint32_t>& each = d.pixels;
                        const RuleProgress rp = RuleProgress::Make(vague, progress);
                        const uint32_t source = colour & 0x00FFFFFFu, a = colour >> 24;
                        for (int y = 0; y < 3 && rp.drawable; ++y)
                            for (int x = 0; x < 297; ++x) {
                                const uint32_t r = rule.pixels[size_t(y) * 301 + 2 + size_t(x)] & 255;
                                int64_t t = (int64_t(r) * rp.step - rp.offset) >> 8;
                                if (t <= 0) continue;
                                t = std::min<int64_t>(t, 255);
                                ApplyOp(*GetBlendOp(mode), uint32_t(((t + 1) * a) >> 8), &source,
                                        &each[size_t(y + 1) * 320 + 5 + size_t(x)]);
                            }
                        const std::vector<uint32_t> expected = each;
                        d.pixels = start;
                        RuleFadeColorWithOp(d.view, nullptr, *GetBlendOp(mode), rule.view, &ruleRect, 5, 1, colour,
                                            vague, progress);
                        ASSERT_EQ(d.pixels, expected) << mode << " " << progress << " " << vague << " level " << level;
                    }
    }
}

TEST(TransitionOps, RuleCrossFadeEnds) {
    const CAlphaSource fixed;
    for (int vague : {1, 16, 255})
        for (bool invert : {false, true})
            for (uint32_t r : {0u, 1u, 128u, 254u, 255u}) {
                const uint32_t a = 0xFF0000FFu, b = 0xFF00FF00u, rule = r;
                uint32_t d = 0;
                CRuleCrossFadeOp(false, false, invert, 0.0, &Normal(), vague, &fixed).Apply(&d, &a, &b, &rule);
                EXPECT_EQ(d, 0x000000FFu);
                CRuleCrossFadeOp(false, false, invert, 1.0, &Normal(), vague, &fixed).Apply(&d, &a, &b, &rule);
                EXPECT_EQ(d, 0x0000FF00u);
            }
    // Vagueness 1: a hard edge, at most one level with a partial weight.
    int partial = 0;
    for (uint32_t r = 0; r < 256; ++r) {
        const uint32_t a = 0xFF0000FFu, b = 0xFF000000u, rule = r;
        uint32_t d = 0;
        CRuleCrossFadeOp(false, false, false, 0.5, &Normal(), 1, &fixed).Apply(&d, &a, &b, &rule);
        partial += (d & 255) != 0 && (d & 255) != 255;
    }
    EXPECT_LE(partial, 1);
    // A zero vague width draws nothing.
    for (int vague : {0, -5}) {
        const uint32_t a0 = 0xFF0000FFu, b0 = 0xFF00FF00u, rule = 9;
        uint32_t d = 0x12345678u;
        CRuleCrossFadeOp(false, false, false, 0.5, &Normal(), vague, &fixed).Apply(&d, &a0, &b0, &rule);
        CRuleFadeOp(false, 0.5, &Normal(), vague, &fixed).Apply(&d, &a0, &rule, nullptr);
        CRuleColorFadeOp(0xFFFFFFFFu, 0.5, &Normal(), vague).BlendOpaque(&d, &rule);
        EXPECT_EQ(d, 0x12345678u);
    }
    // Without inversion the darkest rule levels change first.
    const uint32_t a = 0xFF0000FFu, b = 0xFF000000u, dark = 10, light = 240;
    uint32_t dd = 0, dl = 0;
    const CRuleCrossFadeOp mid(false, false, false, 0.5, &Normal(), 32, &fixed);
    mid.Apply(&dd, &a, &b, &dark);
    mid.Apply(&dl, &a, &b, &light);
    EXPECT_EQ(dd & 255, 0u);
    EXPECT_EQ(dl & 255, 255u);
}

TEST(TransitionOps, CrossFadeAndColourFade) {
    const CAlphaSource fixed;
    const uint32_t a = 0xFF0000C8u, b = 0xFF000064u;
    uint32_t d = 0;
    CCrossFadeOp(false, false, 0.0, &Normal(), &fixed).Apply(&d, &a, &b, nullptr);
    EXPECT_EQ(d & 255, (255u * 200 + 100) >> 8);
    const uint32_t clear = 0x00123456u;
    d = 0;
    // A transparent A (its alpha used) and an opaque B: B's colour with alpha (255 * wB) >> 8.
    const CCrossFadeOp op(true, false, 0.5, &Normal(), &fixed);
    const CBlendOpOver over;
    const CCrossFadeOp overOp(true, false, 0.5, &over, &fixed);
    overOp.Apply(&d, &clear, &b, nullptr);
    EXPECT_EQ(d, 0xFF000064u); // the over operator's opaque form
    const CAlphaSource srcAlpha(CAlphaSource::Kind::SourceAlpha, 255);
    const CCrossFadeOp weighted(true, false, 0.5, &over, &srcAlpha);
    d = 0;
    weighted.Apply(&d, &clear, &b, nullptr);
    EXPECT_EQ(d >> 24, (255u * (256 - 127)) >> 8);
    (void)op;
    // Colour fade at progress 1: (s + 255 c) >> 8.
    const CColorFadeOp fade(1.0, &Normal(), 0x00FFFFFFu);
    uint32_t p = 0xFF000000u;
    const uint32_t s = 0x00000010u;
    fade.BlendOpaque(&p, &s);
    EXPECT_EQ(p & 255, (0x10u + 255 * 255) >> 8);
}

TEST(TransitionLoops, SourcesLineUp) {
    Pic a(6, 4), b(6, 4), dst(6, 4);
    for (int i = 0; i < 24; ++i) {
        a.pixels[size_t(i)] = 0xFF000000u | uint32_t(i);
        b.pixels[size_t(i)] = 0xFF000000u | uint32_t(i) << 8;
    }
    // A cross-fade at progress 1 with a rule: B everywhere; at progress 0: A.
    Pic rule(6, 4, 0x80808080u);
    const CAlphaSource fixed;
    const CRuleCrossFadeOp atEnd(false, false, false, 1.0, &Normal(), 8, &fixed);
    BlitTripleWithOp(dst.view, nullptr, atEnd, a.view, nullptr, TransitionSource{b.view, 0, 0},
                     TransitionSource{rule.view, 0, 0}, 0, 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(dst.pixels[size_t(i)], b.pixels[size_t(i)] & 0xFFFFFFu);
    // Unscaled and scaled at scale 1 read every source at the same pixel.
    const CRuleCrossFadeOp atStart(false, false, false, 0.0, &Normal(), 8, &fixed);
    Pic u(6, 4), s(6, 4), sm(6, 4), poly(6, 4);
    BlitTripleWithOp(u.view, nullptr, atStart, a.view, nullptr, TransitionSource{b.view, 0, 0},
                     TransitionSource{rule.view, 0, 0}, 0, 0);
    BlitTripleScaledWithOp(s.view, nullptr, atStart, a.view, nullptr, TransitionSource{b.view, 0, 0},
                           TransitionSource{rule.view, 0, 0}, nullptr);
    BlitTripleScaledSmoothWithOp(sm.view, nullptr, atStart, a.view, nullptr, TransitionSource{b.view, 0, 0},
                                 TransitionSource{rule.view, 0, 0}, nullptr);
    const FixedPoint corners[4] = {Fx(0, 0), Fx(6, 0), Fx(6, 4), Fx(0, 4)};
    BlitTriplePolyWithOp(PolyRequest{poly.view, corners, nullptr, a.view, corners}, atStart,
                         TransitionSource{b.view, 0, 0}, TransitionSource{rule.view, 0, 0});
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(u.pixels[size_t(i)], a.pixels[size_t(i)] & 0xFFFFFFu);
        EXPECT_EQ(s.pixels[size_t(i)], u.pixels[size_t(i)]);
        EXPECT_EQ(sm.pixels[size_t(i)], u.pixels[size_t(i)]);
        EXPECT_EQ(poly.pixels[size_t(i)], u.pixels[size_t(i)]);
    }
    // A smaller second source limits the drawn area to the overlap.
    Pic small(2, 2, 0xFF00FF00u), lim(6, 4, 0x12345678u);
    const CRuleFadeOp rf(false, 0.0, &Normal(), 8, &fixed);
    BlitMaskedWithOp(lim.view, nullptr, rf, a.view, nullptr, TransitionSource{small.view, 1, 1}, 0, 0);
    int changed = 0;
    for (uint32_t p : lim.pixels) changed += p != 0x12345678u;
    EXPECT_EQ(changed, 4);
    // Rule fade toward a colour: progress 0 gives every pixel the colour's alpha, progress 1 nothing.
    Pic rfDst(6, 4, 0xFF000000u);
    RuleFadeColorWithOp(rfDst.view, nullptr, Normal(), rule.view, nullptr, 0, 0, 0x80FFFFFFu, 16, 1.0);
    EXPECT_EQ(rfDst.pixels, std::vector<uint32_t>(24, 0xFF000000u));
    RuleFadeColorWithOp(rfDst.view, nullptr, Normal(), rule.view, nullptr, 0, 0, 0x80FFFFFFu, 16, 0.0);
    EXPECT_EQ(rfDst.pixels[0] & 255, (255u * 128) >> 8);
}

} // namespace
