#include "graphics/wipe/WipeFramework.h"
#include "core/MathTables.h"
#include "core/ProcessRand.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/FillColor.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/WipeDrawing.h"
#include "graphics/wipe/WipeRows.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

namespace {

constexpr double kStepsPerRadian = 651.8986469044033; // 4096 / (2 pi)

// The state that applies a move (and a scale about the local origin) before
// the params' own state.
CDrawState MovedState(const WipeParams& params, double dx, double dy, double scaleX = 1, double scaleY = 1) {
    CTransformBlock block(dx, dy, 1.0, scaleX, scaleY, 0);
    CDrawState state = params.state;
    state.Compose(block.GetDrawState());
    return state;
}

const CIntRect* OptionalPointer(const std::optional<CIntRect>& rect) { return rect ? &*rect : nullptr; }

// An integer from a double that may lie anywhere: truncated, limited to the
// 32-bit range (not-a-number gives 0).
int32_t SaturatedTrunc(double v) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A rectangle in 64 bits, so edges far apart keep their distance.
struct CWideRect {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Inside(const CWideRect& outer) const {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
    CWideRect Cut(const CWideRect& by) const {
        return {std::max(left, by.left), std::max(top, by.top), std::min(right, by.right), std::min(bottom, by.bottom)};
    }
};
CWideRect Wide(const CIntRect& r) { return {r.left, r.top, r.right, r.bottom}; }
CIntRect Narrow(const CWideRect& r) {
    auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {fit(r.left), fit(r.top), fit(r.right), fit(r.bottom)};
}

// The longest side of the part of a colour fill a wipe plans over: three
// times the longest destination side of any screen, so no fill that is
// merely moved partly out of sight is ever cut.
constexpr int64_t kMaxColourWipeSide = 3 * 16384;

// Where a colour fill reaches farther than this from the destination (in
// local pixels), only the part around the destination is kept.
CWideRect ColourWipeWindow(const WipeParams& params, const CIntRect& visible) {
    const CWideRect seen = Wide(InverseMapRectBounds(params.state, visible));
    // The seen part widened by its own size on every side; a fill within
    // that keeps its shape exactly.
    const int64_t w = seen.right - seen.left, h = seen.bottom - seen.top;
    CWideRect window{seen.left - w, seen.top - h, seen.right + w, seen.bottom + h};
    const auto limit = [](int64_t& low, int64_t& high) {
        if (high - low <= kMaxColourWipeSide) return;
        const int64_t middle = low + (high - low) / 2;
        low = middle - kMaxColourWipeSide / 2;
        high = low + kMaxColourWipeSide;
    };
    limit(window.left, window.right);
    limit(window.top, window.bottom);
    return window;
}

} // namespace

bool ClipWipeParams(const WipeParams& params, WipeParams& out) {
    out = params;
    if (!params.destination) return false;
    const CWideRect bounds{0, 0, params.destination->GetWidth(), params.destination->GetHeight()};
    CWideRect visible = bounds;
    if (params.clip) {
        visible = Wide(*params.clip).Cut(bounds);
        if (visible.IsEmpty()) return false;
        if (!Wide(*params.clip).Inside(bounds)) out.clip = Narrow(visible);
    }
    CWideRect drawn, keep;
    if (!params.IsColourWipe()) {
        const CImage& source = *params.source;
        keep = {0, 0, source.GetWidth(), source.GetHeight()};
        drawn = params.sourceRect ? Wide(*params.sourceRect) : keep;
    } else {
        if (!params.sourceRect) return false;
        drawn = Wide(*params.sourceRect);
        keep = ColourWipeWindow(params, Narrow(visible));
        // The window is local; the fill's own rectangle starts at the origin.
        keep = {keep.left + drawn.left, keep.top + drawn.top, keep.right + drawn.left, keep.bottom + drawn.top};
    }
    if (drawn.IsEmpty()) return false;
    if (drawn.Inside(keep)) return true;
    const CWideRect cut = drawn.Cut(keep);
    if (cut.IsEmpty()) return false;
    // The local origin moves to the cut's corner; the state moves the other
    // way, so every pixel left lands where it did.
    CTransformBlock block(double(cut.left - drawn.left), double(cut.top - drawn.top));
    out.state.Compose(block.GetDrawState());
    out.sourceRect = params.IsColourWipe() ? Narrow({0, 0, cut.right - cut.left, cut.bottom - cut.top}) : Narrow(cut);
    return true;
}

void WipeContext::Reseed(double progress) {
    generator.Seed(uint32_t(seed) + uint32_t(SaturatedTrunc(1000 * progress)));
}

WipeContext MakeWipeContext() { return WipeContext(ProcessRand()); }

bool PrepareWipe(WipeContext& context, const WipeParams& params) {
    if (!(params.progress >= 0 && params.progress <= 1)) return false;
    context.params = &params;
    const double alpha = params.IsColourWipe() ? double(params.colour >> 24) * params.state.opacity
                                               : params.state.opacity * 255;
    if (!(std::floor(alpha + 0.5) > 0)) return false;
    if (params.sourceRect) {
        // A rectangle wider than the int range (never one ClipWipeParams passed) plans nothing.
        const int64_t width = int64_t(params.sourceRect->right) - params.sourceRect->left;
        const int64_t height = int64_t(params.sourceRect->bottom) - params.sourceRect->top;
        if (width > INT32_MAX || height > INT32_MAX) return false;
        context.width = int32_t(width);
        context.height = int32_t(height);
        context.originX = params.sourceRect->left;
        context.originY = params.sourceRect->top;
    } else if (params.source) {
        context.width = params.source->GetWidth();
        context.height = params.source->GetHeight();
        context.originX = context.originY = 0;
    } else {
        return false;
    }
    context.areaLeft = context.areaTop = 0;
    context.areaRight = context.width;
    context.areaBottom = context.height;
    context.unscaled = params.state.IsUnscaled();
    if (params.clip && context.unscaled) {
        const CIntRect bounds = InverseMapRectBounds(params.state, *params.clip);
        context.areaLeft = std::max(0, bounds.left);
        context.areaTop = std::max(0, bounds.top);
        context.areaRight = std::min(context.width, bounds.right);
        context.areaBottom = std::min(context.height, bounds.bottom);
    }
    return true;
}

bool DrawWipe(WipeContext& context, const WipeParams& params) {
    if (!PrepareWipe(context, params)) return false;
    if (params.progress == 0) {
        DrawWipeRect(context, CIntRect{0, 0, context.width, context.height}, 0, 0);
        return false;
    }
    return true;
}

void DrawWipeRect(const WipeContext& context, const CIntRect& piece, int32_t dx, int32_t dy) {
    const WipeParams& params = *context.params;
    if (params.IsColourWipe()) {
        const CDrawState state = MovedState(params, double(piece.left) + dx, double(piece.top) + dy);
        FillColor(*params.destination, state, piece.right - piece.left, piece.bottom - piece.top, params.colour,
                  params.mode, params.kind, OptionalPointer(params.clip));
        return;
    }
    const CDrawState state = MovedState(params, dx, dy);
    DrawImage(*params.destination, *params.source, state, OptionalPointer(params.sourceRect), params.mode,
              params.smooth, false, false, params.colour, params.tintMode, params.kind, OptionalPointer(params.clip),
              &piece);
}

void DrawWipeRectScaled(const WipeContext& context, const CIntRect& piece, const CIntPoint* size, double dx,
                        double dy) {
    if (!size) {
        DrawWipeRect(context, piece, SaturatedTrunc(dx), SaturatedTrunc(dy));
        return;
    }
    const WipeParams& params = *context.params;
    if (params.IsColourWipe()) {
        const CDrawState state = MovedState(params, piece.left + dx, piece.top + dy);
        FillColor(*params.destination, state, size->x, size->y, params.colour, params.mode, params.kind,
                  OptionalPointer(params.clip));
        return;
    }
    const int32_t pw = piece.right - piece.left, ph = piece.bottom - piece.top;
    if (pw == 0 || ph == 0) return;
    const CDrawState state = MovedState(params, dx, dy, double(size->x) / pw, double(size->y) / ph);
    DrawImage(*params.destination, *params.source, state, OptionalPointer(params.sourceRect), params.mode,
              params.smooth, false, false, params.colour, params.tintMode, params.kind, OptionalPointer(params.clip),
              &piece);
}

void DrawWipeSourceScaled(const WipeContext& context, const CIntPoint& size, const CIntRect& part, double dx,
                          double dy) {
    const WipeParams& params = *context.params;
    if (params.IsColourWipe()) {
        FillColor(*params.destination, MovedState(params, dx, dy), size.x, size.y, params.colour, params.mode,
                  params.kind, OptionalPointer(params.clip));
        return;
    }
    const int32_t pw = part.right - part.left, ph = part.bottom - part.top;
    if (pw == 0 || ph == 0) return;
    const CDrawState state = MovedState(params, dx, dy, double(size.x) / pw, double(size.y) / ph);
    DrawImage(*params.destination, *params.source, state, &part, params.mode, params.smooth, false, false,
              params.colour, params.tintMode, params.kind, OptionalPointer(params.clip), nullptr);
}

void DrawWipeColumns(const WipeContext& context, const int32_t* edges, int32_t count) {
    if (count <= 0) return;
    const WipeParams& params = *context.params;
    const CDrawState& placed = params.state;
    const bool whole = placed.translateOnly && std::fabs(placed.m[2][0]) < 1e9 &&
                       placed.m[2][0] == std::floor(placed.m[2][0]) && placed.m[2][1] == std::floor(placed.m[2][1]);
    if (whole && !params.smooth && !params.IsColourWipe()) {
        const CIntRect piece{edges[0], 0, edges[2 * count - 1], context.height};
        const CDrawState state = MovedState(params, 0, 0);
        if (DrawImageColumns(*params.destination, *params.source, state, OptionalPointer(params.sourceRect),
                             params.mode, params.colour, params.tintMode, params.kind, OptionalPointer(params.clip),
                             &piece, edges, count))
            return;
    }
    for (int32_t i = 0; i < count; ++i)
        DrawWipeRect(context, CIntRect{edges[2 * i], 0, edges[2 * i + 1], context.height}, 0, 0);
}

void DrawWipeSpan(const WipeContext& context, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (width < 1 || height < 1) return;
    const CIntRect piece{x, y, int32_t(std::min<int64_t>(int64_t(x) + width, context.width)),
                         int32_t(std::min<int64_t>(int64_t(y) + height, context.height))};
    if (piece.IsEmpty()) return;
    DrawWipeRect(context, piece, 0, 0);
}

void DrawWipePixel(const WipeContext& context, int32_t x, int32_t y) {
    if (!context.unscaled) {
        DrawWipeRect(context, CIntRect{x, y, x + 1, y + 1}, 0, 0);
        return;
    }
    const WipeParams& params = *context.params;
    double fx = x, fy = y;
    TransformPointD(params.state, fx, fy);
    // Rounded like the position of a whole-picture draw, so these pixels line
    // up with the rest of the picture at fractional positions.
    const double rx = std::floor(fx + 0.5), ry = std::floor(fy + 0.5);
    if (!(rx >= -2147483648.0 && rx <= 2147483647.0 && ry >= -2147483648.0 && ry <= 2147483647.0)) return;
    const int32_t px = int32_t(rx), py = int32_t(ry);
    CImage& dest = *params.destination;
    if (params.IsColourWipe()) {
        // A one-pixel fill at the rounded position: the pixel gets exactly
        // what the fills of the other pieces give (alpha byte included).
        CDrawState at;
        at.m[2][0] = px;
        at.m[2][1] = py;
        at.opacity = params.state.opacity;
        FillColor(dest, at, 1, 1, params.colour, params.mode, params.kind, OptionalPointer(params.clip));
        return;
    }
    DrawImagePixel(dest, px, py, *params.source, context.originX + x, context.originY + y, params.kind, params.mode,
                   params.state.opacity, params.colour, params.tintMode);
}

bool CanPickPixels(const WipeContext& context) {
    const CDrawState& state = context.params->state;
    return state.translateOnly && !context.params->smooth && std::fabs(state.m[2][0]) < 1e9 &&
           std::fabs(state.m[2][1]) < 1e9;
}

void StartPickedPixels(WipeContext& context) {
    const size_t w = size_t(std::max(0, context.areaRight - context.areaLeft));
    const size_t h = size_t(std::max(0, context.areaBottom - context.areaTop));
    context.picked.assign(w * h, 0);
}

void MarkPickedPiece(WipeContext& context, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t areaW = context.areaRight - context.areaLeft;
    left = std::max<int64_t>({left, 0, context.areaLeft});
    top = std::max<int64_t>({top, 0, context.areaTop});
    right = std::min<int64_t>({right, context.width, context.areaRight});
    bottom = std::min<int64_t>({bottom, context.height, context.areaBottom});
    const size_t areaH = size_t(std::max(0, context.areaBottom - context.areaTop));
    if (right <= left || bottom <= top || context.picked.size() != size_t(areaW) * areaH) return;
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* row = context.picked.data() + size_t(y - context.areaTop) * size_t(areaW);
        std::fill_n(row + (left - context.areaLeft), size_t(right - left), uint8_t(1));
    }
}

