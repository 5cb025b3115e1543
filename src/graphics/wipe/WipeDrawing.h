#pragma once
// Helpers shared by the pattern files: pieces given in 64-bit coordinates are
// cut to the picture before they are drawn, so no pattern can overflow while
// computing an edge, and empty pieces are never drawn.
#include "graphics/wipe/WipeFramework.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wipe_detail {

// Draws the local rectangle cut to (0, 0, width, height), unmoved.
inline void DrawPiece(const WipeContext& c, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, c.width);
    bottom = std::min<int64_t>(bottom, c.height);
    if (right <= left || bottom <= top) return;
    DrawWipeRect(c, CIntRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)}, 0, 0);
}
// Unmoved pieces that do not overlap: marked and drawn in one piece where
// `gather` asks for it and the state lets pixels be picked (CanPickPixels),
// else drawn one by one. Finish draws the marked ones. Gathering pays for
// many narrow pieces (columns, short slats); whole rows draw fast as they are.
class CUnmovedPieces {
public:
    CUnmovedPieces(WipeContext& context, bool gather) : m_context(context), m_pick(gather && CanPickPixels(context)) {
        if (m_pick) StartPickedPixels(context);
    }
    void operator()(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
        if (m_pick) MarkPickedPiece(m_context, left, top, right, bottom);
        else DrawPiece(m_context, left, top, right, bottom);
    }
    void Finish() const {
        if (m_pick) DrawPickedPixels(m_context);
    }
    const WipeContext& Context() const { return m_context; }

private:
    WipeContext& m_context;
    bool m_pick;
};

// Row y shows [a, b).
inline void DrawRowPart(const WipeContext& c, int64_t y, int64_t a, int64_t b) { DrawPiece(c, a, y, b, y + 1); }
// Whole rows [a, b); whole columns [a, b).
inline void DrawRows(const WipeContext& c, int64_t a, int64_t b) { DrawPiece(c, 0, a, c.width, b); }
inline void DrawColumns(const WipeContext& c, int64_t a, int64_t b) { DrawPiece(c, a, 0, b, c.height); }

// Drops the fraction; values far outside any picture are limited to
// +-2^31 first, so the conversion is always defined (not-a-number gives 0).
inline int64_t Trunc(double v) {
    if (!(v == v)) return 0;
    return int64_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// draw % divisor for draws 0..2^31 - 1 and a divisor fixed over many draws
// (the shakes take two per tile): two multiplications instead of a division,
// exact for every 32-bit draw and divisor.
class CDrawModulo {
public:
    explicit CDrawModulo(int32_t divisor)
        : m_divisor(uint32_t(std::max(divisor, 1))), m_factor(~uint64_t(0) / m_divisor + 1) {}
    int32_t operator()(int32_t draw) const {
        const uint64_t fraction = m_factor * uint32_t(draw);
        return int32_t(uint32_t((static_cast<unsigned __int128>(fraction) * m_divisor) >> 64));
    }

private:
    uint32_t m_divisor;
    uint64_t m_factor;
};

// The shared sine table at an index already reduced to 0..4095.
double SinAt(int32_t index);
double CosAt(int32_t index);

} // namespace wipe_detail
