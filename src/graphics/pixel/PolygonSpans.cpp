/*
 * Turns a four-cornered polygon in 16.16 coordinates into one horizontal span per row, with start
 * values and steps for texture and colour. The build functions clear the rows they need and walk
 * the four edges, keeping the leftmost and rightmost crossing of each row; the GetSpan functions
 * then turn one row's pair into clipped columns. Both halves share a table that belongs to the
 * thread and holds one polygon, so read the rows from first to last on the building thread before
 * the next build.
 */
#include "graphics/pixel/PolygonSpans.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kFix = 1.0 / 65536.0;
// With a right side of -1 this marks a row no edge has crossed: the left rounds to column 32768
// and the right to 0, so the span count is negative.
constexpr int32_t kEmptyLeft = 0x7FFFFFFF;

// One crossing of a row: x, u and v in 16.16, and the colour already cut to whole 8-bit channels.
struct EdgeSide {
    int32_t x;
    int32_t u, v;
    uint32_t color;
};

struct EdgeTable {
    std::vector<EdgeSide> left;
    std::vector<EdgeSide> right;
};

EdgeTable& Table() {
    thread_local EdgeTable table; // per thread: frames may be drawn by several
    return table;
}

// Values walked down an edge are kept in 64 bits and saturated when stored,
// so a huge slope cannot overflow; such crossings lie far outside any clip.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

struct EdgeEnd {
    FixedPoint p;
    FixedPoint tex;
    uint32_t color;
};

// Index 0 is alpha, then red, green and blue, the order PackChannels writes back.
int32_t ChannelOf(uint32_t color, int i) { return int32_t((color >> (24 - 8 * i)) & 255u); }

uint32_t PackChannels(const int64_t* c) {
    uint32_t out = 0;
    // Each value is a 16.16 channel whose fraction is dropped: 127.5 is 0x7F8000 and gives 127.
    // The mask wraps a value outside 0 to 255 instead of clamping it.
    for (int i = 0; i < 4; ++i) out |= (uint32_t(uint64_t(c[i]) >> 16) & 255u) << (24 - 8 * i);
    return out;
}

// Bits that can be combined: kTex | kColor walks both, and if constexpr leaves out the work a kind
// does not need.
enum EdgeKind { kPlain = 0, kTex = 1, kColor = 2 };

// Walks one edge down the rows inside the clip and widens the stored crossings. It indexes the
// table unchecked, so clip.top must not be negative and the rows must already exist, which
// ResetEdgeRows sees to.
template <int kind>
void AddEdgeImpl(EdgeEnd a, EdgeEnd b, const IntRect& clip) {
    // The whole end is swapped, so texture and colour stay with their corner and the walk goes
    // downwards.
    if (a.p.y > b.p.y) std::swap(a, b);
    const double ya = a.p.y * kFix, yb = b.p.y * kFix;
    const double h = yb - ya;
    int64_t dx = 0, du = 0, dv = 0, dc[4] = {};
    // An edge under a tenth of a row high keeps zero steps, which avoids dividing by nearly
    // nothing. It can still cover a row: from y 0.45 to 0.5 it fills row 0.
    if (!(h < 0.1)) {
        const double inv = 1 / h;
        // The two forms are not interchangeable: multiplying by a rounded inverse can truncate to
        // a different step than dividing, which would move the edge.
        if constexpr (kind == kPlain)
            dx = TruncToInt((double(b.p.x) - a.p.x) / h);
        else
            dx = TruncToInt((double(b.p.x) - a.p.x) * inv);
        if constexpr ((kind & kTex) != 0) {
            du = TruncToInt((double(b.tex.x) - a.tex.x) * inv);
            dv = TruncToInt((double(b.tex.y) - a.tex.y) * inv);
        }
        if constexpr ((kind & kColor) != 0)
            for (int i = 0; i < 4; ++i)
                dc[i] = TruncToInt(double(ChannelOf(b.color, i) - ChannelOf(a.color, i)) * 65536 * inv);
    }
    // The values are set at the edge's own first row and stepped from there
    // by whole rows, so a row's values do not depend on where a clip cuts
    // the edge (a dirty frame draws a polygon in pieces that must match a
    // full redraw).
    const int32_t top = RoundFixedToInt(a.p.y);
    const int32_t start = std::max(top, clip.top);
    const int32_t end = std::min(RoundFixedToInt(b.p.y), clip.bottom);
    if (end <= start) return;
    // Distance from the upper end to the centre of its first row, above 0 and at most 1. An edge
    // from (1, 2.25) to (3, 6.25) has dx 0.5, first row 2 and t 0.25, so x starts at 1.125; with
    // clip.top at 4, two rows are skipped and x is 2.125.
    const double t = top - ya + 0.5;
    const int64_t skipped = int64_t(start) - top;
    int64_t x = TruncToInt(t * double(dx) + a.p.x) + dx * skipped;
    int64_t u = 0, v = 0, c[4] = {};
    if constexpr ((kind & kTex) != 0) {
        u = TruncToInt(t * double(du) + a.tex.x) + du * skipped;
        v = TruncToInt(t * double(dv) + a.tex.y) + dv * skipped;
    }
    if constexpr ((kind & kColor) != 0)
        for (int i = 0; i < 4; ++i)
            c[i] = TruncToInt(t * double(dc[i]) + ChannelOf(a.color, i) * 65536.0) + dc[i] * skipped;
    EdgeTable& table = Table();
    for (int32_t row = start; row < end; ++row) {
        const int32_t xs = Saturate(x);
        const EdgeSide side{xs, Saturate(u), Saturate(v), (kind & kColor) != 0 ? PackChannels(c) : 0u};
        // Only the outermost crossings survive, whatever order the edges come in. The right side
        // starts at -1, so a crossing left of column 0 never replaces it.
        if (xs < table.left[row].x) table.left[row] = side;
        if (xs > table.right[row].x) table.right[row] = side;
        x += dx;
        if constexpr ((kind & kTex) != 0) {
            u += du;
            v += dv;
        }
        if constexpr ((kind & kColor) != 0)
            for (int i = 0; i < 4; ++i) c[i] += dc[i];
    }
}

