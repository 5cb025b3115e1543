#include "decor/kinds/CDecorCopy.h"

#include "decor/DecorErrors.h"
#include "decor/kinds/KindErrors.h"
#include "script/runtime/ScriptCalls.h"

// Every walk into the target passes the native stack check: a Copy of a
// Copy of ... thousands deep holds no cycle, yet each level is a native
// call, so a chain of any length ends in the script's depth box instead
// of overrunning the stack.

CDecorCopy::CDecorCopy(int32_t depth, std::string targetPath, int32_t baseCode)
    : CDecorNode(0, 0, depth), m_targetPath(std::move(targetPath)), m_baseCode(baseCode) {}

CDecorCopy::CDecorCopy(const CDecorCopy& other)
    : CDecorNode(other), CDecorObserver(), m_targetPath(other.m_targetPath), m_baseCode(other.m_baseCode) {}

CDecorCopy::~CDecorCopy() { Forget(); }

CDecor* CDecorCopy::Clone() const { return new CDecorCopy(*this); }

void CDecorCopy::Forget() {
    if (!m_target) return;
    CDecor* target = m_target;
    m_target = nullptr;
    target->RemoveObserver(this);
}

void CDecorCopy::Activate() {
    ActivateDecor();
    Forget();
    CDecor* base = GetBaseDecor(m_baseCode);
    CDecor* found = base ? base->FindByPath(m_targetPath) : nullptr;
    if (!found) ThrowDecorInternal(kSourceCopy, 53);
    // A copy of itself, of an ancestor, or of a decor whose Copies lead
    // back here would draw itself without end.
    if (found == this || found->Contains(this)) ThrowDecorInternal(kSourceCopy, 58);
    m_target = found;
    m_target->AddObserver(this);
}

void CDecorCopy::Release() {
    Forget();
    ReleaseNode();
}

void CDecorCopy::OnDecorDestroyed(CDecor* decor) {
    if (decor != m_target) return;
    m_dirty = true;
    Forget();
}

CDrawState CDecorCopy::TargetInverse() const {
    CDrawState local;
    m_target->GetLocalTransformWithOrigin(local);
    CDrawState inverse = local;
    local.Invert(inverse);
    inverse.opacity = 1.0;
    inverse.translateOnly = local.translateOnly;
    return inverse;
}

CDrawState CDecorCopy::CopyState(const CDrawState& state) const {
    CDrawState result = ComposeLocal(state);
    result.Compose(TargetInverse());
    return result;
}

void CDecorCopy::PrepareDraw(const CDrawState& state) {
    CheckNativeStackLeft();
    CDecorNode::PrepareDraw(state);
    if (!m_target) return;
    m_target->PrepareDraw(state);
    if (m_target->IsDirty() || !m_target->GetDrawnRect().IsEmpty() || m_target->HasDirtyTree()) m_dirty = true;
}

// A hidden or never entered Copy shows nothing of its target: drawing it
// anyway would leave pixels that no shown rect accounts for.
void CDecorCopy::DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) {
    CheckNativeStackLeft();
    if (m_target && m_visible) m_target->DrawTree(target, CopyState(state), clip, composition);
    CDecorNode::DrawTree(target, state, clip, composition);
}

void CDecorCopy::GetDrawRect(CIntRect& rect) const {
    CheckNativeStackLeft();
    rect = CIntRect();
    if (m_target) m_target->UnionDrawBounds(rect, TargetInverse(), true);
}

bool CDecorCopy::IsDrawable(const CDrawState& state) const {
    CheckNativeStackLeft();
    if (!m_visible || !m_target) return false;
    return m_target->AnyDrawable(CopyState(state));
}

void CDecorCopy::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    UniteDrawRect(state);
}

bool CDecorCopy::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    CheckNativeStackLeft();
    if ((!force && m_hitMode == kHitNone) || !m_visible) return false;
    if (!m_drawList.empty()) {
        CDrawState local;
        GetLocalTransform(local);
        CDrawState childState = state;
        childState.Compose(local);
        for (size_t i = m_drawList.size(); i-- > 0;) {
            if (i < m_drawList.size() && m_drawList[i]->HitTestNamed(x, y, childState, force, name)) return true;
        }
    }
    if (m_target) {
        const CDrawState copy = CopyState(state);
        if (copy.IsVisible() && m_target->HitTestNamed(x, y, copy, force, name)) return true;
    }
    if (!HitTestSelf(x, y, state, force)) return false;
    name = GetFullName();
    return true;
}

void CDecorCopy::MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) {
    CheckNativeStackLeft();
    CDecorNode::MarkDirtyTiles(grid, state, clip, markCover);
    // Hidden, the target's changes show nowhere at the Copy's place, and
    // its opaque parts cover nothing there.
    if (m_target && m_visible) m_target->MarkDirtyTiles(grid, CopyState(state), clip, markCover);
}

void CDecorCopy::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    CheckNativeStackLeft();
    CDecorNode::CollectDraws(state, list, clip);
    if (m_target && m_visible) m_target->CollectDraws(CopyState(state), list, clip);
}
