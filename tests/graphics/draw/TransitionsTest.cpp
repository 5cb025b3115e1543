/*
 * Checks the fades between two pictures, or between a picture and a colour, against something
 * simpler. At progress 0 and 1 the result must equal a plain draw, a plain fill or the untouched
 * destination; in between, pixels are compared with blend formulas written out in the tests. Other
 * tests compare the recorded loop name, which is reset before the draw. Pixel switches and the
 * loop name live outside the pictures, so tests that change the switches put them back.
 */
#include "graphics/draw/Transitions.h"

#include "core/CException.h"
#include "graphics/draw/DrawFixtures.h"
#include "graphics/draw/DrawGeometry.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/FillColor.h"
#include "graphics/pixel/PixelPaths.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
// Two instances built alike must start with identical pixels, since the tests draw into one and
// compare it with another. The rule has the size of picture a, 20 × 16.
struct Pictures {
    CImage dest, a, b, rule;
    // The flag reaches a and b only; the destination noise is the same either way.
    explicit Pictures(bool alpha = false) {
        MakeNoise(dest, 48, 40, 11);
        MakeNoise(a, 20, 16, 12, alpha);
        MakeNoise(b, 24, 18, 13, alpha);
        // EXPECT rather than ASSERT, because the ASSERT macros contain a return that a constructor
        // cannot hold. The ramp below gives level 0 at x = 0, 13 at x = 1, 241 at x = 18 and 255
        // at x = 19.
        EXPECT_EQ(rule.Create(20, 16), 0);
        // A ramp from dark on the left to light on the right, in the blue byte.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) rule.GetRow(y)[x] = 0xFFAB5500u | uint32_t(x * 255 / 19);
    }
};

// A plain shift, a scaled and a turned placement, to reach the unscaled, scaled and polygon paths.
// The last two also carry an opacity below 1.
const CDrawState kStates[] = {Placed(6, 5), Placed(4, 3, 0.6, 1.5, 1.25), Placed(20, 4, 0.9, 1, 1, 25)};
} // namespace

TEST(Transitions, EndsEqualThePlainDraws) {
    const CIntPoint offset{-3, 2};
    const CIntRect part{2, 1, 18, 15};
    for (const CDrawState& s : kStates)
        for (bool smooth : {false, true})
            for (int mode : {1, 4})
                for (int kind : {1, 2, 4}) {
                    Pictures t, plain;
                    // At progress 0 only picture A remains, cut to part.
                    DrawCrossFade(t.dest, t.a, &part, s, nullptr, nullptr, mode, smooth, t.b, offset, kind, 0.0);
                    DrawImage(plain.dest, plain.a, s, &part, mode, smooth, false, false, 0, 1, kind);
                    EXPECT_TRUE(SamePixels(t.dest, plain.dest)) << mode << " " << kind << " " << smooth;

                    Pictures u, plainB;
                    // At progress 1 only picture B remains. The part belongs to A, so the plain
                    // draw of B below passes no part and instead composes the offset into the
                    // state.
                    DrawRuleCrossFade(u.dest, u.a, &part, s, nullptr, nullptr, mode, smooth, u.b, offset, u.rule,
                                      {0, 0}, 40, false, kind, 1.0);
                    CDrawState moved(s);
                    moved.Compose(Placed(offset.x, offset.y));
                    DrawImage(plainB.dest, plainB.b, moved, nullptr, mode, smooth, false, false, 0, 1, kind);
                    EXPECT_TRUE(SamePixels(u.dest, plainB.dest)) << mode << " " << kind << " " << smooth;

                    Pictures v, fill;
                    // The two colour fades run in opposite directions: this one shows the full
                    // colour at progress 1.0, the rule version below at 0.0. Swapping the ends
                    // would break both comparisons with FillColor.
                    DrawFadeColor(v.dest, 0xC0306090, s, 14, 12, v.a, {}, 1.0, kind, nullptr, mode);
                    FillColor(fill.dest, s, 14, 12, 0xC0306090, mode, kind);
                    EXPECT_TRUE(SamePixels(v.dest, fill.dest));
                    Pictures w, fill2;
                    DrawRuleFadeColor(w.dest, 0xC0306090, s, 14, 12, w.rule, {}, 30, 0.0, kind, nullptr, mode);
                    FillColor(fill2.dest, s, 14, 12, 0xC0306090, mode, kind);
                    EXPECT_TRUE(SamePixels(w.dest, fill2.dest));

                    Pictures x, untouched;
                    // At progress 1 a rule fade has removed the whole picture, so the destination
                    // must match a fresh one.
                    DrawRuleFade(x.dest, x.a, nullptr, s, nullptr, nullptr, mode, smooth, x.rule, {}, 30, false, kind,
                                 1.0);
                    EXPECT_TRUE(SamePixels(x.dest, untouched.dest));
                }
}

