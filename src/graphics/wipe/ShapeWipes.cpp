// Straight, diagonal, square, circular, fan, blind, curtain, interlaced and
// tile wipes: pure functions of the progress and the picture's size.
#include "graphics/wipe/WipePatterns.h"
#include "graphics/wipe/WipeDrawing.h"

#include <algorithm>
#include <cmath>

using namespace wipe_detail;

namespace {

// First and last (exclusive) row of [a, b) that lies in the area.
struct RowRange {
    // Outside the area the range can come out inverted, such as first = 300 and last = 200. The
    // loops that walk it test y < last, so they simply do nothing.
    int64_t first, last;
};
RowRange AreaRows(const WipeContext& c, int64_t a, int64_t b) {
    return {std::max<int64_t>(a, c.areaTop), std::min<int64_t>(b, c.areaBottom)};
}

// The distance is truncated to whole pixels: legs of 400 and 300 give 500, while 1 and 1 give 1.
int64_t Hypot(int64_t a, int64_t b) { return Trunc(std::hypot(double(a), double(b))); }
// Half the width of a circle at a row dy away from its centre: radius 5 and dy = 3 give 4. The
// sign of dy drops out in the square, and a row at or beyond the radius gives 0 instead of the
// root of a negative number.
int64_t HalfChord(int64_t radius, int64_t dy) {
    const int64_t sq = radius * radius - dy * dy;
    return sq > 0 ? Trunc(std::sqrt(double(sq))) : 0;
}

enum class Anchor { Top, Bottom, Left, Right, Center };

// The radius reach of a disc anchored at one edge or the centre.
int64_t DiscReach(const WipeContext& c, Anchor anchor) {
    const int64_t cx = c.width / 2, cy = c.height / 2;
    switch (anchor) {
    case Anchor::Top:
    // The farthest corner from the middle of the top or bottom edge lies half a width across and a
    // full height away. Left and right swap the two roles, and the centre needs half of each.
    case Anchor::Bottom: return Hypot(cx, c.height);
    case Anchor::Left:
    case Anchor::Right: return Hypot(c.width, cy);
    case Anchor::Center: break;
    }
    return Hypot(cx, cy);
}

// The rows a disc or hole of radius R about the anchor crosses, and the
// vertical distance of row y from the anchor.
RowRange CrossedRows(const WipeContext& c, Anchor anchor, int64_t r) {
    const int64_t h = c.height, cy = c.height / 2;
    // A disc on the top or bottom edge reaches into the picture on one side only; the others
    // spread r rows both ways from the middle row. The limits to 0 and h matter because r can
    // exceed the picture's height.
    if (anchor == Anchor::Top) return {0, std::min(h, r)};
    if (anchor == Anchor::Bottom) return {std::max<int64_t>(0, h - r), h};
    return {std::max<int64_t>(0, cy - r), std::min(h, cy + r)};
}
// The distance is negative for rows above the anchor, which HalfChord tolerates. The bottom anchor
// sits on the edge h, so the last row is at distance -1, whereas the first row is at distance 0
// from the top anchor.
int64_t RowDistance(const WipeContext& c, Anchor anchor, int64_t y) {
    if (anchor == Anchor::Top) return y;
    if (anchor == Anchor::Bottom) return y - c.height;
    return y - c.height / 2;
}

// Shows what is left of the picture as a disc that shrinks from the full reach to radius 0. Each
// row inside both the disc and the area gets one span, and DrawPiece cuts what sticks out of the
// picture.
void DrawDisc(WipeContext& c, const WipeParams& p, Anchor anchor) {
    const int64_t w = c.width, cx = c.width / 2;
    const int64_t r = Trunc((1 - p.progress) * double(DiscReach(c, anchor)));
    const RowRange crossed = CrossedRows(c, anchor, r);
    const RowRange rows = AreaRows(c, crossed.first, crossed.last);
    for (int64_t y = rows.first; y < rows.last; ++y) {
        const int64_t half = HalfChord(r, RowDistance(c, anchor, y));
        if (anchor == Anchor::Left) DrawRowPart(c, y, 0, half);
        else if (anchor == Anchor::Right) DrawRowPart(c, y, w - half, w);
        else DrawRowPart(c, y, cx - half, cx + half);
    }
}

// The complement of DrawDisc: the picture remains outside a growing hole. Rows the hole misses are
// drawn as whole bands, rows it crosses as the parts beside it. The two sets must stay disjoint,
// since a part-transparent picture would be blended twice where they overlapped.
void DrawHole(WipeContext& c, const WipeParams& p, Anchor anchor) {
    const int64_t w = c.width, h = c.height, cy = c.height / 2;
    const int64_t r = Trunc(p.progress * double(DiscReach(c, anchor)));
    // These bands end exactly where CrossedRows begins. With h = 600 and r = 200 the top anchor
    // draws rows [200, 600) here and the crossed rows [0, 200) below; once r reaches h the band is
    // empty and is dropped.
    if (anchor == Anchor::Top) DrawRows(c, r, h);
    else if (anchor == Anchor::Bottom) DrawRows(c, 0, h - r);
    else {
        DrawRows(c, 0, cy - r);
        DrawRows(c, cy + r, h);
    }
    const RowRange crossed = CrossedRows(c, anchor, r);
    const RowRange rows = AreaRows(c, crossed.first, crossed.last);
    for (int64_t y = rows.first; y < rows.last; ++y) {
        const int64_t half = HalfChord(r, RowDistance(c, anchor, y));
        if (anchor == Anchor::Left) DrawRowPart(c, y, half, w);
        else if (anchor == Anchor::Right) DrawRowPart(c, y, 0, w - half);
        else {
            // Both edges are halved after the addition, which for odd widths matches a centre of w
            // / 2: w = 5 and half = 1 leave the hole [1, 3).
            DrawRowPart(c, y, 0, (w - 2 * half) / 2);
            DrawRowPart(c, y, (w + 2 * half) / 2, w);
        }
    }
}

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// Keeps a part whose slanted edge moves towards the corner. Every row is filled from the corner's
// side up to x, and x shrinks by k for each row farther from the corner.
void DrawDiagonal(WipeContext& c, const WipeParams& p, Corner corner) {
    const int64_t w = c.width, h = c.height;
    const int64_t m = std::max(w, h);
    // An empty picture would otherwise divide by zero below.
    if (m == 0) return;
    const double r = 1.0 / double(m);
    const double k = double(w) * r;
    // At progress 0 the edge lies far enough out to cover even the farthest row. For 800 x 600, k
    // is 1 and the full start 1400; at progress 0.5 it is 700, so the row at the corner shows 700
    // pixels and the row farthest from it 101.
    const double start = (double(w * w) * r + double(h)) * (1 - p.progress);
    const RowRange rows = AreaRows(c, 0, h);
    const bool fromBottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
    const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    for (int64_t y = rows.first; y < rows.last; ++y) {
        // Counting rows from the corner's own edge lets one formula serve top and bottom corners;
        // the right corners mirror x in the same way.
        const int64_t i = fromBottom ? h - 1 - y : y;
        const int64_t x = Trunc(start - double(i) * k);
        if (right) DrawRowPart(c, y, w - x, w);
        else DrawRowPart(c, y, 0, x);
    }
}

// A square stuck to the corner, its side shrinking from the picture's diagonal. As the diagonal is
// longer than the sides, the picture stays whole at first: 800 x 600 has a side of 1000, which
// falls below 800 only after progress 0.2.
void DrawCornerSquare(WipeContext& c, const WipeParams& p, Corner corner) {
    const int64_t w = c.width, h = c.height;
    const int64_t r = Trunc((1 - p.progress) * double(Hypot(w, h)));
    const int64_t left = (corner == Corner::TopLeft || corner == Corner::BottomLeft) ? 0 : w - r;
    const int64_t top = (corner == Corner::TopLeft || corner == Corner::TopRight) ? 0 : h - r;
    DrawPiece(c, left, top, left + r, top + r);
}

// The complement of DrawCornerSquare: a square hole of side b grows out of the corner and leaves
// an L, drawn as a strip beside the hole plus the whole rows past it. For 800 x 600 the L is gone
// once b reaches 800, at progress 0.8.
void DrawCornerHole(WipeContext& c, const WipeParams& p, Corner corner) {
    const int64_t w = c.width, h = c.height;
    const int64_t b = Trunc(p.progress * double(Hypot(w, h)));
    switch (corner) {
    case Corner::TopLeft:
        // The strip covers rows [0, b) and the band [b, h), so they share no row. If b exceeds h,
        // DrawPiece cuts the strip to the picture and the band vanishes.
        DrawPiece(c, b, 0, w, b);
        DrawRows(c, b, h);
        break;
    case Corner::TopRight:
        DrawPiece(c, 0, 0, w - b, b);
        DrawRows(c, b, h);
        break;
    case Corner::BottomLeft:
        DrawRows(c, 0, h - b);
        DrawPiece(c, b, h - b, w, h);
        break;
    case Corner::BottomRight:
        DrawRows(c, 0, h - b);
        DrawPiece(c, 0, h - b, w - b, h);
        break;
    }
}

// The cotangent of the fan hand's angle, looked up in the sine table.
double FanSlope(double angle) {
    // The slope is how far the hand moves sideways per row. It grows without bound as the sine
    // nears zero, so callers must settle horizontal hands before using it.
    const int32_t i = SineIndex(angle);
    return CosAt(i) / SinAt(i);
}
// Progress in thousandths, rounded to nearest, so that a hand close to horizontal is caught by an
// exact integer test: anything from 0.2495 up to just under 0.2505 counts as 250.
int64_t FanProgress(double progress) { return Trunc(std::floor(1000 * progress + 0.5)); }

// Slats: every run [16j, 16j + k) of positions inside [from, to).
template <typename Draw> void ForEachSlat(int64_t from, int64_t to, int64_t k, bool low, Draw draw) {
    if (to <= from) return;
    // Starting at a multiple of 16 ties the slats to the picture, not to the area, so a different
    // clip does not shift them.
    for (int64_t base = from & ~int64_t(15); base < to; base += 16) {
        // With low false the rest of the period, [base + k, base + 16), is passed on instead. From
        // 20 to 40 with k = 4, low gives [32, 36), and high gives [20, 32) and [36, 40).
        const int64_t a = low ? base : base + k;
        const int64_t b = low ? base + k : base + 16;
        const int64_t lo = std::max(a, from), hi = std::min(b, to);
        if (lo < hi) draw(lo, hi);
    }
}

// The slats as whole columns of the area, drawn together.
void DrawColumnSlats(WipeContext& c, int64_t k, bool low) {
    // The edge list lives in the context and is emptied first, because an earlier draw may have
    // left pairs in it.
    std::vector<int32_t>& edges = c.columns;
    edges.clear();
    ForEachSlat(c.areaLeft, c.areaRight, k, low, [&](int64_t a, int64_t b) {
        const int64_t left = std::max<int64_t>(a, 0), right = std::min<int64_t>(b, c.width);
        if (left >= right) return;
        edges.push_back(int32_t(left));
        edges.push_back(int32_t(right));
    });
    // The count is in pairs of edges. They must ascend, as they do here, since DrawWipeColumns
    // takes the first and last edge as the bounds of the whole piece.
    DrawWipeColumns(c, edges.data(), int32_t(edges.size() / 2));
}

} // namespace