bool CanGatherPieces(const WipeContext& c, const WipeParams& p) {
    const CDrawState& state = p.state;
    if (p.IsColourWipe() || p.smooth || !state.translateOnly || !(std::fabs(state.m[2][0]) < 1e9) ||
        !(std::fabs(state.m[2][1]) < 1e9) || state.m[2][0] != std::floor(state.m[2][0]) ||
        state.m[2][1] != std::floor(state.m[2][1]))
        return false;
    const CImage& source = *p.source;
    return source.HasPixels() && c.originX >= 0 && c.originY >= 0 &&
           int64_t(c.originX) + c.width <= source.GetWidth() && int64_t(c.originY) + c.height <= source.GetHeight();
}

namespace {

// The destination pixels a local rectangle can change under a translation
// without smoothing: moved by the rounded translation, cut to the
// destination and the clip. `moveX`/`moveY` receive the move.
CIntRect MovedRegion(const WipeContext& c, const CIntRect& local, int64_t& moveX, int64_t& moveY) {
    const WipeParams& params = *c.params;
    moveX = int64_t(std::floor(params.state.m[2][0] + 0.5));
    moveY = int64_t(std::floor(params.state.m[2][1] + 0.5));
    const CImage& dest = *params.destination;
    if (!dest.HasPixels()) return {};
    int64_t left = std::max<int64_t>(local.left + moveX, 0), top = std::max<int64_t>(local.top + moveY, 0);
    int64_t right = std::min<int64_t>(local.right + moveX, dest.GetWidth());
    int64_t bottom = std::min<int64_t>(local.bottom + moveY, dest.GetHeight());
    if (params.clip) {
        left = std::max<int64_t>(left, params.clip->left);
        top = std::max<int64_t>(top, params.clip->top);
        right = std::min<int64_t>(right, params.clip->right);
        bottom = std::min<int64_t>(bottom, params.clip->bottom);
    }
    if (right <= left || bottom <= top) return {};
    return CIntRect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

// Rows a band holds: about 16,384 pixels, so that the pixels kept for a
// band stay in the cache between the draw and their return.
int32_t BandRows(int32_t width) { return std::clamp(16384 / std::max(width, 1), 1, kMaxBandRows); }

// The marked columns of a row of marks (0 or 1): [first, last), none when
// first == last, and whether every column between is marked.
struct MarkedSpan {
    int32_t first = 0, last = 0;
    bool full = false;
};

constexpr uint64_t kEightMarked = 0x0101010101010101u;
uint64_t EightMarks(const uint8_t* marks) {
    uint64_t eight;
    std::memcpy(&eight, marks, 8);
    return eight;
}

// Whether 32 marks are all set.
bool ThirtyTwoMarked(const uint8_t* marks) {
    return (EightMarks(marks) & EightMarks(marks + 8) & EightMarks(marks + 16) & EightMarks(marks + 24)) ==
           kEightMarked;
}

MarkedSpan ScanMarks(const uint8_t* marks, int32_t n) {
    // Eight marks at a time over the unmarked ends, 32 and then eight at a
    // time over the marked middle.
    int32_t first = 0, last = n;
    while (first + 8 <= n && EightMarks(marks + first) == 0) first += 8;
    while (first < n && !marks[first]) ++first;
    if (first == n) return {};
    while (last - 8 >= first && EightMarks(marks + last - 8) == 0) last -= 8;
    while (!marks[last - 1]) --last;
    int32_t i = first;
    while (i + 32 <= last && ThirtyTwoMarked(marks + i)) i += 32;
    while (i + 8 <= last && EightMarks(marks + i) == kEightMarked) i += 8;
    while (i < last && marks[i]) ++i;
    return MarkedSpan{first, last, i == last};
}

// Copies the destination pixels that may have to be put back: every run of
// 32 with a mark missing (whole: within a run of mixed marks a test per
// eight would go either way), then every such run of eight, and the tail.
void SaveUnpicked(uint32_t* saved, const uint32_t* dest, const uint8_t* marks, int32_t n) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32)
        if (!ThirtyTwoMarked(marks + i)) std::memcpy(saved + i, dest + i, 128);
    for (; i + 8 <= n; i += 8)
        if (EightMarks(marks + i) != kEightMarked) std::memcpy(saved + i, dest + i, 32);
    std::copy(dest + i, dest + n, saved + i);
}

