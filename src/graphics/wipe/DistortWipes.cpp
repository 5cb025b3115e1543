// Tensile, turn, stretch, wave and mosaic wipes: the picture drawn displaced
// or stretched rather than cut.
#include "graphics/draw/DrawGeometry.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitClip.h"
#include "graphics/pixel/BlitGeometry.h"
#include "graphics/pixel/PixelPaths.h"
#include "graphics/pixel/PixelTypes.h"
#include "graphics/wipe/WipePatterns.h"
#include "graphics/wipe/WipeDrawing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

using namespace wipe_detail;

namespace {

enum class Edge { Up, Down, Left, Right };

// The picture is cut at an edge moving inwards and its last line of pixels
// is stretched over the rest, far past the destination's edge.
void DrawTensile(WipeContext& c, const WipeParams& p, Edge edge) {
    const CImage& dest = *p.destination;
    const int32_t destW = dest.HasPixels() ? dest.GetWidth() : 0;
    const int32_t destH = dest.HasPixels() ? dest.GetHeight() : 0;
    const int32_t w = c.width, h = c.height, ox = c.originX, oy = c.originY;
    const bool across = edge == Edge::Left || edge == Edge::Right;
    const int32_t length = across ? w : h;
    const int32_t kept = int32_t(Trunc((1 - p.progress) * length));
    CIntRect piece, line;
    CIntPoint size;
    double dx = 0, dy = 0;
    switch (edge) {
    case Edge::Right:
        piece = {0, 0, kept, h};
        line = {std::max(kept, 0) + ox, oy, std::min(kept + 1, w) + ox, h + oy};
        size = {destW - kept + 10000, h};
        dx = kept;
        break;
    case Edge::Left: {
        const int32_t e = w - kept;
        piece = {e, 0, w, h};
        line = {std::max(e - 1, 0) + ox, oy, std::min(e, w) + ox, h + oy};
        size = {e + 10000, h};
        dx = -10000;
        break;
    }
    case Edge::Down:
        piece = {0, 0, w, kept};
        line = {ox, std::max(kept, 0) + oy, w + ox, std::min(kept + 1, h) + oy};
        size = {w, destH - kept + 10000};
        dy = kept;
        break;
    case Edge::Up: {
        const int32_t e = h - kept;
        piece = {0, e, w, h};
        line = {ox, std::max(e - 1, 0) + oy, w + ox, std::min(e, h) + oy};
        size = {w, e + 10000};
        dy = -10000;
        break;
    }
    }
    if (!piece.IsEmpty()) DrawWipeRectScaled(c, piece, nullptr, 0, 0);
    DrawWipeSourceScaled(c, size, line, dx, dy);
}

// Draws `gathered` (its rectangle `part`, or all of it) with its top-left
// corner at the local point (left, top).
void DrawGathered(const WipeParams& p, const CImage& gathered, int32_t left, int32_t top, double scale,
                  const CIntRect* part = nullptr) {
    CTransformBlock move(left, top, 1.0, scale, scale, 0);
    CDrawState placed = p.state;
    placed.Compose(move.GetDrawState());
    DrawImage(*p.destination, gathered, placed, part, p.mode, false, false, false, p.colour, p.tintMode, p.kind,
              p.clip ? &*p.clip : nullptr, nullptr);
}

// The context's picture for gathered pixels at the size asked, made anew
// only when the size changes; null when it cannot be made.
CImage* GatheredPicture(WipeContext& c, int32_t width, int32_t height, bool alphaSignificant) {
    CImage& picture = c.gathered;
    if (picture.GetWidth() != width || picture.GetHeight() != height) {
        if (picture.Create(width, height) != 0) return nullptr;
    }
    picture.SetAlphaSignificant(alphaSignificant);
    return &picture;
}

// The turned columns [from, to) whose source columns are `sources` (−1 for
// none), each drawn whole where it lands.
void DrawTurnColumnsGathered(WipeContext& c, const std::vector<int32_t>& sources, int32_t from) {
    CColumnReads& reads = c.reads;
    reads.Reset(from, sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i] >= 0) reads.Set(i, 0, c.height, c.originX + sources[i], c.originY * 65536, 65536);
    DrawColumnReads(c);
}