namespace wipe_body {

// The moved distance is truncated before it is used: 600 rows at progress 0.25 keep [0, 450) here
// and [150, 600) in LinearDown.
void LinearUp(WipeContext& c, const WipeParams& p) { DrawRows(c, 0, c.height - Trunc(c.height * p.progress)); }
void LinearDown(WipeContext& c, const WipeParams& p) { DrawRows(c, Trunc(c.height * p.progress), c.height); }
void LinearLeft(WipeContext& c, const WipeParams& p) { DrawColumns(c, 0, c.width - Trunc(c.width * p.progress)); }
void LinearRight(WipeContext& c, const WipeParams& p) { DrawColumns(c, Trunc(c.width * p.progress), c.width); }

void LinearTopLeft(WipeContext& c, const WipeParams& p) { DrawDiagonal(c, p, Corner::TopLeft); }
void LinearTopRight(WipeContext& c, const WipeParams& p) { DrawDiagonal(c, p, Corner::TopRight); }
void LinearBottomLeft(WipeContext& c, const WipeParams& p) { DrawDiagonal(c, p, Corner::BottomLeft); }
void LinearBottomRight(WipeContext& c, const WipeParams& p) { DrawDiagonal(c, p, Corner::BottomRight); }

void RectCenter(WipeContext& c, const WipeParams& p) {
    const int64_t cx = c.width / 2, cy = c.height / 2;
    // Half the side of the centred square. For 800 x 600 the reach is 500, so progress 0.5 gives
    // 250 and the square [150, 650) x [50, 550).
    const int64_t a = Trunc((1 - p.progress) * double(Hypot(cx, cy)));
    DrawPiece(c, cx - a, cy - a, cx + a, cy + a);
}
void RectTopLeft(WipeContext& c, const WipeParams& p) { DrawCornerSquare(c, p, Corner::TopLeft); }
void RectTopRight(WipeContext& c, const WipeParams& p) { DrawCornerSquare(c, p, Corner::TopRight); }
void RectBottomLeft(WipeContext& c, const WipeParams& p) { DrawCornerSquare(c, p, Corner::BottomLeft); }
void RectBottomRight(WipeContext& c, const WipeParams& p) { DrawCornerSquare(c, p, Corner::BottomRight); }

// Frames a growing centred hole with four pieces: full rows above and below, and side pieces
// limited to the hole's rows so that corners are not drawn twice. Once b passes cy the full rows
// are empty and the side pieces span the height.
void BoxCenter(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, h = c.height, cx = c.width / 2, cy = c.height / 2;
    const int64_t b = Trunc(p.progress * double(Hypot(cx, cy)));
    DrawRows(c, 0, cy - b);
    DrawPiece(c, 0, cy - b, cx - b, cy + b);
    DrawPiece(c, cx + b, cy - b, w, cy + b);
    DrawRows(c, cy + b, h);
}
void BoxTopLeft(WipeContext& c, const WipeParams& p) { DrawCornerHole(c, p, Corner::TopLeft); }
void BoxTopRight(WipeContext& c, const WipeParams& p) { DrawCornerHole(c, p, Corner::TopRight); }
void BoxBottomLeft(WipeContext& c, const WipeParams& p) { DrawCornerHole(c, p, Corner::BottomLeft); }
void BoxBottomRight(WipeContext& c, const WipeParams& p) { DrawCornerHole(c, p, Corner::BottomRight); }

void CircleTop(WipeContext& c, const WipeParams& p) { DrawDisc(c, p, Anchor::Top); }
void CircleBottom(WipeContext& c, const WipeParams& p) { DrawDisc(c, p, Anchor::Bottom); }
void CircleLeft(WipeContext& c, const WipeParams& p) { DrawDisc(c, p, Anchor::Left); }
void CircleRight(WipeContext& c, const WipeParams& p) { DrawDisc(c, p, Anchor::Right); }
void CircleCenter(WipeContext& c, const WipeParams& p) { DrawDisc(c, p, Anchor::Center); }
void HoleTop(WipeContext& c, const WipeParams& p) { DrawHole(c, p, Anchor::Top); }
void HoleBottom(WipeContext& c, const WipeParams& p) { DrawHole(c, p, Anchor::Bottom); }
void HoleLeft(WipeContext& c, const WipeParams& p) { DrawHole(c, p, Anchor::Left); }
void HoleRight(WipeContext& c, const WipeParams& p) { DrawHole(c, p, Anchor::Right); }
void HoleCenter(WipeContext& c, const WipeParams& p) { DrawHole(c, p, Anchor::Center); }

// The hand starts upright at the centre and sweeps clockwise through a full turn, removing what it
// passes. Quadrants not yet reached are drawn whole; the one holding the hand is drawn row by row
// up to the hand.
void FanCenter(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, h = c.height, cx = c.width / 2, cy = c.height / 2;
    const int64_t q = FanProgress(p.progress);
    // On row y the hand stands at cx + (cy - y) * k. At progress 0.125 the angle is 45 degrees and
    // k is 1, so 100 rows above the centre the edge is 100 pixels to its right.
    const double k = FanSlope(M_PI / 2 - 2 * M_PI * p.progress);
    if (q <= 250) {
        DrawPiece(c, 0, 0, cx, cy);
        DrawRows(c, cy, h);
        // Here the hand is horizontal and k unusable, but the quadrant is already used up, so
        // nothing more is due. The test for 750 below does the same on the left side.
        if (q == 250) return;
        const RowRange rows = AreaRows(c, 0, cy);
        for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, cx + Trunc(double(cy - y) * k), w);
    } else if (q <= 500) {
        DrawPiece(c, 0, 0, cx, h);
        if (q == 500) return;
        const RowRange rows = AreaRows(c, cy, h);
        // Below the centre cy - y is zero or negative and k is negative in this quarter, so the
        // product gives a width to the right of cx.
        for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, cx, cx + Trunc(double(cy - y) * k));
    } else if (q <= 750) {
        DrawPiece(c, 0, 0, cx, cy);
        if (q == 750) return;
        const RowRange rows = AreaRows(c, cy, h);
        for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, 0, cx + Trunc(double(cy - y) * k));
    } else {
        // In the last quarter only the wedge between the hand and the upright centre line is left.
        // k is negative here, hence the minus sign, and the width is limited to the left half.
        const RowRange rows = AreaRows(c, 0, cy);
        for (int64_t y = rows.first; y < rows.last; ++y)
            DrawRowPart(c, y, cx - std::min(cx, Trunc(-double(cy - y) * k)), cx);
    }
}

