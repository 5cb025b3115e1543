/*
 * Builds, combines and queries sets of pixels kept as bands of rows, top to bottom; a band refers
 * to a run of one shared boundary array, sorted as start, end, start, end with gaps between the
 * spans. Polygon, Ellipse and RoundRect test pixel centres row by row, cut the result to the
 * thread's clip window and pass it through CSpanRegionBuilder to AppendBand, which joins equal
 * neighbours. Combined sweeps two regions at once, and Morphed rests on it and on Offset. Bands
 * must arrive in rising order, since FindBand uses binary search.
 */
#include "balloon/region/CSpanRegion.h"

#include "graphics/image/CImage.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace {
constexpr int32_t kLimit = CSpanRegion::kCoordLimit;
constexpr int32_t kEndless = std::numeric_limits<int32_t>::max();

int32_t Clamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kLimit, kLimit)); }

// The innermost clip window of this thread; null for none.
thread_local const CIntRect* g_window = nullptr;

// The rows [top, bottom) and columns [left, right) a builder may fill.
struct CWindow {
    int64_t left = -kLimit, top = -kLimit, right = kLimit, bottom = kLimit;
    CWindow() {
        if (!g_window) return;
        left = std::max<int64_t>(left, g_window->left), top = std::max<int64_t>(top, g_window->top);
        right = std::min<int64_t>(right, g_window->right), bottom = std::min<int64_t>(bottom, g_window->bottom);
    }
    // The inner std::max keeps std::clamp valid for a window with right below left; spans then
    // collapse to zero width and are dropped later.
    int32_t X(int64_t x) const { return static_cast<int32_t>(std::clamp(x, left, std::max(left, right))); }
};

// Rounded-up quotient for a positive divisor.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
// C++ division cuts towards zero, so negative values need their own branch: FloorDiv(−7, 2) is −4
// and CeilDiv(−7, 2) is −3.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Rows of the ellipse inscribed in (l, t, r, b). In doubled units a pixel
// centre is (2x + 1, 2y + 1), the ellipse's centre (l + r, t + b) and its
// doubled half-axes (r − l, b − t); the pixel is inside when
// u²·(b − t)² + v²·(r − l)² < (r − l)²·(b − t)² with u, v its offsets. The
// products reach 2^86, hence the 128-bit test.
struct CEllipseRows {
    int64_t l, t, r, b;

    // A centre exactly on the outline is outside, as the comparison is strict.
    bool Inside(int64_t x, int64_t y) const {
        using Wide = __int128;
        const Wide a = Wide(b - t) * (b - t), c = Wide(r - l) * (r - l);
        const Wide u = 2 * x + 1 - (l + r), v = 2 * y + 1 - (t + b);
        return u * u * a + v * v * c < a * c;
    }
    // The row's pixels [x0, x1); false when the row holds none. The pixels
    // are symmetric about the centre, so only the right end is searched.
    bool Row(int64_t y, int32_t& x0, int32_t& x1) const {
        if (r <= l || b <= t || y < t || y >= b) return false;
        const double a = double(b - t) * double(b - t), c = double(r - l) * double(r - l);
        const double v = double(2 * y + 1 - (t + b));
        const double reach = c * (a - v * v) / a;
        if (reach <= 0) return false;
        // Solves the test for u in doubles as a first guess; the two loops then move it to the
        // exact edge with Inside. In the box (0, 0, 4, 4), row 0 gives reach 7 and xmax 2, hence
        // pixels [1, 3).
        int64_t xmax = static_cast<int64_t>(std::floor((std::sqrt(reach) + double(l + r - 1)) / 2));
        xmax = std::clamp<int64_t>(xmax, l - 1, r - 1);
        while (xmax + 1 < r && Inside(xmax + 1, y)) ++xmax;
        while (xmax >= l && !Inside(xmax, y)) --xmax;
        const int64_t xmin = l + r - 1 - xmax;
        if (xmax < xmin) return false;
        x0 = static_cast<int32_t>(xmin);
        x1 = static_cast<int32_t>(xmax + 1);
        return true;
    }
};