// The picture turning about its centre line: each column (row) of the area
// shows the source column (row) that the turn brings there.
void DrawTurn(WipeContext& c, const WipeParams& p, bool columns) {
    const int32_t length = columns ? c.width : c.height;
    const double centre = (length - 1) * 0.5;
    const double k = -CosAt(int32_t(Trunc(4096 * p.progress)) & 4095);
    // Seen edge-on: the table's cosine there is only about 1e-16.
    if (std::fabs(k) < 1e-9) return;
    const int32_t from = columns ? c.areaLeft : c.areaTop, to = columns ? c.areaRight : c.areaBottom;
    auto sourceOf = [&](int32_t x) {
        const double s = std::floor((centre - x) / k + centre + 0.5);
        return s >= 0 && s < length ? int32_t(s) : -1;
    };
    // One-pixel columns drawn one by one cost a call per pixel of height:
    // where allowed they are gathered into one picture.
    if (columns && from < to && CanGatherPieces(c, p)) {
        std::vector<int32_t>& sources = c.words;
        sources.resize(size_t(to - from));
        for (int32_t x = from; x < to; ++x) sources[size_t(x - from)] = sourceOf(x);
        DrawTurnColumnsGathered(c, sources, from);
        return;
    }
    for (int32_t x = from; x < to; ++x) {
        const int32_t source = sourceOf(x);
        if (source < 0) continue;
        if (columns) DrawWipeRect(c, CIntRect{source, 0, source + 1, c.height}, x - source, 0);
        else DrawWipeRect(c, CIntRect{0, source, c.width, source + 1}, 0, x - source);
    }
}

// Where a stretched row or column lands and how the drawing loops sample
// it: the destination rectangle (one row or one column tall or wide), the
// source pixel at its top-left corner (its column as the scaled set-up
// gives it, its row held to the picture), and the 16.16 starts and steps
// along both axes (whole pixels where it keeps its length and is only
// moved).
struct StretchedPiece {
    CIntRect dest;
    int32_t sourceLeft = 0, sourceTop = 0, startX = 0, startY = 0, stepX = 0, stepY = 0;
};

bool MapStretched(const WipeContext& c, const WipeParams& p, int32_t index, const CIntPoint& stretch, bool rows,
                  StretchedPiece& out) {
    CDrawState state;
    CIntRect piece;
    if (!StretchedState(c, index, stretch, rows, state, piece)) return false;
    const CLoopRects rects(p.sourceRect ? &*p.sourceRect : nullptr, p.clip ? &*p.clip : nullptr, &piece);
    const CImage& source = *p.source;
    if (state.IsUnscaled()) {
        CUnscaledDraw u;
        if (!PrepareUnscaledDraw(*p.destination, state, source, rects.source, rects.dest, rects.local, u)) return false;
        // The visible part of the source rectangle, drawn from (u.x, u.y).
        const int32_t left = std::max(u.clip.left, u.x), top = std::max(u.clip.top, u.y);
        const int32_t right = std::min(u.clip.right, u.x + (u.sourceRect.right - u.sourceRect.left));
        const int32_t bottom = std::min(u.clip.bottom, u.y + (u.sourceRect.bottom - u.sourceRect.top));
        out.dest = {left, top, right, bottom};
        out.sourceLeft = u.sourceRect.left + (left - u.x);
        out.sourceTop = u.sourceRect.top + (top - u.y);
        out.startX = 0;
        // (Wraps past 32767 rows, where positions no longer fit 16.16.)
        out.startY = int32_t(uint32_t(out.sourceTop) << 16);
        out.stepX = out.stepY = 1 << 16;
    } else {
        CScaledDraw sd;
        if (!PrepareScaledDraw(*p.destination, state, source, rects.source, rects.dest, rects.local, sd)) return false;
        ScaledBlit b;
        if (!SetupScaledBlit(&sd.destRect, &sd.sourceRect, PixelSurface(*p.destination), PixelSurface(source),
                             &sd.clip, b))
            return false;
        out.dest = {b.dest.left, b.dest.top, b.dest.right, b.dest.bottom};
        out.sourceLeft = b.source.left;
        out.sourceTop = std::clamp(b.startY >> 16, 0, source.GetHeight() - 1);
        out.startX = b.startX;
        out.startY = b.startY;
        out.stepX = b.stepX;
        out.stepY = b.stepY;
    }
    const int32_t across = rows ? out.dest.bottom - out.dest.top : out.dest.right - out.dest.left;
    const int32_t along = rows ? out.dest.right - out.dest.left : out.dest.bottom - out.dest.top;
    return across == 1 && along > 0;
}