template <int kind>
bool BuildImpl(const IntRect& clip, const FixedPoint* corners, const FixedPoint* texture, const uint32_t* colors,
               int32_t& first, int32_t& last) {
    int32_t ymin = corners[0].y, ymax = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        ymin = std::min(ymin, corners[i].y);
        ymax = std::max(ymax, corners[i].y);
    }
    // Here last is inclusive, whereas an edge stops before its rounded lower end. With ymax 6.25
    // and no cut by the clip, last is 6 but the edges fill up to row 5; row 6 stays empty and its
    // span is refused.
    first = std::max(RoundFixedToInt(ymin), clip.top);
    last = RoundFixedToInt(ymax);
    if (last >= clip.bottom) last = clip.bottom - 1;
    if (last < first) return false;
    // Must precede the edges, which only widen what a row holds and would otherwise merge with an
    // earlier polygon. Rows outside first to last keep their old contents.
    ResetEdgeRows(first, last);
    for (int i = 0; i < 4; ++i) {
        // The mask joins corner 3 back to corner 0, closing the outline.
        const int j = (i + 1) & 3;
        const EdgeEnd a{corners[i], texture ? texture[i] : FixedPoint{}, colors ? colors[i] : 0u};
        const EdgeEnd b{corners[j], texture ? texture[j] : FixedPoint{}, colors ? colors[j] : 0u};
        AddEdgeImpl<kind>(a, b, clip);
    }
    return true;
}

template <int kind>
bool SpanImpl(int32_t row, const IntRect& clip, PolySpan& span) {
    const EdgeTable& table = Table();
    // A row outside the table leaves span untouched; a later refusal has already written x, end
    // and count.
    if (row < 0 || row >= int32_t(table.left.size())) return false;
    const EdgeSide& l = table.left[row];
    const EdgeSide& r = table.right[row];
    const double xl = l.x * kFix, xr = r.x * kFix;
    // As down an edge: the values are set at the span's own first column
    // and stepped to the first one inside the clip.
    const int32_t left = RoundFixedToInt(l.x);
    span.x = std::max(left, clip.left);
    span.end = std::min(RoundFixedToInt(r.x), clip.right);
    span.count = span.end - span.x;
    if (span.count <= 0) return false;
    const double width = xr - xl;
    // Spans narrower than a tenth of a pixel get zero steps and take the left side's values, again
    // avoiding a huge quotient.
    const bool flat = width < 0.1;
    const double inv = flat ? 0 : 1 / width;
    const double t = left - xl + 0.5;
    const int64_t skipped = int64_t(span.x) - left;
    if constexpr ((kind & kTex) != 0) {
        span.du = flat ? 0 : TruncToInt((double(r.u) - l.u) * inv);
        span.dv = flat ? 0 : TruncToInt((double(r.v) - l.v) * inv);
        // For a span from x 1.25 to 5.25 with u from 0 to 8, du is 2 and t is 0.25, so u is 0.5 at
        // column 1. If the clip starts at column 3, two columns are skipped and u is 4.5.
        span.u = Saturate(TruncToInt(t * span.du + l.u) + int64_t(span.du) * skipped);
        span.v = Saturate(TruncToInt(t * span.dv + l.v) + int64_t(span.dv) * skipped);
    }
    if constexpr ((kind & kColor) != 0) {
        for (int i = 0; i < 4; ++i) {
            const int32_t cl = ChannelOf(l.color, i), cr = ChannelOf(r.color, i);
            span.channelStep[i] = flat ? 0 : TruncToInt(double(cr - cl) * 65536 * inv);
            span.channel[i] =
                Saturate(TruncToInt(t * span.channelStep[i] + cl * 65536.0) + int64_t(span.channelStep[i]) * skipped);
        }
    }
    return true;
}

} // namespace