// The state changes of op(inA, inB) along one band; both inputs are sorted
// boundary lists of non-touching spans.
template <class Op> void CombineSpans(const int32_t* a, size_t na, const int32_t* b, size_t nb, Op op,
                                      std::vector<int32_t>& out) {
    out.clear();
    size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    // Both inputs are toggled at a shared x before op is asked, so spans that meet fuse under Or:
    // {0, 4} and {4, 8} give {0, 8}. op(false, false) must be false, or the last span would never
    // be closed.
    while (i < na || j < nb) {
        const int32_t x = std::min(i < na ? a[i] : kEndless, j < nb ? b[j] : kEndless);
        if (i < na && a[i] == x) inA = !inA, ++i;
        if (j < nb && b[j] == x) inB = !inB, ++j;
        const bool now = op(inA, inB);
        if (now != in) out.push_back(x), in = now;
    }
}
} // namespace

// xs holds an even number of sorted boundaries and must not point into m_xs, which may move as it
// grows. Empty or zero-height bands are ignored, so callers need not filter them.
void CSpanRegion::AppendBand(int32_t top, int32_t bottom, const int32_t* xs, size_t count) {
    if (count == 0 || bottom <= top) return;
    if (!m_bands.empty()) {
        Band& last = m_bands.back();
        assert(last.bottom <= top);
        // A band that continues the last one with the same spans only lengthens it; a rectangle
        // built row by row ends as one band.
        if (last.bottom == top && last.end - last.first == count &&
            std::equal(xs, xs + count, m_xs.begin() + last.first)) {
            last.bottom = bottom;
            return;
        }
    }
    const uint32_t first = static_cast<uint32_t>(m_xs.size());
    m_xs.insert(m_xs.end(), xs, xs + count);
    m_bands.push_back({top, bottom, first, static_cast<uint32_t>(m_xs.size())});
}

// Takes spans in any order, overlapping ones included, and gives AppendBand the sorted, separate
// ones it needs. A span whose start is at or past its end is dropped. m_sorted and m_merged are
// scratch space, cleared for each call.
void CSpanRegionBuilder::AddBand(int32_t top, int32_t bottom, const std::vector<int32_t>& spans) {
    const size_t pairs = spans.size() / 2;
    std::vector<std::pair<int32_t, int32_t>>& sorted = m_sorted;
    sorted.clear();
    for (size_t i = 0; i < pairs; ++i)
        if (spans[2 * i] < spans[2 * i + 1]) sorted.emplace_back(spans[2 * i], spans[2 * i + 1]);
    std::sort(sorted.begin(), sorted.end());
    m_merged.clear();
    for (const auto& [x0, x1] : sorted) {
        // Touching spans merge too. The maximum matters when a span lies inside the one before:
        // [0, 10) followed by [2, 5) must still end at 10.
        if (!m_merged.empty() && x0 <= m_merged.back())
            m_merged.back() = std::max(m_merged.back(), x1);
        else
            m_merged.push_back(x0), m_merged.push_back(x1);
    }
    m_region.AppendBand(top, bottom, m_merged.data(), m_merged.size());
}

// A nested window replaces the outer one, it does not intersect it. Windows must end in reverse
// order on the thread that made them, because each puts back the pointer it found.
CSpanRegion::CClipWindow::CClipWindow(const CIntRect& window) : m_window(window), m_outer(g_window) {
    g_window = &m_window;
}

CSpanRegion::CClipWindow::~CClipWindow() { g_window = m_outer; }

CSpanRegion CSpanRegion::Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const CWindow w;
    CSpanRegion region;
    const int32_t xs[2] = {w.X(Clamp(left)), w.X(Clamp(right))};
    const int64_t t = std::max<int64_t>(Clamp(top), w.top), b = std::min<int64_t>(Clamp(bottom), w.bottom);
    if (xs[0] < xs[1] && t < b) region.AppendBand(int32_t(t), int32_t(b), xs, 2);
    return region;
}

