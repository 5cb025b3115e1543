#include "graphics/wipe/WipeRows.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/wipe/WipeDrawing.h"

#include <algorithm>
#include <cstring>

using namespace wipe_rows;

void NoiseTurnPlain(uint32_t* state, int32_t* words) {
    for (int32_t k = 0; k < kStateSize; ++k) TurnWord(state, k);
    if (!words) return;
    for (int32_t k = 0; k < kStateSize; ++k) words[k] = Temper(state[k]);
}

NoiseTurnFn ChooseNoiseTurn() {
    const VectorLevel level = GetVectorLevel();
    NoiseTurnFn turn = nullptr;
    if (level >= VectorLevel::Avx2) turn = GetNoiseTurnAvx2();
    if (!turn && level >= VectorLevel::Sse2) turn = GetNoiseTurnSse2();
    return turn ? turn : &NoiseTurnPlain;
}

void KeepUnpickedPlain(uint32_t* dest, const uint32_t* saved, const uint8_t* picked, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!picked[i]) dest[i] = saved[i];
}

KeepUnpickedFn ChooseKeepUnpicked() {
    const VectorLevel level = GetVectorLevel();
    KeepUnpickedFn keep = nullptr;
    if (level >= VectorLevel::Avx2) keep = GetKeepUnpickedAvx2();
    if (!keep && level >= VectorLevel::Sse2) keep = GetKeepUnpickedSse2();
    return keep ? keep : &KeepUnpickedPlain;
}

void CopyPickedPlain(uint32_t* dest, const uint32_t* source, const uint8_t* picked, int32_t n) {
    // Eight marks at a time: all picked copied, none passed over, and a mix
    // chosen pixel by pixel without a branch (mixed marks in no order
    // mislead a branch on every other pixel).
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t marks;
        std::memcpy(&marks, picked + i, 8);
        if (marks == 0) continue;
        if (marks == 0x0101010101010101ull) {
            std::memcpy(dest + i, source + i, 32);
            continue;
        }
        for (int32_t j = i; j < i + 8; ++j) dest[j] = picked[j] ? source[j] : dest[j];
    }
    for (; i < n; ++i)
        if (picked[i]) dest[i] = source[i];
}

CopyPickedFn ChooseCopyPicked() {
    const VectorLevel level = GetVectorLevel();
    CopyPickedFn copy = nullptr;
    if (level >= VectorLevel::Avx2) copy = GetCopyPickedAvx2();
    if (!copy && level >= VectorLevel::Sse2) copy = GetCopyPickedSse2();
    return copy ? copy : &CopyPickedPlain;
}

void StretchedRowPlain(const StretchedLanes& lanes, int32_t row, int32_t n, const uint32_t* pixels, int32_t stride,
                       int32_t lastRow, uint32_t* out) {
    for (int32_t i = 0; i < n; ++i) {
        if (row >= lanes.top[i] && row < lanes.bottom[i])
            out[i] = pixels[std::clamp(lanes.position[i] >> 16, 0, lastRow) * stride + lanes.sourceX[i]];
        lanes.position[i] = int32_t(uint32_t(lanes.position[i]) + uint32_t(lanes.step[i]));
    }
}

void StretchedRowsPlain(const StretchedLanes& lanes, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                        int32_t stride, int32_t lastRow, uint32_t* out, size_t outStride) {
    for (int32_t y = from; y < to; ++y, out += outStride) StretchedRowPlain(lanes, y, n, pixels, stride, lastRow, out);
}

StretchedRowsFn ChooseStretchedRows() {
    return VectorLevelAtLeast(VectorLevel::Avx2) ? GetStretchedRowsAvx2() : nullptr;
}

void MovedRowsPlain(const int32_t* offset, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                    int32_t stride, uint32_t* out, size_t outStride) {
    for (int32_t y = from; y < to; ++y, out += outStride) {
        const uint32_t* row = pixels + ptrdiff_t(y) * stride;
        for (int32_t i = 0; i < n; ++i) out[i] = row[offset[i]];
    }
}

// Reads along the rows take each source line whole. Columns turned in
// blocks of eight had to read each lane's reach in rows beyond the rows
// drawn, and came out slower at every width and reach the wipes use; eight
// lanes gathered a row at a time read what the plain loop reads with half
// the loads (no offset read per pixel), and come out ahead.
MovedRowsFn ChooseMovedRows() {
    MovedRowsFn rows = VectorLevelAtLeast(VectorLevel::Avx2) ? GetMovedRowsAvx2() : nullptr;
    return rows ? rows : &MovedRowsPlain;
}

void MovedRowPartPlain(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t y, int32_t n,
                       const uint32_t* pixels, int32_t stride, uint32_t* out) {
    const int64_t rowAt = int64_t(y) * stride;
    // Without a branch per pixel (the columns' ends come in no order): a
    // lane that does not draw the row reads the picture's first pixel.
    for (int32_t i = 0; i < n; ++i) {
        const bool inside = y >= top[i] && y < bottom[i];
        const uint32_t read = pixels[inside ? offset[i] + rowAt : 0];
        out[i] = inside ? read : out[i];
    }
}

MovedRowPartFn ChooseMovedRowPart() {
    MovedRowPartFn part = VectorLevelAtLeast(VectorLevel::Avx2) ? GetMovedRowPartAvx2() : nullptr;
    return part ? part : &MovedRowPartPlain;
}

void MovedColumnsPlain(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t from, int32_t to,
                       int32_t n, const uint32_t* pixels, int32_t stride, uint32_t* out, size_t outStride) {
    for (int32_t y = from; y < to; ++y, out += outStride) MovedRowPartPlain(offset, top, bottom, y, n, pixels, stride, out);
}

MovedColumnsFn ChooseMovedColumns() {
    return VectorLevelAtLeast(VectorLevel::Avx2) ? GetMovedColumnsAvx2() : nullptr;
}

void DrawModuloRowPlain(int32_t* words, int32_t n, int32_t divisor) {
    const wipe_detail::CDrawModulo modulo(divisor);
    for (int32_t i = 0; i < n; ++i) words[i] = modulo(words[i]);
}

DrawModuloRowFn ChooseDrawModuloRow() {
    DrawModuloRowFn row = VectorLevelAtLeast(VectorLevel::Avx2) ? GetDrawModuloRowAvx2() : nullptr;
    return row ? row : &DrawModuloRowPlain;
}
