#pragma once
// The rows of the two busiest glyph routines on each instruction set. Every
// level gives the pixels of the plain row. Internal to the drawing library.

#include <cstdint>

// n pixels of a 4 × 4 reduction: pixel i becomes the colour's rgb with the
// mean of the low bytes of columns 4i..4i + 3 of the four mask rows as its
// alpha.
using Reduce4x4RowFn = void (*)(uint32_t* dest, const uint32_t* const* mask, int32_t n, uint32_t rgb);
void Reduce4x4RowPlain(uint32_t* dest, const uint32_t* const* mask, int32_t n, uint32_t rgb);
Reduce4x4RowFn GetReduce4x4RowSse2(); // null where the build has no such unit
Reduce4x4RowFn GetReduce4x4RowAvx2();
Reduce4x4RowFn ChooseReduce4x4Row();

// n pixels of a 2 × 2 glyph laid under the destination: pixel i takes the
// colour beneath it (CompositeUnder) with the mean of the low bytes of
// columns 2i, 2i + 1 of the two mask rows as the coverage.
using Under2x2RowFn = void (*)(uint32_t* dest, const uint32_t* upper, const uint32_t* lower, int32_t n,
                               uint32_t colour);
void Under2x2RowPlain(uint32_t* dest, const uint32_t* upper, const uint32_t* lower, int32_t n, uint32_t colour);
Under2x2RowFn GetUnder2x2RowSse2();
Under2x2RowFn GetUnder2x2RowAvx2();
Under2x2RowFn ChooseUnder2x2Row();
