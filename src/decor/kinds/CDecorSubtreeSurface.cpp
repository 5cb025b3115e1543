#include "decor/kinds/CDecorSubtreeSurface.h"

#include "script/runtime/CDecorAction.h"
#include "core/Saturate.h"
#include "decor/kinds/KindHelpers.h"
#include "graphics/image/CImage.h"

namespace {
constexpr int32_t kPictureTile = 100;

// Adds the parts of `rect` that no rect of the list holds, so that the list
// stays disjoint: each piece is cut by the first rect it meets into the
// bands around it, and the bands go on from the next rect.
void AppendUncovered(std::vector<CIntRect>& rects, const CIntRect& rect) {
    std::vector<std::pair<CIntRect, size_t>> work{{rect, 0}};
    while (!work.empty()) {
        const auto [piece, from] = work.back();
        work.pop_back();
        if (piece.IsEmpty()) continue;
        size_t i = from;
        while (i < rects.size() && IntersectRect(piece, rects[i]).IsEmpty()) ++i;
        if (i == rects.size()) {
            rects.push_back(piece);
            continue;
        }
        const CIntRect cut = IntersectRect(piece, rects[i]);
        work.push_back({{piece.left, piece.top, piece.right, cut.top}, i + 1});
        work.push_back({{piece.left, cut.bottom, piece.right, piece.bottom}, i + 1});
        work.push_back({{piece.left, cut.top, cut.left, cut.bottom}, i + 1});
        work.push_back({{cut.right, cut.top, piece.right, cut.bottom}, i + 1});
    }
}
} // namespace

void CDecorSubtreeSurface::BeginFrame() {
    m_prepared = false;
    m_pictureChanged = false;
    GetDrawRect(m_drawRectBefore);
    CDecorSurface::BeginFrame();
}

CDrawState CDecorSubtreeSurface::OwnState(const CDrawState& state) const {
    CDrawState result = ComposeLocal(state);
    return result;
}

CDrawState CDecorSubtreeSurface::GetChildRootState() const {
    CDrawState cancel;
    if (IsPropagating()) {
        cancel = InvertDrawState(m_placement.GetDrawState());
    } else {
        CDrawState local;
        GetLocalTransformWithOrigin(local);
        cancel = InvertDrawState(local);
    }
    // The children see the decor's local transform as every child does (on
    // screen and in hit tests); composed with its inverse they land in the
    // picture's pixel space.
    CDrawState local;
    GetLocalTransform(local);
    CDrawState root = ComposedState(cancel, local);
    // The decor's own opacity applies once, when its picture is drawn; kept
    // in the picture too it would fade the children twice, by whatever
    // opacity the last render happened to see.
    root.opacity = 1.0;
    return root;
}

bool CDecorSubtreeSurface::HasDirtySubtree() const {
    if (AnyRegionsHandedOver()) return true;
    for (const auto& entry : m_children) {
        const CDecor* child = entry.second;
        if (child->IsDirty() || !child->GetDrawnRect().IsEmpty() || child->HasDirtyTree()) return true;
    }
    return false;
}

