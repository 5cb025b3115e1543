#pragma once
#include "core/Rect.h"
#include "decor/CRectList.h"
#include "decor/DecorTypes.h"
#include "graphics/draw/CDrawState.h"

#include <cstdint>
#include <vector>

class CDecor;
class CImage;

// One collection and painting pass: the decors that touch the open
// rectangles are collected front to back (an opaque decor cuts itself out
// of the open rectangles, so what lies behind it is never painted), then
// painted back to front, each once per merged piece.
class CRenderList {
public:
    struct CItem {
        CDecor* decor;
        CDrawState state; // the decor's parent space
        bool opaque;
    };
    struct CDraw {
        CIntRect rect;
        int32_t item;
    };

    CRenderList() = default;
    CRenderList(const CRenderList&) = delete;
    CRenderList& operator=(const CRenderList&) = delete;

    void AddOpenRect(const CIntRect& rect);
    CRectList& GetOpenRects() { return m_openRects; }
    bool HasOpenRects() const { return !m_openRects.IsEmpty(); }
    int32_t AddItem(CDecor* decor, const CDrawState& state, bool opaque);
    void AddDraw(const CIntRect& rect, int32_t item);
    // The decor's rect on screen, cut against the open rects: its pieces
    // become draws, and an opaque decor removes its rect from them.
    void Collect(CDecor* decor, const CDrawState& state, const CIntRect& rect, bool opaque);
    // Whether `rect` meets an open rect.
    bool MeetsOpenRects(const CIntRect& rect) const;
    // From now on every rect given to Collect (and to AddReach) is joined
    // into `reach` (null stops); answers the reach joined before.
    CIntRect* SetReachRecord(CIntRect* reach) {
        CIntRect* before = m_reach;
        m_reach = reach;
        return before;
    }
    // Joins `rect` into the reach being recorded, if any.
    void AddReach(const CIntRect& rect) {
        if (m_reach && !rect.IsEmpty()) *m_reach = m_reach->IsEmpty() ? rect : UnionRect(*m_reach, rect);
    }
    // Paints the draws from the last added to the first. Runs of draws whose
    // decors draw in parallel are painted by the frame's threads, each
    // taking bands of `bandRows` rows and painting in them every draw of the
    // run in order; the picture is the one a single thread paints.
    void DrawAll(CImage& target, int32_t composition, int32_t bandRows = kStageTileHeight);
    void Clear();

    const std::vector<CItem>& GetItems() const { return m_items; }
    const std::vector<CDraw>& GetDraws() const { return m_draws; }

private:
    CDecor& DecorOf(const CDraw& draw) const;

    CRectList m_openRects;
    std::vector<CItem> m_items;
    std::vector<CDraw> m_draws;
    std::vector<CIntRect> m_pieces; // scratch of Collect
    CIntRect* m_reach = nullptr;
};
