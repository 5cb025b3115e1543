/*
 * Draws clipped pixels, lines, rectangles and polygons, either storing a colour or handing each
 * pixel to ApplyOp with a weight. A line call first works out the area it may touch, pulls far end
 * points in, rounds them and rejects segments that miss the area, then steps along the longer axis
 * in 16.16 fixed point. The hard-edged lines share one walk and differ in their plot callback; the
 * anti-aliased line has its own loop and borrows that walk for exactly horizontal or vertical
 * lines. Polygon fills must build their edges before asking for a row's span.
 */
#include "graphics/pixel/LinesAndPlots.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/PixelMath.h"
#include "graphics/pixel/PolygonSpans.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The area a primitive may touch: bounds ∩ clip.
bool Area(const PixelSurface& dest, const IntRect* clip, IntRect& out) {
    out = dest.Bounds();
    if (clip) return IntersectRects(out, *clip, out);
    return !out.IsEmpty();
}

// Takes 64-bit coordinates so that callers can test a computed position before narrowing it to 32
// bits.
bool Inside(const IntRect& r, int64_t x, int64_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A line's end points along its major axis (a) and its minor axis (b), in
// the order in which a grows; A0 and A1 are the rounded major coordinates.
// Exchanging the axes of a y-major line lets one walk serve both.
struct CMajorAxisLine {
    double a0, b0, a1, b1;
    int32_t A0, A1;
};
CMajorAxisLine AlongMajorAxis(bool xMajor, double x0, double y0, double x1, double y1, int32_t X0, int32_t Y0,
                              int32_t X1, int32_t Y1) {
    CMajorAxisLine l{xMajor ? x0 : y0, xMajor ? y0 : x0, xMajor ? x1 : y1, xMajor ? y1 : x1, xMajor ? X0 : Y0,
                     xMajor ? X1 : Y1};
    // Swapping all three pairs together keeps each minor coordinate with its own end point.
    if (l.a0 > l.a1) {
        std::swap(l.a0, l.a1);
        std::swap(l.b0, l.b1);
        std::swap(l.A0, l.A1);
    }
    return l;
}

// a * b / c toward zero, the product in 128 bits so no coordinates can
// overflow it; a zero divisor gives 0 (the segment is then degenerate on
// that axis and the term has no effect).
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    return c == 0 ? 0 : int64_t(static_cast<__int128>(a) * b / c);
}

// Pictures are at most 32767 pixels a side, so end points beyond this never
// reach one; they are pulled in along the line first, so that every 16.16
// position of the walk fits 32 bits.
constexpr double kFar = 32767;

bool PullIn(double& x0, double& y0, double& x1, double& y1) {
    // Infinite and NaN ends are refused first: NaN compares false in the last test below and would
    // go on to the integer rounding.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 1 pulls the second end toward the first as pass 0 left it; the references write the
        // result back to the caller's variables.
        double& ax = pass ? x1 : x0;
        double& ay = pass ? y1 : y0;
        const double bx = pass ? x0 : x1, by = pass ? y0 : y1;
        const double m = std::max(std::fabs(ax), std::fabs(ay));
        if (m <= kFar) continue;
        // Move a toward b until it lies inside the far square.
        double lo = 0, hi = 1;
        // hi moves only to a t whose point tested inside, lo only to one outside. On a level line
        // with ax = 65534 and bx = 0, t = 0.5 gives 32767, which is inside, and the search closes
        // in on that t.
        for (int i = 0; i < 80; ++i) {
            const double t = (lo + hi) / 2;
            const double x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
            (std::max(std::fabs(x), std::fabs(y)) > kFar ? lo : hi) = t;
        }
        const double nx = ax + (bx - ax) * hi, ny = ay + (by - ay) * hi;
        if (std::max(std::fabs(nx), std::fabs(ny)) > kFar) return false;
        ax = nx;
        ay = ny;
    }
    return true;
}

