#pragma once

// Which arithmetic a loop uses. Each loop has the plain arithmetic and, where
// it has them, its MMX and SSE variants; the choice follows the two pixel
// switches and the processor, tested at every call.
enum class PixelPath { Plain, Mmx, Sse };

// Which instruction set computes the chosen arithmetic. Every level gives
// the same pixels for the same arithmetic; only speed differs.
enum class VectorLevel { Scalar = 0, Sse2 = 1, Avx2 = 2 };
constexpr int kVectorLevelCount = 3;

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

// The instruction set in use: the best the processor offers, or Scalar when
// the environment variable QM_PIXEL_SCALAR is set to a non-empty value other
// than "0". Tests may force a level; a level above the processor's is lowered.
VectorLevel GetVectorLevel();
VectorLevel GetBestVectorLevel();
void ForceVectorLevel(VectorLevel level);
