/*
 * Decides how pixel loops compute, along two independent lines. ChoosePixelPath picks the
 * arithmetic on each call from the two switches and the processor, while the vector level is
 * settled during static initialisation from the environment and the detected features, then read
 * through GetVectorLevel. The switches and the level are plain globals without locking, so change
 * them while no other thread is drawing.
 */
#include "graphics/pixel/PixelPaths.h"

#include "platform/PlatformSystemInfo.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool g_useMmx = true;
bool g_useSse = true;

VectorLevel DetectBest() {
    // The vector files are built only for x86 processors.
#if defined(__x86_64__) || defined(__i386__)
    const CCpuInfo& cpu = DetectCpuFeatures();
    // Avx512 also asks for AVX2, since a loop without 512-bit rows runs its AVX2 rows at that
    // level.
    if (cpu.avx2 && cpu.sse2 && cpu.avx512Permutes) return VectorLevel::Avx512;
    if (cpu.avx2 && cpu.sse2) return VectorLevel::Avx2;
    if (cpu.sse2) return VectorLevel::Sse2;
#endif
    return VectorLevel::Scalar;
}

VectorLevel Lower(VectorLevel a, VectorLevel b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

VectorLevel InitialLevel() {
    const char* env = std::getenv("QM_PIXEL_SCALAR");
    // QM_PIXEL_SCALAR wins over QM_SIMD. Only the exact text "0" counts as off, so "00" or "no"
    // selects Scalar.
    if (env && env[0] && !(env[0] == '0' && env[1] == 0)) return VectorLevel::Scalar;
    const char* simd = std::getenv("QM_SIMD");
    VectorLevel cap = VectorLevel::Avx512;
    if (!VectorCapFromEnvironment(simd, cap)) {
        // Taken for no cap, a misspelt name would let a figure meant for
        // the plain loops be measured at the processor's best.
        std::fprintf(stderr, "QM_SIMD=\"%s\" names no vector level (avx512, avx2, sse2, plain or scalar)\n", simd);
        std::exit(2);
    }
    return Lower(cap, GetBestVectorLevel());
}

// Must stay above g_level, which copies it: globals of one file are initialised in the order
// written.
const VectorLevel g_startLevel = InitialLevel();
VectorLevel g_level = g_startLevel;

} // namespace

void SetPixelSwitches(bool useMmx, bool useSse) {
    g_useMmx = useMmx;
    g_useSse = useSse;
}
bool IsPixelMmxOn() { return g_useMmx; }
bool IsPixelSseOn() { return g_useSse; }

bool CpuHasMmx() { return DetectCpuFeatures().mmx; }
bool CpuHasAvx512Permutes() { return DetectCpuFeatures().avx512Permutes; }
bool CpuHasSse() { return DetectCpuFeatures().sse; }

PixelPath ChoosePixelPath(bool hasSse, bool hasMmx) {
    // SSE needs both switches, so turning MMX off rules out SSE too; with only SSE off, a loop
    // that has an MMX variant can still get it.
    if (hasSse && g_useMmx && g_useSse && CpuHasSse()) return PixelPath::Sse;
    if (hasMmx && g_useMmx && CpuHasMmx()) return PixelPath::Mmx;
    return PixelPath::Plain;
}

VectorLevel GetBestVectorLevel() {
    static const VectorLevel best = DetectBest();
    return best;
}
VectorLevel GetVectorLevel() { return g_level; }
VectorLevel GetStartVectorLevel() { return g_startLevel; }

bool ParseVectorLevel(const char* text, VectorLevel& level) {
    if (!text) return false;
    static constexpr std::pair<const char*, VectorLevel> kNames[] = {{"scalar", VectorLevel::Scalar},
                                                                     {"plain", VectorLevel::Scalar},
                                                                     {"sse2", VectorLevel::Sse2},
                                                                     {"avx2", VectorLevel::Avx2},
                                                                     {"avx512", VectorLevel::Avx512}};
    for (const auto& [name, named] : kNames) {
        if (std::strcmp(text, name) == 0) {
            level = named;
            return true;
        }
    }
    return false;
}
bool VectorCapFromEnvironment(const char* value, VectorLevel& cap) {
    if (!value || !value[0]) {
        cap = VectorLevel::Avx512;
        return true;
    }
    return ParseVectorLevel(value, cap);
}
void ForceVectorLevel(VectorLevel level) {
    // The limit is the processor's best, not the start-up cap, so a test can go above a level set
    // by QM_SIMD.
    g_level = static_cast<int>(level) <= static_cast<int>(GetBestVectorLevel()) ? level : GetBestVectorLevel();
}
