#pragma once

// Row kernels of the specialised loops: each mixes n source pixels into n
// destination pixels with one arithmetic (see PixelKernels.h). A geometry
// hands a kernel either the source row itself or the samples it gathered.

#include "graphics/pixel/PixelKernels.h"
#include "graphics/pixel/PixelPaths.h"

#include <cstdint>

using RowFn = void (*)(uint32_t* dest, const uint32_t* source, int32_t count, uint32_t weight);

enum class RowKernel : int {
#define QM_ROW_ENUM(name) name,
    QM_VECTOR_KERNELS(QM_ROW_ENUM)
#undef QM_ROW_ENUM
    VectorCount,
    // Composition over a destination alpha divides by the union of both
    // coverages; it runs in 32-bit arithmetic, on the plain code only.
    OverFadeP = VectorCount,
    OverFadeM,
    OverAlphaP,
    OverAlphaM,
    OverAlphaFadeP,
    OverAlphaFadeM,
    FillOverM,
    Count
};
constexpr int kVectorKernelCount = static_cast<int>(RowKernel::VectorCount);
constexpr int kRowKernelCount = static_cast<int>(RowKernel::Count);

// The row function of a kernel at the current vector level (or a given one;
// kernels without a vector form answer with their plain code).
RowFn GetRowFn(RowKernel kernel);
RowFn GetRowFn(RowKernel kernel, VectorLevel level);

// Tables of the vector levels (null where the build has no such unit).
const RowFn* GetRowsSse2();
const RowFn* GetRowsAvx2();
// The vector rows of OverAlphaP (fade false) and OverAlphaFadeP (true).
RowFn GetOverAlphaRowSse2(bool fade);
RowFn GetOverAlphaRowAvx2(bool fade);

// One pixel of the over composition with weight w: plain arithmetic, or
// the MMX path's (16-bit reciprocal, sum shifted before the product); the
// fills' MMX path has no case for an opaque destination.
uint32_t OverPixel(uint32_t d, uint32_t s, uint32_t w, bool mmx, bool opaqueCase = true);