// Whether drawing the gathered pixels would only copy them: then they are
// gathered straight into the destination, which the source must not share.
bool GathersIntoDestination(const WipeParams& params) {
    if (!DrawImageCopiesPixels(params.source->IsAlphaSignificant(), params.state, params.mode, params.colour,
                               params.tintMode, params.kind))
        return false;
    const CImage& source = *params.source;
    const CImage& dest = *params.destination;
    const uint32_t* s = source.GetPixels();
    const uint32_t* d = dest.GetPixels();
    return s + source.GetPixelCount() <= d || d + dest.GetPixelCount() <= s;
}

// Whether the picked pixels are only copied: they are then copied from the
// source picture straight onto the destination, row by row.
bool CopiesPicked(const WipeContext& c) { return CanGatherPieces(c, *c.params) && GathersIntoDestination(*c.params); }

// The picked pixels of destination rows [top, bottom), columns [left,
// right) (marks(y) gives row y's marks from `left` on), copied from the
// source pixels moved there.
template <class Marks>
void CopyMarkedBand(const WipeContext& c, int32_t left, int32_t right, int32_t top, int32_t bottom, Marks marks,
                    int64_t moveX, int64_t moveY) {
    const WipeParams& params = *c.params;
    CImage& dest = *params.destination;
    const CopyPickedFn copy = ChooseCopyPicked();
    for (int32_t y = top; y < bottom; ++y)
        copy(dest.GetRow(y) + left, params.source->GetRow(int32_t(c.originY + y - moveY)) + (c.originX + left - moveX),
             marks(y), right - left);
}

