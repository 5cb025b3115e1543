#include "WipeFixtures.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

TEST(RandomWipes, SameSeedAndProgressGiveSamePixels) {
    CImage source, a, b;
    MakePositionPicture(source, 64, 48);
    for (int i = 48; i < WipePatternCount(); ++i) {
        const std::string name = WipePatternName(i);
        WipeRun run{name, 0.4};
        RunWipe(run, source, a, 80, 60);
        RunWipe(run, source, b, 80, 60);
        EXPECT_EQ(0, memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize())) << name;
        // The generator state carried between draws does not matter: each
        // draw reseeds it.
        InitSineTable();
        WipeParams params;
        params.destination = &b;
        params.source = &source;
        params.progress = 0.4;
        WipeContext context(run.seed);
        b.FillRect(0);
        WipeFromName(name)(context, params);
        params.progress = 0.9;
        WipeFromName(name)(context, params);
        params.progress = 0.4;
        b.FillRect(0);
        WipeFromName(name)(context, params);
        EXPECT_EQ(0, memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize())) << name;
    }
    // Another seed gives other noise.
    WipeRun run{"DitherRandom", 0.5};
    RunWipe(run, source, a, 80, 60);
    run.seed = 999;
    RunWipe(run, source, b, 80, 60);
    EXPECT_NE(0, memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize()));
}

TEST(RandomWipes, DitherRegularRemovesEachThresholdOnce) {
    CImage source, dest;
    MakePositionPicture(source, 32, 32);
    RunWipe({"DitherRegular", 0.5}, source, dest, 32, 32);
    EXPECT_EQ(CountDrawn(dest), 4 * 127);
    RunWipe({"DitherRegular", 0.999}, source, dest, 32, 32);
    EXPECT_EQ(CountDrawn(dest), 0);
    // Every step of the threshold removes exactly one pixel per block.
    int previous = 4 * 256;
    for (int t = 0; t < 256; ++t) {
        RunWipe({"DitherRegular", (t + 0.5) / 256}, source, dest, 32, 32);
        const int count = CountDrawn(dest);
        ASSERT_EQ(count, previous - 4) << t;
        previous = count;
    }
}

TEST(RandomWipes, SkippingPatternsDoNotDependOnTheArea) {
    CImage source, whole, cut;
    MakePositionPicture(source, 64, 64);
    for (const char* name : {"ShaveAll", "ShaveCircle", "ShaveHole", "ShakeRect"}) {
        for (const CIntRect clip : {CIntRect{0, 8, 64, 64}, CIntRect{21, 5, 50, 33}}) {
            WipeRun run{name, 0.45};
            RunWipe(run, source, whole, 64, 64);
            run.clip = clip;
            RunWipe(run, source, cut, 64, 64);
            for (int y = clip.top; y < clip.bottom; ++y)
                for (int x = clip.left; x < clip.right; ++x)
                    ASSERT_EQ(cut.GetRow(y)[x], whole.GetRow(y)[x]) << name << " " << x << "," << y;
        }
    }
}

TEST(RandomWipes, ShakeOffsetsAndScratchBand) {
    CImage source, dest;
    MakePositionPicture(source, 100, 100);
    // Each row shows the picture moved by -16..16.
    RunWipe({"ShakeHLine", 0.5}, source, dest, 100, 100);
    std::set<int> offsets;
    for (int y = 0; y < 100; ++y) {
        int offset = 99;
        for (int x = 20; x < 80; ++x) {
            const uint32_t pixel = dest.GetRow(y)[x];
            ASSERT_NE(pixel, 0u);
            ASSERT_EQ(PositionY(pixel), y);
            const int o = x - PositionX(pixel);
            if (offset == 99) offset = o;
            ASSERT_EQ(o, offset);
        }
        ASSERT_GE(offset, -16);
        ASSERT_LE(offset, 16);
        offsets.insert(offset);
    }
    EXPECT_GT(offsets.size(), 10u);

    // E = 82: rows 0..17 unmoved, 18..81 the band (18 never moved), 82.. not drawn.
    RunWipe({"ScratchUp", 0.5}, source, dest, 100, 100);
    for (int y = 0; y < 100; ++y) {
        int drawn = 0;
        for (int x = 0; x < 100; ++x) drawn += dest.GetRow(y)[x] != 0;
        if (y >= 82) EXPECT_EQ(drawn, 0) << y;
        else EXPECT_GT(drawn, 0) << y;
        if (y <= 18)
            for (int x = 0; x < 100; ++x) ASSERT_EQ(PositionX(dest.GetRow(y)[x]), x);
    }
}

