/*
 * Runs the image, fill, transition, polygon, line and glyph drawing functions over a grid of
 * placements, modes and kinds, and counts heap allocations on a repeated call. One shared Scene
 * supplies the pictures, and its destination keeps changing from draw to draw, which is harmless
 * because pixels are not compared. ExpectNoAllocations does the warming draw and the counted draw
 * for each combination, so no case depends on an earlier one having built its tables.
 */
#include "graphics/draw/DrawFixtures.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/FillColor.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/draw/Lines.h"
#include "graphics/draw/Polygons.h"
#include "graphics/draw/Transitions.h"
#include "support/CountingNew.h"
#include "support/EveryVectorLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Every draw path takes nothing from the heap once what it prepares lazily
// (tables built on first use) exists: the second of two equal draws makes no
// operator new call, on every vector level, for narrow and wide pictures
// (wide ones need more than a row's worth of stack for their columns).
namespace {

// The pictures named narrow and wide carry significant alpha, so their draws have to blend. The
// rule has the same 320x24 size as wide, and the destination is broad enough for long rows.
struct Scene {
    CImage dest, narrow, wide, rule, mask;
    Scene() {
        MakeNoise(dest, 700, 200, 1);
        MakeNoise(narrow, 40, 30, 2, true);
        MakeNoise(wide, 320, 24, 3, true);
        MakeNoise(rule, 320, 24, 4);
        MakeNoise(mask, 64, 48, 5);
    }
};

// Both calls must be equal, since the first one builds whatever this exact combination needs and
// only the second is counted. The label and the std::function are constructed by the caller before
// counting starts, so their own allocations do not show up.
void ExpectNoAllocations(const std::string& what, const std::function<void()>& draw) {
    draw();
    // Capturing one pointer keeps the counted lambda tiny. Copying the std::function into it could
    // allocate and spoil the count.
    const std::function<void()>* call = &draw;
    EXPECT_EQ(CountAllocations([call] { (*call)(); }), 0) << what;
}

} // namespace

