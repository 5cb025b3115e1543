#pragma once
// The stage's frame over a decor tree, as the benchmarks drive it: mark,
// merge, collect front to back, paint back to front over the background,
// commit. `all` repaints the whole picture.
#include "decor/CDecorNode.h"
#include "decor/CRenderList.h"
#include "decor/CTileGrid.h"
#include "graphics/draw/CDrawState.h"
#include "HeldPictureSurface.h"
#include "graphics/image/CImage.h"

#include <random>

inline void RunDecorFramePass(CDecorNode& root, CTileGrid& grid, CRenderList& list, CImage& target,
                              uint32_t background, bool all) {
    const CDrawState identity;
    root.BeginFrame();
    root.PrepareDraw(identity);
    grid.Reset();
    if (all) grid.MarkAll();
    root.MarkDirtyTiles(grid, identity, nullptr, true);
    grid.BuildDirtyRects();
    if (!grid.IsClean()) {
        list.Clear();
        for (const CTileGrid::CCell& cell : grid.GetCells()) {
            const CIntRect& r = cell.dirty;
            if (r.IsEmpty()) continue;
            list.AddOpenRect(r);
            target.FillRect(r.left, r.top, r.right, r.bottom, background);
        }
        root.CollectDraws(identity, list, nullptr);
        list.DrawAll(target, kComposeNormal);
    }
    root.CommitDirty();
}

// A surface over a picture of its own, of random pixels with alpha.
class CBenchSprite : public CHeldPictureSurface {
public:
    CBenchSprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode, bool smooth, std::mt19937& random)
        : CHeldPictureSurface(x, y, mode, smooth) {
        (void)m_picture.CreateForOverwrite(w, h);
        for (int row = 0; row < h; ++row) {
            uint32_t* line = m_picture.GetRow(row);
            for (int column = 0; column < w; ++column) line[column] = random();
        }
        m_picture.SetAlphaSignificant(true);
    }
    // It keeps one picture and does nothing per frame of its own.
    bool IsAtRest() const override { return IsSurfaceAtRest(); }
};
