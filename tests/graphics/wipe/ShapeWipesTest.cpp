#include "WipeFixtures.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

// The names whose drawing only shrinks as the progress grows.
std::vector<std::string> ShrinkingNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 48; ++i) names.push_back(WipePatternName(i));
    return names;
}

std::vector<uint8_t> Coverage(const CImage& image) {
    std::vector<uint8_t> covered(image.GetPixelCount());
    for (size_t i = 0; i < covered.size(); ++i) covered[i] = image.GetPixels()[i] != 0;
    return covered;
}

} // namespace

TEST(ShapeWipes, CoveredSetOnlyShrinks) {
    CImage source, dest;
    // Odd sizes and a fractional position catch off-by-one edges.
    MakePositionPicture(source, 101, 67);
    for (const std::string& name : ShrinkingNames()) {
        for (const CDrawState& state : {Translated(0, 0), Translated(4.5, 3.25)}) {
            std::vector<uint8_t> previous;
            for (int step = 0; step <= 100; ++step) {
                WipeRun run{name, step / 100.0};
                run.state = state;
                RunWipe(run, source, dest, 110, 75);
                const std::vector<uint8_t> covered = Coverage(dest);
                const int count = CountDrawn(dest);
                if (step == 0) ASSERT_EQ(count, 101 * 67) << name;
                if (step == 100) ASSERT_EQ(count, 0) << name;
                if (!previous.empty())
                    for (size_t i = 0; i < covered.size(); ++i)
                        ASSERT_LE(covered[i], previous[i]) << name << " at " << step << " pixel " << i;
                previous = covered;
            }
        }
    }
}

TEST(ShapeWipes, EdgeCases) {
    CImage source, dest;
    struct RowCase {
        const char* name;
        double progress;
        int first, last; // drawn rows, inclusive
    };
    MakePositionPicture(source, 100, 80);
    const RowCase rows[] = {{"LinearDown", 0.25, 20, 79}, {"LinearUp", 0.25, 0, 59}, {"LinearDown", 0.9999, 79, 79}};
    for (const RowCase& c : rows) {
        RunWipe({c.name, c.progress}, source, dest, 100, 80);
        EXPECT_EQ(CountDrawn(dest), (c.last - c.first + 1) * 100) << c.name;
        EXPECT_NE(dest.GetRow(c.first)[0], 0u) << c.name;
        EXPECT_NE(dest.GetRow(c.last)[99], 0u) << c.name;
    }

    // Odd sizes keep their last column (and row).
    MakePositionPicture(source, 101, 81);
    RunWipe({"HoleCenter", 0.1}, source, dest, 101, 81);
    EXPECT_NE(dest.GetRow(40)[100], 0u);
    RunWipe({"BoxCenter", 0.1}, source, dest, 101, 81);
    EXPECT_NE(dest.GetRow(40)[100], 0u);
    EXPECT_NE(dest.GetRow(80)[50], 0u);
    EXPECT_EQ(dest.GetRow(40)[50], 0u);

    // Fan hands at the quarter turns.
    MakePositionPicture(source, 100, 80);
    RunWipe({"FanCenter", 0.25}, source, dest, 100, 80);
    EXPECT_EQ(CountDrawn(dest), 50 * 40 + 100 * 40);
    RunWipe({"FanCenter", 0.75}, source, dest, 100, 80);
    EXPECT_EQ(CountDrawn(dest), 50 * 40);
    for (const char* name : {"FanTop", "FanBottom"}) {
        RunWipe({name, 0.9995}, source, dest, 100, 80);
        EXPECT_EQ(CountDrawn(dest), 0) << name;
        RunWipe({name, 0.99}, source, dest, 100, 80);
        EXPECT_GT(CountDrawn(dest), 0) << name;
    }

    // Slats and strips.
    RunWipe({"BlindLeft", 0.5}, source, dest, 100, 80);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(dest.GetRow(5)[x] != 0, (x & 15) < 8) << x;
    RunWipe({"BlindLeft", 0.97}, source, dest, 100, 80);
    EXPECT_EQ(CountDrawn(dest), 0);
    MakePositionPicture(source, 64, 20);
    RunWipe({"CurtainLeft", 0.5}, source, dest, 64, 20);
    const int widths[] = {10, 9, 8, 7, 6};
    for (int k = 0; k < 5; ++k)
        for (int x = 16 * k; x < std::min(64, 16 * k + 16); ++x)
            EXPECT_EQ(dest.GetRow(0)[x] != 0, x < 16 * k + widths[k]) << x;

    // Rows 0 and 2 of every four whole, rows 1 and 3 half.
    MakePositionPicture(source, 100, 8);
    RunWipe({"TerecoHDouble", 0.25}, source, dest, 100, 8);
    const int expected[] = {100, 50, 100, 50};
    for (int y = 0; y < 8; ++y) {
        int count = 0;
        for (int x = 0; x < 100; ++x) count += dest.GetRow(y)[x] != 0;
        EXPECT_EQ(count, expected[y & 3]) << y;
    }
    EXPECT_NE(dest.GetRow(1)[0], 0u);
    EXPECT_NE(dest.GetRow(3)[99], 0u);
}

