#include "decor/kinds/CDecorCopy.h"

#include "decor/DecorErrors.h"
#include "decor/kinds/KindErrors.h"
#include "script/runtime/ScriptCalls.h"

#include <atomic>

// Every walk into the target passes the native stack check: a Copy of a
// Copy of ... thousands deep holds no cycle, yet each level is a native
// call, so a chain of any length ends in the script's depth box instead
// of overrunning the stack.

namespace {
// One walk: the outermost call into a Copy (collecting draws, marking tiles,
// drawing, asking drawability) and everything it calls. A walk only reads
// the tree, so within it a Copy's drawability under one state cannot
// change; each walk gets a number no other walk had, on any thread.
std::atomic<uint64_t> g_lastWalk{0};
thread_local int t_walkDepth = 0;
thread_local uint64_t t_walk = 0;

class CopyWalk {
public:
    CopyWalk() {
        if (t_walkDepth++ == 0) t_walk = ++g_lastWalk;
    }
    ~CopyWalk() { --t_walkDepth; }
    CopyWalk(const CopyWalk&) = delete;
    CopyWalk& operator=(const CopyWalk&) = delete;
};

// Whether a decor draws under a state depends on the state's linear part
// and opacity only (every kind asks whether the state composed with its own
// placement is visible), never on where it stands: the links of a chain of
// Copies, each moved, share one answer.
bool SameDrawability(const CDrawState& a, const CDrawState& b) {
    return a.m[0][0] == b.m[0][0] && a.m[0][1] == b.m[0][1] && a.m[1][0] == b.m[1][0] && a.m[1][1] == b.m[1][1] &&
           a.opacity == b.opacity;
}
} // namespace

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
    const CopyWalk walk;
    if (m_target && m_visible) m_target->DrawTree(target, CopyState(state), clip, composition);
    CDecorNode::DrawTree(target, state, clip, composition);
}

void CDecorCopy::GetDrawRect(CIntRect& rect) const {
    CheckNativeStackLeft();
    const CopyWalk walk;
    if (m_rectWalk == t_walk) {
        rect = m_rect;
        return;
    }
    rect = CIntRect();
    if (m_target) m_target->UnionDrawBounds(rect, TargetInverse(), true);
    m_rectWalk = t_walk;
    m_rect = rect;
}

bool CDecorCopy::IsDrawable(const CDrawState& state) const {
    CheckNativeStackLeft();
    if (!m_visible || !m_target) return false;
    const CopyWalk walk;
    if (m_drawableWalk == t_walk && SameDrawability(m_drawableState, state)) return m_drawable;
    const bool drawable = m_target->AnyDrawable(CopyState(state));
    m_drawableWalk = t_walk;
    m_drawableState = state;
    m_drawable = drawable;
    return drawable;
}

void CDecorCopy::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    const CopyWalk walk;
    UniteDrawRect(state);
}

bool CDecorCopy::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    CheckNativeStackLeft();
    const CopyWalk walk;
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
    const CopyWalk walk;
    CDecorNode::MarkDirtyTiles(grid, state, clip, markCover);
    // Hidden, the target's changes show nowhere at the Copy's place, and
    // its opaque parts cover nothing there.
    if (m_target && m_visible) m_target->MarkDirtyTiles(grid, CopyState(state), clip, markCover);
}

void CDecorCopy::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    CheckNativeStackLeft();
    const CopyWalk walk;
    CDecorNode::CollectDraws(state, list, clip);
    if (m_target && m_visible) m_target->CollectDraws(CopyState(state), list, clip);
}
