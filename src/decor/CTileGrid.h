#pragma once
#include "core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a frame must be repainted, as a grid of tiles over a surface (the
// stage's off-screen picture, or the picture a kind renders its subtree
// into). Marks are collected per tile, tiles hidden by opaque decors stop
// taking marks, and BuildDirtyRects merges the tiles into rectangles.
class CTileGrid {
public:
    struct CCell {
        CIntRect rect;      // the tile cut to the surface
        CIntRect dirty;     // union of what was marked in the tile
        CIntRect remaining; // the part not yet known to be covered opaque
        bool fullyDirty = false;
        bool covered = false;
    };

    void Init(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight);
    void Reset();
    void MarkAll();
    void MarkRect(const CIntRect& rect);
    // An opaque decor covers `rect`: covered tiles, and the covered band of
    // a tile's remaining area, take no more marks this frame.
    void MarkCovered(const CIntRect& rect);
    // Covers `rects` in order, as MarkCovered one by one (a resting
    // subtree replays its covers each frame). They are held as one run:
    // a mark outside the run's bounds passes it by at once.
    void MarkCoveredList(const std::vector<CIntRect>& rects) { MarkCoveredRun(rects.data(), rects.size()); }
    void MarkCoveredRun(const CIntRect* rects, size_t count) { MarkCoveredRun(rects, count, BoundsOf(rects, count)); }
    // The same, with the union of the non-empty rects already known.
    void MarkCoveredRun(const CIntRect* rects, size_t count, const CIntRect& bounds);
    // The union of the non-empty rects (empty when none is).
    static CIntRect BoundsOf(const CIntRect* rects, size_t count);
    // Merges runs of dirty tiles: horizontally into the rightmost cell,
    // then vertically into the lower cell. The non-empty dirty rects of
    // the cells are then the frame's rectangles.
    void BuildDirtyRects();

    bool IsClean() const { return m_clean; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::vector<CCell>& GetCells() const {
        ApplyHeldCovers();
        return m_cells;
    }
    const CCell& GetCell(int32_t column, int32_t row) const { return GetCells()[static_cast<size_t>(row * m_columns + column)]; }
    // The non-empty dirty rects in cell order.
    void GetDirtyRects(std::vector<CIntRect>& rects) const;
    // Records every non-empty rect marked and covered from now on (null
    // stops); checks and diagnostics compare them with the merged rects.
    void SetMarkLog(std::vector<CIntRect>* marks, std::vector<CIntRect>* covers) {
        m_markLog = marks;
        m_coverLog = covers;
    }

    // Records the non-empty covers from now on into `record` (null stops);
    // answers the record taken before.
    std::vector<CIntRect>* SetCoverRecord(std::vector<CIntRect>* record) {
        std::vector<CIntRect>* before = m_coverRecord;
        m_coverRecord = record;
        return before;
    }

private:
    // Where a rect lies on the tiles: [c0, c1) x [r0, r1) touched, the tiles
    // from ic0/ir0 up to ic1/ir1 held whole (and a last cut tile when the
    // rect reaches its edge: right and bottom are the rect cut to the
    // surface).
    struct CSpan {
        int32_t right = 0, bottom = 0;
        int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        int32_t ic0 = 0, ic1 = 0, ir0 = 0, ir1 = 0;
    };
    // Covers not yet put into the cells they touch: m_heldRects[begin,
    // end), whose bounds reach the tiles of `span`.
    struct CHeldRun {
        uint32_t begin = 0;
        uint32_t end = 0;
        CSpan span;
    };

    // False when the rect misses the surface.
    bool SpanOf(const CIntRect& r, CSpan& span) const;
    static bool HoldsCell(const CSpan& span, const CCell& cell, int32_t column, int32_t row) {
        return column >= span.ic0 && (column < span.ic1 || cell.rect.right <= span.right) && row >= span.ir0 &&
               (row < span.ir1 || cell.rect.bottom <= span.bottom);
    }
    // What a cover does to one open cell it touches.
    static void CoverCell(CCell& cell, const CIntRect& r, bool inside);
    // Puts the held covers into one cell, in the order they came.
    void CatchUpCell(size_t index, int32_t column, int32_t row) const;
    // Puts every held cover into its cells (before the cells are read).
    void ApplyHeldCovers() const;
    void Hold(const CIntRect* rects, size_t count, const CIntRect& bounds);

    std::vector<int32_t> m_columnFloor;
    std::vector<int32_t> m_columnCeil;
    std::vector<int32_t> m_rowFloor;
    std::vector<int32_t> m_rowCeil;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_tileWidth = 1;
    int32_t m_tileHeight = 1;
    bool m_clean = true;   // nothing marked dirty
    bool m_touched = false; // covers changed cells since the last reset
    // Cells fully dirty or covered: they take no marks. Counted as the
    // held covers reach the cells.
    mutable size_t m_closedCells = 0;
    mutable std::vector<CCell> m_cells;
    // Covers are held back until a mark reaches one of their tiles or the
    // cells are read: most covers of a frame (a resting scene's, the ones
    // below the last change) never meet a mark, and a reset drops them.
    // m_held[i] is run number m_heldBase + i since the reset; a cell has
    // taken every run numbered below m_heldFrom[cell].
    mutable std::vector<CHeldRun> m_held;
    mutable std::vector<CIntRect> m_heldRects;
    mutable std::vector<uint32_t> m_heldFrom;
    mutable uint32_t m_heldBase = 0;
    std::vector<CIntRect>* m_markLog = nullptr;
    std::vector<CIntRect>* m_coverLog = nullptr;
    std::vector<CIntRect>* m_coverRecord = nullptr;
};
