/*
 * Draws a picture or a colour area through a grid of cells whose corners slide from one set of
 * offsets to another. OnBegin loads both offset lists, and ComputeMesh turns them into vertex
 * positions for a given size and the current progress. The mesh and its bounds are cached in
 * mutable members, so the const query GetDrawRect and the two paint methods share one computation.
 * Painting then maps each cell's corners through the draw state and hands it over as a
 * four-cornered polygon.
 */
#include "stage/transitions/CMapTransformTransition.h"

#include "core/CFile.h"
#include "core/ErrorBox.h"
#include "decor/CRectList.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/Polygons.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>

namespace {
// 16.16 of a pixel coordinate, truncated; coordinates far outside any
// picture are held where the product still fits.
int32_t ToFixed(double value) {
    // NaN is the one value unequal to itself. It has to go before the cast, since converting it to
    // an integer is undefined.
    if (!(value == value)) return 0;
    // 1.5 becomes 98304. The limit 32767 gives 2147418112, just inside the 32-bit range.
    return static_cast<int32_t>(std::clamp(value, -32767.0, 32767.0) * 65536.0);
}

int32_t ClampToInt(double value) {
    // As in ToFixed, NaN must not reach the cast; other values are held at the 32-bit limits.
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// The grid position of vertex `index` of `count` along a side of `size`.
int64_t GridPosition(int32_t index, int32_t size, int32_t count) {
    // The count includes both edges, so 5 vertices over 100 pixels stand at 0, 25, 50, 75 and 100.
    // The count must be at least 2 or this divides by zero, and the product is taken in 64 bits to
    // avoid overflow.
    return static_cast<int64_t>(index) * size / (count - 1);
}
} // namespace

CMapTransformTransition::CMapTransformTransition(const CPath& beginMap, const CPath& endMap, uint32_t time,
                                                 EasingFunction easing)
    : CTransitionCommand(time, easing, 0.0, 1.0), m_beginMap(beginMap), m_endMap(endMap) {}

// Copies the paths but not the loaded offsets or the mesh, which OnBegin fills for the copy.
CMapTransformTransition::CMapTransformTransition(const CMapTransformTransition& other)
    : CTransitionCommand(other), m_beginMap(other.m_beginMap), m_endMap(other.m_endMap) {}

void CMapTransformTransition::ReadMap(const CPath& path, std::vector<CMeshOffset>& offsets) {
    std::vector<uint8_t> buffer;
    // An empty path gets error code 1 without touching the file system, so it ends in the same
    // load error as a failed read.
    const int code = path.IsEmpty() ? 1 : LoadFileToBuffer(buffer, path, true);
    if (code != 0) ThrowLoadError(kMeshMapSource, 314, static_cast<uint32_t>(code));
    const std::string text(buffer.begin(), buffer.end());
    // Both maps are read against the same m_columns and m_rows. ComputeMesh indexes both offset
    // lists by that one grid, so each must hold an entry for every vertex.
    ParseMeshMap(text, m_columns, m_rows, offsets);
}

void CMapTransformTransition::OnBegin() {
    // Marks the cached mesh as stale, so positions from an earlier run are not reused with the
    // newly read offsets.
    m_meshProgress = -1.0;
    m_columns = 0;
    m_rows = 0;
    ReadMap(m_beginMap, m_beginOffsets);
    ReadMap(m_endMap, m_endOffsets);
    Step(0);
}

void CMapTransformTransition::ComputeMesh(int32_t width, int32_t height) const {
    const double p = m_progress;
    // Progress and size are the whole cache key. The offsets are not part of it, which is why
    // OnBegin resets the stored progress.
    if (m_meshProgress == p && m_meshWidth == width && m_meshHeight == height) return;
    m_meshProgress = p;
    m_meshWidth = width;
    m_meshHeight = height;
    m_mesh.assign(m_beginOffsets.size(), CMeshOffset{});
    m_meshBounds = CIntRect{};
    // Fewer than two vertices along a side form no cell and would make GridPosition divide by
    // zero. The bounds are left empty and the paint loops find nothing to draw.
    if (m_columns < 2 || m_rows < 2) return;
    for (int32_t j = 0; j < m_rows; ++j) {
        const int64_t gy = GridPosition(j, height, m_rows);
        for (int32_t k = 0; k < m_columns; ++k) {
            const size_t i = static_cast<size_t>(j) * m_columns + k;
            const int64_t gx = GridPosition(k, width, m_columns);
            const CMeshOffset& b = m_beginOffsets[i];
            const CMeshOffset& e = m_endOffsets[i];
            CMeshOffset& vertex = m_mesh[i];
            // Grid position plus the interpolated offset: at grid 25 with offsets 4 and 14 and
            // progress 0.5, the vertex is at 5 + 25 + 4 = 34. Working in double keeps the
            // difference of two large offsets from overflowing.
            vertex.x = ClampToInt(std::trunc(p * (double(e.x) - b.x) + double(gx) + b.x));
            vertex.y = ClampToInt(std::trunc(p * (double(e.y) - b.y) + double(gy) + b.y));
            // Right and bottom edges are exclusive, so each vertex counts as one pixel and the
            // outermost ones fall inside the bounds. At INT32_MAX the extra pixel is left off, as
            // adding it would overflow.
            const CIntRect dot{vertex.x, vertex.y, vertex.x == INT32_MAX ? vertex.x : vertex.x + 1,
                               vertex.y == INT32_MAX ? vertex.y : vertex.y + 1};
            m_meshBounds = UnionRect(m_meshBounds, dot);
        }
    }
}

const std::vector<CMeshOffset>& CMapTransformTransition::GetMesh(int32_t width, int32_t height) const {
    ComputeMesh(width, height);
    return m_mesh;
}

void CMapTransformTransition::GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const {
    ComputeMesh(width, height);
    rect = m_meshBounds;
}

void CMapTransformTransition::CellCorners(int32_t column, int32_t row, const CDrawState& state,
                                          FixedPoint corners[4]) const {
    // Corners run top left, top right, bottom right, bottom left. Paint lists its texture points
    // in the same order, and changing one without the other would twist the picture. The mesh must
    // have been computed before this call.
    const size_t at[4] = {static_cast<size_t>(row) * m_columns + column,
                          static_cast<size_t>(row) * m_columns + column + 1,
                          static_cast<size_t>(row + 1) * m_columns + column + 1,
                          static_cast<size_t>(row + 1) * m_columns + column};
    for (int i = 0; i < 4; ++i) {
        double x = m_mesh[at[i]].x, y = m_mesh[at[i]].y;
        if (state.translateOnly) {
            x += state.m[2][0];
            y += state.m[2][1];
        } else {
            state.TransformPoint(x, y);
        }
        corners[i] = FixedPoint{ToFixed(x), ToFixed(y)};
    }
}

void CMapTransformTransition::Paint(CImage& target, const CImage& picture, const CDrawState& state,
                                    const CIntRect* sourceRect, const CIntRect& clip, int32_t blendMode, bool smooth,
                                    uint32_t tintColor, int32_t tintMode, int32_t composition) {
    (void)tintColor, (void)tintMode;
    const int32_t w = sourceRect ? sourceRect->right - sourceRect->left : picture.GetWidth();
    const int32_t h = sourceRect ? sourceRect->bottom - sourceRect->top : picture.GetHeight();
    if (!picture.HasPixels() || w <= 0 || h <= 0) return;
    ComputeMesh(w, h);
    if (m_mesh.empty()) return;
    // Rounds to the nearest level: opacity 0.5 gives 127.5, which becomes 128.
    const int32_t alpha = static_cast<int32_t>(std::floor(std::clamp(state.opacity, 0.0, 1.0) * 255 + 0.5));
    for (int32_t j = 0; j + 1 < m_rows; ++j) {
        const int64_t sy0 = GridPosition(j, h, m_rows) * 65536;
        // Ends one 16.16 unit before the next cell's start, so neighbouring cells do not share a
        // texture position. With height 100 and 5 rows the first cell runs from 0 to 1638399.
        const int64_t sy1 = GridPosition(j + 1, h, m_rows) * 65536 - 1;
        for (int32_t k = 0; k + 1 < m_columns; ++k) {
            const int64_t sx0 = GridPosition(k, w, m_columns) * 65536;
            const int64_t sx1 = GridPosition(k + 1, w, m_columns) * 65536 - 1;
            FixedPoint corners[4];
            CellCorners(k, j, state, corners);
            const FixedPoint texture[4] = {{int32_t(sx0), int32_t(sy0)},
                                           {int32_t(sx1), int32_t(sy0)},
                                           {int32_t(sx1), int32_t(sy1)},
                                           {int32_t(sx0), int32_t(sy1)}};
            if (smooth)
                DrawImagePolygonSmooth(target, corners, &clip, picture, texture, alpha, blendMode, composition);
            else
                DrawImagePolygon(target, corners, &clip, picture, texture, alpha, blendMode, composition);
        }
    }
}

void CMapTransformTransition::PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width,
                                         int32_t height, const CIntRect& clip, int32_t blendMode,
                                         int32_t composition) {
    ComputeMesh(width, height);
    if (m_mesh.empty()) return;
    // The colour's own alpha is scaled by the opacity: 128 at opacity 0.5 gives 64. When the
    // result rounds to 0 there is nothing to fill.
    const double alpha = std::floor(double(colour >> 24) * std::clamp(state.opacity, 0.0, 1.0) + 0.5);
    if (alpha <= 0) return;
    // Keeps the colour channels and replaces the alpha byte.
    const uint32_t fill = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
    for (int32_t j = 0; j + 1 < m_rows; ++j) {
        for (int32_t k = 0; k + 1 < m_columns; ++k) {
            FixedPoint corners[4];
            CellCorners(k, j, state, corners);
            FillPolygon(target, corners, &clip, fill, blendMode, composition);
        }
    }
}