TEST(DrawAllocations, SecondDrawTakesNothingFromTheHeap) {
    Scene scene;
    // In order: a whole offset, a scaled fade, a scaled draw starting left of the destination, and
    // two turned draws, the last with unequal scales. The indexes matter below, where state 2 is
    // also flipped in x and state 3 in y.
    const CDrawState states[] = {Placed(5, 4), Placed(3, 2, 0.6, 1.5, 1.25), Placed(-20, 7, 1, 1.4, 0.8),
                                 Placed(300, 40, 0.8, 1, 1, 25), Placed(200, 100, 1, 0.7, 1.9, -140)};
    // Fits inside the 320x24 picture but reaches past the 40 columns of the narrow one, so it is
    // passed for the wide source only.
    const CIntRect part{3, 2, 300, 20};
    OnEveryLevel([&] {
        // Each level runs 2 × 5 × 2 × 29 × 4 = 2320 combinations with three checks each, and each
        // check draws twice. A further value in one of these loops multiplies the running time.
        for (const CImage* source : {&scene.narrow, &scene.wide})
            for (size_t s = 0; s < std::size(states); ++s)
                for (bool smooth : {false, true})
                    for (int mode = 1; mode <= 29; ++mode)
                        for (int kind = 1; kind <= 4; ++kind) {
                            const std::string what = "image " + std::to_string(source->GetWidth()) + " state " +
                                                     std::to_string(s) + " smooth " + std::to_string(smooth) +
                                                     " mode " + std::to_string(mode) + " kind " +
                                                     std::to_string(kind);
                            const CDrawState& state = states[s];
                            ExpectNoAllocations(what, [&] {
                                DrawImage(scene.dest, *source, state, nullptr, mode, smooth, s == 2, s == 3, 0, 1,
                                          kind);
                            });
                            ExpectNoAllocations(what + " tinted", [&] {
                                // The tint mode 1 + mode % 4 walks through 1..4 along with the
                                // blend mode, for example mode 3 gives 4 and mode 4 gives 1, which
                                // avoids another nested loop.
                                DrawImage(scene.dest, *source, state, source == &scene.wide ? &part : nullptr, mode,
                                          smooth, false, false, 0x80336699u, 1 + mode % 4, kind);
                            });
                            ExpectNoAllocations(what + " fill", [&] {
                                FillColor(scene.dest, state, 500, 90, 0x80336699u, mode, kind);
                            });
                        }
        for (const CDrawState& state : states)
            for (bool smooth : {false, true})
                for (int kind = 1; kind <= 4; ++kind)
                    for (double progress : {0.3, 0.7}) {
                        const std::string what = "transition kind " + std::to_string(kind) + " smooth " +
                                                 std::to_string(smooth) + " at " + std::to_string(progress);
                        ExpectNoAllocations("cross fade " + what, [&] {
                            DrawCrossFade(scene.dest, scene.wide, nullptr, state, nullptr, nullptr, 1, smooth,
                                          scene.rule, {4, 3}, kind, progress);
                        });
                        ExpectNoAllocations("fade colour " + what, [&] {
                            DrawFadeColor(scene.dest, 0x80FF8040u, state, 500, 100, scene.wide, {0, 0}, progress,
                                          kind, nullptr, 1);
                        });
                        ExpectNoAllocations("rule fade " + what, [&] {
                            // The comparison gives false at 0.3 and true at 0.7, so both values of
                            // the flag are covered without a loop of its own.
                            DrawRuleFade(scene.dest, scene.wide, nullptr, state, nullptr, nullptr, 1, smooth,
                                         scene.rule, {2, 1}, 40, progress > 0.5, kind, progress);
                        });
                        ExpectNoAllocations("rule fade colour " + what, [&] {
                            DrawRuleFadeColor(scene.dest, 0xFF102030u, state, 500, 100, scene.rule, {0, 0}, 40,
                                              progress, kind, nullptr, 1);
                        });
                        ExpectNoAllocations("rule cross fade " + what, [&] {
                            // The second picture is only 40x30 against 320x24 for the first, so
                            // the two do not cover the same area.
                            DrawRuleCrossFade(scene.dest, scene.wide, nullptr, state, nullptr, nullptr, 1, smooth,
                                              scene.narrow, {5, 5}, scene.rule, {0, 0}, 30, false, kind, progress);
                        });
                    }
        // Coordinates carry 16 fraction bits, so 10 << 16 is the position 10.0. The corner at x =
        // 700 lies on the right edge of the destination, which gives long spans.
        const FixedPoint quad[4] = {{10 << 16, 12 << 16}, {700 << 16, 30 << 16}, {650 << 16, 180 << 16},
                                    {30 << 16, 150 << 16}};
        // The corners name the last column and row, 319 and 23, of the 320x24 texture.
        const FixedPoint texture[4] = {{0, 0}, {319 << 16, 0}, {319 << 16, 23 << 16}, {0, 23 << 16}};
        const uint32_t colours[4] = {0xFF102030u, 0x80FFFFFFu, 0xC0406080u, 0xFF00FF00u};
        for (int kind = 1; kind <= 4; ++kind)
            for (int mode : {1, 2, 4, 12}) {
                const std::string what = " kind " + std::to_string(kind) + " mode " + std::to_string(mode);
                ExpectNoAllocations("polygon" + what,
                                    [&] { FillPolygon(scene.dest, quad, nullptr, 0xC0FF0000u, mode, kind); });
                ExpectNoAllocations("gouraud" + what,
                                    [&] { FillPolygonGouraud(scene.dest, quad, nullptr, colours, mode, kind); });
                ExpectNoAllocations("textured" + what, [&] {
                    DrawImagePolygon(scene.dest, quad, nullptr, scene.wide, texture, 200, mode, kind);
                });
                ExpectNoAllocations("textured smooth" + what, [&] {
                    DrawImagePolygonSmooth(scene.dest, quad, nullptr, scene.wide, texture, 200, mode, kind);
                });
                ExpectNoAllocations("textured colour" + what, [&] {
                    DrawImagePolygonColorSmooth(scene.dest, quad, nullptr, scene.wide, texture, 0x80FF8040u, mode,
                                                kind);
                });
                ExpectNoAllocations("textured gouraud" + what, [&] {
                    DrawImagePolygonGouraud(scene.dest, quad, nullptr, scene.wide, texture, colours, 180, mode, kind);
                });
                ExpectNoAllocations("line" + what, [&] {
                    // Fractional end points keep the line off the pixel grid, and its length of
                    // over 600 columns makes it a wide draw.
                    DrawBlendLine(scene.dest, 3.5, 4.25, 650.5, 190.75, 0xC0FFFFFFu, mode, kind, false, nullptr);
                });
            }
        // Covers the whole 64x48 mask. The four glyph calls share one count, so a failure here
        // does not tell which of them allocated.
        const CIntRect glyph{0, 0, 64, 48};
        ExpectNoAllocations("glyph masks", [&] {
            BlendMaskUnderAt(scene.dest, scene.mask, 30, 20, CIntRect{0, 0, 700, 200}, 0xFF336699u);
            ReduceGlyph4x4(scene.dest, scene.mask, glyph, 0xFF336699u);
            ReduceGlyph2x2Bold(scene.dest, scene.mask, glyph, 0xFF336699u);
            BlendGlyph2x2Under(scene.dest, scene.mask, glyph, 0xFF336699u);
        });
    });
}