// One band of destination rows [top, bottom) within columns [left, right):
// marks(y) gives row y's marks from column `left` on; draw(rect) draws the
// destination rectangle. The band is cut to its marked columns and the
// pixels left unmarked there get their old values back.
template <class Marks, class Draw>
void DrawMarkedBand(WipeContext& c, int32_t left, int32_t right, int32_t top, int32_t bottom, Marks marks,
                    Draw draw) {
    MarkedSpan spans[kMaxBandRows];
    int32_t from = right, to = left;
    for (int32_t y = top; y < bottom; ++y) {
        MarkedSpan& s = spans[y - top];
        // Rows that share their marks share their span.
        s = y > top && marks(y) == marks(y - 1) ? spans[y - 1 - top] : ScanMarks(marks(y), right - left);
        if (s.first == s.last) continue;
        from = std::min(from, left + s.first);
        to = std::max(to, left + s.first + (s.last - s.first));
    }
    if (from >= to) return;
    // Rows marked from `from` to `to` without a gap need nothing put back.
    auto whole = [&](int32_t y) {
        const MarkedSpan& s = spans[y - top];
        return s.full && left + s.first == from && left + s.last == to;
    };
    CImage& dest = *c.params->destination;
    const size_t width = size_t(to - from);
    c.kept.resize(width * size_t(bottom - top));
    for (int32_t y = top; y < bottom; ++y)
        if (!whole(y))
            SaveUnpicked(c.kept.data() + size_t(y - top) * width, dest.GetRow(y) + from, marks(y) + (from - left),
                         int32_t(width));
    draw(CIntRect{from, top, to, bottom});
    const KeepUnpickedFn keep = ChooseKeepUnpicked();
    for (int32_t y = top; y < bottom; ++y)
        if (!whole(y))
            keep(dest.GetRow(y) + from, c.kept.data() + size_t(y - top) * width, marks(y) + (from - left),
                 int32_t(width));
}