// Two opposite hands each sweep half a turn, so one line through the centre, with one slope,
// bounds both wedges. Until half way the top left and bottom right quadrants are whole; after that
// only the wedges inside them remain.
void FanCenterDouble(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, h = c.height, cx = c.width / 2, cy = c.height / 2;
    const int64_t q = FanProgress(p.progress);
    const double k = FanSlope(M_PI / 2 - M_PI * p.progress);
    if (q <= 500) {
        DrawPiece(c, 0, 0, cx, cy);
        DrawPiece(c, cx, cy, w, h);
        if (q == 500) return;
        const RowRange rows = AreaRows(c, 0, h);
        for (int64_t y = rows.first; y < rows.last; ++y) {
            const int64_t x = cx + Trunc(double(cy - y) * k);
            // The same x is the left edge of what remains above the centre and the right edge of
            // what remains below it.
            if (y < cy) DrawRowPart(c, y, x, w);
            else DrawRowPart(c, y, 0, x);
        }
        return;
    }
    const RowRange rows = AreaRows(c, 0, h);
    for (int64_t y = rows.first; y < rows.last; ++y) {
        const double tk = double(cy - y) * k;
        if (y >= cy) DrawRowPart(c, y, cx, cx + Trunc(tk));
        else DrawRowPart(c, y, cx - std::min(cx, Trunc(-tk)), cx);
    }
}

