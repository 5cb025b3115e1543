#include "graphics/pixel/CPixelFrameScaler.h"

#include "graphics/pixel/FrameScaleRows.h"
#include "graphics/pixel/PixelPaths.h"

namespace {
const FrameScaleRows* ChosenRows() {
    const VectorLevel level = GetVectorLevel();
    if (level >= VectorLevel::Avx2 && GetFrameScaleRowsAvx2()) return GetFrameScaleRowsAvx2();
    if (level >= VectorLevel::Sse2 && GetFrameScaleRowsSse2()) return GetFrameScaleRowsSse2();
    return nullptr;
}
} // namespace

void CPixelFrameScaler::NearestRow(uint32_t* out, const uint32_t* row, const int32_t* first, int count) const {
    const FrameScaleRows* rows = ChosenRows();
    if (rows) rows->nearest(out, row, first, count);
    else NearestRowPlain(out, row, first, count);
}

void CPixelFrameScaler::SmoothRow(uint32_t* out, const uint32_t* upper, const uint32_t* lower,
                                  const CFrameColumns& columns, int count, uint32_t fy) const {
    const FrameScaleRows* rows = ChosenRows();
    if (rows) rows->smooth(out, upper, lower, columns, count, fy);
    else SmoothRowPlain(out, upper, lower, columns, count, fy);
}
