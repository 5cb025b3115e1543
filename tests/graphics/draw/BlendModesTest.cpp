#include "graphics/draw/BlendModes.h"

#include "core/CException.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Destinations spread over every channel's range, alpha kept opaque.
std::vector<uint32_t> DestinationGrid() {
    const uint32_t levels[] = {0, 1, 37, 64, 127, 128, 129, 200, 254, 255};
    std::vector<uint32_t> grid;
    for (uint32_t r : levels)
        for (uint32_t g : levels)
            for (uint32_t b : levels) grid.push_back(0xFF000000u | r << 16 | g << 8 | b);
    return grid;
}

int MaxChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    return most;
}

// A fill applies the colour with its alpha as the coverage and its own alpha
// byte cleared.
uint32_t Apply(int mode, uint32_t dest, uint32_t colour) {
    const uint32_t source = colour & 0x00FFFFFFu;
    ApplyOp(GetBlendOp(mode, 0), colour >> 24, &source, &dest);
    return dest;
}
} // namespace

TEST(BlendModes, NamesAreExactAndNumbered) {
    struct Case {
        const char* name;
        int mode;
    };
    const Case cases[] = {{"Normal", 1},      {"Darken", 18},    {"Lighten", 19}, {"Color", 27},
                          {"Luminosity", 28}, {"PreMulti", 29},  {"HardMix", 20}, {"normal", 0},
                          {"", 0},            {"Normal ", 0}};
    BuildBlendModeNames();
    for (const Case& c : cases) EXPECT_EQ(BlendModeFromName(c.name), c.mode) << c.name;
}

TEST(BlendModes, EdgeCasesOfTheColourTests) {
    struct Case {
        int mode;
        uint32_t colour;
        bool effect, constant;
    };
    const Case cases[] = {
        {1, 0x00FFFFFF, false, false}, {2, 0xFF000000, false, false}, {4, 0xFF000000, true, true},
        {4, 0xFFFFFFFF, false, false}, {6, 0x80808080, false, false}, {1, 0xFE000000, true, false},
        {2, 0xFFFFFFFF, true, true},   {21, 0xFFFFFFFF, true, false}, {20, 0xFF000000, true, false},
        {20, 0x01000000, true, false}, {20, 0xFFFFFFFF, true, true},  {29, 0xFF123456, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColorHasEffect(c.mode, c.colour), c.effect) << c.mode << " " << std::hex << c.colour;
        EXPECT_EQ(BlendColorIsConstant(c.mode, c.colour), c.constant) << c.mode << " " << std::hex << c.colour;
    }
}

// "No effect" must hold for every destination, measured with the operators
// themselves; "constant" must give one result (within the operators'
// rounding) whatever lies underneath.
TEST(BlendModes, ColourTestsAgreeWithTheOperators) {
    const std::vector<uint32_t> grid = DestinationGrid();
    const uint32_t rgbs[] = {0x000000, 0xFFFFFF, 0x808080, 0x102030, 0xFF8000};
    const uint32_t alphas[] = {1, 77, 128, 254, 255};
    for (int mode = 1; mode <= kBlendModeCount; ++mode) {
        for (uint32_t rgb : rgbs) {
            for (uint32_t alpha : alphas) {
                const uint32_t colour = alpha << 24 | rgb;
                const std::string what = std::string(GetBlendModeName(mode)) + " " + std::to_string(colour);
                if (!BlendColorHasEffect(mode, colour)) {
                    // The operators truncate twice in their weighted forms (and
                    // the light modes halve by a shift of 7), so a neutral
                    // colour may still move a channel by 2; a mode that is not
                    // neutral moves some destination much further.
                    for (uint32_t d : grid)
                        ASSERT_LE(MaxChannelDistance(Apply(mode, d, colour), d), 2) << what << " " << d;
                }
                if (BlendColorIsConstant(mode, colour)) {
                    const uint32_t first = Apply(mode, grid[0], colour) & 0x00FFFFFFu;
                    for (uint32_t d : grid)
                        ASSERT_LE(MaxChannelDistance(Apply(mode, d, colour) & 0x00FFFFFFu, first), 1) << what << " " << d;
                }
            }
        }
    }
}

TEST(BlendModes, OperatorsByKind) {
    EXPECT_EQ(&GetBlendOp(5, 0), GetBlendOp(5));
    EXPECT_EQ(&COpForKind(5, 3).Get(), &COpForKind(1, 3).Get());
    EXPECT_EQ(&COpForKind(7, 1).Get(), GetBlendOp(7));
    EXPECT_EQ(&COpForKind(7, 2).Get(), GetBlendOp(7));

    // Kind 4 over a transparent destination lays the source down opaquely.
    COpForKind destAlpha(2, 4);
    uint32_t dest = 0x00000000, source = 0xFF204060;
    destAlpha.Get().BlendOpaque(&dest, &source);
    EXPECT_EQ(dest, 0xFF204060u);
    // Over an opaque destination it is the mode itself.
    dest = 0xFF101010;
    destAlpha.Get().BlendOpaque(&dest, &source);
    EXPECT_EQ(dest, 0xFF305070u);
}

TEST(BlendModes, CoverageForOpacity) {
    struct Case {
        int32_t alpha;
        bool sourceAlpha;
        CAlphaSource::Kind kind;
        uint32_t value;
    };
    const Case cases[] = {{255, false, CAlphaSource::Kind::Fixed, 255},
                          {300, false, CAlphaSource::Kind::Fixed, 255},
                          {254, false, CAlphaSource::Kind::Opacity, 254},
                          {255, true, CAlphaSource::Kind::SourceAlpha, 255},
                          {254, true, CAlphaSource::Kind::ScaledAlpha, 254},
                          {-5, false, CAlphaSource::Kind::Opacity, 0}};
    for (const Case& c : cases) {
        const CAlphaSource a = GetBlendOpWithOpacity(0, c.alpha, c.sourceAlpha);
        EXPECT_EQ(a.GetKind(), c.kind) << c.alpha;
        EXPECT_EQ(a.GetOpacity(), c.value) << c.alpha;
    }
}

TEST(BlendModes, OutOfRangeIsFatal) {
    CMessageBoxScript boxes;
    EXPECT_FALSE(BlendColorHasEffect(0, 0x00FFFFFF)); // no alpha: no lookup
    EXPECT_THROW((void)BlendColorHasEffect(0, 0xFFFFFFFF), CException_Abort);
    EXPECT_THROW((void)BlendColorIsConstant(30, 0xFFFFFFFF), CException_Abort);
    EXPECT_THROW((void)GetBlendOp(-1, 0), CException_Abort);
    EXPECT_THROW(COpForKind(1, 5), CException_Abort);
    EXPECT_THROW(COpForKind(1, 0), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 5u);
    const int lines[] = {145, 231, 361, 387, 387};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(boxes.Shown()[i].text.find("10093-" + std::to_string(lines[i])), std::string::npos)
            << boxes.Shown()[i].text;
    }
}