// Grows the calling thread's table and never shrinks it. New rows start empty; existing ones keep
// their crossings.
void EnsureEdgeTableRows(int32_t n) {
    EdgeTable& table = Table();
    if (n > int32_t(table.left.size())) {
        table.left.resize(size_t(n), EdgeSide{kEmptyLeft, 0, 0, 0});
        table.right.resize(size_t(n), EdgeSide{-1, 0, 0, 0});
    }
}

void ResetEdgeRows(int32_t first, int32_t last) {
    if (first < 0) first = 0;
    if (last < first) return;
    EnsureEdgeTableRows(last + 1);
    EdgeTable& table = Table();
    // The extra 1 is there because last is inclusive while std::fill stops before its end.
    std::fill(table.left.begin() + first, table.left.begin() + last + 1, EdgeSide{kEmptyLeft, 0, 0, 0});
    std::fill(table.right.begin() + first, table.right.begin() + last + 1, EdgeSide{-1, 0, 0, 0});
}

void AddEdge(FixedPoint a, FixedPoint b, const IntRect& clip) { AddEdgeImpl<kPlain>({a, {}, 0}, {b, {}, 0}, clip); }
void AddEdgeTex(FixedPoint a, FixedPoint texA, FixedPoint b, FixedPoint texB, const IntRect& clip) {
    AddEdgeImpl<kTex>({a, texA, 0}, {b, texB, 0}, clip);
}
void AddEdgeColor(uint32_t colorA, FixedPoint a, FixedPoint b, uint32_t colorB, const IntRect& clip) {
    AddEdgeImpl<kColor>({a, {}, colorA}, {b, {}, colorB}, clip);
}
void AddEdgeTexColor(uint32_t colorA, FixedPoint a, FixedPoint b, FixedPoint texA, FixedPoint texB, uint32_t colorB,
                     const IntRect& clip) {
    AddEdgeImpl<kTex | kColor>({a, texA, colorA}, {b, texB, colorB}, clip);
}

bool BuildPolygonEdges(const IntRect& clip, const FixedPoint* corners, int32_t& first, int32_t& last) {
    return BuildImpl<kPlain>(clip, corners, nullptr, nullptr, first, last);
}
bool BuildPolygonEdgesTex(const IntRect& clip, const FixedPoint* corners, const FixedPoint* texture, int32_t& first,
                          int32_t& last) {
    return BuildImpl<kTex>(clip, corners, texture, nullptr, first, last);
}
bool BuildPolygonEdgesColor(const IntRect& clip, const FixedPoint* corners, const uint32_t* colors, int32_t& first,
                            int32_t& last) {
    return BuildImpl<kColor>(clip, corners, nullptr, colors, first, last);
}
bool BuildPolygonEdgesTexColor(const IntRect& clip, const FixedPoint* corners, const FixedPoint* texture,
                               const uint32_t* colors, int32_t& first, int32_t& last) {
    return BuildImpl<kTex | kColor>(clip, corners, texture, colors, first, last);
}

bool GetSpan(int32_t row, const IntRect& clip, PolySpan& span) { return SpanImpl<kPlain>(row, clip, span); }
bool GetSpanTex(int32_t row, const IntRect& clip, PolySpan& span) { return SpanImpl<kTex>(row, clip, span); }
bool GetSpanColor(int32_t row, const IntRect& clip, PolySpan& span) { return SpanImpl<kColor>(row, clip, span); }
bool GetSpanTexColor(int32_t row, const IntRect& clip, PolySpan& span) {
    return SpanImpl<kTex | kColor>(row, clip, span);
}

// Without a clip the whole destination serves, starting at row 0 and column 0 as the edge table
// needs.
bool PolygonClip(const PixelSurface& dest, const IntRect* clip, IntRect& out) {
    out = dest.Bounds();
    if (clip) return IntersectRects(out, *clip, out);
    return !out.IsEmpty();
}