// Where a stretched column lands and which source pixels it shows: the
// destination column and rows [top, bottom), the source column, and the
// source row of destination row r, (startY + (r - top) stepY) >> 16 held
// to the picture, as the drawing loops step. Under a whole-pixel
// translation, a column that keeps its height is only moved.
struct StretchedColumn {
    int32_t destX = 0, top = 0, bottom = 0, sourceX = 0, startY = 0, stepY = 0;
};

bool MapStretchedColumn(const WipeContext& c, const WipeParams& p, int32_t x, const CIntPoint& stretch,
                        StretchedColumn& out) {
    StretchedPiece piece;
    if (!MapStretched(c, p, x, stretch, false, piece)) return false;
    out = {piece.dest.left, piece.dest.top, piece.dest.bottom, std::clamp(piece.sourceLeft, 0, p.source->GetWidth() - 1),
           piece.startY, piece.stepY};
    return true;
}

// Starts a draw's use of a table of mappings kept per thread by size:
// grows it to at least `size` entries and moves the stamp on, so that
// entries of earlier draws no longer count (all are cleared when the stamp
// wraps round).
template <class Kept>
void StartKept(std::vector<Kept>& table, uint32_t& stamp, size_t size) {
    table.resize(std::max(table.size(), size));
    if (++stamp == 0) {
        for (Kept& kept : table) kept.stamp = 0;
        stamp = 1;
    }
}

// A column's mapping kept for the columns of the same size (see
// DrawStretchedColumnsGathered): the local column it was made for.
struct KeptColumn {
    uint32_t stamp = 0;
    int32_t move = 0, x = 0;
    StretchedColumn column;
};

// The stretched columns of the area gathered: each destination pixel gets
// the source pixel its column's draw would give it.
void DrawStretchedColumnsGathered(WipeContext& c, const WipeParams& p, double sign) {
    // Kept per thread from draw to draw, at their largest.
    static thread_local std::vector<StretchedColumn> t_columns;
    static thread_local std::vector<KeptColumn> t_bySize;
    static thread_local uint32_t t_stamp = 0;
    std::vector<StretchedColumn>& columns = t_columns;
    columns.clear();
    // Under a whole-pixel translation, columns of the same height and move
    // are drawn with the same state and differ only in where they stand:
    // one column's mapping serves the others, shifted, where they stand
    // inside the destination and the clip (the only other thing that can
    // keep a column from drawing). Where positions of 16.16 steps reach
    // past 32767 pixels each column is mapped on its own.
    const int32_t moveX = int32_t(p.state.m[2][0]), moveY = int32_t(p.state.m[2][1]);
    const CImage& dest = *p.destination;
    const int64_t firstX = std::max<int64_t>(p.clip ? p.clip->left : 0, 0);
    const int64_t endX = std::min<int64_t>(p.clip ? p.clip->right : INT64_MAX, dest.GetWidth());
    const bool keep = c.width <= 32767 && c.height <= 32767;
    if (keep) StartKept(t_bySize, t_stamp, size_t(2) * size_t(c.height) + 2);
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (int32_t x = c.areaLeft; x < c.areaRight; ++x) {
        const CIntPoint stretch =
            StretchedSize(c, 1 + sign * p.progress * SinAt(SineIndex(x * M_PI / c.width)), false);
        StretchedColumn column;
        KeptColumn* kept = keep && stretch.x >= 0 && stretch.x < int32_t(t_bySize.size())
                               ? &t_bySize[size_t(stretch.x)]
                               : nullptr;
        if (kept && kept->stamp == t_stamp && kept->move == stretch.y) {
            const int64_t at = int64_t(x) + moveX;
            if (at < firstX || at >= endX) continue;
            column = kept->column;
            column.destX += x - kept->x;
            column.sourceX += x - kept->x;
        } else {
            if (!MapStretchedColumn(c, p, x, stretch, column)) continue;
            // Kept where it shows its own source column unmoved.
            if (kept && column.destX == int64_t(x) + moveX && column.sourceX == c.originX + x)
                *kept = KeptColumn{t_stamp, stretch.y, x, column};
        }
        columns.push_back(column);
        left = std::min(left, column.destX);
        right = std::max(right, column.destX + 1);
    }
    if (columns.empty()) return;
    // Where each column lands, in local pixels (the translation is whole).
    CColumnReads& reads = c.reads;
    reads.Reset(left - moveX, size_t(right - left));
    for (const StretchedColumn& column : columns)
        reads.Set(size_t(column.destX - left), column.top - moveY, column.bottom - moveY, column.sourceX,
                  column.startY, column.stepY);
    DrawColumnReads(c);
}