TEST(Transitions, CrossFadeMixesTheOverlapOnly) {
    // Kind 1 "Normal" runs its own loop (A weighs 256 − m = 129 at 0.5, B
    // m = 127); kind 2 the operator (A trunc(0.5 × 255) = 127, B 129).
    struct Case {
        int kind;
        const char* loop;
        uint32_t wA, wB;
    };
    const Case cases[] = {{1, "BlitCrossFade", 129, 127}, {2, "BlitMaskedWithOp", 127, 129}};
    for (const Case& c : cases) {
        // The switches outlive this test. They are put back right after the draw, before the first
        // ASSERT, because a failing ASSERT returns from the function and would leave them changed
        // for later tests.
        SetPixelSwitches(false, true);
        Pictures t, before;
        ResetLastDrawLoop();
        // B offset so that it overlaps A's right part only.
        DrawCrossFade(t.dest, t.a, nullptr, Placed(6, 5), nullptr, nullptr, 1, false, t.b, {12, 8}, c.kind, 0.5);
        SetPixelSwitches(true, true);
        EXPECT_STREQ(GetLastDrawLoop(), c.loop);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                // A covers x 6 to 25 and y 5 to 20. B starts at (6 + 12, 5 + 8) = (18, 13) and
                // reaches beyond A's right and bottom edges, so they share x 18 to 25 and y 13 to
                // 20. Places covered by one picture alone must stay untouched.
                const bool overlap = x >= 18 && x < 26 && y >= 13 && y < 21;
                if (!overlap) {
                    ASSERT_EQ(t.dest.GetRow(y)[x], before.dest.GetRow(y)[x]) << x << "," << y;
                    continue;
                }
                const uint32_t pa = t.a.GetRow(y - 5)[x - 6], pb = t.b.GetRow(y - 13)[x - 18];
                // Pixels of equal colour are left out; as the weights add up to 256, the formula
                // would return that same colour.
                if ((pa & 0xFFFFFF) == (pb & 0xFFFFFF)) continue;
                for (int sh = 0; sh < 24; sh += 8) {
                    // For channels 200 in A and 100 in B, kind 1 gives (200 × 129 + 100 × 127) >>
                    // 8 = 150 and kind 2 gives 149, so the two roundings can be told apart.
                    const uint32_t want = ((pa >> sh & 255) * c.wA + (pb >> sh & 255) * c.wB) >> 8;
                    ASSERT_EQ(t.dest.GetRow(y)[x] >> sh & 255, want) << c.kind << " " << x << "," << y;
                }
                // The plain loop keeps the destination's alpha byte.
                ASSERT_EQ(t.dest.GetRow(y)[x] >> 24, before.dest.GetRow(y)[x] >> 24);
            }
    }
}

