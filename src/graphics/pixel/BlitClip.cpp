#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/PixelMath.h"

#include <algorithm>
#include <cmath>

namespace {

// 16.16 positions address at most 32767 pixels; anything whose positions
// would not fit is refused before any arithmetic in 32 bits.
constexpr double kFixedLimit = 2147483647.0;

bool FitsFixed(double v) { return v > -kFixedLimit && v < kFixedLimit; }

DoubleRect ToDouble(const IntRect& r) {
    return DoubleRect{double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

// Steps 1 to 6 shared by both set-ups: the destination area A (bounds ∩ clip ∩
// R1) and the rectangle T of the usable source part C at the copy's scale.
bool ClipScaledDest(const PixelSurface& dest, const IntRect* clip, const DoubleRect& r1, double w1, double h1,
                    const DoubleRect& c, const DoubleRect& r2, double w2, double h2, DoubleRect& t, IntRect& destOut) {
    DoubleRect a = ToDouble(dest.Bounds());
    if (clip && !IntersectRectsD(a, ToDouble(*clip))) return false;
    if (!IntersectRectsD(a, r1)) return false;
    t.left = r1.left + (c.left - r2.left) * w1 / w2;
    t.top = r1.top + (c.top - r2.top) * h1 / h2;
    t.right = t.left + (c.right - c.left) * w1 / w2;
    t.bottom = t.top + (c.bottom - c.top) * h1 / h2;
    if (!IntersectRectsD(t, a)) return false;
    if (!FitsFixed(t.left) || !FitsFixed(t.right) || !FitsFixed(t.top) || !FitsFixed(t.bottom)) return false;
    destOut = IntRect{RoundToInt(t.left), RoundToInt(t.top), RoundToInt(t.right), RoundToInt(t.bottom)};
    return !destOut.IsEmpty();
}

// trunc of a value that must fit 32 bits; false when it does not.
bool TruncChecked(double v, int32_t& out) {
    if (!FitsFixed(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The 16.16 position of destination line `first` (the first drawn) of a
// scaled draw whose line `reference` lies at `at(reference)`: stepped from
// the reference by whole lines, so a line's position never depends on
// where a clip cuts the draw (a dirty frame draws a picture in pieces that
// must match a full redraw). `at` gives the position of a line directly;
// it is used alone when the reference is out of reach.
template <class At>
bool LinePosition(int32_t first, double reference, int32_t step, At at, int32_t& out) {
    if (!FitsFixed(reference)) return TruncChecked(at(double(first)), out);
    const int32_t line = RoundToInt(reference);
    int32_t base = 0;
    if (!TruncChecked(at(double(line)), base)) return TruncChecked(at(double(first)), out);
    const double position = double(base) + double(step) * (double(first) - double(line));
    return TruncChecked(position, out);
}

} // namespace

bool IntersectRects(const IntRect& a, const IntRect& b, IntRect& out) {
    if (!a.IsEmpty() && !b.IsEmpty() && a.left < b.right && a.top < b.bottom && a.right > b.left &&
        a.bottom > b.top) {
        out = IntRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
        return true;
    }
    out = IntRect{};
    return false;
}

bool IntersectRectsD(DoubleRect& r, const DoubleRect& o) {
    if (o.top > r.top) r.top = o.top;
    if (o.left > r.left) r.left = o.left;
    if (o.bottom < r.bottom) r.bottom = o.bottom;
    if (o.right < r.right) r.right = o.right;
    return r.top < r.bottom && r.left < r.right;
}

void OffsetRectD(DoubleRect& r, double dx, double dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

bool ClipBlitRects(const PixelSurface& dest, const IntRect* clip, int32_t x, int32_t y,
                   const PixelSurface& source, const IntRect* sourceRect,
                   IntRect& destOut, IntRect& sourceOut) {
    destOut = IntRect{};
    sourceOut = IntRect{};
    IntRect d = dest.Bounds();
    if (clip && !IntersectRects(d, *clip, d)) return false;
    IntRect s = source.Bounds();
    // Offsets are summed in 64 bits: a far-away position simply clips away.
    int64_t px = x, py = y;
    if (sourceRect) {
        if (!IntersectRects(s, *sourceRect, s)) return false;
        px -= sourceRect->left;
        py -= sourceRect->top;
    }
    const int64_t l = std::max<int64_t>(s.left + px, d.left), t = std::max<int64_t>(s.top + py, d.top);
    const int64_t r = std::min<int64_t>(s.right + px, d.right), b = std::min<int64_t>(s.bottom + py, d.bottom);
    if (r <= l || b <= t) return false;
    destOut = IntRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    sourceOut = IntRect{int32_t(l - px), int32_t(t - py), int32_t(r - px), int32_t(b - py)};
    return true;
}

BlitPointers GetBlitPointers(const PixelSurface& dest, const PixelSurface& source,
                             const IntRect& destRect, const IntRect& sourceRect) {
    const int32_t width = destRect.right - destRect.left;
    BlitPointers p;
    p.source = source.Row(sourceRect.top) + sourceRect.left;
    p.dest = dest.Row(destRect.top) + destRect.left;
    p.sourceSkip = source.width - width;
    p.destSkip = dest.width - width;
    return p;
}

bool SetupScaledBlit(const DoubleRect* destRect, const IntRect* sourceRect, const PixelSurface& dest,
                     const PixelSurface& source, const IntRect* clip, ScaledBlit& out) {
    const DoubleRect r1 = destRect ? *destRect : ToDouble(dest.Bounds());
    const IntRect r2 = sourceRect ? *sourceRect : source.Bounds();
    const double w1 = r1.right - r1.left, h1 = r1.bottom - r1.top;
    const int64_t w2i = int64_t(r2.right) - r2.left, h2i = int64_t(r2.bottom) - r2.top;
    if (!(w1 > 0) || !(h1 > 0) || w2i <= 0 || h2i <= 0) return false;
    const double w2 = double(w2i), h2 = double(h2i);
    IntRect c;
    if (!IntersectRects(source.Bounds(), r2, c)) return false;
    DoubleRect t;
    if (!ClipScaledDest(dest, clip, r1, w1, h1, ToDouble(c), ToDouble(r2), w2, h2, t, out.dest)) return false;

    const double ix = 1 / w1, iy = 1 / h1;
    // A draw less than a pixel across takes its one line or column of the
    // source from its own edge, never from where a clip cuts it.
    const double firstX = w1 >= 1 ? t.left : r1.left, firstY = h1 >= 1 ? t.top : r1.top;
    if (!TruncChecked(r2.left + (firstX - r1.left) * ix * w2, out.source.left) ||
        !TruncChecked(r2.left + (t.right - r1.left) * ix * w2, out.source.right) ||
        !TruncChecked(r2.top + (firstY - r1.top) * iy * h2, out.source.top) ||
        !TruncChecked(r2.top + (t.bottom - r1.top) * iy * h2, out.source.bottom))
        return false;

    out.stepX = 0;
    out.stepY = 0;
    if (w1 >= 1 && !TruncChecked((w2 * 65536 - 1) * ix, out.stepX)) return false;
    if (h1 >= 1 && !TruncChecked((h2 * 65536 - 1) * iy, out.stepY)) return false;

    out.startX = 0;
    if (w1 >= 1) {
        int32_t f;
        if (!TruncChecked((out.dest.left - r1.left + 0.5) * out.stepX - (out.source.left - double(r2.left)) * 65536,
                          f))
            return false;
        out.source.left += f >> 16;
        out.startX = f & 0xFFFF;
    }
    if (h1 >= 1) {
        const double unclippedTop = r1.top + (c.top - r2.top) * h1 / h2;
        const auto at = [&](double line) { return (line - r1.top + 0.5) * out.stepY + double(r2.top) * 65536; };
        if (!LinePosition(out.dest.top, unclippedTop, out.stepY, at, out.startY)) return false;
    } else if (!TruncChecked(double(out.source.top) * 65536, out.startY)) {
        return false;
    }
    // The last row's position must stay representable as well.
    return FitsFixed(double(out.startY) + double(out.stepY) * out.dest.Height());
}

bool SetupScaledSmoothBlit(const PixelSurface& dest, const DoubleRect* destRect, const PixelSurface& source,
                           const IntRect* sourceRect, const IntRect* clip, ScaledBlit& out) {
    const DoubleRect r1 = destRect ? *destRect : ToDouble(dest.Bounds());
    const DoubleRect r2 = ToDouble(sourceRect ? *sourceRect : source.Bounds());
    const double w1 = r1.right - r1.left, h1 = r1.bottom - r1.top;
    const double w2 = std::trunc(r2.right - r2.left), h2 = std::trunc(r2.bottom - r2.top);
    if (!(w1 > 0) || !(h1 > 0) || !(w2 > 0) || !(h2 > 0)) return false;
    DoubleRect b = ToDouble(source.Bounds());
    if (!IntersectRectsD(b, r2)) return false;
    DoubleRect t;
    if (!ClipScaledDest(dest, clip, r1, w1, h1, b, r2, w2, h2, t, out.dest)) return false;

    const double ix = 1 / w1, iy = 1 / h1;
    const double firstX = w1 >= 1 ? t.left : r1.left, firstY = h1 >= 1 ? t.top : r1.top;
    if (!TruncChecked((r2.left - 0.5) + (firstX - r1.left + 0.5) * ix * w2, out.source.left) ||
        !TruncChecked((r2.left - 0.5) + (t.right - r1.left + 0.5) * ix * w2, out.source.right) ||
        !TruncChecked((r2.top - 0.5) + (firstY - r1.top + 0.5) * iy * h2, out.source.top) ||
        !TruncChecked((r2.top - 0.5) + (t.bottom - r1.top + 0.5) * iy * h2, out.source.bottom))
        return false;

    out.stepX = 0;
    out.stepY = 0;
    if (w1 >= 1 && !TruncChecked(w2 * 65536 * ix, out.stepX)) return false;
    if (h1 >= 1 && !TruncChecked(h2 * 65536 * iy, out.stepY)) return false;
    if (w1 >= 1) {
        const double unclippedLeft = r1.left + (b.left - r2.left) * w1 / w2;
        const auto at = [&](double column) { return (column - r1.left + 0.5) * out.stepX + (r2.left - 0.5) * 65536; };
        if (!LinePosition(out.dest.left, unclippedLeft, out.stepX, at, out.startX)) return false;
    } else if (!TruncChecked(double(out.source.left) * 65536, out.startX)) {
        return false;
    }
    if (h1 >= 1) {
        const double unclippedTop = r1.top + (b.top - r2.top) * h1 / h2;
        const auto at = [&](double line) { return (line - r1.top + 0.5) * out.stepY + (r2.top - 0.5) * 65536; };
        if (!LinePosition(out.dest.top, unclippedTop, out.stepY, at, out.startY)) return false;
    } else if (!TruncChecked(double(out.source.top) * 65536, out.startY)) {
        return false;
    }
    return FitsFixed(double(out.startY) + double(out.stepY) * out.dest.Height()) &&
           FitsFixed(double(out.startX) + double(out.stepX) * out.dest.Width());
}

IntRect GetSmoothLimits(const PixelSurface& source, const IntRect* sourceRect) {
    if (sourceRect && sourceRect->right < source.width) {
        // Cut to the picture, so a rectangle reaching past it never lets a
        // sample leave the picture.
        IntRect r{std::clamp(sourceRect->left, 0, source.width - 1), std::clamp(sourceRect->top, 0, source.height - 1),
                  std::clamp(sourceRect->right - 1, 0, source.width - 1),
                  std::clamp(sourceRect->bottom - 1, 0, source.height - 1)};
        return r;
    }
    return IntRect{0, 0, source.width - 1, source.height - 1};
}
