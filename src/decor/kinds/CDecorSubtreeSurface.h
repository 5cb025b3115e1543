#pragma once
#include "decor/CDecorSurface.h"
#include "decor/CRenderList.h"
#include "decor/CTileGrid.h"

#include <vector>

// Base of the kinds that render their subtree into a picture of their own
// and take part in drawing as that one picture (Buffer, Mask): the children
// live in the decor's pixel space, the decor is a single item of its
// parent's render list, and each frame the picture is brought up to date at
// most once, only where something changed.
class CDecorSubtreeSurface : public CDecorSurface {
public:
    using CDecorSurface::CDecorSurface;
    // The settings of the surface; grid, list and flags start afresh.
    CDecorSubtreeSurface(const CDecorSubtreeSurface& other) : CDecorSurface(other) {}

    // Passes the frame start on, so nested kinds render again and
    // destroyed descendants are deleted.
    void BeginFrame() override;
    void DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) override;
    void OnChanged() override;
    void MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) override;
    void HandOverRegions(CRectList& list, const CDrawState& state, const CIntRect* clip, bool clear) override;
    void CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) override;
    void SetParentVisible(bool parentVisible) override;
    void GetChildTransform(CDrawState& state) override { state = CDrawState(); }
    void GetGlobalDrawState(CDrawState& state) override { state = CDrawState(); }
    void Invalidate(const CIntRect* clip, bool clear) override;
    bool HasPictureChanged() const override { return m_pictureChanged; }

    // The state that puts the children into the picture's pixel space: the
    // inverse of the placement (or of the whole local transform with origin
    // when the decor does not follow).
    CDrawState GetChildRootState() const;
    // Something in the subtree must be painted again.
    bool HasDirtySubtree() const;

protected:
    // The picture's rectangles to bring up to date: all of it, or the
    // 100 x 100 tiles that the decor's pending regions and the children's
    // changes touch. `exact`: the changed areas themselves, disjoint, for a
    // picture that is drawn over rather than cleared (a translucent child
    // drawn again blends again, so nothing beyond what changed may be).
    void CollectClipRects(const CImage& picture, const CDrawState& root, bool full, std::vector<CIntRect>& rects,
                          bool exact = false);
    // Every child's draws under `root` into the picture, cut to the rects.
    void DrawChildren(CImage& picture, const CDrawState& root, const std::vector<CIntRect>& rects,
                      int32_t composition);
    // Every child's OnChanged (after a render that changed the picture
    // while the decor was marked changed).
    void TellChildrenChanged();
    // Marks where the last render's rectangles of the picture land on
    // screen, and how far a smooth draw carries them.
    void MarkRenderedReach(CTileGrid& grid, const CDrawState& state, const CIntRect* clip);
    // The decor's own state composed with its local transform with origin.
    CDrawState OwnState(const CDrawState& state) const;

    bool m_prepared = false;
    bool m_pictureChanged = false;
    // The draw rect as the frame began, before a render changed it.
    CIntRect m_drawRectBefore;
    // The picture's rectangles the last render brought up to date.
    std::vector<CIntRect> m_rects;
    CTileGrid m_grid;
    CRenderList m_list;
};
