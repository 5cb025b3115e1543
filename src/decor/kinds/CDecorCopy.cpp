#include "decor/kinds/CDecorCopy.h"

#include "decor/DecorErrors.h"
#include "decor/DecorWalk.h"
#include "decor/PreparePass.h"
#include "decor/kinds/KindErrors.h"
#include "script/runtime/ScriptCalls.h"

#include <vector>

// Every walk into the target passes the native stack check: a Copy of a
// node holding a Copy of ... thousands deep holds no cycle, yet each level
// is a native call, so such a chain ends in the script's depth box instead
// of overrunning the stack. Copies of Copies are followed in a loop.

namespace {
// Whether a decor draws under a state depends on the state's linear part
// and opacity only (every kind asks whether the state composed with its own
// placement is visible), never on where it stands: the links of a chain of
// Copies, each moved, share one answer.
bool SameDrawability(const CDrawState& a, const CDrawState& b) {
    return a.m[0][0] == b.m[0][0] && a.m[0][1] == b.m[0][1] && a.m[1][0] == b.m[1][0] && a.m[1][1] == b.m[1][1] &&
           a.opacity == b.opacity;
}
} // namespace

// A Copy that shows its target and nothing of its own: walking it under a
// state is walking its target under its Copy state, so a Copy of it can go
// straight on to that target.
const CDecorCopy* CDecorCopy::BareCopy(const CDecor* decor) {
    if (!decor || decor->GetClassId() != kClassCopy) return nullptr;
    const auto* copy = static_cast<const CDecorCopy*>(decor);
    return copy->m_visible && copy->m_target && copy->m_children.empty() ? copy : nullptr;
}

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
    if (found == this || LeadsBackHere(*found)) ThrowDecorInternal(kSourceCopy, 58);
    m_target = found;
    m_target->AddObserver(this);
}

// Every Copy watches its target, so when neither this Copy nor any of its
// ancestors is watched, only an ancestor draws it: the walk through the
// target's drawing (a walk as long as a chain of Copies, for each link made)
// is needed only otherwise.
bool CDecorCopy::LeadsBackHere(const CDecor& found) const {
    for (const CDecor* up = this; up; up = up->GetParent()) {
        if (!up->GetObservers().empty()) return found.Contains(this);
    }
    for (const CDecor* up = GetParent(); up; up = up->GetParent()) {
        if (up == &found) return true;
    }
    return false;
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
    const CPreparePass pass;
    if (m_preparedPass == pass.GetSerial()) return;
    m_preparedPass = pass.GetSerial();
    CDecorNode::PrepareDraw(state);
    if (!m_target) return;
    const auto showsChange = [](const CDecorCopy& link) {
        const CDecor& target = *link.m_target;
        return target.IsDirty() || !target.GetDrawnRect().IsEmpty() || target.HasDirtyTree();
    };
    NoteChainShape();
    const CDecorCopy* next = BareCopy(m_target);
    if (!next || next->m_preparedPass == pass.GetSerial()) {
        m_target->PrepareDraw(state);
        if (showsChange(*this)) m_dirty = true;
        return;
    }
    // Down the chain of bare Copies without recursing, then the first
    // target that is something else; each link then learns, from the bottom
    // up, whether what it shows changed. The list is kept for the next
    // frame; a chain prepared inside this one's end takes a list of its own.
    static thread_local std::vector<CDecorCopy*> t_kept;
    std::vector<CDecorCopy*> links = std::move(t_kept);
    links.assign(1, this);
    for (; next && next->m_preparedPass != pass.GetSerial(); next = BareCopy(next->m_target)) {
        auto* link = const_cast<CDecorCopy*>(next);
        link->m_preparedPass = pass.GetSerial();
        link->CDecorNode::PrepareDraw(state);
        link->NoteChainShape();
        links.push_back(link);
    }
    links.back()->m_target->PrepareDraw(state);
    for (size_t i = links.size(); i-- > 0;) {
        if (showsChange(*links[i])) links[i]->m_dirty = true;
    }
    t_kept = std::move(links);
}

// A target that turns into a bare Copy, or stops being one (its last child
// went, or a first one came), is then walked in another way: through the
// chain's composed state instead of through its own placement. The picture
// is the same up to rounding, which moves pixels by a step, and nothing else
// marks the change when the child drew nothing: the Copy redraws itself.
void CDecorCopy::NoteChainShape() {
    const bool bare = BareCopy(m_target) != nullptr;
    if (bare != m_targetBare) m_dirty = true;
    m_targetBare = bare;
}

