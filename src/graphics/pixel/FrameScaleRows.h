#pragma once
// The frame scaler's row operations on one instruction set each. Every one
// gives the pixels of CPlainFrameScaler's plain rows.

#include "graphics/image/CFramePresenter.h"

#include <cstdint>

struct FrameScaleRows {
    void (*nearest)(uint32_t* out, const uint32_t* row, const int32_t* first, int count);
    void (*smooth)(uint32_t* out, const uint32_t* upper, const uint32_t* lower, const CFrameColumns& columns,
                   int count, uint32_t fy);
};

// Null where the build has no such instruction set.
const FrameScaleRows* GetFrameScaleRowsSse2();
const FrameScaleRows* GetFrameScaleRowsAvx2();