// Where a stretched row lands and which source pixels it shows: the
// destination row, columns [left, right), the source row, and destination
// column left + i shows source column clamp(sourceLeft + ((startX + i
// stepX) >> 16)), as the drawing loops step.
struct StretchedRow {
    int32_t destY = 0, left = 0, right = 0, sourceY = 0, sourceLeft = 0, startX = 0, stepX = 0;
};

bool MapStretchedRow(const WipeContext& c, const WipeParams& p, int32_t y, const CIntPoint& stretch,
                     StretchedRow& out) {
    StretchedPiece piece;
    if (!MapStretched(c, p, y, stretch, true, piece)) return false;
    out = {piece.dest.top,   piece.dest.left, piece.dest.right, piece.sourceTop,
           piece.sourceLeft, piece.startX,    piece.stepX};
    return true;
}

// A row's mapping kept for the rows of the same length and move.
struct KeptRow {
    uint32_t stamp = 0;
    int32_t move = 0;
    StretchedRow row;
};

// The stretched rows of the area gathered: each destination pixel gets the
// source pixel its row's draw would give it. Rows of the same length and
// move sample the same columns: one row's mapping and columns serve the
// next rows alike, on their own rows (each row lies in the clip's rows when
// it is asked for).
void DrawStretchedRowsGathered(WipeContext& c, const WipeParams& p, double sign) {
    // Kept per thread from draw to draw, at their largest: the columns of
    // the last row mapped, and each length's mapping (as for the columns).
    static thread_local std::vector<int32_t> t_columns;
    static thread_local std::vector<KeptRow> t_bySize;
    static thread_local uint32_t t_stamp = 0;
    const CImage& source = *p.source;
    const int32_t moveX = int32_t(p.state.m[2][0]), moveY = int32_t(p.state.m[2][1]);
    const bool keep = c.width <= 32767 && c.height <= 32767;
    if (keep) StartKept(t_bySize, t_stamp, size_t(2) * size_t(c.width) + 2);
    const ColumnTableFn table = GetColumnTable(GetVectorLevel());
    const ColumnCopyFn copy = GetColumnCopy(GetVectorLevel());
    bool known = false;
    CIntPoint knownStretch;
    StretchedRow knownRow;
    // Columns far past any destination: the region cuts them.
    const CIntRect grid{-(INT32_MAX / 4), c.areaTop, INT32_MAX / 4, c.areaBottom};
    DrawGatheredRows(c, grid, 1,
                     [&](int32_t top, int32_t bottom, int32_t left, int32_t right, uint32_t* pixels, uint8_t* marks,
                         size_t width) {
                         const int64_t regionLeft = int64_t(left) + moveX;
                         for (int32_t y = top; y < bottom; ++y, pixels += width) {
                             uint8_t* mark = marks ? marks + size_t(y - top) * width : nullptr;
                             if (mark) std::memset(mark, 0, size_t(right - left));
                             const CIntPoint stretch = StretchedSize(
                                 c, 1 + sign * p.progress * SinAt(SineIndex(y * M_PI / c.height)), true);
                             StretchedRow row;
                             if (known && stretch.x == knownStretch.x && stretch.y == knownStretch.y) {
                                 row = knownRow;
                                 row.destY = y + moveY;
                                 row.sourceY = c.originY + y;
                             } else {
                                 known = false;
                                 KeptRow* kept = keep && stretch.x >= 0 && stretch.x < int32_t(t_bySize.size())
                                                     ? &t_bySize[size_t(stretch.x)]
                                                     : nullptr;
                                 if (kept && kept->stamp == t_stamp && kept->move == stretch.y) {
                                     row = kept->row;
                                     row.destY = y + moveY;
                                     row.sourceY = c.originY + y;
                                 } else {
                                     if (!MapStretchedRow(c, p, y, stretch, row)) continue;
                                     if (kept && row.destY == int64_t(y) + moveY && row.sourceY == c.originY + y)
                                         *kept = KeptRow{t_stamp, stretch.y, row};
                                 }
                                 const int32_t n = row.right - row.left;
                                 if (t_columns.size() < size_t(n)) t_columns.resize(size_t(n));
                                 table(t_columns.data(), n, row.sourceLeft, row.startX, row.stepX,
                                       source.GetWidth() - 1);
                                 // Kept where the row shows its own source row.
                                 known = row.destY == int64_t(y) + moveY && row.sourceY == c.originY + y;
                                 knownStretch = stretch;
                                 knownRow = row;
                             }
                             const int32_t n = row.right - row.left;
                             copy(pixels + (row.left - regionLeft), source.GetRow(row.sourceY), t_columns.data(), n,
                                  source.GetWidth());
                             if (mark) std::memset(mark + (row.left - regionLeft), 1, size_t(n));
                         }
                     });
}