// The hand pivots on the middle of the left edge and turns from up, through right, to down. The
// lower half stays whole until half way; at progress 0.25 k is 1, so 100 rows above the pivot the
// picture starts at x = 100.
void FanLeft(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, h = c.height, cy = c.height / 2;
    const int64_t q = FanProgress(p.progress);
    const double k = FanSlope(M_PI / 2 - M_PI * p.progress);
    if (q <= 500) {
        DrawRows(c, cy, h);
        if (q == 500) return;
        const RowRange rows = AreaRows(c, 0, cy);
        for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, Trunc(double(cy - y) * k), w);
        return;
    }
    const RowRange rows = AreaRows(c, cy, h);
    for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, 0, Trunc(double(cy - y) * k));
}

// FanLeft turned half a turn: the pivot is the middle of the right edge and the hand goes from
// down, through left, to up. The angle formula is the same, because the lower rows come first and
// their negative cy - y swings the edge leftwards from w.
void FanRight(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, cy = c.height / 2;
    const int64_t q = FanProgress(p.progress);
    const double k = FanSlope(M_PI / 2 - M_PI * p.progress);
    if (q <= 500) {
        DrawRows(c, 0, cy);
        if (q == 500) return;
        const RowRange rows = AreaRows(c, cy, c.height);
        for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, 0, w + Trunc(double(cy - y) * k));
        return;
    }
    const RowRange rows = AreaRows(c, 0, cy);
    for (int64_t y = rows.first; y < rows.last; ++y)
        DrawRowPart(c, y, w - std::min(w, Trunc(-double(cy - y) * k)), w);
}

