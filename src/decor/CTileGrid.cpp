#include "decor/CTileGrid.h"

#include "decor/CRectList.h"

#include <algorithm>

namespace {
int32_t CeilDiv(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b - 1) / b); }

// floor(x / tile) and ceil(x / tile) for x in 0 ..= size.
void FillTileIndices(std::vector<int32_t>& floors, std::vector<int32_t>& ceils, int32_t size, int32_t tile) {
    floors.resize(static_cast<size_t>(size) + 1);
    ceils.resize(static_cast<size_t>(size) + 1);
    for (int32_t x = 0; x <= size; ++x) {
        floors[static_cast<size_t>(x)] = x / tile;
        ceils[static_cast<size_t>(x)] = CeilDiv(x, tile);
    }
}
} // namespace

void CTileGrid::Init(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_tileWidth = std::max(tileWidth, 1);
    m_tileHeight = std::max(tileHeight, 1);
    m_columns = CeilDiv(m_width, m_tileWidth);
    m_rows = CeilDiv(m_height, m_tileHeight);
    FillTileIndices(m_columnFloor, m_columnCeil, m_width, m_tileWidth);
    FillTileIndices(m_rowFloor, m_rowCeil, m_height, m_tileHeight);
    m_cells.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), CCell());
    const CIntRect surface{0, 0, m_width, m_height};
    for (int32_t row = 0; row < m_rows; ++row) {
        for (int32_t column = 0; column < m_columns; ++column) {
            CCell& cell = m_cells[static_cast<size_t>(row * m_columns + column)];
            cell.rect = IntersectRect({column * m_tileWidth, row * m_tileHeight, (column + 1) * m_tileWidth,
                                       (row + 1) * m_tileHeight},
                                      surface);
            cell.remaining = cell.rect;
        }
    }
    m_clean = true;
    m_touched = false;
    m_closedCells = 0;
    m_held.clear();
    m_heldRects.clear();
    m_heldBase = 0;
    m_heldFrom.assign(m_cells.size(), 0u);
}

void CTileGrid::Reset() {
    if (m_clean && !m_touched) return;
    m_touched = false;
    m_closedCells = 0;
    m_held.clear();
    m_heldRects.clear();
    m_heldBase = 0;
    std::fill(m_heldFrom.begin(), m_heldFrom.end(), 0u);
    for (CCell& cell : m_cells) {
        cell.dirty = CIntRect();
        cell.remaining = cell.rect;
        cell.fullyDirty = false;
        cell.covered = false;
    }
    m_clean = true;
}

void CTileGrid::MarkAll() {
    // The covers before it still narrow the cells' remaining areas.
    ApplyHeldCovers();
    m_clean = false;
    m_closedCells = m_cells.size();
    for (CCell& cell : m_cells) {
        cell.dirty = cell.rect;
        cell.fullyDirty = true;
        cell.covered = true;
    }
}

bool CTileGrid::SpanOf(const CIntRect& r, CSpan& span) const {
    // Only the part on the surface touches tiles. A rect reaching past the
    // right or bottom edge holds the cut last tiles it reaches whole, as
    // its part on the surface does.
    const int32_t left = std::max(r.left, 0), right = std::min(r.right, m_width);
    const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, m_height);
    if (left >= right || top >= bottom) return false;
    span.right = right;
    span.bottom = bottom;
    span.c0 = m_columnFloor[static_cast<size_t>(left)];
    span.c1 = m_columnCeil[static_cast<size_t>(right)];
    span.r0 = m_rowFloor[static_cast<size_t>(top)];
    span.r1 = m_rowCeil[static_cast<size_t>(bottom)];
    span.ic0 = m_columnCeil[static_cast<size_t>(left)];
    span.ic1 = m_columnFloor[static_cast<size_t>(right)];
    span.ir0 = m_rowCeil[static_cast<size_t>(top)];
    span.ir1 = m_rowFloor[static_cast<size_t>(bottom)];
    return true;
}

