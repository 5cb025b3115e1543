#pragma once
#include "decor/CDecorNode.h"
#include "script/value/CDecorRef.h"

#include <string>

// Shows another decor's subtree a second time, at the Copy's own place: the
// target's placement is cancelled and the Copy's applied instead; the
// opacities multiply. The Copy only watches the target.
class CDecorCopy : public CDecorNode, private CDecorObserver {
public:
    CDecorCopy(int32_t depth, std::string targetPath, int32_t baseCode = 2);
    // Same path and base; no target.
    CDecorCopy(const CDecorCopy& other);
    ~CDecorCopy() override;

    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void PrepareDraw(const CDrawState& state) override;
    void DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) override;
    int32_t GetClassId() const override { return kClassCopy; }
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) override;
    void MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) override;
    // It marks what it shows as well, resting or not.
    bool MarksOnlyRestCovers() const override { return false; }
    void CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) override;
    const CDecor* GetDrawnTarget() const override { return m_target; }
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;

    CDecor* GetTarget() const { return m_target; }
    const std::string& GetTargetPath() const { return m_targetPath; }

private:
    void OnDecorDestroyed(CDecor* decor) override;
    void Forget();
    // Whether drawing `found` would draw this Copy.
    bool LeadsBackHere(const CDecor& found) const;
    // The target's placement inverted, opacity 1.
    CDrawState TargetInverse() const;
    // `state`, then the Copy's placement, then the target's inverse first.
    CDrawState CopyState(const CDrawState& state) const;
    // The decor the Copy shows and the state it is walked under, when the
    // Copy is parent-drawn under `state`; false when it shows nothing. A
    // Copy whose target is a bare Copy (see BareCopy in the .cpp) shows what
    // that one shows: the chain is followed once per walk, so each link of a
    // chain of Copies walks only the decor at its end.
    bool Shown(const CDrawState& state, CDecor*& decor, CDrawState& shown) const;
    // Marks the Copy dirty when its target became a bare Copy or stopped
    // being one since the last preparation.
    void NoteChainShape();
    // Fills m_chain* for this walk.
    void FollowChain() const;
    static const CDecorCopy* BareCopy(const CDecor* decor);

    std::string m_targetPath;
    int32_t m_baseCode;
    CDecor* m_target = nullptr;
    // Whether the target draws anything under m_drawableState, and the
    // Copy's draw rectangle, as last answered in walks m_drawableWalk and
    // m_rectWalk (see CDecorWalk): a chain of Copies asks each link once per
    // walk instead of once per link above it.
    mutable uint64_t m_drawableWalk = 0;
    mutable CDrawState m_drawableState;
    mutable bool m_drawable = false;
    mutable uint64_t m_rectWalk = 0;
    mutable CIntRect m_rect;
    // The end of the chain of bare Copies below this one in walk
    // m_chainWalk (null: a cycle, nothing shown), and the state that maps
    // its space into this Copy's target space; m_chained is false when the
    // target itself is the end (the state is then the identity).
    mutable uint64_t m_chainWalk = 0;
    mutable CDecor* m_chainEnd = nullptr;
    mutable CDrawState m_chainState;
    mutable bool m_chained = false;
    // The preparation pass that last prepared this Copy: a chain prepares
    // each link once a frame, not once for every link above it.
    uint32_t m_preparedPass = 0;
    // Whether the target was a bare Copy at the last preparation.
    bool m_targetBare = false;
};