// The "Normal" unscaled rule-fade loops against their rules written out here:
// three factors w, sa, q take part while below 255; all at 255 copy whole.
TEST(Transitions, RuleFadeNormalLoops) {
    // First index: source with alpha; second: opacity below 1.
    const char* names[2][2] = {{"BlitRuleFade", "BlitRuleFadeOpacity"}, {"BlitRuleFadeAlpha", "BlitRuleFadeAlphaOpacity"}};
    for (bool alpha : {false, true})
        for (double opacity : {1.0, 0.6}) {
            // 0.6 × 255 = 153.
            const int32_t q = opacity == 1.0 ? 255 : 153;
            SetPixelSwitches(false, true);
            Pictures t(alpha), before(alpha);
            ResetLastDrawLoop();
            DrawRuleFade(t.dest, t.a, nullptr, Placed(0, 0, opacity), nullptr, nullptr, 1, false, t.rule, {}, 64, false,
                         1, 0.5);
            SetPixelSwitches(true, true);
            EXPECT_STREQ(GetLastDrawLoop(), names[alpha][q < 255]);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) {
                    const uint32_t d = before.dest.GetRow(y)[x];
                    uint32_t want = d;
                    if (x < 20 && y < 16) {
                        const uint32_t src = t.a.GetRow(y)[x];
                        // With vagueness 64 at progress 0.5 the weight climbs over rule levels 96
                        // to 160: level 96 gives 0, 128 gives 128, 160 gives 256, which counts as
                        // full. Below 96 the unsigned difference wraps, and the cast makes it
                        // negative again: level 50 gives −184.
                        const int32_t w = int32_t((t.rule.GetRow(y)[x] & 255) * 1024 - 98304) >> 8;
                        const int32_t sa = alpha ? int32_t(src >> 24) : 255;
                        int32_t a = -1; // -1: copy whole
                        if (w <= 0 || sa == 0) {
                            a = 0;
                        } else if (sa == 255) {
                            // A factor of 255 is left out instead of multiplied in, which would
                            // lose a step: 255 × 153 >> 8 is 152, not 153. With both below 255, w
                            // 128 and q 153 give 76.
                            a = q == 255 ? (w >= 255 ? -1 : w) : (w >= 255 ? q : (w * q) >> 8);
                        } else {
                            // A translucent source pixel is blended even at full weight and
                            // opacity, so this branch has no whole copy. Three factors share one
                            // shift: 128 × 100 × 153 >> 16 = 29.
                            a = q == 255 ? (w >= 255 ? sa : (w * sa) >> 8) : (w >= 255 ? (sa * q) >> 8 : (w * sa * q) >> 16);
                        }
                        if (a < 0) {
                            // A whole copy takes the source's alpha byte as well, while a blend
                            // keeps the destination's. A weight of 0 leaves the pixel as it was.
                            want = src;
                        } else if (a > 0) {
                            want = d & 0xFF000000u;
                            for (int sh = 0; sh < 24; sh += 8)
                                want |= (((src >> sh & 255) * uint32_t(a) + (d >> sh & 255) * uint32_t(256 - a)) >> 8) << sh;
                        }
                    }
                    ASSERT_EQ(t.dest.GetRow(y)[x], want) << alpha << " " << q << " " << x << "," << y;
                }
        }
}