void FanTop(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, h = c.height, cx = c.width / 2;
    const int64_t q = FanProgress(p.progress);
    if (q >= 1000) return;
    // At progress 0 the hand is horizontal and has no usable slope. The smallest progress that
    // gets past this test, 0.0005, already lands on step 1 of the sine table, clear of the zero at
    // step 0.
    if (q == 0) {
        DrawRows(c, 0, h);
        return;
    }
    const double k = FanSlope(M_PI * p.progress);
    const RowRange rows = AreaRows(c, 0, h);
    // The hand hangs from the middle of the top edge and turns from right, through down, to left.
    // In the first half k is positive and the right side is drawn up to the hand; from half way k
    // is zero or negative and the edge moves back across the left side.
    if (q < 500) {
        DrawPiece(c, 0, 0, cx, h);
        for (int64_t y = rows.first; y < rows.last; ++y)
            DrawRowPart(c, y, cx, cx + std::min(w - cx, Trunc(double(y) * k)));
        return;
    }
    for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, 0, cx + Trunc(double(y) * k));
}

void FanBottom(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width, h = c.height, cx = c.width / 2;
    const int64_t q = FanProgress(p.progress);
    if (q >= 1000) return;
    if (q == 0) {
        DrawRows(c, 0, h);
        return;
    }
    const double k = FanSlope(M_PI * p.progress);
    const RowRange rows = AreaRows(c, 0, h);
    // Mirrors FanTop with the pivot on the bottom edge: the left side goes first, then the right.
    // Rows count from h, so the last row is one step from the pivot, not zero.
    if (q < 500) {
        DrawPiece(c, cx, 0, w, h);
        for (int64_t y = rows.first; y < rows.last; ++y)
            DrawRowPart(c, y, cx - std::min(cx, Trunc(double(h - y) * k)), cx);
        return;
    }
    for (int64_t y = rows.first; y < rows.last; ++y) DrawRowPart(c, y, cx + Trunc(-double(h - y) * k), w);
}