TEST(RandomWipes, DistortionsKeepDrawing) {
    CImage source, dest;
    MakePositionPicture(source, 60, 40);
    // Mirrored at half a turn, unchanged at a full one, nothing edge-on.
    RunWipe({"TurnH", 0.5}, source, dest, 60, 40);
    for (int x = 0; x < 60; ++x) EXPECT_EQ(PositionX(dest.GetRow(7)[x]), 59 - x);
    RunWipe({"TurnV", 1.0}, source, dest, 60, 40);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(PositionY(dest.GetRow(y)[3]), y);
    for (double edgeOn : {0.25, 0.75}) {
        RunWipe({"TurnH", edgeOn}, source, dest, 60, 40);
        EXPECT_EQ(CountDrawn(dest), 0);
    }
    // Mosaic blocks are filled with one sample each, 64 pixels wide at 1.
    RunWipe({"Mosaic", 1.0}, source, dest, 60, 40);
    EXPECT_EQ(CountDrawn(dest), 60 * 40);
    std::set<uint32_t> samples(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount());
    EXPECT_LE(samples.size(), 4u);
    // Stretch, wave and shake draw every row somewhere.
    for (const char* name : {"FatH", "SlimV", "Wave", "WaveSmall", "ShakeVLine"}) {
        RunWipe({name, 0.1}, source, dest, 60, 40);
        EXPECT_GT(CountDrawn(dest), 0) << name;
    }
}

TEST(RandomWipes, TensileReachesPastTheDestination) {
    CImage source, dest;
    MakePositionPicture(source, 200, 30);
    RunWipe({"TensileRight", 0.5}, source, dest, 300, 30);
    for (int x = 0; x < 300; ++x) EXPECT_EQ(PositionX(dest.GetRow(4)[x]), x < 100 ? x : 100) << x;
    // On a zoomed decor the stretch (destination width + 10,000 pixels, then
    // scaled) still draws through the clipped path.
    for (const char* name : {"TensileRight", "TensileLeft", "TensileUp", "TensileDown"}) {
        WipeRun run{name, 0.3};
        CTransformBlock zoom(-50, -20, 1, 3.5, 2.5, 0);
        run.state = zoom.GetDrawState();
        RunWipe(run, source, dest, 320, 60);
        // Only the downward stretch reaches the destination's bottom rows.
        EXPECT_EQ(CountDrawn(dest), 320 * (run.name == "TensileDown" ? 60 : 55)) << name;
    }
}

TEST(RandomWipes, OneDrawRouteEqualsPieceByPiece) {
    // Under a translation the picked pixels are drawn in one piece and the
    // rest put back; the result equals drawing each picked pixel as a piece
    // of its own, and for the patterns of blocks, columns and slats the
    // piece-by-piece drawing of the same mapping written as a full matrix.
    CImage source, fast, slow;
    MakePositionPicture(source, 45, 37);
    for (size_t i = 0; i < source.GetPixelCount(); i += 3) source.GetPixels()[i] &= 0x80FFFFFFu;
    source.SetAlphaSignificant(true);
    for (const char* name : {"DitherRegular", "DitherRandom", "ShaveAll", "ShaveUp", "ShaveRight", "ShaveCircle",
                             "ShaveHole", "SlashV", "TerecoV", "TerecoVDouble", "BlindSlant"}) {
        // Besides the dithers, the patterns draw pieces of their own (blocks,
        // columns, slats).
        const bool blocks = std::string(name).rfind("Dither", 0) != 0;
        for (int mode : {1, 2, 3, 7}) {
            InitSineTable();
            WipeParams params;
            params.source = &source;
            params.clip = CIntRect{2, 6, 44, 36};
            params.state = Translated(5.5, 3.25);
            params.state.opacity = 0.8;
            params.progress = 0.42;
            params.mode = mode;
            ASSERT_EQ(fast.CreateFilled(52, 44, 0x60406080u), 0);
            params.destination = &fast;
            WipeContext context(777);
            WipeFromName(name)(context, params);
            int picked = 0;
            ASSERT_EQ(slow.CreateFilled(52, 44, 0x60406080u), 0);
            params.destination = &slow;
            const int areaW = context.areaRight - context.areaLeft, areaH = context.areaBottom - context.areaTop;
            if (context.picked.size() == size_t(areaW) * size_t(areaH)) {
                for (int y = context.areaTop; y < context.areaBottom; ++y)
                    for (int x = context.areaLeft; x < context.areaRight; ++x)
                        if (context.picked[size_t(y - context.areaTop) * size_t(areaW) +
                                           size_t(x - context.areaLeft)]) {
                            ++picked;
                            DrawWipeRect(context, CIntRect{x, y, x + 1, y + 1}, 0, 0);
                        }
            } else {
                // The shaves of blocks mark a band at a time and keep no
                // marks: count what they drew.
                ASSERT_TRUE(blocks) << name;
                picked = int(std::count_if(fast.GetPixels(), fast.GetPixels() + fast.GetPixelCount(),
                                           [](uint32_t q) { return q != 0x60406080u; }));
            }
            EXPECT_GT(picked, 100) << name;
            if (!blocks) {
                // The whole rows of the edge patterns are not picked; only
                // the dithers draw nothing else.
                ASSERT_EQ(0, memcmp(fast.GetPixels(), slow.GetPixels(), fast.GetByteSize())) << name << " " << mode;
                continue;
            }
            ASSERT_EQ(slow.CreateFilled(52, 44, 0x60406080u), 0);
            params.state.translateOnly = false;
            WipeContext other(777);
            WipeFromName(name)(other, params);
            ASSERT_EQ(0, memcmp(fast.GetPixels(), slow.GetPixels(), fast.GetByteSize())) << name << " " << mode;
        }
    }
}