TEST(Transitions, RuleWeights) {
    // A rule of three levels drawn over black with white, Normal, unscaled.
    struct Case {
        int32_t vague;
        double progress;
        uint32_t level;
        uint32_t want; // the channel drawn (white over black: the weight)
    };
    // The vagueness is the width of the ramp in rule levels. At 1, the neighbours of the middle
    // level 128 are already fully gone or fully drawn; at 255, the ramp takes up nearly the whole
    // range of levels.
    const Case cases[] = {
        {1, 0.5, 129, 255}, {1, 0.5, 128, 127}, {1, 0.5, 127, 0},
        {255, 0.5, 255, 255}, {255, 0.5, 128, 127}, {255, 0.5, 1, 0}, {255, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        CImage dest, white, rule;
        ASSERT_EQ(dest.CreateFilled(1, 1, 0xFF000000), 0);
        ASSERT_EQ(white.CreateFilled(1, 1, 0xFFFFFFFF), 0);
        // Only the low byte holds the level; the rest of the rule pixel, alpha included, is 0 and
        // must not matter.
        ASSERT_EQ(rule.CreateFilled(1, 1, c.level), 0);
        DrawRuleFade(dest, white, nullptr, CDrawState(), nullptr, nullptr, 1, false, rule, {}, c.vague, false, 1,
                     c.progress);
        // Weight w blends as (255 × (w + 1)) >> 8 through the operator.
        EXPECT_NEAR(int(dest.GetRow(0)[0] & 255), int(c.want), 1) << c.vague << " " << c.level;
    }
}

TEST(Transitions, RuleRampRunsLeftToRightOrBack) {
    for (bool invert : {false, true}) {
        Pictures t;
        CImage black;
        ASSERT_EQ(black.CreateFilled(20, 16, 0xFF000000), 0);
        ASSERT_EQ(t.dest.FillRect(0xFFFFFFFF), 0);
        DrawRuleFade(t.dest, black, nullptr, CDrawState(), nullptr, nullptr, 1, false, t.rule, {}, 16, invert, 1,
                     0.5);
        // Columns 1 and 18 have levels 13 and 241, far outside a ramp 16 wide around the middle,
        // so they are fully gone or fully drawn. Without invert the dark levels go first.
        const uint32_t left = t.dest.GetRow(3)[1] & 255, right = t.dest.GetRow(3)[18] & 255;
        // Gone pixels show the white destination.
        if (!invert) {
            EXPECT_EQ(left, 255u);
            EXPECT_EQ(right, 0u);
        } else {
            EXPECT_EQ(left, 0u);
            EXPECT_EQ(right, 255u);
        }
        EXPECT_EQ(t.dest.GetRow(20)[30], 0xFFFFFFFFu); // outside the rule picture: untouched
    }
}

TEST(Transitions, PathsAndKinds) {
    struct Case {
        CDrawState state;
        bool smooth;
        const char* crossFade;
        const char* ruleCrossFade;
    };
    // Smoothing moves an unscaled cross-fade to a scaled loop but leaves the unscaled rule
    // cross-fade where it is. A negative scale needs the polygon loops even without a turn.
    // Progress 0.4 lies between the ends, where both pictures take part.
    const Case cases[] = {
        {Placed(6, 5), false, "BlitCrossFade", "BlitTripleWithOp"},
        {Placed(6, 5), true, "BlitMaskedScaledSmoothWithOp", "BlitTripleWithOp"},
        {Placed(4, 3, 1, 1.5, 1.5), false, "BlitMaskedScaledWithOp", "BlitTripleScaledWithOp"},
        {Placed(20, 4, 1, 1, 1, 25), true, "BlitMaskedPolySmoothWithOp", "BlitTriplePolySmoothWithOp"},
        {Placed(20, 4, 1, -1, 1), false, "BlitMaskedPolyWithOp", "BlitTriplePolyWithOp"},
    };
    for (const Case& c : cases) {
        Pictures t;
        ResetLastDrawLoop();
        DrawCrossFade(t.dest, t.a, nullptr, c.state, nullptr, nullptr, 1, c.smooth, t.b, {}, 1, 0.4);
        EXPECT_STREQ(GetLastDrawLoop(), c.crossFade);
        ResetLastDrawLoop();
        DrawRuleCrossFade(t.dest, t.a, nullptr, c.state, nullptr, nullptr, 1, c.smooth, t.b, {}, t.rule, {}, 30, false,
                          1, 0.4);
        EXPECT_STREQ(GetLastDrawLoop(), c.ruleCrossFade);
    }
    // Kinds outside 1..4: the cross-fade and rule fade draw nothing, the
    // colour fade and rule cross-fade end in the fatal box.
    Pictures t, before;
    // Must be alive before the loop below, whose last two calls raise the fatal box.
    CMessageBoxScript boxes;
    for (int kind : {0, 5}) {
        DrawCrossFade(t.dest, t.a, nullptr, CDrawState(), nullptr, nullptr, 1, false, t.b, {}, kind, 0.5);
        DrawRuleFade(t.dest, t.a, nullptr, CDrawState(), nullptr, nullptr, 1, false, t.rule, {}, 9, false, kind, 0.5);
        EXPECT_THROW(DrawFadeColor(t.dest, 0xFF000000, CDrawState(), 5, 5, t.a, {}, 0.5, kind, nullptr, 1),
                     CException_Abort);
        EXPECT_THROW(DrawRuleCrossFade(t.dest, t.a, nullptr, CDrawState(), nullptr, nullptr, 1, false, t.b, {}, t.rule,
                                       {}, 9, false, kind, 0.5),
                     CException_Abort);
    }
    // One check after both kinds covers the throwing calls too: they must leave no pixel changed
    // before they throw.
    EXPECT_TRUE(SamePixels(t.dest, before.dest));
    // A colour of alpha 0 between the ends draws nothing.
    DrawFadeColor(t.dest, 0x00FFFFFF, CDrawState(), 10, 10, t.a, {}, 0.5, 1, nullptr, 1);
    DrawRuleFadeColor(t.dest, 0x00FFFFFF, CDrawState(), 10, 10, t.rule, {}, 9, 0.5, 1, nullptr, 1);
    EXPECT_TRUE(SamePixels(t.dest, before.dest));
}