// The whole area, cut to `band` by a destination clip, so each pixel is
// drawn exactly as in a draw of the whole area.
void DrawAreaCut(const WipeContext& context, const CIntRect& band) {
    const WipeParams& params = *context.params;
    const CIntRect area{context.areaLeft, context.areaTop, context.areaRight, context.areaBottom};
    if (params.IsColourWipe()) {
        const CDrawState state = MovedState(params, area.left, area.top);
        FillColor(*params.destination, state, area.right - area.left, area.bottom - area.top, params.colour,
                  params.mode, params.kind, &band);
        return;
    }
    DrawImage(*params.destination, *params.source, params.state, OptionalPointer(params.sourceRect), params.mode,
              false, false, false, params.colour, params.tintMode, params.kind, &band, &area);
}

} // namespace

void DrawPickedPixels(WipeContext& context) {
    const int32_t areaW = context.areaRight - context.areaLeft, areaH = context.areaBottom - context.areaTop;
    if (areaW <= 0 || areaH <= 0 || context.picked.size() != size_t(areaW) * size_t(areaH)) return;
    if (!CanPickPixels(context)) return;
    const CIntRect area{context.areaLeft, context.areaTop, context.areaRight, context.areaBottom};
    int64_t moveX, moveY;
    const CIntRect region = MovedRegion(context, area, moveX, moveY);
    if (region.IsEmpty()) return;
    const uint8_t* picked = context.picked.data();
    auto marks = [&](int32_t y) {
        return picked + size_t(y - moveY - context.areaTop) * size_t(areaW) +
               size_t(region.left - moveX - context.areaLeft);
    };
    if (CopiesPicked(context)) {
        CopyMarkedBand(context, region.left, region.right, region.top, region.bottom, marks, moveX, moveY);
        return;
    }
    auto draw = [&](const CIntRect& band) { DrawAreaCut(context, band); };
    const int32_t rows = BandRows(region.right - region.left);
    for (int32_t top = region.top; top < region.bottom; top += rows)
        DrawMarkedBand(context, region.left, region.right, top, std::min(region.bottom, top + rows), marks, draw);
}

void DrawMarkedArea(WipeContext& context, const CIntRect& bound, const MarkBandFn& mark) {
    if (!CanPickPixels(context)) return;
    const CIntRect local{std::max(bound.left, context.areaLeft), std::max(bound.top, context.areaTop),
                         std::min(bound.right, context.areaRight), std::min(bound.bottom, context.areaBottom)};
    if (local.IsEmpty()) return;
    int64_t moveX, moveY;
    const CIntRect region = MovedRegion(context, local, moveX, moveY);
    if (region.IsEmpty()) return;
    const int32_t width = region.right - region.left;
    const int32_t rows = BandRows(width);
    const uint8_t* bandRows[kMaxBandRows];
    const int32_t localLeft = int32_t(region.left - moveX), localRight = int32_t(region.right - moveX);
    auto draw = [&](const CIntRect& band) { DrawAreaCut(context, band); };
    const bool copies = CopiesPicked(context);
    for (int32_t top = region.top; top < region.bottom; top += rows) {
        const int32_t bottom = std::min(region.bottom, top + rows);
        const MarkGap gap = mark(int32_t(top - moveY), int32_t(bottom - moveY), localLeft, localRight, bandRows);
        auto marks = [&](int32_t y) { return bandRows[y - top]; };
        auto part = [&](int32_t from, int32_t to, auto partMarks) {
            if (copies) CopyMarkedBand(context, from, to, top, bottom, partMarks, moveX, moveY);
            else DrawMarkedBand(context, from, to, top, bottom, partMarks, draw);
        };
        // A gap the pattern knows of splits the band in two draws that
        // leave it alone.
        const int32_t gapLeft = int32_t(std::clamp<int64_t>(gap.first + moveX, region.left, region.right));
        const int32_t gapRight = int32_t(std::clamp<int64_t>(gap.last + moveX, region.left, region.right));
        if (gapLeft >= gapRight) {
            part(region.left, region.right, marks);
            continue;
        }
        if (gapLeft > region.left) part(region.left, gapLeft, marks);
        if (gapRight < region.right) part(gapRight, region.right, [&](int32_t y) { return marks(y) + (gapRight - region.left); });
    }
}

void DrawMarkedLines(WipeContext& context, const RowLineFn& lineOf) {
    DrawMarkedArea(context, CIntRect{0, 0, context.width, context.height},
                   [&](int32_t top, int32_t bottom, int32_t left, int32_t, const uint8_t** rows) {
                       for (int32_t y = top; y < bottom; ++y) rows[y - top] = lineOf(y) + left;
                       return MarkGap{};
                   });
}