// The hard-edged line walk shared by DrawLine and DrawLineWithOp; plot(x, y)
// draws one pixel of area c. divideFirst selects how the slope is formed.
template <class Plot>
void WalkLine(const IntRect& c, double x0, double y0, double x1, double y1, bool divideFirst, Plot plot) {
    if (!PullIn(x0, y0, x1, y1)) return;
    int32_t X0 = RoundToInt(x0), Y0 = RoundToInt(y0), X1 = RoundToInt(x1), Y1 = RoundToInt(y1);
    if (!LineTouchesRect(X0, Y0, X1, Y1, c)) return;
    if (Y0 == Y1) {
        if (Y0 < c.top || Y0 >= c.bottom) return;
        // Both end pixels are drawn, so the exclusive right edge becomes c.right - 1. Cutting the
        // range here spares a test per pixel.
        const int32_t from = std::max(std::min(X0, X1), c.left), to = std::min(std::max(X0, X1), c.right - 1);
        for (int32_t x = from; x <= to; ++x) plot(x, Y0);
        return;
    }
    if (X0 == X1) {
        if (X0 < c.left || X0 >= c.right) return;
        const int32_t from = std::max(std::min(Y0, Y1), c.top), to = std::min(std::max(Y0, Y1), c.bottom - 1);
        for (int32_t y = from; y <= to; ++y) plot(X0, y);
        return;
    }
    const int32_t dx = std::abs(X1 - X0), dy = std::abs(Y1 - Y0);
    // On an exact diagonal both axes move one pixel per step, so no slope is needed. The run is
    // not cut to the area, hence the test on each pixel.
    if (dx == dy) {
        const int32_t sx = X1 > X0 ? 1 : -1, sy = Y1 > Y0 ? 1 : -1;
        for (int32_t i = 0; i <= dy; ++i)
            if (Inside(c, X0 + int64_t(i) * sx, Y0 + int64_t(i) * sy)) plot(X0 + i * sx, Y0 + i * sy);
        return;
    }
    const bool xMajor = dx > dy;
    const auto [a0, b0, a1, b1, A0, A1] = AlongMajorAxis(xMajor, x0, y0, x1, y1, X0, Y0, X1, Y1);
    const double d = a1 - a0;
    if (d < 1) return;
    const int32_t s = divideFirst ? TruncToInt(((b1 - b0) / d) * 65536) : TruncToInt((b1 - b0) * 65536 / d);
    const int32_t lowA = xMajor ? c.left : c.top, highA = xMajor ? c.right : c.bottom;
    const int32_t lowB = xMajor ? c.top : c.left, highB = xMajor ? c.bottom : c.right;
    const int32_t first = std::max(A0, lowA), last = std::min(A1, highA - 1);
    // f is the minor position in 16.16 at the first visible step, so steps before the clip edge
    // are skipped. From (0, 0) to (10, 5), s is 32768 and f starts at 0.5 * 32768 + 32768 = 49152,
    // which gives b = 0, then 1, 1, 2 as s is added.
    int64_t f = int64_t((first - a0 + 0.5) * s + double(TruncToInt(b0 * 65536)) + 32768);
    for (int32_t a = first; a <= last; ++a, f += s) {
        // The shift rounds down, so a position just above the picture gives -1 and fails the test
        // instead of landing on row 0.
        const int64_t b = f >> 16;
        if (b >= lowB && b < highB) xMajor ? plot(a, int32_t(b)) : plot(int32_t(b), a);
    }
}

} // namespace

void PutPixelClipped(const PixelSurface& dest, int32_t x, int32_t y, uint32_t colour) {
    if (Inside(dest.Bounds(), x, y)) dest.At(x, y) = colour;
}