void CDecorSubtreeSurface::DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip,
                                    int32_t composition) {
    if (!m_visible) return;
    const CIntRect whole{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    DrawSelf(target, state, clip ? *clip : whole, composition);
}

void CDecorSubtreeSurface::OnChanged() {
    m_dirty = true;
    m_changed = true;
}

void CDecorSubtreeSurface::SetParentVisible(bool parentVisible) {
    CDecorSurface::SetParentVisible(parentVisible);
    ForEachChild([](CDecor* child) { child->OnChanged(); });
}

void CDecorSubtreeSurface::Invalidate(const CIntRect* clip, bool clear) {
    (void)clear;
    if (m_children.empty()) return;
    CDrawState childState;
    GetChildTransform(childState);
    for (const auto& entry : m_children) entry.second->HandOverRegions(m_pendingRegions, childState, clip, false);
}

void CDecorSubtreeSurface::HandOverRegions(CRectList& list, const CDrawState& state, const CIntRect* clip,
                                           bool clear) {
    Invalidate(nullptr, clear);
    AppendMapped(list, m_shownRect, state, clip);
    if (clear) m_shownRect = CIntRect();
    CDrawState local;
    GetLocalTransform(local);
    CDrawState mapped = state;
    mapped.Compose(local);
    for (CRectListNode* node = m_pendingRegions.First(); node; node = node->next) AppendMapped(list, node->rect, mapped, clip);
    if (clear) m_pendingRegions.Clear();
}

void CDecorSubtreeSurface::MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                          bool markCover) {
    MarkOwnDirtyTiles(grid, state, clip);
    // A render for the children's sake may change the drawn area (a layer
    // shows only its content): the children's own marks repaint what
    // changed, but the shown rect must take in the new area, or a later
    // move, scale or fade of the decor repaints the old area only. It grows
    // rather than follows: a Copy marks the decor again under its own state,
    // and a shown rect too large costs only a larger repaint.
    if (!m_dirty && m_pictureChanged) {
        // The part of the picture shown is cut to the draw rect (a layer's
        // content): where that shrank, the screen still holds what the old
        // one showed until the old area is painted again; where it grew,
        // the screen shows picture pixels no child's mark need reach (a
        // smooth draw blends the old content's edge with the pixels now
        // shown beside it), so the new area is painted too.
        CIntRect drawRect;
        GetDrawRect(drawRect);
        const bool moved = !(drawRect == m_drawRectBefore);
        if (moved) {
            CIntRect shown = m_shownRect;
            MapRectBounds(shown, state, state.translateOnly);
            if (clip) shown = IntersectRect(shown, *clip);
            if (!shown.IsEmpty()) grid.MarkRect(shown);
        }
        const CIntRect kept = m_drawnRect;
        m_drawnRect = CIntRect();
        AccumulateDrawnRect(state, clip);
        if (moved && !m_drawnRect.IsEmpty()) {
            CIntRect now = m_drawnRect;
            MapRectBounds(now, state, state.translateOnly);
            if (clip) now = IntersectRect(now, *clip);
            if (!now.IsEmpty()) grid.MarkRect(now);
        }
        m_shownRect = UnionRect(m_shownRect, m_drawnRect);
        m_drawnRect = kept;
    }
    CDrawState local;
    GetLocalTransform(local);
    CDrawState mapped = state;
    mapped.Compose(local);
    for (CRectListNode* node = m_pendingRegions.First(); node; node = node->next) {
        if (node->rect.IsEmpty()) continue;
        CIntRect rect = node->rect;
        MapRectBounds(rect, mapped, mapped.translateOnly);
        if (clip) rect = IntersectRect(rect, *clip);
        if (!rect.IsEmpty()) grid.MarkRect(rect);
    }
    // The children show only through the picture: their changes count
    // only inside the decor's area on screen. The whole picture counts, not
    // only the content of the last render: a child that left the content
    // must have its old place repainted.
    int32_t width = 0, height = 0;
    GetSize(width, height);
    CIntRect area{0, 0, width, height};
    OwnState(state).TransformRect(area);
    if (clip) area = IntersectRect(area, *clip);
    // Their covers do not count on the screen: they cover in the picture,
    // which the decor may mask, blend, fade or smooth on its way there (it
    // marks its own cover where it is opaque itself). They are walked even
    // when none of the area is left: a child that changed records on the
    // way where it now stands in its parent, and a Copy that shows it
    // elsewhere repaints that place by the record when the child leaves.
    MarkChildrenDirtyTiles(grid, state, &area, false);
    if (m_pictureChanged) MarkRenderedReach(grid, state, clip);
    if (markCover && IsOpaque(state)) {
        CIntRect rect;
        GetDrawRect(rect);
        MapPaintRect(OwnState(state), rect);
        if (clip) rect = IntersectRect(rect, *clip);
        grid.MarkCovered(rect);
    }
}