void DrawGatheredRows(WipeContext& context, const CIntRect& grid, int32_t rowStep, const GatherBandFn& fill) {
    const WipeParams& params = *context.params;
    int64_t moveX, moveY;
    const CIntRect region = MovedRegion(context, grid, moveX, moveY);
    if (region.IsEmpty()) return;
    const int32_t width = region.right - region.left;
    const int32_t step = std::max(rowStep, 1);
    const bool direct = GathersIntoDestination(params);
    const int32_t rows = std::max(step, BandRows(width) / step * step);
    // Bands end on local multiples of `rows` (a multiple of the step).
    auto bandEnd = [&](int32_t top) {
        const int64_t localTop = top - moveY;
        const int64_t bandIndex = localTop >= 0 ? localTop / rows : -((-localTop + rows - 1) / rows);
        const int64_t localEnd = (bandIndex + 1) * int64_t(rows);
        return int32_t(std::min<int64_t>(region.bottom, localEnd + moveY));
    };
    const int32_t localLeft = int32_t(region.left - moveX), localRight = int32_t(region.right - moveX);
    if (direct) {
        // Nothing is kept for a band: the fill gets the region whole and
        // walks it in the order that suits its reads.
        CImage& dest = *params.destination;
        fill(int32_t(region.top - moveY), int32_t(region.bottom - moveY), localLeft, localRight,
             dest.GetRow(region.top) + region.left, nullptr, size_t(dest.GetWidth()));
        return;
    }
    CImage& band = context.band;
    if (band.GetWidth() != width || band.GetHeight() != rows) {
        if (band.CreateForOverwrite(width, rows) != 0) return;
    }
    band.SetAlphaSignificant(params.source->IsAlphaSignificant());
    context.bandMarks.resize(size_t(width) * size_t(rows));
    for (int32_t top = region.top; top < region.bottom;) {
        const int64_t localTop = top - moveY;
        const int32_t bottom = bandEnd(top);
        fill(int32_t(localTop), int32_t(bottom - moveY), localLeft, localRight, band.GetPixels(),
             context.bandMarks.data(), size_t(width));
        auto marks = [&](int32_t y) { return context.bandMarks.data() + size_t(y - top) * size_t(width); };
        // The band picture placed where its pixels land.
        auto draw = [&](const CIntRect& cut) {
            const CDrawState state = MovedState(params, double(localLeft), double(localTop));
            DrawImage(*params.destination, band, state, nullptr, params.mode, false, false, false, params.colour,
                      params.tintMode, params.kind, &cut, nullptr);
        };
        DrawMarkedBand(context, region.left, region.right, top, bottom, marks, draw);
        top = bottom;
    }
}

void CColumnReads::Reset(int32_t from, size_t n) {
    left = from;
    for (std::vector<int32_t>* lane : {&top, &bottom, &sourceX, &step, &start}) lane->assign(n, 0);
}

namespace {

// Rows of stretched columns read as one band (see DrawColumnReads), over
// which each group of columns is planned once.
constexpr int32_t kStretchBand = 64;

// Local rows [from, to) of one column of reads (all inside its rows), down
// the column: `out` steps `across` pixels a row.
void ReadColumn(const CColumnReads& reads, size_t k, const CImage& source, int32_t from, int32_t to, uint32_t* out,
                size_t across) {
    const uint32_t* column = source.GetPixels() + reads.sourceX[k];
    const ptrdiff_t stride = source.GetWidth();
    const int64_t lastRow = source.GetHeight() - 1;
    const int64_t step = reads.step[k];
    int64_t position = reads.start[k] + int64_t(from - reads.top[k]) * step;
    const int64_t first = position >> 16, last = (position + int64_t(to - 1 - from) * step) >> 16;
    if (std::min(first, last) >= 0 && std::max(first, last) <= lastRow) {
        for (int32_t y = from; y < to; ++y, out += across, position += step) *out = column[(position >> 16) * stride];
        return;
    }
    for (int32_t y = from; y < to; ++y, out += across, position += step)
        *out = column[std::clamp<int64_t>(position >> 16, 0, lastRow) * stride];
}

// Whether every read position of the columns fits 32 bits (pictures' pixel
// offsets always fit 31).
bool ReadsFitWords(const CColumnReads& reads) {
    for (size_t k = 0; k < reads.top.size(); ++k) {
        if (reads.top[k] >= reads.bottom[k]) continue;
        const int64_t last = reads.start[k] + int64_t(reads.bottom[k] - 1 - reads.top[k]) * reads.step[k];
        if (last < INT32_MIN || last > INT32_MAX) return false;
    }
    return true;
}

// Whether every column of the reads steps a whole source row a row from a
// whole row, inside the picture: each is then the source column moved.
bool ReadsAreMoves(const CColumnReads& reads, const CImage& source) {
    for (size_t k = 0; k < reads.top.size(); ++k) {
        if (reads.top[k] >= reads.bottom[k]) continue;
        if (reads.step[k] != 65536 || (reads.start[k] & 0xFFFF) != 0) return false;
        const int64_t first = reads.start[k] >> 16, last = first + (reads.bottom[k] - 1 - reads.top[k]);
        if (first < 0 || last >= source.GetHeight()) return false;
    }
    return true;
}

} // namespace

