/*
 * Checks what the program learns about the machine and about itself. The first test hands made-up
 * register values to the decoder, so its results do not depend on the processor; the next runs the
 * real detection and compares the pixel engine's choices with it. The remaining tests ask the
 * running system for memory, its name, program starts and fonts, and read the version values
 * compiled into the program.
 */
#include "app/SystemInfo.h"
#include "app/VersionInfo.h"
#include "core/PathText.h"
#include "graphics/pixel/PixelPaths.h"
#include "platform/PlatformGlyphs.h"
#include "platform/PlatformSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Copies exactly 12 bytes without a terminator, so the id must have at least 12 characters;
// "Unheard-of!!" is padded to that length.
void VendorRegisters(const char* id, uint32_t regs[3]) { std::memcpy(regs, id, 12); }
} // namespace

TEST(CpuFeatures, DecodedFromTheIdentificationRegisters) {
    struct Case {
        const char* vendor;
        uint32_t eax1, edx1, extEdx;
        bool osSavesSse;
        const char* name;
        bool mmx, sse, sse2, amd3dNow;
        int family;
    };
    // In this register bit 23 stands for MMX, bit 25 for SSE and bit 26 for SSE2.
    const uint32_t mmxSse = (1u << 23) | (1u << 25) | (1u << 26) | 1u;
    // The expected family comes from bits 8 to 11 of eax1: 0x683 gives 6, and 0xF27 gives 15 with
    // an extended family of 0 to add.
    const Case cases[] = {
        {"GenuineIntel", 0xF27, mmxSse, 0, true, "Intel", true, true, true, false, 15},
        // SSE reported by the processor but not saved by the system: MMX only.
        {"GenuineIntel", 0x683, mmxSse, 0, false, "Intel", true, false, false, false, 6},
        {"AuthenticAMD", 0x662, (1u << 23) | 1u, 1u << 31, true, "AMD", true, false, false, true, 6},
        // 3DNow! bits mean nothing on other vendors.
        {"CentaurHauls", 0x6A9, (1u << 23) | 1u, 1u << 31, true, "IDT", true, false, false, false, 6},
        {"Unheard-of!!", 0x500, 1u, 0, true, "Unheard-of!!", false, false, false, false, 5},
    };
    for (const Case& c : cases) {
        uint32_t leaf0[3];
        VendorRegisters(c.vendor, leaf0);
        // Registers hold the text in the order EBX, EDX, ECX.
        CCpuInfo info;
        DecodeCpuId(info, leaf0, c.eax1, c.edx1, c.extEdx, c.osSavesSse);
        // A vendor without a short name shows its id as the name, as the last case expects.
        EXPECT_EQ(info.vendorId, c.vendor);
        EXPECT_EQ(info.vendorName, c.name);
        EXPECT_EQ(info.mmx, c.mmx) << c.vendor;
        EXPECT_EQ(info.sse, c.sse) << c.vendor;
        EXPECT_EQ(info.sse2, c.sse2) << c.vendor;
        EXPECT_EQ(info.amd3dNow, c.amd3dNow) << c.vendor;
        EXPECT_EQ(info.family, c.family) << c.vendor;
    }
}

TEST(CpuFeatures, ThisProcessor) {
    const CCpuInfo& info = DetectCpuFeatures();
    EXPECT_TRUE(info.detected);
#if defined(__x86_64__)
    EXPECT_TRUE(info.hasCpuId);
    EXPECT_TRUE(info.sse2); // part of the x86-64 baseline
    EXPECT_NE(ReadTimeStampCounter(), 0u);
    // The pixel engine's choices come from the same detection.
    EXPECT_EQ(CpuHasMmx(), info.mmx);
    EXPECT_EQ(CpuHasSse(), info.sse);
    // AVX-512 is chosen only when AVX2 is there as well; SSE2 is the floor because every x86-64
    // processor has it.
    EXPECT_EQ(GetBestVectorLevel(), info.avx2 && info.avx512Permutes ? VectorLevel::Avx512
                                    : info.avx2                        ? VectorLevel::Avx2
                                                                       : VectorLevel::Sse2);
#endif
}

TEST(SystemInformation, MemoryAndSystemName) {
    uint32_t total = 0, available = 0;
    GetTotalMemory(total, available);
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(GetSystemVersionName().rfind("Linux ", 0), 0u) << GetSystemVersionName();
}

TEST(SystemInformation, ProgramsStartWithoutAShell) {
    // An argument with shell syntax reaches the program untouched.
    EXPECT_TRUE(PlatformStartDetached({"true", "a; rm -rf /nonexistent"}));
    EXPECT_FALSE(PlatformStartDetached({"quenmarch-no-such-program-here"}));
    EXPECT_FALSE(PlatformStartDetached({}));
}

TEST(VersionInfo, CompiledInValuesOfTheProgramOnly) {
    const std::string program = GetProgramFilePath();
    EXPECT_EQ(GetVersionString(program, "FileVersion"), "1.03c");
    EXPECT_EQ(GetVersionString(program, "ProductName"), "Quenmarch");
    EXPECT_EQ(GetVersionString(program, "SpecialBuild"), ""); // a name the program lacks
    EXPECT_EQ(GetVersionString(program + "x", "FileVersion"), ""); // another file
}

TEST(Glyphs, JapaneseFacesAreFoundAndDrawn) {
    for (const char* face : {"G", "M"}) {
        auto glyphs = CPlatformGlyphFace::Open(face, 16);
        ASSERT_NE(glyphs, nullptr) << face;
        const std::string text = "画面";
        const int width = glyphs->MeasureText(text);
        EXPECT_GE(width, 28) << face; // two full-width characters
        std::vector<uint32_t> pixels(64 * 24, 0xFFFFFFFFu);
        glyphs->DrawText(text, 0xFF000000u, pixels.data(), 64, 24, 64, 0, glyphs->GetAscent());
        int dark = 0;
        // Black text on white: a pixel counts as dark when its lowest channel falls below half.
        for (uint32_t p : pixels) dark += (p & 0xFF) < 0x80;
        EXPECT_GT(dark, 20) << face;
        // Drawing partly outside the picture is clipped, not written past it.
        glyphs->DrawText(text, 0xFF000000u, pixels.data(), 64, 24, 64, 50, 2);
        // Starts 20 to the left with the baseline at 40, below the 24 rows; the call before
        // overran the right edge instead.
        glyphs->DrawText(text, 0xFF000000u, pixels.data(), 64, 24, 64, -20, 40);
    }
}
