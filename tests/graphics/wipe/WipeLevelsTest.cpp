#include "WipeFixtures.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {
// The pixels' hash: a difference shows without printing whole pictures.
uint64_t Fingerprint(const std::vector<uint32_t>& pixels) {
    uint64_t hash = 1469598103934665603ull;
    for (const uint32_t pixel : pixels) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}
} // namespace

// Every pattern draws on every vector level what the plain level draws:
// random pictures (alpha or opaque), two of each pattern's four large enough
// for the rows' groups of lanes, turned blocks and bands to come in numbers;
// random source rectangles, clips, whole and fractional positions, progress,
// modes, kinds, tints, opacities and seeds, into a destination of random
// pixels.
TEST(WipeLevels, EveryPatternDrawsThePlainPixelsOnEveryLevel) {
    std::mt19937 rng(9601);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int index = 0; index < WipePatternCount(); ++index) {
        const std::string name = WipePatternName(index);
        for (int round = 0; round < 4; ++round) {
            const bool large = round < 2;
            const int width = large ? pick(200, 360) : pick(1, 120);
            const int height = large ? pick(150, 260) : pick(1, 90);
            CImage source;
            MakeNoisyPositionPicture(source, width, height, pick(0, 2) == 0, rng);
            InitSineTable();
            WipeParams params;
            params.source = &source;
            // Plain copies half the time (the routes that copy rows whole).
            if (pick(0, 1) == 0) {
                params.mode = pick(1, 29);
                params.kind = pick(1, 4);
                if (pick(0, 3) == 0) {
                    params.colour = uint32_t(rng());
                    params.tintMode = pick(1, 29);
                }
            }
            params.smooth = pick(0, 5) == 0;
            if (pick(0, 2) == 0) {
                const int left = pick(0, width / 3), top = pick(0, height / 3);
                params.sourceRect = CIntRect{left, top, pick(width / 2, width), pick(height / 2, height)};
            }
            if (pick(0, 2) == 0) {
                const int left = pick(-10, width / 3), top = pick(-10, height / 3);
                params.clip = CIntRect{left, top, pick(width / 2, width + 60), pick(height / 2, height + 60)};
            }
            params.state = pick(0, 2) != 0 ? Translated(pick(-20, 40), pick(-20, 40))
                                           : Translated(pick(-200, 400) / 10.0 + 0.25, pick(-200, 400) / 10.0 + 0.5);
            if (params.mode != 1 && pick(0, 3) != 0) params.state.opacity = pick(10, 100) / 100.0;
            params.progress = pick(0, 4) == 0 ? pick(0, 2) / 2.0 : pick(1, 999) / 1000.0;
            const int seed = pick(0, 100000);
            const uint32_t background = uint32_t(rng());
            SCOPED_TRACE(name + " mode " + std::to_string(params.mode) + " kind " + std::to_string(params.kind) +
                         " round " + std::to_string(round) + " " + std::to_string(width) + "x" +
                         std::to_string(height) + " progress " + std::to_string(params.progress));
            // One destination for every level: Dissolve reads pixel addresses.
            CImage dest;
            ASSERT_EQ(dest.CreateFilled(width + pick(0, 80), height + pick(0, 60), background), 0);
            RunOnEveryLevel(
                [&] {
                    std::fill(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount(), background);
                    WipeParams drawn = params;
                    drawn.destination = &dest;
                    WipeContext context(seed);
                    WipeFromName(name)(context, drawn);
                    return std::vector<uint32_t>(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount());
                },
                Fingerprint);
        }
    }
}