// The children's own marks follow their edges on screen, but they change
// whole pixels of the picture, and the picture's pixels land on screen by
// the decor's placement: a child whose edge ends half way into a picture
// pixel changes that whole pixel, which a draw at a fractional place shows
// in the screen column beyond the child's edge. So the rectangles the
// render repainted are marked where the picture puts them. A smooth draw
// blends each screen pixel from the picture pixels around the point it
// samples, so there a changed picture pixel shows up to one picture pixel
// further on every side, scaled and turned with the picture.
void CDecorSubtreeSurface::MarkRenderedReach(CTileGrid& grid, const CDrawState& state, const CIntRect* clip) {
    const CDrawState paint = OwnState(state);
    const CIntRect* source = GetSourceRect();
    const double reach = m_smooth ? 1.0 : 0.0;
    for (const CIntRect& r : m_rects) {
        if (r.IsEmpty()) continue;
        // Picture pixels to the draw's own space: from the source rect's
        // corner, mirrored where the picture is.
        double left = r.left - reach, top = r.top - reach, right = r.right + reach, bottom = r.bottom + reach;
        if (source) {
            const double x0 = left, y0 = top;
            left = m_flipX ? source->right - right : left - source->left;
            right = m_flipX ? source->right - x0 : right - source->left;
            top = m_flipY ? source->bottom - bottom : top - source->top;
            bottom = m_flipY ? source->bottom - y0 : bottom - source->top;
        }
        CIntRect rect{SaturateToInt32(left), SaturateToInt32(top), SaturateToInt32(right), SaturateToInt32(bottom)};
        MapRectBounds(rect, paint, paint.translateOnly);
        if (clip) rect = IntersectRect(rect, *clip);
        if (!rect.IsEmpty()) grid.MarkRect(rect);
    }
}

void CDecorSubtreeSurface::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    if (!m_visible || !list.HasOpenRects() || !IsDrawable(state)) return;
    CIntRect rect;
    GetDrawRect(rect);
    if (rect.IsEmpty()) return;
    const bool opaque = IsOpaque(state);
    MapCollectRect(OwnState(state), rect, opaque);
    if (clip) rect = IntersectRect(rect, *clip);
    if (rect.IsEmpty()) return;
    list.Collect(this, state, rect, opaque);
}

void CDecorSubtreeSurface::CollectClipRects(const CImage& picture, const CDrawState& root, bool full,
                                            std::vector<CIntRect>& rects, bool exact) {
    rects.clear();
    const CIntRect whole{0, 0, picture.GetWidth(), picture.GetHeight()};
    if (full) {
        rects.push_back(whole);
        return;
    }
    if (m_grid.GetWidth() != whole.right || m_grid.GetHeight() != whole.bottom)
        m_grid.Init(whole.right, whole.bottom, kPictureTile, kPictureTile);
    m_grid.Reset();
    std::vector<CIntRect> marks;
    if (exact) m_grid.SetMarkLog(&marks, nullptr);
    for (CRectListNode* node = m_pendingRegions.First(); node; node = node->next) {
        if (node->rect.IsEmpty()) continue;
        CIntRect rect = node->rect;
        MapRectBounds(rect, root, root.translateOnly);
        rect = IntersectRect(rect, whole);
        if (!rect.IsEmpty()) m_grid.MarkRect(rect);
    }
    // Top first, as the stage marks its tree: an opaque child covers only
    // what lies below it, never a change drawn above it.
    for (size_t i = m_drawList.size(); i-- > 0;) {
        if (i < m_drawList.size()) m_drawList[i]->MarkDirtyTiles(m_grid, root, &whole, true);
    }
    if (exact) {
        m_grid.SetMarkLog(nullptr, nullptr);
        for (const CIntRect& mark : marks) AppendUncovered(rects, IntersectRect(mark, whole));
        m_grid.Reset();
        return;
    }
    m_grid.BuildDirtyRects();
    for (const CTileGrid::CCell& cell : m_grid.GetCells()) {
        if (!cell.dirty.IsEmpty()) rects.push_back(cell.dirty);
    }
    m_grid.Reset();
}

void CDecorSubtreeSurface::DrawChildren(CImage& picture, const CDrawState& root, const std::vector<CIntRect>& rects,
                                        int32_t composition) {
    if (rects.empty()) return;
    m_list.Clear();
    for (const CIntRect& rect : rects) m_list.AddOpenRect(rect);
    for (size_t i = m_drawList.size(); i-- > 0;) {
        if (i < m_drawList.size()) m_drawList[i]->CollectDraws(root, m_list, nullptr);
    }
    m_list.DrawAll(picture, composition);
    m_list.Clear();
}

void CDecorSubtreeSurface::TellChildrenChanged() {
    ForEachChild([](CDecor* child) { child->OnChanged(); });
}