void DrawColumnReads(WipeContext& context) {
    CColumnReads& reads = context.reads;
    const size_t count = reads.top.size();
    // The rows some column draws, and those every column draws.
    int32_t top = INT32_MAX, bottom = INT32_MIN, allTop = INT32_MIN, allBottom = INT32_MAX;
    for (size_t k = 0; k < count; ++k) {
        allTop = std::max(allTop, reads.top[k]);
        allBottom = std::min(allBottom, reads.bottom[k]);
        if (reads.top[k] >= reads.bottom[k]) continue;
        top = std::min(top, reads.top[k]);
        bottom = std::max(bottom, reads.bottom[k]);
    }
    if (top >= bottom) return;
    const CImage& source = *context.params->source;
    const uint32_t* pixels = source.GetPixels();
    const ptrdiff_t stride = source.GetWidth();
    const bool moves = ReadsAreMoves(reads, source);
    const int32_t lastRow = source.GetHeight() - 1;
    const StretchedRowsFn stretchedRows = !moves && ReadsFitWords(reads) ? ChooseStretchedRows() : nullptr;
    if (stretchedRows) reads.position.resize(count);
    // Moved columns: row y of column k is pixels[offset[k] + y * stride].
    std::vector<int64_t>& offsets = reads.offsets;
    // The same in 32 bits where every one fits, for the rows read lane by
    // lane.
    std::vector<int32_t>& near = reads.near;
    MovedRowsFn movedRows = nullptr;
    MovedRowPartFn movedPart = nullptr;
    MovedColumnsFn movedColumns = nullptr;
    if (moves) {
        offsets.resize(count);
        near.resize(count);
        bool fit = true;
        for (size_t k = 0; k < count; ++k) {
            offsets[k] = ((reads.start[k] >> 16) - int64_t(reads.top[k])) * stride + reads.sourceX[k];
            near[k] = int32_t(offsets[k]);
            fit = fit && near[k] == offsets[k];
        }
        if (fit) {
            movedRows = ChooseMovedRows();
            movedPart = ChooseMovedRowPart();
            movedColumns = ChooseMovedColumns();
        }
    }
    const CIntRect grid{reads.left, top, reads.left + int32_t(count), bottom};
    DrawGatheredRows(context, grid, 1,
                     [&](int32_t bandTop, int32_t bandBottom, int32_t left, int32_t right, uint32_t* out,
                         uint8_t* marks, size_t width) {
                         const size_t first = size_t(left - reads.left);
                         const int32_t n = right - left;
                         const int32_t* tops = reads.top.data() + first;
                         const int32_t* bottoms = reads.bottom.data() + first;
                         if (marks)
                             for (int32_t y = bandTop; y < bandBottom; ++y) {
                                 uint8_t* row = marks + size_t(y - bandTop) * width;
                                 if (y >= allTop && y < allBottom) std::memset(row, 1, size_t(n));
                                 else
                                     for (int32_t i = 0; i < n; ++i) row[i] = y >= tops[i] && y < bottoms[i];
                             }
                         if (moves) {
                             // Row after row, each pixel from the source row
                             // its column shows; neighbouring columns that
                             // show neighbouring source pixels (as a picture
                             // turned flat does) are copied as runs.
                             const int64_t* offset = offsets.data() + first;
                             std::vector<int32_t>& runs = reads.runs;
                             runs.clear();
                             // Runs step +1 or -1 through the source row.
                             for (int32_t i = 0; i < n;) {
                                 int32_t end = i + 1;
                                 while (end < n && offset[end] == offset[end - 1] + 1) ++end;
                                 if (end == i + 1)
                                     while (end < n && offset[end] == offset[end - 1] - 1) ++end;
                                 runs.push_back(i);
                                 runs.push_back(end);
                                 i = end;
                             }
                             const bool longRuns = size_t(n) >= 4 * (runs.size() / 2);
                             // Short runs down the band's columns, where the
                             // level has a form for it: every row at once.
                             if (!longRuns && movedColumns) {
                                 movedColumns(near.data() + first, tops, bottoms, bandTop, bandBottom, n, pixels,
                                              int32_t(stride), out, width);
                                 return;
                             }
                             // Short runs on the rows every column reads:
                             // all of them at once, lane by lane.
                             const int32_t everyFrom = std::clamp(allTop, bandTop, bandBottom);
                             const int32_t everyTo = std::clamp(allBottom, everyFrom, bandBottom);
                             const bool byLane = !longRuns && everyFrom < everyTo && movedRows;
                             if (byLane)
                                 movedRows(near.data() + first, everyFrom, everyTo, n, pixels, int32_t(stride),
                                           out + size_t(everyFrom - bandTop) * width, width);
                             uint32_t* to = out;
                             for (int32_t y = bandTop; y < bandBottom; ++y, to += width) {
                                 const int64_t rowAt = int64_t(y) * stride;
                                 const bool every = y >= allTop && y < allBottom;
                                 if (every && byLane) continue;
                                 if (every && longRuns)
                                     for (size_t r = 0; r < runs.size(); r += 2) {
                                         const int32_t a = runs[r], b = runs[r + 1];
                                         const uint32_t* from = pixels + offset[a] + rowAt;
                                         if (b - a == 1 || offset[a + 1] > offset[a])
                                             std::memcpy(to + a, from, size_t(b - a) * 4);
                                         else
                                             for (int32_t i = 0; i < b - a; ++i) to[a + i] = from[-i];
                                     }
                                 else if (every)
                                     for (int32_t i = 0; i < n; ++i) to[i] = pixels[offset[i] + rowAt];
                                 else if (movedPart)
                                     movedPart(near.data() + first, tops, bottoms, y, n, pixels, int32_t(stride), to);
                                 else
                                     for (int32_t i = 0; i < n; ++i)
                                         if (y >= tops[i] && y < bottoms[i]) to[i] = pixels[offset[i] + rowAt];
                             }
                             return;
                         }
                         if (stretchedRows) {
                             // Row after row in bands of kStretchBand rows,
                             // the positions at each band's first row taken
                             // in 32 bits (exact on the rows read).
                             const StretchedLanes lanes{tops, bottoms, reads.sourceX.data() + first,
                                                        reads.step.data() + first, reads.position.data() + first};
                             for (int32_t part = bandTop; part < bandBottom; part += kStretchBand) {
                                 const int32_t partEnd = std::min(bandBottom, part + kStretchBand);
                                 for (int32_t i = 0; i < n; ++i) {
                                     const size_t k = first + size_t(i);
                                     reads.position[k] = int32_t(uint32_t(reads.start[k]) +
                                                                 uint32_t(part - tops[i]) * uint32_t(reads.step[k]));
                                 }
                                 stretchedRows(lanes, part, partEnd, n, pixels, int32_t(stride), lastRow,
                                               out + size_t(part - bandTop) * width, width);
                             }
                             return;
                         }
                         // Stretched columns: down each column in turn, its
                         // rows reading neighbouring source rows, which the
                         // next column reads as well; in bands of rows short
                         // enough that the band's pixels stay in the cache.
                         const int32_t rows = BandRows(n);
                         for (int32_t part = bandTop; part < bandBottom; part += rows) {
                             const int32_t partEnd = std::min(bandBottom, part + rows);
                             for (int32_t i = 0; i < n; ++i) {
                                 const int32_t from = std::clamp(tops[i], part, partEnd);
                                 const int32_t to = std::clamp(bottoms[i], from, partEnd);
                                 if (from < to)
                                     ReadColumn(reads, first + size_t(i), source, from, to,
                                                out + size_t(from - bandTop) * width + size_t(i), width);
                             }
                         }
                     });
}