void CTileGrid::CoverCell(CCell& cell, const CIntRect& r, bool inside) {
    if (inside) {
        cell.covered = true;
        return;
    }
    // A border tile loses the covered band of its remaining area when the
    // band spans the area's whole height (or width) from one side.
    CIntRect& rem = cell.remaining;
    const CIntRect t = IntersectRect(r, rem);
    if (t.IsEmpty()) return;
    if (t.top == rem.top && t.bottom == rem.bottom) {
        if (t.left == rem.left) {
            rem.left = t.right;
        } else if (t.right == rem.right) {
            rem.right = t.left;
        }
    } else if (t.left == rem.left && t.right == rem.right) {
        if (t.top == rem.top) {
            rem.top = t.bottom;
        } else if (t.bottom == rem.bottom) {
            rem.bottom = t.top;
        }
    }
    // A tile whose remaining area is gone is covered whole.
    if (rem.IsEmpty()) {
        rem = CIntRect();
        cell.covered = true;
    }
}

void CTileGrid::CatchUpCell(size_t index, int32_t column, int32_t row) const {
    const uint32_t end = m_heldBase + static_cast<uint32_t>(m_held.size());
    uint32_t& from = m_heldFrom[index];
    if (from >= end) return;
    CCell& cell = m_cells[index];
    for (uint32_t k = std::max(from, m_heldBase); k < end && !(cell.fullyDirty || cell.covered); ++k) {
        const CHeldRun& run = m_held[k - m_heldBase];
        if (column < run.span.c0 || column >= run.span.c1 || row < run.span.r0 || row >= run.span.r1) continue;
        for (uint32_t i = run.begin; i < run.end; ++i) {
            // A cover touches the cell's tile exactly where it meets the
            // cell's rect (the tile cut to the surface): tested in place
            // first, as most covers of a long run miss the cell.
            const CIntRect& r = m_heldRects[i];
            if (r.IsEmpty() || r.left >= cell.rect.right || cell.rect.left >= r.right || r.top >= cell.rect.bottom ||
                cell.rect.top >= r.bottom)
                continue;
            CSpan span;
            if (!SpanOf(r, span)) continue;
            CoverCell(cell, r, HoldsCell(span, cell, column, row));
            if (cell.fullyDirty || cell.covered) {
                ++m_closedCells;
                break;
            }
        }
    }
    from = end;
}

void CTileGrid::ApplyHeldCovers() const {
    if (m_held.empty()) return;
    for (size_t k = 0; k < m_held.size(); ++k) {
        const uint32_t number = m_heldBase + static_cast<uint32_t>(k);
        const CHeldRun& run = m_held[k];
        for (uint32_t i = run.begin; i < run.end; ++i) {
            CSpan span;
            const CIntRect& r = m_heldRects[i];
            if (!SpanOf(r, span)) continue;
            for (int32_t row = span.r0; row < span.r1; ++row) {
                for (int32_t column = span.c0; column < span.c1; ++column) {
                    const size_t index = static_cast<size_t>(row * m_columns + column);
                    CCell& cell = m_cells[index];
                    // A cell a mark caught up has taken this run already.
                    if (m_heldFrom[index] > number || cell.fullyDirty || cell.covered) continue;
                    CoverCell(cell, r, HoldsCell(span, cell, column, row));
                    if (cell.fullyDirty || cell.covered) ++m_closedCells;
                }
            }
        }
    }
    m_heldBase += static_cast<uint32_t>(m_held.size());
    m_held.clear();
    m_heldRects.clear();
}

CIntRect CTileGrid::BoundsOf(const CIntRect* rects, size_t count) {
    CIntRect bounds;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const CIntRect& r = rects[i];
        if (r.IsEmpty()) continue;
        bounds = any ? CIntRect{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)}
                     : r;
        any = true;
    }
    return bounds;
}

void CTileGrid::Hold(const CIntRect* rects, size_t count, const CIntRect& bounds) {
    // A frame's opaque backdrop closes every tile at once; the covers after
    // it, often whole-screen too, then have nothing to reach.
    if (m_closedCells == m_cells.size()) return;
    CHeldRun run;
    if (!SpanOf(bounds, run.span)) return;
    run.begin = static_cast<uint32_t>(m_heldRects.size());
    m_heldRects.insert(m_heldRects.end(), rects, rects + count);
    run.end = static_cast<uint32_t>(m_heldRects.size());
    m_held.push_back(run);
}

