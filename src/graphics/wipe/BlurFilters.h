#pragma once
#include "core/Rect.h"

#include <cstdint>

class CImage;

// Separable blurs, each a horizontal and a vertical pass that read one
// picture and write another. The source rectangle (none: the whole picture)
// is cut to the source picture first; its top-left lands at (x, y) of the
// destination, moved by what the cut took off. Without overflow the result
// has the rectangle's size and the edge pixels repeat beyond it; with
// overflow it grows by the radius on both sides along the pass, the world
// outside being the edge pixel made transparent. Written pixels are cut to
// the destination picture; nothing else is touched.
//
// Radii above kMaxBlurRadius are treated as kMaxBlurRadius (a wider window
// only costs time, and the "Stack" normalisation 65536 / (r + 1)^2 reaches 0
// beyond it); negative radii as 0. Sums are 64-bit.
constexpr int32_t kMaxBlurRadius = 255;

enum class BlurType { Box = 1, Stack = 2, Gaus = 3 };

void BlurBoxH(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
              bool overflow);
void BlurBoxV(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
              bool overflow);
void BlurTentH(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
               bool overflow);
void BlurTentV(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
               bool overflow);
// These two keep the last 2r + 4 positions of a block of lines per call and
// draw nothing when that cannot be allocated.
void BlurQuadH(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
               bool overflow);
void BlurQuadV(CImage& dest, int32_t x, int32_t y, const CImage& source, const CIntRect* sourceRect, int32_t radius,
               bool overflow);

// The two passes combined: `result` becomes the source rectangle enlarged by
// a margin on each side (at least the radius along each axis when overflow
// is set), blurred by the horizontal pass with radiusX and the vertical pass
// with radiusY through a scratch picture; a pass whose radius is 0 is left
// out, and with both 0 the rectangle is copied. The result's alpha is
// significant when overflow is set or the source's is. A result (and a
// scratch picture) that has the size already keeps its pixel memory: a
// blur rebuilt each frame at the same size touches no fresh memory. False
// when a picture cannot be created (the result is then freed).
bool BlurPicture(CImage& result, const CImage& source, const CIntRect* sourceRect, BlurType type, int32_t radiusX,
                 int32_t radiusY, bool overflow, int32_t marginX = 0, int32_t marginY = 0, CImage* scratch = nullptr);