// Moves the first end onto the rectangle's edges along the segment, then the second, and answers
// false as soon as both ends lie beyond one edge or a moved end misses the rectangle.
bool LineTouchesRect(int32_t ix0, int32_t iy0, int32_t ix1, int32_t iy1, const IntRect& rect) {
    // Edges are inclusive here, and 64 bits keep the coordinate differences below from
    // overflowing.
    const int64_t L = rect.left, T = rect.top, R = int64_t(rect.right) - 1, B = int64_t(rect.bottom) - 1;
    int64_t x0 = ix0, y0 = iy0, x1 = ix1, y1 = iy1;
    if (x0 < L) {
        if (x1 < L) return false;
        // With L = 0, the segment (-10, 0) to (10, 20) gives MulDiv(-10, 20, 20) = -10, so the
        // first end moves to (0, 10).
        y0 -= MulDiv(x0 - L, y1 - y0, x1 - x0);
        x0 = L;
    } else if (x0 > R) {
        if (x1 > R) return false;
        y0 -= MulDiv(x0 - R, y1 - y0, x1 - x0);
        x0 = R;
    }
    if (y0 < T) {
        if (y1 < T) return false;
        x0 -= MulDiv(y0 - T, x1 - x0, y1 - y0);
        y0 = T;
        if (x0 < L || x0 > R) return false;
    } else if (y0 > B) {
        if (y1 > B) return false;
        x0 -= MulDiv(y0 - B, x1 - x0, y1 - y0);
        y0 = B;
        if (x0 < L || x0 > R) return false;
    }
    // With a rectangle that is not empty, the first end lies inside it by now, so the second needs
    // no test for both ends being beyond the same edge.
    if (x1 < L) {
        y1 -= MulDiv(x1 - L, y0 - y1, x0 - x1);
        x1 = L;
    } else if (x1 > R) {
        y1 -= MulDiv(x1 - R, y0 - y1, x0 - x1);
        x1 = R;
    }
    if (y1 < T) {
        x1 -= MulDiv(y1 - T, x0 - x1, y0 - y1);
        return L <= x1 && x1 <= R;
    }
    if (y1 > B) {
        x1 -= MulDiv(y1 - B, x0 - x1, y0 - y1);
        return L <= x1 && x1 <= R;
    }
    return true;
}

void DrawLine(const PixelSurface& dest, uint32_t colour, const IntRect* clip, double x0, double y0, double x1,
              double y1) {
    IntRect c;
    if (!Area(dest, clip, c)) return;
    WalkLine(c, x0, y0, x1, y1, false, [&](int32_t x, int32_t y) { dest.At(x, y) = colour; });
}

void DrawLineWithOp(const CBlendOp& op, const PixelSurface& dest, float x0, float y0, float x1, float y1,
                    const IntRect* clip, uint32_t colour) {
    IntRect c;
    const uint32_t a = colour >> 24, s = colour & 0x00FFFFFFu;
    if (a == 0 || !Area(dest, clip, c)) return;
    WalkLine(c, x0, y0, x1, y1, true, [&](int32_t x, int32_t y) { ApplyOp(op, a, &s, &dest.At(x, y)); });
}

// Spreads the weight of each step along the major axis over two neighbouring pixels on the minor
// axis. Ends that round to the same pixel draw nothing unless the line is exactly horizontal or
// vertical.
void DrawLineWithOpF(const IntRect* clip, const CBlendOp& op, const PixelSurface& dest, float fx0, float fy0,
                     float fx1, float fy1, uint32_t colour) {
    IntRect c;
    const uint32_t a = colour >> 24, s = colour & 0x00FFFFFFu;
    if (a == 0 || !Area(dest, clip, c)) return;
    double x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
    if (!PullIn(x0, y0, x1, y1)) return;
    const int32_t X0 = RoundToInt(x0), Y0 = RoundToInt(y0), X1 = RoundToInt(x1), Y1 = RoundToInt(y1);
    if (!LineTouchesRect(X0, Y0, X1, Y1, c)) return;
    auto plot = [&](int64_t x, int64_t y, uint32_t w) {
        // Tested per pixel because one of the two neighbours can be outside the area while the
        // other is inside.
        if (Inside(c, x, y)) ApplyOp(op, w, &s, &dest.At(int32_t(x), int32_t(y)));
    };
    if (y0 == y1 || x0 == x1) { // exactly horizontal or vertical: a full-weight run
        WalkLine(c, x0, y0, x1, y1, true, [&](int32_t x, int32_t y) { ApplyOp(op, a, &s, &dest.At(x, y)); });
        return;
    }
    if (X0 == X1 && Y0 == Y1) return;
    const bool xMajor = std::abs(X1 - X0) >= std::abs(Y1 - Y0);
    const auto [a0, b0, a1, b1, A0, A1] = AlongMajorAxis(xMajor, x0, y0, x1, y1, X0, Y0, X1, Y1);
    const double d = a1 - a0;
    // Ends that are almost equal can still round to different pixels, so a tiny d is given slope 0
    // rather than a huge quotient.
    const int32_t slope = d < 0.01 ? 0 : TruncToInt(((b1 - b0) / d) * 65536);
    const int32_t first = std::max(A0, xMajor ? c.left : c.top), last = std::min(A1, (xMajor ? c.right : c.bottom) - 1);
    int64_t f = int64_t((first - a0 + 0.5) * slope + double(TruncToInt(b0 * 65536)) + 32768);
    for (int32_t i = first; i <= last; ++i, f += slope) {
        const int64_t r = f >> 16;
        // The fraction of f, in 256ths, sets the share of pixel r, and r - 1 gets the rest. For a
        // = 128 and fraction 128, w = (129 * 128) >> 8 = 64 and the other pixel also gets 64. w
        // cannot exceed a, so a - w does not wrap.
        const uint32_t w = ((a + 1) * (uint32_t(f >> 8) & 255)) >> 8;
        // The coverage is split between the two pixels whose centres straddle the line.
        if (xMajor) {
            plot(i, r, w);
            plot(i, r - 1, a - w);
        } else {
            plot(r, i, w);
            plot(r - 1, i, a - w);
        }
    }
}