// Slats narrow in whole pixels, so the pattern has 16 steps. At progress 0.25 this keeps [0, 12)
// of every 16 columns, while BlindRight keeps [4, 16).
void BlindLeft(WipeContext& c, const WipeParams& p) { DrawColumnSlats(c, Trunc((1 - p.progress) * 16), true); }
void BlindRight(WipeContext& c, const WipeParams& p) { DrawColumnSlats(c, Trunc(16 * p.progress), false); }
void BlindUp(WipeContext& c, const WipeParams& p) {
    ForEachSlat(c.areaTop, c.areaBottom, Trunc((1 - p.progress) * 16), true,
                [&](int64_t a, int64_t b) { DrawRows(c, a, b); });
}
void BlindDown(WipeContext& c, const WipeParams& p) {
    ForEachSlat(c.areaTop, c.areaBottom, Trunc(16 * p.progress), false,
                [&](int64_t a, int64_t b) { DrawRows(c, a, b); });
}
void BlindSlant(WipeContext& c, const WipeParams& p) {
    const int64_t k = Trunc((1 - p.progress) * 16);
    // From progress just above 15/16 the slats are less than a pixel wide and nothing is left to
    // draw.
    if (k <= 0) return;
    if (CanPickPixels(c)) {
        // A row's slats start 16 apart from -(y & 15): sixteen lines of
        // marks serve every row.
        const size_t w = size_t(c.width);
        // Line y & 15 holds the marks of row y. With k = 12, row 3 has slats from -3 and 13, which
        // marks [0, 9) and [13, 25).
        std::vector<uint8_t>& lines = c.lines;
        lines.assign(16 * w, 0);
        for (size_t phase = 0; phase < 16; ++phase)
            for (int64_t x = -int64_t(phase); x < int64_t(w); x += 16)
                for (int64_t i = std::max<int64_t>(x, 0); i < std::min<int64_t>(x + k, int64_t(w)); ++i)
                    lines[phase * w + size_t(i)] = 1;
        DrawMarkedLines(c, [&](int32_t y) { return lines.data() + size_t(y & 15) * w; });
        return;
    }
    // Reached only when pixels cannot be picked, so in spite of the gather flag each slat is drawn
    // on its own.
    const CUnmovedPieces draw(c, true);
    for (int64_t y = c.areaTop; y < c.areaBottom; ++y) {
        // Skipping whole periods keeps the slant: for y = 3 and areaLeft = 100, x moves from -3 to
        // 77, a period before the slat at 93 that may cross the area's edge.
        int64_t x = -(y & 15);
        // Slats that end left of the area cannot reach the clip.
        if (x + 16 <= c.areaLeft) x += (c.areaLeft - x) / 16 * 16 - 16;
        for (; x < c.areaRight; x += 16) draw(x, y, x + k, y + 1);
    }
    draw.Finish();
}