// Fills by the non-zero winding rule, one row at a time. Edges enter `active` at their top row and
// leave at their bottom row, so a row looks only at the edges that cross it.
CSpanRegion CSpanRegion::Polygon(const CIntPoint* points, size_t count) {
    if (!points || count < 3) return {};
    // Edges crossing the centre line y + 0.5 of a row; horizontal ones never do.
    struct Edge {
        int64_t ax, ay, bx, by;
        int32_t top, bottom; // rows top .. bottom − 1
        int dir;
    };
    std::vector<Edge> edges;
    edges.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const CIntPoint& p = points[i];
        const CIntPoint& q = points[(i + 1) % count];
        const int32_t ay = Clamp(p.y), by = Clamp(q.y);
        // Tested after clamping, so an edge lying wholly above or below the limit drops out too.
        if (ay == by) continue;
        edges.push_back({Clamp(p.x), ay, Clamp(q.x), by, std::min(ay, by), std::max(ay, by), by > ay ? 1 : -1});
    }
    if (edges.empty()) return {};
    // Sorting by top lets `next` move through the edges once and makes edges[0].top the first row.
    // `active` points into this vector, so it must not change afterwards.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    int32_t lastRow = edges[0].bottom;
    for (const Edge& e : edges) lastRow = std::max(lastRow, e.bottom);

    const CWindow w;
    CSpanRegionBuilder builder;
    std::vector<const Edge*> active;
    std::vector<std::pair<int64_t, int>> crossings;
    std::vector<int32_t> spans;
    size_t next = 0;
    const int32_t firstRow = static_cast<int32_t>(std::max<int64_t>(edges[0].top, w.top));
    lastRow = static_cast<int32_t>(std::min<int64_t>(lastRow, w.bottom));
    for (int32_t y = firstRow; y < lastRow; ++y) {
        while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->bottom <= y; });
        crossings.clear();
        for (const Edge* e : active) {
            // The crossing lies at x = num / den; the first pixel whose centre
            // is not left of it is ceil(x − 0.5).
            int64_t den = 2 * (e->by - e->ay);
            // Scaled by 2(by − ay) to stay in integers. For the edge (0, 0) to (3, 2) in row 0,
            // num / den is 3 / 4; pixel 0 has its centre at 0.5, so CeilDiv(2, 8) gives pixel 1.
            int64_t num = e->ax * den + (2 * int64_t(y) + 1 - 2 * e->ay) * (e->bx - e->ax);
            if (den < 0) num = -num, den = -den;
            crossings.emplace_back(CeilDiv(2 * num - den, 2 * den), e->dir);
        }
        std::sort(crossings.begin(), crossings.end());
        // A pixel is inside when the crossings at or left of its centre do
        // not cancel out.
        spans.clear();
        int winding = 0;
        // The outline is closed, so a row has as many crossings down as up, the winding ends at 0
        // and `spans` has even length. Crossings at one x may give empty or touching spans, which
        // AddBand drops or merges.
        for (const auto& [x, dir] : crossings) {
            const int before = winding;
            winding += dir;
            if (before == 0 && winding != 0) spans.push_back(w.X(x));
            if (before != 0 && winding == 0) spans.push_back(w.X(x));
        }
        builder.AddBand(y, y + 1, spans);
    }
    return builder.Finish();
}

CSpanRegion CSpanRegion::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const CEllipseRows e{Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
    const CWindow w;
    CSpanRegionBuilder builder;
    std::vector<int32_t> spans(2);
    for (int64_t y = std::max(e.t, w.top); y < std::min(e.b, w.bottom); ++y) {
        if (!e.Row(y, spans[0], spans[1])) continue;
        spans[0] = w.X(spans[0]), spans[1] = w.X(spans[1]);
        builder.AddBand(int32_t(y), int32_t(y + 1), spans);
    }
    return builder.Finish();
}