void PlotPixelWithOp(const IntRect* clip, const CBlendOp& op, const PixelSurface& dest, int32_t x, int32_t y,
                     uint32_t colour) {
    IntRect c;
    const uint32_t a = colour >> 24, s = colour & 0x00FFFFFFu;
    if (a == 0 || !Area(dest, clip, c) || !Inside(c, x, y)) return;
    ApplyOp(op, a, &s, &dest.At(x, y));
}

void FillRectWithOp(const IntRect& rect, const IntRect* clip, uint32_t colour, const CBlendOp& op,
                    const PixelSurface& dest) {
    IntRect r;
    const uint32_t a = colour >> 24, s = colour & 0x00FFFFFFu;
    if (a == 0 || !FillRegion(rect, clip, dest, r)) return;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) ApplyOp(op, a, &s, &dest.At(x, y));
}

void FillPolygonWithOp(uint32_t colour, const PolyFillRequest& request, const CBlendOp& op) {
    IntRect clip;
    const uint32_t a = colour >> 24, s = colour & 0x00FFFFFFu;
    if (a == 0 || !request.corners || !PolygonClip(request.dest, request.clip, clip)) return;
    int32_t first, last;
    // The corners go only to this call, and GetSpan works from the edges it built, so it must come
    // first. Both first and last are rows to draw.
    if (!BuildPolygonEdges(clip, request.corners, first, last)) return;
    for (int32_t y = first; y <= last; ++y) {
        PolySpan span;
        if (!GetSpan(y, clip, span)) continue;
        uint32_t* row = request.dest.Row(y);
        for (int32_t x = span.x; x < span.end; ++x) ApplyOp(op, a, &s, row + x);
    }
}

void FillPolygonGouraudWithOp(const PolyFillRequest& request, const CBlendOp& op, const uint32_t* cornerColors,
                              uint32_t factor) {
    IntRect clip;
    if (!request.corners || !cornerColors || !PolygonClip(request.dest, request.clip, clip)) return;
    int32_t first, last;
    if (!BuildPolygonEdgesColor(clip, request.corners, cornerColors, first, last)) return;
    for (int32_t y = first; y <= last; ++y) {
        PolySpan span;
        if (!GetSpanColor(y, clip, span)) continue;
        // Alpha, red, green and blue in 16.16, copied so that they can be stepped along the row.
        int64_t c[4] = {span.channel[0], span.channel[1], span.channel[2], span.channel[3]};
        uint32_t* row = request.dest.Row(y);
        for (int32_t x = span.x; x < span.end; ++x) {
            auto part = [&](int i) { return uint32_t(uint64_t(c[i]) >> 16) & 255u; };
            const uint32_t s = PackRgb(part(1), part(2), part(3));
            // An interpolated alpha of 128 is 128 << 16; times a factor of 256 that is 2^31, and
            // the shift gives a weight of 128.
            const uint32_t w = (uint32_t(c[0]) * factor) >> 24; // unsigned 32-bit, as the factor's users expect
            ApplyOp(op, w, &s, row + x);
            for (int i = 0; i < 4; ++i) c[i] += span.channelStep[i];
        }
    }
}