namespace {
// Strips of 16 shrinking towards one edge, the farthest strips first.
template <typename Draw> void DrawCurtain(int64_t length, double progress, Draw draw) {
    // Rounds up and adds a spare strip for exact multiples: 96 and 100 both give 7. Whatever lies
    // past the picture is cut when drawn.
    const int64_t n = (length + 16) / 16;
    // t falls from n + 16 to 0, and strip k is t - k wide, at most 16. With n = 7, t is 23 at the
    // start and every strip is full; at progress 0.5 t is 11, so strip 0 is 11 wide and strip 6 is
    // 5.
    const int64_t t = Trunc(double(n + 16) * (1 - progress));
    for (int64_t k = 0; k < std::min(n, t); ++k) draw(k, std::min<int64_t>(t - k, 16));
}
} // namespace

void CurtainLeft(WipeContext& c, const WipeParams& p) {
    DrawCurtain(c.width, p.progress, [&](int64_t k, int64_t d) { DrawColumns(c, 16 * k, 16 * k + d); });
}
void CurtainRight(WipeContext& c, const WipeParams& p) {
    const int64_t w = c.width;
    // Strips are counted from the right edge, so a partial one falls at the left of the picture.
    DrawCurtain(w, p.progress, [&](int64_t k, int64_t d) { DrawColumns(c, w - 16 * k - d, w - 16 * k); });
}
void CurtainUp(WipeContext& c, const WipeParams& p) {
    DrawCurtain(c.height, p.progress, [&](int64_t k, int64_t d) { DrawRows(c, 16 * k, 16 * k + d); });
}
void CurtainDown(WipeContext& c, const WipeParams& p) {
    const int64_t h = c.height;
    DrawCurtain(h, p.progress, [&](int64_t k, int64_t d) { DrawRows(c, h - 16 * k - d, h - 16 * k); });
}