// Whether scaled pieces (stretched columns, mosaic blocks) may be gathered:
// besides CanGatherPieces, the gathered picture is drawn unscaled while the
// pieces are drawn scaled, so the draw must blend alike both ways.
bool CanGatherScaledPieces(const WipeContext& c, const WipeParams& p) {
    return CanGatherPieces(c, p) && DrawImageScaledBlendsAsUnscaled(p.source->IsAlphaSignificant(), p.state, p.mode,
                                                                    p.colour, p.tintMode, p.kind);
}

void DrawStretch(WipeContext& c, const WipeParams& p, bool rows, double sign) {
    if (rows && c.areaTop < c.areaBottom && CanGatherScaledPieces(c, p)) {
        DrawStretchedRowsGathered(c, p, sign);
    } else if (rows) {
        for (int32_t y = c.areaTop; y < c.areaBottom; ++y)
            StretchWipeRow(c, y, 1 + sign * p.progress * SinAt(SineIndex(y * M_PI / c.height)));
    } else if (c.areaLeft < c.areaRight && CanGatherScaledPieces(c, p)) {
        DrawStretchedColumnsGathered(c, p, sign);
    } else {
        for (int32_t x = c.areaLeft; x < c.areaRight; ++x)
            StretchWipeColumn(c, x, 1 + sign * p.progress * SinAt(SineIndex(x * M_PI / c.width)));
    }
}

void DrawWave(WipeContext& c, const WipeParams& p, double turns) {
    for (int32_t j = c.areaTop; j < c.areaBottom; ++j) {
        const int32_t i = SineIndex((j * M_PI / 256 + p.progress * M_PI) * turns);
        const int32_t move = int32_t(Trunc(CosAt(i) * p.progress * 255));
        DrawWipeRect(c, CIntRect{0, j, c.width, j + 1}, move, 0);
    }
}

// At the smallest block size the mosaic is 2 × 2 blocks of one source
// pixel each: a quarter of a million draws for a 1280 × 720 picture. Under a
// whole-pixel translation without smoothing, the blocks that lie wholly
// inside the picture are gathered into one picture of their sample pixels,
// drawn doubled in one draw: the scaled loop maps each pair of destination
// columns (rows) to one of its pixels exactly as it maps a block to its
// sample, through the same loop, so every block gets the pixels of its own
// draw. Returns the block positions drawn (left/top inclusive, right/bottom
// exclusive); the caller draws the other blocks one by one.
CIntRect DrawWholeMosaicBlocks(WipeContext& c, const WipeParams& p, int32_t b, int32_t x0, int32_t y0,
                               int32_t endX, int32_t endY) {
    if (b != 2 || !CanGatherPieces(c, p)) return {};
    const CImage& source = *p.source;
    // The whole blocks among those the pattern walks.
    int32_t left = x0, top = y0;
    while (left < 0) left += b;
    while (top < 0) top += b;
    const int32_t columns = std::max(0, (std::min(endX, c.width - b + 1) - left + b - 1) / b);
    const int32_t rows = std::max(0, (std::min(endY, c.height - b + 1) - top + b - 1) / b);
    if (columns < 2 || rows < 2) return {};
    CImage* samples = GatheredPicture(c, columns, rows, source.IsAlphaSignificant());
    if (!samples) return {};
    for (int32_t j = 0; j < rows; ++j) {
        const uint32_t* from = source.GetRow(top + j * b + b / 2 + c.originY) + c.originX + left + b / 2;
        uint32_t* to = samples->GetRow(j);
        for (int32_t i = 0; i < columns; ++i) to[i] = from[size_t(i) * size_t(b)];
    }
    DrawGathered(p, *samples, left, top, b);
    return {left, top, left + columns * b, top + rows * b};
}