TEST(RandomWipes, OneDrawRouteInSeveralBandsEqualsPieceByPiece) {
    // A picture wide enough to be drawn in several bands of rows, each cut to
    // its picked columns: blocks everywhere, a fringe at one side, a ring,
    // and a hole (left out of the draws where a whole band has none), at a
    // fractional position with a clip (bands start on odd rows of blocks),
    // for a picture and a colour, against the block-by-block drawing.
    CImage source, fast, slow;
    MakePositionPicture(source, 400, 90);
    const std::pair<const char*, double> cases[] = {
        {"ShaveAll", 0.55},    {"ShaveLeft", 0.55},   {"ShaveUp", 0.55},   {"ShaveDown", 0.3},
        {"ShaveCircle", 0.55}, {"ShaveCircle", 0.2},  {"ShaveHole", 0.55}, {"ShaveHole", 0.85},
        // Radii below the deepest level: no block is drawn at every level.
        {"ShaveCircle", 0.9},  {"ShaveHole", 0.1},
    };
    for (const auto& [name, progress] : cases) {
        // 0 stands for a colour wipe (mode 1) of the picture's size.
        for (int variant : {1, 3, 0}) {
            const int mode = variant == 0 ? 1 : variant;
            WipeParams params;
            params.source = &source;
            if (variant == 0) {
                params.source = nullptr;
                params.sourceRect = CIntRect{0, 0, 400, 90};
                params.colour = 0xC0336699u;
            }
            params.clip = CIntRect{3, 2, 398, 91};
            params.state = Translated(2.5, 1.25);
            params.state.opacity = 0.7;
            params.progress = progress;
            params.mode = mode;
            ASSERT_EQ(fast.CreateFilled(405, 95, 0x60406080u), 0);
            params.destination = &fast;
            WipeContext context(31);
            WipeFromName(name)(context, params);
            ASSERT_EQ(slow.CreateFilled(405, 95, 0x60406080u), 0);
            params.destination = &slow;
            params.state.translateOnly = false;
            WipeContext other(31);
            WipeFromName(name)(other, params);
            ASSERT_EQ(0, memcmp(fast.GetPixels(), slow.GetPixels(), fast.GetByteSize()))
                << name << " " << progress << " " << mode << (params.source ? "" : " colour");
        }
    }
}