void CTileGrid::MarkRect(const CIntRect& r) {
    if (r.IsEmpty()) return;
    m_clean = false;
    if (m_markLog) m_markLog->push_back(r);
    if (m_closedCells == m_cells.size()) return;
    CSpan span;
    if (!SpanOf(r, span)) return;
    // A wide mark takes the held covers all at once: catching its many
    // cells up one by one would look at each cover for each of them.
    constexpr int64_t kCellsCaughtUp = 8;
    const bool one = static_cast<int64_t>(span.c1 - span.c0) * (span.r1 - span.r0) <= kCellsCaughtUp;
    if (!one) ApplyHeldCovers();
    for (int32_t row = span.r0; row < span.r1; ++row) {
        for (int32_t column = span.c0; column < span.c1; ++column) {
            const size_t index = static_cast<size_t>(row * m_columns + column);
            if (one) CatchUpCell(index, column, row);
            CCell& cell = m_cells[index];
            if (cell.fullyDirty || cell.covered) continue;
            // The last column and row are cut to the surface, so a tile can
            // be inside a rect that reaches beyond the surface edge.
            if (HoldsCell(span, cell, column, row)) {
                cell.dirty = UnionRect(cell.dirty, cell.remaining);
                cell.fullyDirty = true;
            } else {
                cell.dirty = UnionRect(cell.dirty, IntersectRect(r, cell.remaining));
                if (cell.dirty == cell.rect) cell.fullyDirty = true;
            }
            if (cell.fullyDirty) ++m_closedCells;
        }
    }
}

void CTileGrid::MarkCovered(const CIntRect& r) { MarkCoveredRun(&r, 1, r); }

void CTileGrid::MarkCoveredRun(const CIntRect* rects, size_t count, const CIntRect& bounds) {
    // Nothing but empty rects.
    if (bounds.IsEmpty()) return;
    // Covers alone give nothing to repaint: the grid stays clean, so a
    // frame without changes paints and presents nothing even with opaque
    // decors on screen; Reset still restores the cells.
    m_touched = true;
    if (m_coverLog || m_coverRecord) {
        for (size_t i = 0; i < count; ++i) {
            const CIntRect& r = rects[i];
            if (r.IsEmpty()) continue;
            if (m_coverLog) m_coverLog->push_back(r);
            if (m_coverRecord) m_coverRecord->push_back(r);
        }
    }
    Hold(rects, count, bounds);
}

void CTileGrid::BuildDirtyRects() {
    if (m_clean) return;
    for (int32_t row = 0; row < m_rows; ++row) {
        for (int32_t column = 0; column + 1 < m_columns; ++column) {
            CIntRect& left = m_cells[static_cast<size_t>(row * m_columns + column)].dirty;
            CIntRect& right = m_cells[static_cast<size_t>(row * m_columns + column + 1)].dirty;
            if (left.IsEmpty() || right.IsEmpty()) continue;
            if (right.left == left.right && right.top == left.top && right.bottom == left.bottom) {
                right.left = left.left;
                left = CIntRect();
            }
        }
    }
    for (int32_t row = 0; row + 1 < m_rows; ++row) {
        for (int32_t column = 0; column < m_columns; ++column) {
            CIntRect& upper = m_cells[static_cast<size_t>(row * m_columns + column)].dirty;
            if (upper.IsEmpty()) continue;
            for (int32_t next = column; next < m_columns; ++next) {
                CIntRect& lower = m_cells[static_cast<size_t>((row + 1) * m_columns + next)].dirty;
                if (lower.IsEmpty()) continue;
                if (lower.top == upper.bottom && lower.left == upper.left && lower.right == upper.right) {
                    lower.top = upper.top;
                    upper = CIntRect();
                    column = next;
                    break;
                }
            }
        }
    }
}

void CTileGrid::GetDirtyRects(std::vector<CIntRect>& rects) const {
    rects.clear();
    if (m_clean) return;
    for (const CCell& cell : m_cells) {
        if (!cell.dirty.IsEmpty()) rects.push_back(cell.dirty);
    }
}
