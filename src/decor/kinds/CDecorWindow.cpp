#include "decor/kinds/CDecorWindow.h"

#include "decor/CRenderList.h"
#include "decor/CTileGrid.h"

#include <cmath>

CDecorWindow::CDecorWindow(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height)
    : CDecorNode(x, y, depth), m_width(width), m_height(height) {}

CDecor* CDecorWindow::Clone() const { return new CDecorWindow(*this); }

void CDecorWindow::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecorWindow::GetDrawRect(CIntRect& rect) const {
    rect = CIntRect{0, 0, m_width, m_height};
    if (rect.IsEmpty()) rect = CIntRect();
}

// The window in its parent's space cuts what a leaving child hands over;
// that is mapped to the screen afterwards, where the window cuts the draws
// at its own rounded edges. Rounded in the parent's space first, an edge on
// half a unit under a scaled parent moved by more than the screen's
// rounding: a window edge at 52.5 under a scale of 1.7 cut the leaving
// child's region at screen column 161 while the child was drawn from 160.
// Taking every touched unit keeps the screen's edges inside.
bool CDecorWindow::GetChildClip(CIntRect& rect) const {
    GetDrawRect(rect);
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    MapRectBounds(rect, local, local.translateOnly);
    return true;
}

bool CDecorWindow::WindowRect(const CDrawState& state, const CIntRect* clip, CIntRect& rect) const {
    CDrawState s = ComposeLocal(state);
    if (!s.IsVisible() || s.IsRotated()) return false;
    GetDrawRect(rect);
    s.TransformRect(rect);
    if (clip) rect = IntersectRect(rect, *clip);
    return !rect.IsEmpty();
}

CDrawState CDecorWindow::ChildState(const CDrawState& state) const {
    CDrawState result = state;
    if (IsPropagating()) {
        CDrawState local;
        GetLocalTransform(local);
        result.Compose(local);
    }
    return result;
}

void CDecorWindow::DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) {
    if (!m_visible || m_drawList.empty()) return;
    CIntRect window;
    if (!WindowRect(state, clip, window)) return;
    const CDrawState childState = ChildState(state);
    for (size_t i = 0; i < m_drawList.size(); ++i) m_drawList[i]->DrawTree(target, childState, &window, composition);
}

void CDecorWindow::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    if (!m_visible || m_drawList.empty() || !list.HasOpenRects()) return;
    CIntRect window;
    if (!WindowRect(state, clip, window)) return;
    const CDrawState childState = ChildState(state);
    for (size_t i = m_drawList.size(); i-- > 0;) {
        if (i < m_drawList.size()) m_drawList[i]->CollectDraws(childState, list, &window);
    }
}

void CDecorWindow::MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) {
    MarkOwnDirtyTiles(grid, state, clip);
    for (CRectListNode* node = m_pendingRegions.First(); node; node = node->next) {
        if (node->rect.IsEmpty()) continue;
        CIntRect mapped = node->rect;
        MapRectBounds(mapped, state, state.translateOnly);
        if (clip) mapped = IntersectRect(mapped, *clip);
        if (!mapped.IsEmpty()) grid.MarkRect(mapped);
    }
    CIntRect window;
    GetDrawRect(window);
    CDrawState s = ComposeLocal(state);
    s.TransformRect(window);
    // Walked even when none of the window is left: a child that changed
    // records on the way where it now stands, which a Copy showing it
    // elsewhere needs to repaint that place when the child leaves.
    if (clip) window = IntersectRect(window, *clip);
    MarkChildrenDirtyTiles(grid, state, &window, markCover);
}

void CDecorWindow::Invalidate(const CIntRect* clip, bool clear) {
    CIntRect rect;
    GetDrawRect(rect);
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    MapRectBounds(rect, local, local.translateOnly);
    if (clip) {
        rect = IntersectRect(rect, *clip);
        if (rect.IsEmpty()) return;
    }
    CDecorNode::Invalidate(&rect, clear);
}

bool CDecorWindow::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    if (m_children.empty()) return false;
    CDrawState s = ComposeLocal(state);
    if (!s.IsVisible() || s.IsRotated()) return false;
    double lx = x, ly = y;
    InverseMapPoint(s, s.translateOnly, lx, ly);
    lx = std::trunc(lx);
    ly = std::trunc(ly);
    if (!(lx >= 0 && lx < m_width && ly >= 0 && ly < m_height)) return false;
    return CDecorNode::HitTestNamed(x, y, state, force, name);
}
