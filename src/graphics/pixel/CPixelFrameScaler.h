#pragma once
#include "graphics/image/CFramePresenter.h"

// The frame presenter's scaler on the pixel engine's instruction sets: the
// same sampling and arithmetic as CPlainFrameScaler (which decides the
// samples), with the row operations on SSE2 or AVX2 where the processor has
// them and the engine's instruction-set switch allows.
class CPixelFrameScaler : public CPlainFrameScaler {
protected:
    void NearestRow(uint32_t* out, const uint32_t* row, const int32_t* first, int count) const override;
    void SmoothRow(uint32_t* out, const uint32_t* upper, const uint32_t* lower, const CFrameColumns& columns,
                   int count, uint32_t fy) const override;
};
