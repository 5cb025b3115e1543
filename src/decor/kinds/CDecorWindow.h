#pragma once
#include "decor/CDecorNode.h"

// An invisible rectangle that clips its children: they are drawn, collected,
// marked dirty and hit only inside it. A rotated window hides them.
class CDecorWindow : public CDecorNode {
public:
    CDecorWindow(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height);
    CDecorWindow(const CDecorWindow& other) = default;

    CDecor* Clone() const override;
    void DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) override;
    int32_t GetClassId() const override { return kClassWindow; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) override;
    void MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) override;
    void CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) override;
    bool GetChildClip(CIntRect& rect) const override;
    void Invalidate(const CIntRect* clip, bool clear) override;

private:
    // The window rectangle on screen under `state`, cut to the clip; false
    // when nothing of it is left, or the window is hidden or rotated.
    bool WindowRect(const CDrawState& state, const CIntRect* clip, CIntRect& rect) const;
    // The children's state: the placement passes on when it propagates.
    CDrawState ChildState(const CDrawState& state) const;

    int32_t m_width;
    int32_t m_height;
};