void CDecorCopy::FollowChain() const {
    const uint64_t walk = CDecorWalk::Current();
    if (m_chainWalk == walk) return;
    if (!BareCopy(m_target)) {
        m_chainWalk = walk;
        m_chained = false;
        m_chainEnd = m_target;
        m_chainState = CDrawState();
        return;
    }
    // Down to the first link already followed in this walk or whose target
    // is no bare Copy; each link is marked on the way, so a cycle stops
    // there and shows nothing. Nothing here calls out of the chain, so one
    // kept list serves every chain.
    static thread_local std::vector<const CDecorCopy*> links;
    links.clear();
    for (const CDecorCopy* link = this; link && link->m_chainWalk != walk; link = BareCopy(link->m_target)) {
        link->m_chainWalk = walk;
        link->m_chainEnd = nullptr;
        links.push_back(link);
    }
    for (size_t i = links.size(); i-- > 0;) {
        const CDecorCopy& link = *links[i];
        const CDecorCopy* next = BareCopy(link.m_target);
        link.m_chained = next != nullptr;
        if (!next) {
            link.m_chainEnd = link.m_target;
            link.m_chainState = CDrawState();
        } else if (next->m_chainEnd) {
            // What the next link shows, under its own Copy state.
            link.m_chainEnd = next->m_chainEnd;
            link.m_chainState = next->CopyState(CDrawState());
            if (next->m_chained) link.m_chainState.Compose(next->m_chainState);
        }
    }
}

bool CDecorCopy::Shown(const CDrawState& state, CDecor*& decor, CDrawState& shown) const {
    if (!m_target || !m_visible) return false;
    FollowChain();
    if (!m_chainEnd) return false;
    decor = m_chainEnd;
    shown = CopyState(state);
    if (m_chained) shown.Compose(m_chainState);
    return true;
}

// A hidden or never entered Copy shows nothing of its target: drawing it
// anyway would leave pixels that no shown rect accounts for.
void CDecorCopy::DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) {
    CheckNativeStackLeft();
    const CDecorWalk walk;
    CDecor* shown = nullptr;
    CDrawState shownState;
    if (Shown(state, shown, shownState)) shown->DrawTree(target, shownState, clip, composition);
    CDecorNode::DrawTree(target, state, clip, composition);
}

void CDecorCopy::GetDrawRect(CIntRect& rect) const {
    CheckNativeStackLeft();
    const CDecorWalk walk;
    if (m_rectWalk == CDecorWalk::Current()) {
        rect = m_rect;
        return;
    }
    rect = CIntRect();
    if (m_target) {
        FollowChain();
        CDrawState inverse = TargetInverse();
        if (!m_chained) {
            m_target->UnionDrawBounds(rect, inverse, true);
        } else if (m_chainEnd) {
            inverse.Compose(m_chainState);
            m_chainEnd->UnionDrawBounds(rect, inverse, true);
        }
    }
    m_rectWalk = CDecorWalk::Current();
    m_rect = rect;
}

bool CDecorCopy::IsDrawable(const CDrawState& state) const {
    CheckNativeStackLeft();
    if (!m_visible || !m_target) return false;
    const CDecorWalk walk;
    if (m_drawableWalk == CDecorWalk::Current() && SameDrawability(m_drawableState, state)) return m_drawable;
    CDecor* shown = nullptr;
    CDrawState shownState;
    const bool drawable = Shown(state, shown, shownState) && shown->AnyDrawable(shownState);
    m_drawableWalk = CDecorWalk::Current();
    m_drawableState = state;
    m_drawable = drawable;
    return drawable;
}

void CDecorCopy::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    const CDecorWalk walk;
    UniteDrawRect(state);
}

bool CDecorCopy::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    CheckNativeStackLeft();
    const CDecorWalk walk;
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
    const CDecorWalk walk;
    CDecorNode::MarkDirtyTiles(grid, state, clip, markCover);
    // Hidden, the target's changes show nowhere at the Copy's place, and
    // its opaque parts cover nothing there.
    // The links between this Copy and its chain's end draw nothing of their
    // own, and whatever changed below them made this Copy dirty, so its own
    // marks above hold theirs.
    CDecor* shown = nullptr;
    CDrawState shownState;
    if (Shown(state, shown, shownState)) shown->MarkDirtyTiles(grid, shownState, clip, markCover);
}

void CDecorCopy::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    CheckNativeStackLeft();
    const CDecorWalk walk;
    CDecorNode::CollectDraws(state, list, clip);
    CDecor* shown = nullptr;
    CDrawState shownState;
    if (Shown(state, shown, shownState)) shown->CollectDraws(shownState, list, clip);
}