CIntPoint StretchedSize(const WipeContext& context, double scale, bool rows) {
    const int32_t length = rows ? context.width : context.height;
    return CIntPoint{SaturatedTrunc(length * scale), SaturatedTrunc((scale - 1) * -double(length / 2))};
}

void StretchWipeRow(const WipeContext& context, int32_t row, double scale) {
    const CIntPoint stretch = StretchedSize(context, scale, true);
    const CIntPoint size{stretch.x, 1};
    DrawWipeRectScaled(context, CIntRect{0, row, context.width, row + 1}, &size, stretch.y, 0);
}

void StretchWipeColumn(const WipeContext& context, int32_t column, double scale) {
    const CIntPoint stretch = StretchedSize(context, scale, false);
    const CIntPoint size{1, stretch.x};
    DrawWipeRectScaled(context, CIntRect{column, 0, column + 1, context.height}, &size, 0, stretch.y);
}

bool StretchedState(const WipeContext& context, int32_t index, const CIntPoint& stretch, bool rows, CDrawState& state,
                    CIntRect& piece) {
    // As StretchWipeRow and StretchWipeColumn draw a picture's row or
    // column through DrawWipeRectScaled.
    const int32_t length = rows ? context.width : context.height;
    if (length == 0 || context.params->IsColourWipe()) return false;
    const double scale = double(stretch.x) / length;
    if (rows) {
        piece = CIntRect{0, index, context.width, index + 1};
        state = MovedState(*context.params, stretch.y, 0, scale, 1.0);
    } else {
        piece = CIntRect{index, 0, index + 1, context.height};
        state = MovedState(*context.params, 0, stretch.y, 1.0, scale);
    }
    return true;
}

CIntRect InverseMapRectBounds(const CDrawState& state, const CIntRect& rect) {
    double left, top, right, bottom;
    if (state.translateOnly) {
        left = rect.left - state.m[2][0];
        top = rect.top - state.m[2][1];
        right = rect.right - state.m[2][0];
        bottom = rect.bottom - state.m[2][1];
    } else {
        const double xs[2] = {double(rect.left), double(rect.right)};
        const double ys[2] = {double(rect.top), double(rect.bottom)};
        left = top = INFINITY;
        right = bottom = -INFINITY;
        for (double x : xs)
            for (double y : ys) {
                CVector2 point{x, y};
                state.InverseTransformPoint(point);
                left = std::min(left, point.x);
                right = std::max(right, point.x);
                top = std::min(top, point.y);
                bottom = std::max(bottom, point.y);
            }
    }
    return CIntRect{SaturatedTrunc(std::floor(left)), SaturatedTrunc(std::floor(top)), SaturatedTrunc(std::ceil(right)),
                    SaturatedTrunc(std::ceil(bottom))};
}

void TransformPointD(const CDrawState& state, double& x, double& y) {
    if (state.translateOnly) {
        x += state.m[2][0];
        y += state.m[2][1];
        return;
    }
    const CVector2 point = state.CMatrix3::TransformPoint(CVector2{x, y});
    x = point.x;
    y = point.y;
}

int32_t SineIndex(double angle) {
    const double steps = angle * kStepsPerRadian;
    if (!(steps == steps)) return 0;
    // Far beyond any angle a pattern uses; reduce exactly before converting.
    const double reduced = std::fabs(steps) < 4.0e18 ? steps : std::fmod(steps, 4096.0);
    return int32_t(int64_t(reduced) & (kAngleSteps - 1));
}

double FastSin(double angle) { return g_sineTable[SineIndex(angle)]; }
double FastCos(double angle) { return g_sineTable[SineIndex(angle) + 1024]; }

double wipe_detail::SinAt(int32_t index) { return g_sineTable[index & (kAngleSteps - 1)]; }
double wipe_detail::CosAt(int32_t index) { return g_sineTable[(index & (kAngleSteps - 1)) + 1024]; }