// cornerWidth and cornerHeight are the full axes of the corner ellipses, not radii, and are cut to
// the box. If either is 0 the result is the plain rectangle.
CSpanRegion CSpanRegion::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                                   int32_t cornerHeight) {
    const int64_t l = Clamp(left), t = Clamp(top), r = Clamp(right), b = Clamp(bottom);
    if (r <= l || b <= t) return {};
    const int64_t ew = std::clamp<int64_t>(cornerWidth, 0, r - l), eh = std::clamp<int64_t>(cornerHeight, 0, b - t);
    // The cross between the corner centres: 2x + 1 in [2l + ew, 2r − ew].
    const int64_t crossX0 = CeilDiv(2 * l + ew - 1, 2), crossX1 = FloorDiv(2 * r - ew - 1, 2) + 1;
    const CWindow w;
    CSpanRegionBuilder builder;
    std::vector<int32_t> spans;
    for (int64_t y = std::max(t, w.top); y < std::min(b, w.bottom); ++y) {
        spans.clear();
        const int64_t centre = 2 * y + 1;
        // Rows between the corner centres span the full width: with t = 0, b = 10 and eh = 4 those
        // are rows 2 to 7.
        if (centre >= 2 * t + eh && centre <= 2 * b - eh) {
            spans = {int32_t(l), int32_t(r)};
        } else {
            // A row above the cross meets the top corners, one below it the
            // bottom ones (the nearer corner ellipse is the wider one there).
            const int64_t ct = centre < 2 * t + eh ? t : b - eh;
            int32_t x0, x1;
            // x0 and x1 are set only when Row succeeds. The corner pieces and the cross may
            // overlap; AddBand joins them.
            if (CEllipseRows{l, ct, l + ew, ct + eh}.Row(y, x0, x1)) spans.insert(spans.end(), {x0, x1});
            if (CEllipseRows{r - ew, ct, r, ct + eh}.Row(y, x0, x1)) spans.insert(spans.end(), {x0, x1});
            if (crossX0 < crossX1) spans.insert(spans.end(), {int32_t(crossX0), int32_t(crossX1)});
        }
        for (int32_t& x : spans) x = w.X(x);
        builder.AddBand(int32_t(y), int32_t(y + 1), spans);
    }
    return builder.Finish();
}

// Cuts the rows wherever a band of either input begins or ends, so that the spans are constant
// within a piece. Bands [0, 10) and [5, 15) give the pieces [0, 5), [5, 10) and [10, 15).
CSpanRegion CSpanRegion::Combined(const CSpanRegion& a, const CSpanRegion& b, Combine op) {
    CSpanRegion out;
    std::vector<int32_t> xs;
    const int32_t* none = nullptr;
    size_t ia = 0, ib = 0;
    const size_t na = a.m_bands.size(), nb = b.m_bands.size();
    if (na == 0 && nb == 0) return out;
    int32_t y = std::min(na ? a.m_bands[0].top : kEndless, nb ? b.m_bands[0].top : kEndless);
    while (ia < na || ib < nb) {
        // The spans of each input over [y, next) and where that piece ends.
        const int32_t* sa = none;
        const int32_t* sb = none;
        size_t ca = 0, cb = 0;
        int32_t next = kEndless;
        if (ia < na) {
            const Band& band = a.m_bands[ia];
            // Finished bands have been passed over, so a band with its top at or above y covers y;
            // otherwise this input is empty here until that band starts.
            if (band.top <= y) {
                sa = a.m_xs.data() + band.first, ca = band.end - band.first;
                next = std::min(next, band.bottom);
            } else {
                next = std::min(next, band.top);
            }
        }
        if (ib < nb) {
            const Band& band = b.m_bands[ib];
            if (band.top <= y) {
                sb = b.m_xs.data() + band.first, cb = band.end - band.first;
                next = std::min(next, band.bottom);
            } else {
                next = std::min(next, band.top);
            }
        }
        switch (op) {
        case Combine::Or: CombineSpans(sa, ca, sb, cb, [](bool p, bool q) { return p || q; }, xs); break;
        case Combine::And: CombineSpans(sa, ca, sb, cb, [](bool p, bool q) { return p && q; }, xs); break;
        case Combine::Diff: CombineSpans(sa, ca, sb, cb, [](bool p, bool q) { return p && !q; }, xs); break;
        case Combine::Xor: CombineSpans(sa, ca, sb, cb, [](bool p, bool q) { return p != q; }, xs); break;
        }
        out.AppendBand(y, next, xs.data(), xs.size());
        y = next;
        if (ia < na && a.m_bands[ia].bottom <= y) ++ia;
        if (ib < nb && b.m_bands[ib].bottom <= y) ++ib;
    }
    return out;
}