TEST(RandomWipes, GatheredPiecesInOneDrawEqualPieceByPiece) {
    // Under a whole-pixel translation, the whole 2 × 2 mosaic blocks are
    // drawn as one doubled picture of their samples, larger blocks as
    // pictures of bands of rows filled with them, the turned columns as
    // one picture per run of columns, and the shaken columns and tiles and
    // the stretched columns as pictures of bands of rows; the result equals
    // the piece-by-piece drawing (the same pieces with the state given as a
    // full matrix), with
    // cut blocks at every edge, columns left out, modes and kinds that read
    // the destination, partial opacity, a source rectangle and a clip, on
    // pictures drawn in one band and in several, with alpha and opaque.
    struct Case {
        int mode, kind;
        double opacity;
        std::optional<CIntRect> sourceRect, clip;
    };
    const Case cases[] = {
        {1, 1, 1.0, std::nullopt, std::nullopt},
        {1, 1, 0.8, CIntRect{3, 2, 44, 36}, CIntRect{2, 6, 44, 36}},
        {2, 2, 0.6, std::nullopt, CIntRect{0, 0, 30, 52}},
        {3, 3, 1.0, CIntRect{0, 1, 41, 37}, std::nullopt},
        {7, 4, 0.9, std::nullopt, CIntRect{7, 3, 50, 40}},
    };
    const std::pair<const char*, double> patterns[] = {{"Mosaic", 0.01}, // 2 × 2 blocks
                                                       {"Mosaic", 0.08},    {"Mosaic", 0.5},
                                                       {"TurnH", 0.2},      {"TurnH", 0.4},     {"TurnH", 0.7},
                                                       {"ShakeVLine", 0.5}, {"ShakeRect", 0.3}, {"ShakeRect", 0.9},
                                                       {"FatV", 0.5},       {"FatV", 0.02},     {"SlimV", 0.7}};
    struct Picture {
        int width, height;
        bool alpha;
    };
    for (const Picture& picture : {Picture{45, 37, true}, Picture{301, 61, true}, Picture{45, 37, false}}) {
        const int width = picture.width, height = picture.height;
        CImage source, fast, slow;
        MakePositionPicture(source, width, height);
        if (picture.alpha) {
            for (size_t i = 0; i < source.GetPixelCount(); i += 3) source.GetPixels()[i] &= 0x80FFFFFFu;
            source.SetAlphaSignificant(true);
        }
        for (const auto& [name, progress] : patterns) {
            for (const Case& k : cases) {
                InitSineTable();
                WipeParams params;
                params.source = &source;
                params.sourceRect = k.sourceRect;
                params.clip = k.clip;
                params.state = Translated(5, -3);
                params.state.opacity = k.opacity;
                params.progress = progress;
                params.mode = k.mode;
                params.kind = k.kind;
                ASSERT_EQ(fast.CreateFilled(width + 7, height + 7, 0x60406080u), 0);
                params.destination = &fast;
                WipeContext context(5);
                WipeFromName(name)(context, params);
                ASSERT_EQ(slow.CreateFilled(width + 7, height + 7, 0x60406080u), 0);
                params.destination = &slow;
                params.state.translateOnly = false;
                WipeContext other(5);
                WipeFromName(name)(other, params);
                ASSERT_EQ(0, memcmp(fast.GetPixels(), slow.GetPixels(), fast.GetByteSize()))
                    << name << " " << progress << " mode " << k.mode << " kind " << k.kind << " width " << width;
                // The clips are made for the small pictures; on the wide one
                // they may hold nothing a narrow turn draws.
                const size_t drawn = size_t(std::count_if(fast.GetPixels(), fast.GetPixels() + fast.GetPixelCount(),
                                                          [](uint32_t q) { return q != 0x60406080u; }));
                if (width < 100) EXPECT_GT(drawn, 100u) << name << " " << progress << " mode " << k.mode;
            }
        }
    }
}

