/*
 * Pins the exact pixels of the patterns: each draw's destination is hashed into one line of a text
 * report, which is then compared with a stored one. Lines follow the pattern table's order, so
 * reordering the table changes the report as well.
 */
#include "WipeFixtures.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

uint64_t Checksum(const CImage& image) {
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the pixel bytes
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.GetPixels());
    for (size_t i = 0; i < image.GetByteSize(); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string GoldenPath() {
    // Without the variable the path is relative, so the test must then run from the source root.
    const char* root = std::getenv("QM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/graphics/wipe/golden/wipe_checksums.txt";
}

void CheckGolden() {
    CImage source, dest;
    MakePositionPicture(source, 61, 43);
    std::ostringstream now;
    for (int i = 0; i < WipePatternCount(); ++i)
        for (double p : {0.25, 0.5, 0.75}) {
            WipeRun run{WipePatternName(i), p};
            run.state = Translated(7.5, 5.25);
            RunWipe(run, source, dest, 83, 61);
            now << run.name << ' ' << p << ' ' << std::hex << Checksum(dest) << std::dec << '\n';
        }
    // Any value, even 0, selects writing, and nothing is compared. Each level rewrites the file,
    // so the last one's sums remain.
    if (std::getenv("QM_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath()) << now.str();
        return;
    }
    std::ifstream file(GoldenPath());
    ASSERT_TRUE(file) << GoldenPath();
    std::stringstream golden;
    golden << file.rdbuf();
    std::istringstream expected(golden.str()), actual(now.str());
    std::string want, got;
    while (std::getline(expected, want)) {
        ASSERT_TRUE(std::getline(actual, got));
        EXPECT_EQ(got, want);
    }
    // The loop ends with the stored lines, so surplus new ones are caught here.
    EXPECT_FALSE(std::getline(actual, got));
}

} // namespace

// Every pattern at three progress values on an odd-sized picture at a
// fractional position, the same on every pixel path. QM_UPDATE_GOLDEN=1
// rewrites the file.
TEST(WipeGolden, AllPatternsMatchTheirChecksums) { OnEveryLevel(CheckGolden); }