CSpanRegion CSpanRegion::Scaled(double sx, double sy) const {
    // Written as negations so that NaN is refused as well.
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return {};
    auto scale = [](int32_t v, double f) {
        const double s = std::floor(double(v) * f + 0.5);
        // Limited while still a double, since converting an out-of-range value to an integer is
        // undefined.
        return Clamp(static_cast<int64_t>(std::clamp(s, -double(kLimit) - 1, double(kLimit) + 1)));
    };
    CSpanRegion out;
    std::vector<int32_t> xs;
    for (const Band& band : m_bands) {
        // The two edges go through the same rounding as those of the neighbouring bands, so bands
        // that shared an edge still share it; one squeezed to no rows vanishes.
        const int32_t top = scale(band.top, sy), bottom = scale(band.bottom, sy);
        if (top >= bottom) continue;
        xs.clear();
        for (uint32_t i = band.first; i < band.end; i += 2) {
            const int32_t x0 = scale(m_xs[i], sx), x1 = scale(m_xs[i + 1], sx);
            if (x0 >= x1) continue;
            if (!xs.empty() && xs.back() >= x0)
                xs.back() = x1;
            else
                xs.push_back(x0), xs.push_back(x1);
        }
        out.AppendBand(top, bottom, xs.data(), xs.size());
    }
    return out;
}

CSpanRegion CSpanRegion::Offset(int32_t dx, int32_t dy) const {
    CSpanRegion out;
    std::vector<int32_t> xs;
    for (const Band& band : m_bands) {
        xs.clear();
        for (uint32_t i = band.first; i < band.end; ++i) xs.push_back(Clamp(int64_t(m_xs[i]) + dx));
        // Clamping may squeeze spans together at the limit; rebuild them.
        std::vector<int32_t> kept;
        for (size_t i = 0; i < xs.size(); i += 2) {
            if (xs[i] >= xs[i + 1]) continue;
            if (!kept.empty() && kept.back() >= xs[i])
                kept.back() = xs[i + 1];
            else
                kept.push_back(xs[i]), kept.push_back(xs[i + 1]);
        }
        out.AppendBand(Clamp(int64_t(band.top) + dy), Clamp(int64_t(band.bottom) + dy), kept.data(), kept.size());
    }
    return out;
}

CSpanRegion CSpanRegion::Eroded(int32_t w, int32_t h) const { return Morphed(w, h, false); }

CSpanRegion CSpanRegion::Dilated(int32_t w, int32_t h) const { return Morphed(w, h, true); }

// Works with a box of 2w + 1 by 2h + 1 pixels round each pixel: columns first, span by span, then
// rows, by joining or intersecting copies shifted up and down.
CSpanRegion CSpanRegion::Morphed(int32_t w, int32_t h, bool grow) const {
    w = std::clamp(w, 0, 64);
    h = std::clamp(h, 0, 64);
    // Spans of a band never touch, so the horizontal step is span by span:
    // shrunk spans may vanish, widened ones may meet and merge.
    CSpanRegion across;
    std::vector<int32_t> xs;
    for (const Band& band : m_bands) {
        xs.clear();
        for (uint32_t i = band.first; i < band.end; i += 2) {
            if (!grow) {
                if (m_xs[i + 1] - m_xs[i] > 2 * w) xs.push_back(m_xs[i] + w), xs.push_back(m_xs[i + 1] - w);
            } else if (!xs.empty() && m_xs[i] - w <= xs.back()) {
                // Reached when the gap was at most 2w: [0, 4) and [7, 9) with w = 2 become [−2,
                // 11).
                xs.back() = std::max(xs.back(), m_xs[i + 1] + w);
            } else {
                xs.push_back(m_xs[i] - w), xs.push_back(m_xs[i + 1] + w);
            }
        }
        across.AppendBand(band.top, band.bottom, xs.data(), xs.size());
    }
    const Combine op = grow ? Combine::Or : Combine::And;
    CSpanRegion out = across;
    for (int32_t dy = 1; dy <= h; ++dy) {
        // Shifts `across`, not `out`, as the offsets would otherwise add up.
        out.CombineWith(across.Offset(0, dy), op);
        out.CombineWith(across.Offset(0, -dy), op);
    }
    return out;
}