namespace {
// Interlaced lines: line i of the picture drawn from its start ([0, e)) or
// from its end ([n - e, n)).
void DrawLineStart(const CUnmovedPieces& draw, bool rows, int64_t i, int64_t e) {
    if (rows) draw(0, i, e, i + 1);
    else draw(i, 0, i + 1, e);
}
void DrawLineEnd(const CUnmovedPieces& draw, bool rows, int64_t i, int64_t e) {
    // Lines end at the picture's far edge, not the area's, so the clip cannot move them.
    const WipeContext& c = draw.Context();
    if (rows) draw(c.width - e, i, c.width, i + 1);
    else draw(i, c.height - e, i + 1, c.height);
}

// Even lines shrink towards their start and odd lines towards their end, each e pixels long. For
// rows the lines run across and n is the width; for columns they run down and n is the height.
void DrawTereco(WipeContext& c, const WipeParams& p, bool rows) {
    const int64_t n = rows ? c.width : c.height;
    const int64_t from = rows ? c.areaTop : c.areaLeft, to = rows ? c.areaBottom : c.areaRight;
    const int64_t e = Trunc((1 - p.progress) * double(n));
    if (!rows && CanPickPixels(c)) {
        // Rows above e show the even columns, rows from n - e on the odd
        // ones: four lines of marks serve every row.
        const size_t w = size_t(c.width);
        std::vector<uint8_t>& lines = c.lines;
        lines.assign(4 * w, 0);
        for (size_t x = 0; x < w; ++x) {
            lines[(x & 1 ? 1 : 2) * w + x] = 1;
            lines[3 * w + x] = 1;
        }
        DrawMarkedLines(c, [&](int32_t y) {
            return lines.data() + size_t((y < e ? 2 : 0) + (y >= n - e ? 1 : 0)) * w;
        });
        return;
    }
    const CUnmovedPieces draw(c, !rows);
    // Starting on an even line keeps each line's direction independent of the area. The loop may
    // run a line or two past it; DrawPiece drops what leaves the picture.
    for (int64_t i = from & ~int64_t(1); i < 2 + (to & ~int64_t(1)); i += 2) {
        DrawLineStart(draw, rows, i, e);
        DrawLineEnd(draw, rows, i + 1, e);
    }
    draw.Finish();
}

void DrawTerecoDouble(WipeContext& c, const WipeParams& p, bool rows) {
    const int64_t n = rows ? c.width : c.height;
    const int64_t from = rows ? c.areaTop : c.areaLeft, to = rows ? c.areaBottom : c.areaRight;
    const double u = 1 - p.progress;
    const int64_t e1 = std::min(n, Trunc(2 * u * double(n)));
    const int64_t e2 = std::min(n, Trunc(2 * (u - 0.5) * double(n)));
    const CUnmovedPieces draw(c, !rows);
    for (int64_t i = from & ~int64_t(3); i < 4 + (to & ~int64_t(3)); i += 4) {
        DrawLineStart(draw, rows, i, e1);
        DrawLineEnd(draw, rows, i + 2, e1);
        if (u > 0.5) {
            DrawLineStart(draw, rows, i + 1, e2);
            DrawLineEnd(draw, rows, i + 3, e2);
        }
    }
    // Gathered columns have only been marked so far; without this call they would not appear.
    draw.Finish();
}
} // namespace

void TerecoH(WipeContext& c, const WipeParams& p) { DrawTereco(c, p, true); }
void TerecoV(WipeContext& c, const WipeParams& p) { DrawTereco(c, p, false); }
void TerecoHDouble(WipeContext& c, const WipeParams& p) { DrawTerecoDouble(c, p, true); }
void TerecoVDouble(WipeContext& c, const WipeParams& p) { DrawTerecoDouble(c, p, false); }

void TileLeftTop(WipeContext& c, const WipeParams& p) {
    // Half the side of the square kept in every 64-pixel tile, from 32 down to 0. At progress 0.25
    // it is 24, which keeps [8, 56) of a tile each way.
    const int64_t a = Trunc((1 - p.progress) * 32);
    for (int64_t ty = 0; ty < c.height; ty += 64) {
        // Tiles wholly outside the area are skipped just to save draws; the remaining ones keep
        // their place on the picture's grid.
        if (ty + 64 <= c.areaTop || ty >= c.areaBottom) continue;
        for (int64_t tx = 0; tx < c.width; tx += 64) {
            if (tx + 64 <= c.areaLeft || tx >= c.areaRight) continue;
            // The centre is that of the full tile even where the picture cuts it short: in a
            // picture 100 wide the second tile still shrinks towards x = 96.
            DrawPiece(c, tx + 32 - a, ty + 32 - a, tx + 32 + a, ty + 32 + a);
        }
    }
}

} // namespace wipe_body
