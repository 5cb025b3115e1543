#pragma once
// The loops of the wipe patterns that run once per pixel or per draw of
// noise, on each instruction set. Every level gives the plain level's
// results. Internal to the wipe library.

#include <cstddef>
#include <cstdint>

// The generator's regeneration, 624 words at a time: `state` (624 words)
// moves on by one turn in place, as the engine's generator does it, and
// `words` receives the turn's 624 draws (31 bits each, in order), unless it
// is null (the draws of a turn skipped whole).
using NoiseTurnFn = void (*)(uint32_t* state, int32_t* words);
void NoiseTurnPlain(uint32_t* state, int32_t* words);
NoiseTurnFn GetNoiseTurnSse2(); // null where the build has no such unit
NoiseTurnFn GetNoiseTurnAvx2();
NoiseTurnFn ChooseNoiseTurn();

// Puts back n destination pixels that are not picked: dest[i] = saved[i]
// wherever picked[i] is 0.
using KeepUnpickedFn = void (*)(uint32_t* dest, const uint32_t* saved, const uint8_t* picked, int32_t n);
void KeepUnpickedPlain(uint32_t* dest, const uint32_t* saved, const uint8_t* picked, int32_t n);
KeepUnpickedFn GetKeepUnpickedSse2();
KeepUnpickedFn GetKeepUnpickedAvx2();
KeepUnpickedFn ChooseKeepUnpicked();

// Copies the picked source pixels: dest[i] = source[i] wherever picked[i]
// is 1 (marks are 0 or 1).
using CopyPickedFn = void (*)(uint32_t* dest, const uint32_t* source, const uint8_t* picked, int32_t n);
void CopyPickedPlain(uint32_t* dest, const uint32_t* source, const uint8_t* picked, int32_t n);
CopyPickedFn GetCopyPickedSse2();
CopyPickedFn GetCopyPickedAvx2();
CopyPickedFn ChooseCopyPicked();

// One local row of stretched columns: lane i, where row lies in [top[i],
// bottom[i]), gets out[i] = pixels[clamp(position[i] >> 16, 0, lastRow) *
// stride + sourceX[i]]; other lanes are left as they are. Then every
// position moves on by its step (wrapping round in 32 bits; the caller keeps
// them exact on the rows read). Reads' offsets fit 31 bits.
struct StretchedLanes {
    const int32_t* top;
    const int32_t* bottom;
    const int32_t* sourceX;
    const int32_t* step;
    int32_t* position;
};
void StretchedRowPlain(const StretchedLanes& lanes, int32_t row, int32_t n, const uint32_t* pixels, int32_t stride,
                       int32_t lastRow, uint32_t* out);
// Rows [from, to) of stretched columns as StretchedRowPlain gives them, one
// after another, the positions those of row `from` on entry; row y goes to
// out + (y - from) * outStride.
using StretchedRowsFn = void (*)(const StretchedLanes& lanes, int32_t from, int32_t to, int32_t n,
                                 const uint32_t* pixels, int32_t stride, int32_t lastRow, uint32_t* out,
                                 size_t outStride);
void StretchedRowsPlain(const StretchedLanes& lanes, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                        int32_t stride, int32_t lastRow, uint32_t* out, size_t outStride);
StretchedRowsFn GetStretchedRowsAvx2();
// The rows for the current level; null where a row at a time does not pay
// (a column at a time is then faster).
StretchedRowsFn ChooseStretchedRows();

// Rows [from, to) of columns moved whole: row y of lane i, out[(y - from) *
// outStride + i] = pixels[offset[i] + y * stride] for every lane (each read
// inside the picture, its offset fitting 31 bits).
using MovedRowsFn = void (*)(const int32_t* offset, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                             int32_t stride, uint32_t* out, size_t outStride);
void MovedRowsPlain(const int32_t* offset, int32_t from, int32_t to, int32_t n, const uint32_t* pixels,
                    int32_t stride, uint32_t* out, size_t outStride);
MovedRowsFn GetMovedRowsAvx2();
MovedRowsFn ChooseMovedRows();

// Row y of columns moved whole where only some lanes draw it: lane i, where
// y lies in [top[i], bottom[i]), gets out[i] = pixels[offset[i] + y *
// stride] (inside the picture, fitting 31 bits); the other lanes are left as
// they are and read nothing.
using MovedRowPartFn = void (*)(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t y,
                                int32_t n, const uint32_t* pixels, int32_t stride, uint32_t* out);
void MovedRowPartPlain(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t y, int32_t n,
                       const uint32_t* pixels, int32_t stride, uint32_t* out);
MovedRowPartFn GetMovedRowPartAvx2();
MovedRowPartFn ChooseMovedRowPart();

// Rows [from, to) of columns moved whole, each lane drawing only its own
// rows: lane i, where y lies in [top[i], bottom[i]), gets out[(y - from) *
// outStride + i] = pixels[offset[i] + y * stride] (inside the picture,
// fitting 31 bits); the other lanes are left as they are and read nothing.
using MovedColumnsFn = void (*)(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t from,
                                int32_t to, int32_t n, const uint32_t* pixels, int32_t stride, uint32_t* out,
                                size_t outStride);
// Row after row, each through MovedRowPartPlain.
void MovedColumnsPlain(const int32_t* offset, const int32_t* top, const int32_t* bottom, int32_t from, int32_t to,
                       int32_t n, const uint32_t* pixels, int32_t stride, uint32_t* out, size_t outStride);
MovedColumnsFn GetMovedColumnsAvx2();
// The form for the current level; null where row after row is as fast.
MovedColumnsFn ChooseMovedColumns();

// words[i] % divisor in place, for n draws 0..2^31 - 1 and a divisor of 1
// up (the shakes reduce a whole turn of draws at a time).
using DrawModuloRowFn = void (*)(int32_t* words, int32_t n, int32_t divisor);
void DrawModuloRowPlain(int32_t* words, int32_t n, int32_t divisor);
DrawModuloRowFn GetDrawModuloRowAvx2();
DrawModuloRowFn ChooseDrawModuloRow();

namespace wipe_rows {
constexpr int32_t kStateSize = 624;
constexpr int32_t kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// One word of the turn (k in 0..623), in place.
inline void TurnWord(uint32_t* state, int32_t k) {
    const uint32_t y = (state[k] & kUpperMask) | (state[(k + 1) % kStateSize] & kLowerMask);
    state[k] = state[(k + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}
// One word made a draw.
inline int32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return int32_t(y & 0x7FFFFFFFu);
}
} // namespace wipe_rows