// The mosaic's blocks gathered in bands, each destination pixel given its
// block's sample: blocks start at (x0, y0) and every b pixels, and the area
// up to (endX, endY) lies within them.
void DrawMosaicGathered(WipeContext& c, const WipeParams& p, int32_t b, int32_t x0, int32_t y0, int32_t endX,
                        int32_t endY) {
    const CImage& source = *p.source;
    const int32_t w = c.width, h = c.height;
    const int32_t originX = c.originX, originY = c.originY;
    DrawGatheredRows(c, CIntRect{std::max(x0, 0), std::max(y0, 0), endX, endY}, 1,
                     [&](int32_t top, int32_t bottom, int32_t left, int32_t right, uint32_t* pixels, uint8_t* marks,
                         size_t width) {
                         const size_t n = size_t(right - left);
                         int32_t filledRow = INT32_MIN;
                         if (marks)
                             for (int32_t y = top; y < bottom; ++y) std::memset(marks + size_t(y - top) * width, 1, n);
                         for (int32_t y = top; y < bottom; ++y, pixels += width) {
                             // Rows of one row of blocks are alike.
                             const int32_t by = y0 + (y - y0) / b * b;
                             if (by == filledRow) {
                                 std::memcpy(pixels, pixels - width, n * 4);
                                 continue;
                             }
                             filledRow = by;
                             const int32_t sy = std::clamp(by + b / 2, 0, h - 1);
                             const uint32_t* from = source.GetRow(originY + sy) + originX;
                             for (int32_t x = left; x < right;) {
                                 const int32_t bx = x0 + (x - x0) / b * b;
                                 const int32_t end = std::min(bx + b, right);
                                 const uint32_t sample = from[std::clamp(bx + b / 2, 0, w - 1)];
                                 std::fill(pixels + (x - left), pixels + (end - left), sample);
                                 x = end;
                             }
                         }
                     });
}

} // namespace

namespace wipe_body {

void TensileLeft(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Left); }
void TensileRight(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Right); }
void TensileUp(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Up); }
void TensileDown(WipeContext& c, const WipeParams& p) { DrawTensile(c, p, Edge::Down); }

void TurnH(WipeContext& c, const WipeParams& p) { DrawTurn(c, p, true); }
void TurnV(WipeContext& c, const WipeParams& p) { DrawTurn(c, p, false); }

void FatH(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, true, 1); }
void FatV(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, false, 1); }
void SlimH(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, true, -1); }
void SlimV(WipeContext& c, const WipeParams& p) { DrawStretch(c, p, false, -1); }

void Wave(WipeContext& c, const WipeParams& p) { DrawWave(c, p, 1); }
void WaveSmall(WipeContext& c, const WipeParams& p) { DrawWave(c, p, 4); }

void Mosaic(WipeContext& c, const WipeParams& p) {
    const int32_t w = c.width, h = c.height, cx = w / 2, cy = h / 2;
    const int32_t b = 2 + int32_t(Trunc(62 * p.progress));
    const int32_t x0 = ((c.areaLeft - cx) / b - 1) * b + cx;
    const int32_t y0 = ((c.areaTop - cy) / b - 1) * b + cy;
    // Blocks from the area's far edge on cannot reach the clip.
    const int32_t endX = std::min(w, c.areaRight), endY = std::min(h, c.areaBottom);
    auto drawBlock = [&](int32_t bx, int32_t by) {
        const int32_t sy = std::min(std::max(by + b / 2, 0), h - 1);
        const int32_t sx = std::min(std::max(bx + b / 2, 0), w - 1);
        const CIntRect block{std::max(bx, 0), std::max(by, 0), std::min(bx + b, w), std::min(by + b, h)};
        if (block.IsEmpty()) return;
        const CIntRect sample{sx + c.originX, sy + c.originY, sx + c.originX + 1, sy + c.originY + 1};
        DrawWipeSourceScaled(c, CIntPoint{block.right - block.left, block.bottom - block.top}, sample, block.left,
                             block.top);
    };
    // Blocks beyond the smallest are gathered whole where allowed (the
    // smallest are drawn doubled, below).
    if (b > 2 && endX > 0 && endY > 0 && CanGatherScaledPieces(c, p)) {
        DrawMosaicGathered(c, p, b, x0, y0, endX, endY);
        return;
    }
    const CIntRect whole = DrawWholeMosaicBlocks(c, p, b, x0, y0, endX, endY);
    for (int32_t by = y0; by < endY; by += b) {
        const bool wholeRow = by >= whole.top && by < whole.bottom;
        for (int32_t bx = x0; bx < endX; bx += b) {
            if (wholeRow && bx == whole.left) bx = whole.right; // drawn already
            if (bx < endX) drawBlock(bx, by);
        }
    }
}

} // namespace wipe_body
