#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/OperatorLoops.h"
#include "graphics/pixel/PixelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace {

using PolySmoothWithOp = PixelSwitchTest;

// The bilinear polygon loops one pixel at a time: each position sampled
// with the edge rules, tinted, weighed and blended on its own.
void PixelByPixel(const PolyRequest& request, const IntRect* sourceRect, const CAlphaSource& alpha,
                  const CBlendOp& op, std::optional<uint32_t> tint) {
    IntRect limits = request.source.Bounds();
    if (sourceRect) {
        IntRect r;
        if (IntersectRects(*sourceRect, request.source.Bounds(), r)) limits = r;
    }
    ForEachSpanTex(request, [&](int32_t row, const PolySpan& span) {
        int64_t u = span.u, v = span.v;
        uint32_t* dst = request.dest.Row(row);
        for (int32_t x = span.x; x < span.end; ++x, u += span.du, v += span.dv) {
            uint32_t s = SamplePolySmoothLimited(request.source, limits, u, v);
            if (tint) {
                uint32_t out = 0;
                for (int sh = 0; sh < 32; sh += 8) out |= ((((s >> sh) & 255) * ((*tint >> sh) & 255)) >> 8) << sh;
                s = out;
            }
            ApplyOp(op, alpha.Weight(dst + x, &s), &s, dst + x);
        }
    });
}

int32_t Between(std::mt19937& rng, int32_t lo, int32_t hi) {
    return lo + int32_t(rng() % uint32_t(hi - lo + 1));
}

// The bilinear polygon loops, plain and tinted, on every vector level give
// the pixel-by-pixel loop's pixels: random quads that cross the picture's
// edges, textures of one pixel up to wider than a gathered run, texture
// corners inside, across and far outside the texture, source rectangles
// (cut by the picture or missing it), every blend mode and weighting, and a
// source that is its own destination.
TEST_F(PolySmoothWithOp, BilinearPolygonsMatchThePixelByPixelLoop) {
    std::mt19937 rng(76);
    const CAlphaSource::Kind kinds[] = {CAlphaSource::Kind::Fixed, CAlphaSource::Kind::Opacity,
                                        CAlphaSource::Kind::SourceAlpha, CAlphaSource::Kind::ScaledAlpha};
    int drawn = 0;
    std::vector<uint32_t> canvas(size_t(320) * 120);
    for (int round = 0; round < 600; ++round) {
        const int tw = rng() % 4 == 0 ? Between(rng, 1, 3) : Between(rng, 4, 300);
        const int th = rng() % 4 == 0 ? Between(rng, 1, 3) : Between(rng, 4, 90);
        std::vector<uint32_t> texture(size_t(tw) * size_t(th));
        for (uint32_t& p : texture) {
            p = rng();
            if (rng() % 3 == 0) p = (p & 0x00FFFFFFu) | ((rng() & 1) ? 0xFF000000u : 0u);
        }
        std::vector<uint32_t> before(size_t(320) * 120);
        for (uint32_t& p : before) p = rng();
        FixedPoint corners[4], texels[4];
        for (FixedPoint& c : corners) c = {Between(rng, -40 << 16, 360 << 16), Between(rng, -20 << 16, 140 << 16)};
        const int spread = rng() % 3; // inside, a little across, far outside the texture
        for (FixedPoint& t : texels) {
            const int32_t mx = spread == 0 ? tw : spread == 1 ? tw + 4 : 1 << 14;
            const int32_t my = spread == 0 ? th : spread == 1 ? th + 4 : 1 << 14;
            t = {Between(rng, -(spread << 16) * (mx / 4 + 1), mx << 16), Between(rng, -(spread << 16) * (my / 4 + 1), my << 16)};
        }
        if (rng() % 5 == 0) { // an upright copy: long spans at a steady step
            corners[0] = Fx(3.5, 2.25), corners[1] = Fx(317.75, 2.25), corners[2] = Fx(317.75, 118), corners[3] = Fx(3.5, 118);
            texels[0] = Fx(0, 0), texels[1] = Fx(tw, 0), texels[2] = Fx(tw, th), texels[3] = Fx(0, th);
        }
        IntRect sourceRect{Between(rng, -5, tw), Between(rng, -5, th), 0, 0};
        sourceRect.right = sourceRect.left + Between(rng, 0, tw + 5);
        sourceRect.bottom = sourceRect.top + Between(rng, 0, th + 5);
        const IntRect* rect = rng() % 2 ? &sourceRect : nullptr;
        const IntRect clip{Between(rng, -5, 60), Between(rng, -5, 30), Between(rng, 200, 330), Between(rng, 60, 125)};
        const CBlendOp& op = *GetBlendOp(Between(rng, 1, kBlendModeCount));
        const CAlphaSource alpha(kinds[rng() % 4], rng() % 256);
        const std::optional<uint32_t> tint = rng() % 2 ? std::optional<uint32_t>(rng()) : std::nullopt;
        const bool self = rng() % 10 == 0;

        // One canvas for every draw: Dissolve's pattern follows the address.
        auto draw = [&](bool reference, std::vector<uint32_t>& out) {
            std::copy(before.begin(), before.end(), canvas.begin());
            std::vector<uint32_t>& pixels = canvas;
            std::vector<uint32_t> ownTexture = texture;
            PolyRequest request{PixelSurface(pixels.data(), 320, 120), corners, &clip,
                                PixelSurface(ownTexture.data(), tw, th), texels};
            if (self) request.source = PixelSurface(pixels.data() + 320 * 7, std::min(tw, 320), std::min(th, 100));
            if (reference) PixelByPixel(request, rect, alpha, op, tint);
            else if (tint) BlitPolySmoothTintWithOp(request, rect, alpha, op, *tint);
            else BlitPolySmoothWithOp(request, rect, alpha, op);
            out = canvas;
        };
        std::vector<uint32_t> expected, got;
        ForceVectorLevel(VectorLevel::Scalar);
        draw(true, expected);
        drawn += expected != before;
        for (int level = 0; level <= int(GetBestVectorLevel()); ++level) {
            ForceVectorLevel(VectorLevel(level));
            draw(false, got);
            ASSERT_EQ(got, expected) << "round " << round << " level " << level << " texture " << tw << "x" << th
                                     << " tint " << tint.has_value() << " self " << self;
        }
    }
    EXPECT_GT(drawn, 400); // most rounds drew something
}

} // namespace