CIntRect CSpanRegion::GetBox() const {
    if (m_bands.empty()) return {};
    // Bands and spans are sorted, so the outer bands give top and bottom, and only the first and
    // last boundary of a band can widen the box.
    CIntRect box{kEndless, m_bands.front().top, std::numeric_limits<int32_t>::min(), m_bands.back().bottom};
    for (const Band& band : m_bands) {
        box.left = std::min(box.left, m_xs[band.first]);
        box.right = std::max(box.right, m_xs[band.end - 1]);
    }
    return box;
}

const CSpanRegion::Band* CSpanRegion::FindBand(int32_t y) const {
    // Finds the first band starting below y; only the one before it can hold y, and that one may
    // end too early when y falls in a gap.
    auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y, [](int32_t v, const Band& b) { return v < b.top; });
    if (it == m_bands.begin()) return nullptr;
    --it;
    return y < it->bottom ? &*it : nullptr;
}

bool CSpanRegion::Contains(int32_t x, int32_t y) const {
    const Band* band = FindBand(y);
    if (!band) return false;
    // Spans are half-open: with {2, 5}, x = 2 counts 1 and is inside, x = 5 counts 2 and is
    // outside.
    const auto begin = m_xs.begin() + band->first, end = m_xs.begin() + band->end;
    // Boundaries alternate start, end: an odd count at or left of x means inside.
    return (std::upper_bound(begin, end, x) - begin) % 2 == 1;
}

bool CSpanRegion::Intersects(const CIntRect& rect) const {
    if (rect.IsEmpty()) return false;
    for (const Band& band : m_bands) {
        if (band.bottom <= rect.top) continue;
        if (band.top >= rect.bottom) break;
        const auto begin = m_xs.begin() + band.first, end = m_xs.begin() + band.end;
        const auto p = std::upper_bound(begin, end, rect.left);
        // Either rect.left lies in a span, or the next span starts before rect.right.
        if ((p - begin) % 2 == 1 || (p != end && *p < rect.right)) return true;
    }
    return false;
}

// Writes straight into the image without building a region, so the clip window has no effect here,
// only the image's edges.
void CSpanRegion::FillEllipse(CImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t value) {
    if (!image.HasPixels()) return;
    const CEllipseRows e{Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
    const int64_t y0 = std::max<int64_t>(e.t, 0), y1 = std::min<int64_t>(e.b, image.GetHeight());
    for (int64_t y = y0; y < y1; ++y) {
        int32_t x0 = 0, x1 = 0;
        if (!e.Row(y, x0, x1)) continue;
        x0 = std::max(x0, 0), x1 = std::min(x1, image.GetWidth());
        uint32_t* row = image.GetRow(int32_t(y));
        if (x0 < x1) std::fill(row + x0, row + x1, value);
    }
}

// Overwrites the pixels without blending. Bands and spans are cut to the image, so the region may
// reach past its edges.
void CSpanRegion::Fill(CImage& image, uint32_t value) const {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    if (!image.HasPixels()) return;
    for (const Band& band : m_bands) {
        const int32_t y0 = std::max(band.top, 0), y1 = std::min(band.bottom, height);
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* row = image.GetRow(y);
            for (uint32_t i = band.first; i < band.end; i += 2) {
                const int32_t x0 = std::max(m_xs[i], 0), x1 = std::min(m_xs[i + 1], width);
                if (x0 < x1) std::fill(row + x0, row + x1, value);
            }
        }
    }
}