TEST(ShapeWipes, ClippedDrawingEqualsTheUncutOneInsideTheClip) {
    // Walking only the area changes nothing inside the clip.
    CImage source, whole, cut;
    MakePositionPicture(source, 90, 70);
    const CIntRect clip{13, 9, 61, 47};
    for (int i = 0; i < WipePatternCount(); ++i) {
        // The random dither draws from its sequence for the area's pixels only.
        if (std::string(WipePatternName(i)) == "DitherRandom") continue;
        WipeRun run{WipePatternName(i), 0.37};
        run.state = Translated(3, 2);
        RunWipe(run, source, whole, 100, 80);
        run.clip = clip;
        RunWipe(run, source, cut, 100, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                ASSERT_EQ(cut.GetRow(y)[x], inside ? whole.GetRow(y)[x] : 0u) << run.name << " " << x << "," << y;
            }
    }
}

TEST(ShapeWipes, ColumnSlatsInOneDrawEqualColumnByColumn) {
    // The column blinds draw all their slats as one draw walked row by row
    // where the picture lies unscaled at a whole position. Against drawing
    // each slat as a piece of its own (slat j covers [16j, 16j + k) or
    // [16j + k, 16j + 16)): random pictures (alpha or opaque), modes, kinds,
    // opacities, tints, smoothing, source rectangles, clips, positions and
    // progress, on every vector level; every fourth round a plain copy (an
    // opaque picture, normal mode at full weight), whose slats are copied in
    // place.
    std::mt19937 rng(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    OnEveryLevel([&] {
        for (int round = 0; round < 120; ++round) {
            const int width = pick(1, 140), height = pick(1, 40);
            const bool alpha = pick(0, 1) == 1;
            CImage source, dest;
            MakeNoisyPositionPicture(source, width, height, alpha, rng);
            InitSineTable();
            WipeParams params;
            params.source = &source;
            params.mode = pick(1, 29);
            params.kind = pick(1, 4);
            params.smooth = pick(0, 5) == 0;
            if (pick(0, 3) == 0) {
                params.colour = uint32_t(rng());
                params.tintMode = pick(1, 29);
            }
            if (pick(0, 2) == 0) params.sourceRect = CIntRect{pick(0, width / 3), pick(0, height / 3), width, height};
            if (pick(0, 2) == 0) params.clip = CIntRect{pick(0, 30), pick(0, 10), pick(20, 170), pick(10, 60)};
            params.state = Translated(pick(-20, 40), pick(-8, 20));
            params.state.opacity = pick(0, 3) == 0 ? 1.0 : pick(10, 100) / 100.0;
            params.progress = pick(1, 999) / 1000.0;
            if (round % 4 == 0) {
                MakeNoisyPositionPicture(source, width, height, false, rng);
                params.mode = 1;
                params.kind = 1;
                params.smooth = false;
                params.colour = 0;
                params.tintMode = 1;
                params.state.opacity = 1.0;
            }
            const bool left = pick(0, 1) == 1;
            // One destination for both (Dissolve reads the pixels' addresses).
            const uint32_t background = uint32_t(rng());
            ASSERT_EQ(dest.CreateFilled(width + 30, height + 12, background), 0);
            params.destination = &dest;
            WipeContext context(9);
            WipeFromName(left ? "BlindLeft" : "BlindRight")(context, params);
            const std::vector<uint32_t> fast(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount());
            std::fill(dest.GetPixels(), dest.GetPixels() + dest.GetPixelCount(), background);
            WipeContext other(9);
            ASSERT_TRUE(PrepareWipe(other, params));
            const int k = int(left ? (1 - params.progress) * 16 : 16 * params.progress);
            for (int base = other.areaLeft & ~15; base < other.areaRight; base += 16) {
                const int a = std::max({left ? base : base + k, other.areaLeft, 0});
                const int b = std::min({left ? base + k : base + 16, other.areaRight, width});
                if (a < b) DrawWipeRect(other, CIntRect{a, 0, b, height}, 0, 0);
            }
            ASSERT_EQ(0, memcmp(fast.data(), dest.GetPixels(), dest.GetByteSize()))
                << (left ? "BlindLeft" : "BlindRight") << " round " << round << " mode " << params.mode << " kind "
                << params.kind;
        }
    });
}
