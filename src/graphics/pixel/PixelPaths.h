#pragma once

// Which arithmetic a loop uses. Each loop has the plain arithmetic and, where
// it has them, its MMX and SSE variants; the choice follows the two pixel
// switches and the processor, tested at every call.
enum class PixelPath { Plain, Mmx, Sse };

// Which instruction set computes the chosen arithmetic. Every level gives
// the same pixels for the same arithmetic; only speed differs.
// Avx512 adds the rows some loops have for 512-bit registers (AVX-512 F, BW
// and VBMI); every loop without such rows runs its AVX2 rows there.
enum class VectorLevel { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };
constexpr int kVectorLevelCount = 4;

// The pixel switches (both set at start-up); the configuration copies its
// MMX and SSE settings here.
void SetPixelSwitches(bool useMmx, bool useSse);
bool IsPixelMmxOn();
bool IsPixelSseOn();

// Processor features, detected once.
bool CpuHasMmx();
bool CpuHasSse();
// AVX-512 with byte permutes: the extra rows some loops add above AVX2.
bool CpuHasAvx512Permutes();

// The arithmetic for a loop that has the given processor paths.
PixelPath ChoosePixelPath(bool hasSse, bool hasMmx);

// The instruction set in use, chosen once at start-up: the best the
// processor offers, capped by the environment variable QM_SIMD ("avx512",
// "avx2", "sse2", or "plain" or "scalar" for the plain loops; unset or empty
// caps nothing), or Scalar when QM_PIXEL_SCALAR is set to a non-empty value
// other than "0". Any other QM_SIMD value stops the program at start-up with
// a message naming it, so a figure is never taken at a level nobody asked
// for. Tests may force a level; a level above the processor's is lowered.
VectorLevel GetVectorLevel();
// The level a QM_SIMD value names; false for a value that names none.
bool ParseVectorLevel(const char* text, VectorLevel& level);
// The cap a QM_SIMD value sets: true with `cap` set for a name or for no
// value (null or empty: Avx512, which caps nothing); false for anything
// else.
bool VectorCapFromEnvironment(const char* value, VectorLevel& cap);
// Whether the level in use reaches `level` (a row of that instruction set
// may run).
inline bool VectorLevelAtLeast(VectorLevel level) {
    return static_cast<int>(GetVectorLevel()) >= static_cast<int>(level);
}
VectorLevel GetBestVectorLevel();
// The level chosen at start-up, whatever a test forced since.
VectorLevel GetStartVectorLevel();
void ForceVectorLevel(VectorLevel level);