namespace {

// Random draws of the patterns that gather their pieces: how many, of which
// sizes, with clips made for small pictures or scaled to each picture.
struct GatherRun {
    std::vector<const char*> names;
    int rounds;
    std::pair<int, int> width, height;
    bool wideClips;
};

// The patterns that gather their pieces under a whole-pixel translation
// (straight into the destination where the draw would only copy), against
// the same pieces drawn one by one (the state given as a full matrix):
// random sizes, pictures (alpha or opaque), progress, modes, kinds,
// opacities, tints, source rectangles, clips and positions, on every vector
// level, into one destination (Dissolve reads pixel addresses). Returns how
// many draws were plain copies of an opaque picture.
int CheckGatheredRoutes(const GatherRun& run, std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int copies = 0;
    OnEveryLevel([&] {
        for (int round = 0; round < run.rounds; ++round) {
            const char* name = run.names[size_t(round) % run.names.size()];
            const std::string pattern = name;
            const int width = pick(run.width.first, run.width.second), height = pick(run.height.first, run.height.second);
            const bool alpha = pick(0, 2) == 0;
            CImage source, dest;
            MakeNoisyPositionPicture(source, width, height, alpha, rng);
            InitSineTable();
            WipeParams params;
            params.source = &source;
            // Half the draws plain copies, the rest any mode and kind.
            const bool copy = pick(0, 1) == 0;
            params.mode = copy ? 1 : pick(1, 29);
            params.kind = copy ? 1 : pick(1, 4);
            params.smooth = pick(0, 9) == 0;
            if (!copy && pick(0, 3) == 0) {
                params.colour = uint32_t(rng());
                params.tintMode = pick(1, 29);
            }
            if (pick(0, 2) == 0) params.sourceRect = CIntRect{pick(0, width / 3), pick(0, height / 3), width, height};
            if (pick(0, 2) == 0)
                params.clip = run.wideClips ? CIntRect{pick(0, width / 4), pick(0, height / 4), pick(width / 2, width + 40),
                                                       pick(height / 2, height + 40)}
                                            : CIntRect{pick(0, 30), pick(0, 20), pick(20, 130), pick(10, 80)};
            params.state = Translated(pick(-20, 30), pick(-20, 30));
            params.state.opacity = copy || pick(0, 3) == 0 ? 1.0 : pick(10, 100) / 100.0;
            // 0, a half (a picture turned flat is mirrored) and 1 as well.
            params.progress = pick(0, 3) == 0 ? pick(0, 2) / 2.0 : pick(1, 999) / 1000.0;
            // At 0 a dither draws the whole picture and picks nothing;
            // smoothed, it picks nothing either.
            if (pattern.rfind("Dither", 0) == 0) {
                if (params.progress == 0) params.progress = 0.5;
                params.smooth = false;
            }
            copies += copy && !alpha && !params.smooth;
            const uint32_t background = uint32_t(rng());
            ASSERT_EQ(dest.CreateFilled(width + 40, height + 40, background), 0);
            params.destination = &dest;
            const int seed = pick(0, 1000);
            WipeContext context(seed), other(seed);
            WipeFromName(name)(context, params);
            const std::vector<uint32_t> fast(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount());
            std::fill(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount(), background);
            if (pattern.rfind("Dither", 0) == 0) {
                // A dither's pixels drawn one by one go another way (their
                // coverage is truncated): each picked pixel as a piece.
                ASSERT_TRUE(PrepareWipe(other, params));
                const int areaW = context.areaRight - context.areaLeft;
                for (int y = context.areaTop; y < context.areaBottom; ++y)
                    for (int x = context.areaLeft; x < context.areaRight; ++x)
                        if (context.picked.size() == size_t(areaW) * size_t(context.areaBottom - context.areaTop) &&
                            context.picked[size_t(y - context.areaTop) * size_t(areaW) + size_t(x - context.areaLeft)])
                            DrawWipeRect(other, CIntRect{x, y, x + 1, y + 1}, 0, 0);
            } else {
                params.state.translateOnly = false;
                WipeFromName(name)(other, params);
            }
            ASSERT_EQ(0, memcmp(fast.data(), dest.GetPixels(), dest.GetByteSize()))
                << name << " round " << round << " " << width << "x" << height << " progress " << params.progress
                << " mode " << params.mode << " kind " << params.kind << " alpha " << alpha
                << " opacity " << params.state.opacity << " tint " << params.tintMode;
        }
    });
    return copies;
}

} // namespace

TEST(RandomWipes, GatheredRoutesEqualPieceByPieceOverRandomDraws) {
    // The dither stands for the patterns that pick single pixels.
    const GatherRun run{{"FatV", "SlimV", "TurnH", "ShakeVLine", "ShakeRect", "Mosaic", "SlashV", "ScratchLeft",
                         "ScratchRight", "TerecoV", "DitherRandom", "FatH", "SlimH", "BlindSlant"},
                        390,
                        {1, 90},
                        {1, 50},
                        false};
    std::mt19937 rng(4711);
    EXPECT_GT(CheckGatheredRoutes(run, rng), 100);
}

TEST(RandomWipes, GatheredRoutesEqualPieceByPieceOnLargePictures) {
    // Pictures wide and tall enough for the routes' strips, groups of
    // columns and bands of rows to come in numbers, with the columns' ends
    // and the tiles' cuts anywhere in them.
    const GatherRun run{{"FatV", "SlimV", "ShakeVLine", "ShakeRect", "TurnH", "FatH", "SlimH", "BlindSlant"}, 48, {200, 700}, {40, 160},
                        true};
    std::mt19937 rng(1703);
    EXPECT_GT(CheckGatheredRoutes(run, rng), 10);
}
