/*
 * Keeps a node in a tree of drawn objects, with its placement, visibility, rate of time and
 * children. Global drawing states are composed from the root downwards, while points, opacity and
 * tempo are worked out by climbing from the node to its ancestors. The placement setters call
 * Invalidate while the old values still hold, then store the new ones and call OnChanged. Removal
 * takes two steps: RemoveAllChildren tells and destroys the children and parks them in
 * m_removedChildren, and DeleteRemovedChildren frees them.
 */
#include "decor/CDecor.h"

#include "core/ErrorBox.h"
#include "decor/DecorErrors.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CDecorRef.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

void ThrowDecorInternal(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

namespace {
constexpr double kEpsilon = 0x1p-52;
} // namespace

CDecor::CDecor(int32_t x, int32_t y, int32_t depth)
    : m_placement(x, y, 1.0, 1.0, 1.0, 0.0), m_originBlock(0, 0, 1.0, 1.0, 1.0, 0.0), m_depth(depth) {}

// Copies the decor's own state only. Parent, children, observers, draw list and pending regions
// are left out and start as in a new decor, while the host pointers lead to the same hosts as
// before.
CDecor::CDecor(const CDecor& other)
    : m_version(other.m_version), m_active(other.m_active), m_paused(other.m_paused), m_entered(other.m_entered),
      m_placement(other.m_placement), m_originBlock(other.m_originBlock), m_extraTransform(other.m_extraTransform),
      m_extraActive(other.m_extraActive), m_hasOrigin(other.m_hasOrigin), m_follow(other.m_follow),
      m_depth(other.m_depth), m_tempo(other.m_tempo), m_hitMode(other.m_hitMode),
      m_elapsedRemainder(other.m_elapsedRemainder), m_direction(other.m_direction), m_visible(other.m_visible),
      m_dirty(*this, other.m_dirty), m_changed(other.m_changed), m_drawnRect(other.m_drawnRect),
      m_shownRect(other.m_shownRect), m_regionsHandedOver(other.m_regionsHandedOver),
      m_creatorHost(other.m_creatorHost), m_stage(other.m_stage), m_host(other.m_host),
      m_rootHost(other.m_rootHost), m_silent(other.m_silent), m_reportDestroy(other.m_reportDestroy),
      m_destroyForbidden(other.m_destroyForbidden) {
    std::copy(std::begin(other.m_propagation), std::end(other.m_propagation), std::begin(m_propagation));
}

CDecor::~CDecor() {
    ForgetRestingClock();
    m_active = false;
    m_paused = false;
    // The first call only parks the children in m_removedChildren; the second frees them, along
    // with any that were removed earlier and are still waiting there.
    RemoveAllChildren();
    DeleteRemovedChildren();
    // A decor deleted without being destroyed first (a root at the end of
    // its stage) still clears the handles that watch it, so no script keeps
    // a pointer to freed memory.
    while (!m_observers.empty()) {
        CDecorObserver* observer = m_observers.front();
        std::erase(m_observers, observer);
        observer->OnDecorDestroyed(this);
    }
}

// ---- Properties ------------------------------------------------------------

void CDecor::SetPositionOf(double x, double y) {
    if (m_placement.x == x && m_placement.y == y) return;
    Invalidate(nullptr, true);
    m_placement.x = x;
    m_placement.y = y;
    m_placement.dirty = true;
    OnChanged();
}

void CDecor::SetPosition(double x, double y) { SetPositionOf(x, y); }

void CDecor::SetScale(double sx, double sy) {
    // Below version 500 a negative scale becomes 0 before the comparison, so setting (-1, -1) on a
    // decor at (0, 0) returns without a redraw. From 500 on it is kept.
    if (m_version < 500) {
        if (sx < 0) sx = 0;
        if (sy < 0) sy = 0;
    }
    if (m_placement.scaleX == sx && m_placement.scaleY == sy) return;
    Invalidate(nullptr, true);
    m_placement.scaleX = sx;
    m_placement.scaleY = sy;
    m_placement.dirty = true;
    OnChanged();
}

void CDecor::SetAngle(double degrees) {
    if (m_placement.rotation == degrees) return;
    Invalidate(nullptr, true);
    m_placement.rotation = degrees;
    m_placement.dirty = true;
    OnChanged();
}

void CDecor::SetOpacity(double opacity) {
    // NaN is not a clampable value; it stops the decor from showing.
    if (!(opacity >= 0)) opacity = 0;
    if (opacity > 1) opacity = 1;
    if (m_placement.opacity == opacity) return;
    Invalidate(nullptr, true);
    m_placement.opacity = opacity;
    OnChanged();
}

void CDecor::SetOrigin(double ox, double oy) {
    const double oldX = -m_originBlock.x;
    const double oldY = -m_originBlock.y;
    if (oldX == ox && oldY == oy) return;
    Invalidate(nullptr, true);
    // The origin is stored negated, so that composing m_originBlock after the placement moves the
    // origin point onto the decor's position.
    m_originBlock.x = -ox;
    m_originBlock.y = -oy;
    m_hasOrigin = ox != 0 || oy != 0;
    m_originBlock.dirty = true;
    OnChanged();
    // With m_propagation[0] set, the children move by the old origin minus the new one: taking the
    // origin from (0, 0) to (10, 0) moves a child at x 30 to x 20.
    if (m_propagation[0] && !m_children.empty()) {
        const double dx = oldX - ox;
        const double dy = oldY - oy;
        ForEachChild([&](CDecor* child) { child->SetPositionOf(child->m_placement.x + dx, child->m_placement.y + dy); });
    }
}

void CDecor::SetExtraTransform(const CDrawState& state) {
    // While m_extraActive is off, neither local transform reads this state, so it can be stored
    // without asking for a redraw.
    if (!m_extraActive) {
        m_extraTransform = state;
        return;
    }
    Invalidate(nullptr, true);
    m_extraTransform = state;
    OnChanged();
}

void CDecor::SetPropagation(bool a, bool b, bool c, bool d) {
    WakeTree();
    m_propagation[0] = a;
    m_propagation[1] = b;
    m_propagation[2] = c;
    m_propagation[3] = d;
}

void CDecor::SetTempo(double tempo) {
    WakeTree();
    // A negative rate would run time backwards through an unsigned clock.
    if (!(tempo >= 0)) tempo = 0;
    m_tempo = tempo;
}

// ---- Transforms -----------------------------------------------------------

void CDecor::GetLocalTransform(CDrawState& state) const {
    // This is the transform passed on to descendants: the default state when the decor does not
    // propagate, and never including the origin, which only GetLocalTransformWithOrigin adds.
    if (!IsPropagating()) {
        state = CDrawState();
        return;
    }
    state = m_placement.GetDrawState();
    if (m_extraActive) state.Compose(m_extraTransform);
}

void CDecor::GetLocalTransformWithOrigin(CDrawState& state) const {
    state = m_placement.GetDrawState();
    if (m_extraActive) state.Compose(m_extraTransform);
    if (m_hasOrigin) state.Compose(m_originBlock.GetDrawState());
}

CDrawState CDecor::ComposeLocal(const CDrawState& parent) const {
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    CDrawState result = parent;
    result.Compose(local);
    return result;
}

// Carries the point outwards one level at a time: through this decor's transform, then the layer
// its parent puts around this child, then the parent's own levels. The order matters: scaling 5 by
// 2 and then moving by 10 gives 20, the reverse gives 30.
void CDecor::LocalToGlobal(double& x, double& y) {
    CDrawState local;
    GetLocalTransform(local);
    local.TransformPoint(x, y);
    if (!m_parent) return;
    CDrawState layer;
    m_parent->ComposeChildLayer(*this, layer);
    layer.TransformPoint(x, y);
    m_parent->LocalToGlobal(x, y);
}

void CDecor::GetParentGlobalState(CDrawState& state) {
    if (!m_parent) {
        state = CDrawState();
        return;
    }
    m_parent->GetGlobalDrawState(state);
    m_parent->ComposeChildLayer(*this, state);
}

// Recurses together with GetParentGlobalState, which climbs to the root, starts there from a
// default state and composes each level on the way back. That call overwrites `state`, so whatever
// the caller put there is lost.
void CDecor::GetGlobalDrawState(CDrawState& state) {
    CDrawState local;
    GetLocalTransform(local);
    GetParentGlobalState(state);
    state.Compose(local);
}

void CDecor::GetGlobalTransform(CDrawState& state) { GetGlobalDrawState(state); }

void CDecor::GetGlobalTransformWithOrigin(CDrawState& state) {
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    GetParentGlobalState(state);
    state.Compose(local);
}

// Multiplies into the caller's value, which must therefore start at 1.0, as in IsVisibleOnScreen.
// Two propagating levels of 0.5 with a layer opacity of 1 give 0.25.
void CDecor::GetGlobalOpacity(double& opacity) {
    CDrawState local;
    GetLocalTransform(local);
    opacity *= local.opacity;
    if (!m_parent) return;
    CDrawState layer;
    m_parent->ComposeChildLayer(*this, layer);
    opacity *= layer.opacity;
    m_parent->GetGlobalOpacity(opacity);
}

void CDecor::GetGlobalTempo(double& tempo) const {
    tempo *= m_tempo;
    if (m_follow && m_parent) m_parent->GetGlobalTempo(tempo);
}

// The product runs up to and including the first decor with m_follow off: tempo 2 under a root of
// tempo 0.5 gives 1 when following and 2 when not.
double CDecor::ComputeGlobalTempo() const {
    if (m_follow && m_parent) return m_tempo * m_parent->ComputeGlobalTempo();
    return m_tempo;
}

bool CDecor::IsVisibleOnScreen() {
    if (!m_visible) return false;
    double opacity = 1.0;
    GetGlobalOpacity(opacity);
    return std::fabs(opacity) >= kEpsilon;
}

void CDecor::GetGlobalOrigin(double& x, double& y) {
    x = 0;
    y = 0;
    LocalToGlobal(x, y);
}

void CDecor::GetChildTransform(CDrawState& state) { GetLocalTransform(state); }

uint32_t CDecor::LocalElapsed(uint32_t milliseconds) {
    if (m_host) {
        const int64_t dictated = m_host->GetElapsedOverride(this, milliseconds);
        // -1 means that the host dictates nothing; other negative values become 0. A dictated time
        // bypasses both the tempo and the carried remainder.
        if (dictated != -1) return static_cast<uint32_t>(std::clamp<int64_t>(dictated, 0, UINT32_MAX));
    }
    if (m_tempo == 1.0 && m_follow) return milliseconds;
    double factor = m_tempo;
    // The incoming time is taken as already scaled by the ancestors, so a decor that does not
    // follow divides their tempo out: with tempo 1 under a parent at 2, 20 ms become 10. A parent
    // tempo of 0 cannot be divided by and leaves the factor at m_tempo.
    if (!m_follow && m_parent) {
        const double parentTempo = m_parent->ComputeGlobalTempo();
        if (parentTempo != 0) factor = m_tempo / parentTempo;
    }
    // The fraction is carried to the next call so that slow tempos lose no time: at 0.5, two calls
    // of 5 ms give 2 and then 3.
    m_elapsedRemainder += static_cast<double>(milliseconds) * factor;
    // A tiny ancestor tempo makes the factor huge: the carried time is kept
    // within the unsigned range instead of overflowing the conversion.
    if (!(m_elapsedRemainder >= 0)) m_elapsedRemainder = 0;
    if (m_elapsedRemainder > static_cast<double>(UINT32_MAX)) m_elapsedRemainder = static_cast<double>(UINT32_MAX);
    const double whole = std::floor(m_elapsedRemainder);
    m_elapsedRemainder -= whole;
    return static_cast<uint32_t>(whole);
}

// ---- Lifecycle -------------------------------------------------------------

void CDecor::ActivateDecor() {
    m_active = true;
    m_paused = false;
    m_entered = false;
    m_extraActive = false;
    m_visible = false;
    m_dirty = false;
    m_changed = false;
    m_regionsHandedOver = false;
    m_direction = 0;
    m_drawnRect = CIntRect();
    m_shownRect = CIntRect();
    m_pendingRegions.Clear();
    // Must come after the resets above, because OnChanged sets m_dirty and m_changed again, here
    // and in the children.
    OnChanged();
    if (m_host) m_host->OnDecorActivated(this);
}

void CDecor::Pause() {
    WakeTree();
    m_paused = true;
    ForEachChild([](CDecor* child) { child->Pause(); });
}

void CDecor::Resume() {
    WakeTree();
    // The reverse of Pause: the children resume first, while this decor still counts as paused.
    ForEachChild([](CDecor* child) { child->Resume(); });
    m_paused = false;
}

void CDecor::Show() {
    if (m_entered) return;
    Invalidate(nullptr, true);
    OnShow();
    m_entered = true;
    // Must follow the change of m_entered, from which SetParentVisible works out m_visible. A
    // decor without a parent is treated as having a visible one.
    SetParentVisible(m_parent ? m_parent->m_visible : true);
    OnChanged();
    OnEnterBegin(0);
    OnEnterEnd(0);
}

// Unlike Show, this sends no OnEnterBegin or OnEnterEnd. On leaving, OnChanged runs while the
// decor still counts as entered; on entering, it runs once the new state is in place.
void CDecor::SetEntered(bool entered, bool recursive) {
    if (entered != m_entered) {
        Invalidate(nullptr, true);
        if (entered) {
            OnShow();
        } else {
            OnHide();
            OnChanged();
        }
        m_entered = entered;
        SetParentVisible(m_parent ? m_parent->m_visible : true);
        if (entered) OnChanged();
    }
    // Goes down even when this decor was already in the wanted state, since a child may differ
    // from it.
    if (recursive) ForEachChild([&](CDecor* child) { child->SetEntered(entered, true); });
}

void CDecor::ShowChild(const std::string& path) {
    CDecor* decor = FindChild(path);
    if (!decor || decor->m_entered) return;
    decor->Invalidate(nullptr, true);
    decor->OnShow();
    decor->m_entered = true;
    decor->SetParentVisible(decor->m_parent ? decor->m_parent->m_visible : true);
    decor->OnChanged();
}

void CDecor::SetParentVisible(bool parentVisible) {
    // Wakes the tree only when visibility really flips: a child that enters under a hidden parent
    // stays invisible.
    if (m_visible != (m_entered && parentVisible)) WakeTree();
    m_visible = m_entered && parentVisible;
    const bool visible = m_visible;
    ForEachChild([visible](CDecor* child) { child->SetParentVisible(visible); });
}

void CDecor::OnChanged() {
    ForEachChild([](CDecor* child) { child->OnChanged(); });
    m_dirty = true;
    m_changed = true;
}

void CDecor::AddObserver(CDecorObserver* observer) { m_observers.push_back(observer); }

void CDecor::RemoveObserver(CDecorObserver* observer) { std::erase(m_observers, observer); }

void CDecor::NotifyObservers() {
    // An observer may remove itself or another one while it is told: each
    // is told only while it is still registered.
    const std::vector<CDecorObserver*> observers = m_observers;
    for (CDecorObserver* observer : observers) {
        // The copied list may hold an observer that is already gone, so the pointer is only
        // compared until it is found in the live list.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnDecorDetaching(this);
    }
}

void CDecor::DestroyDecor() {
    if (m_host && m_reportDestroy) m_host->OnDecorDestroyed(this);
    // Each observer is taken off the list before it is told, so it may
    // remove itself or others without disturbing the walk.
    while (!m_observers.empty()) {
        CDecorObserver* observer = m_observers.front();
        std::erase(m_observers, observer);
        observer->OnDecorDestroyed(this);
    }
    if (m_destroyForbidden) ThrowDecorInternal(kSourceDecorNode, 180);
    // A child still in the map gets Destroy again from RemoveAllChildren, so Destroy has to bear a
    // repeated call.
    ForEachChild([](CDecor* child) { child->Destroy(); });
    RemoveAllChildren();
}

void CDecor::RemoveAllChildren() {
    if (m_children.empty()) return;
    WakeTree();
    // Transform and clip are taken once, before any callback runs, so that the regions of all the
    // children are handed over under the same ones.
    CDrawState childState;
    GetChildTransform(childState);
    CIntRect clipRect;
    const CIntRect* clip = GetChildClip(clipRect) ? &clipRect : nullptr;
    // The children stay in the map while they are told, so their names
    // still resolve in the notices; the walk goes by name, so a callback
    // that adds or removes children leaves no stale position behind, and
    // the outer loop picks up children added meanwhile.
    bool again = true;
    while (again) {
        again = false;
        std::string key;
        auto it = m_children.begin();
        while (it != m_children.end()) {
            CDecor* child = it->second;
            // The name is copied because a callback may erase the entry; upper_bound(key) then
            // finds the next name whether or not this one still exists.
            key.assign(it->first);
            if (!m_removedChildren.count(child)) {
                again = true;
                child->NotifyObservers();
                const int32_t before = m_pendingRegions.GetCount();
                child->HandOverRegions(m_pendingRegions, childState, clip, true);
                if (m_pendingRegions.GetCount() != before) m_regionsHandedOver = true;
                // Marked before Destroy and Pause, so a nested call or a later pass does not
                // handle the child again. The outer loop ends with a pass that meets no unmarked
                // child.
                m_removedChildren.insert(child);
                child->Destroy();
                child->Pause();
            }
            it = m_children.upper_bound(key);
        }
    }
    // The parent links are cut only after the callbacks, which can therefore still climb from a
    // child to the root.
    for (const auto& entry : m_children) entry.second->m_parent = nullptr;
    KeepWalkedNames(nullptr);
    m_children.clear();
    m_drawList.clear();
    ++m_drawListVersion;
    ChangedChildren();
}

void CDecor::DeleteRemovedChildren() {
    if (!m_removedChildren.empty()) WakeTree();
    while (!m_removedChildren.empty()) {
        CDecor* child = *m_removedChildren.begin();
        // The child leaves the set and loses its parent before the delete, so its destructor
        // cannot climb back here. The set is read afresh on each turn, in case the delete changed
        // it.
        m_removedChildren.erase(m_removedChildren.begin());
        child->m_parent = nullptr;
        delete child;
    }
}

// ---- Hosts ---------------------------------------------------------------

CScriptHost* CDecor::GetRootHost() { return m_parent ? m_parent->GetRootHost() : m_host; }

void CDecor::SetStage(CStage* stage) {
    m_stage = stage;
    ForEachChild([stage](CDecor* child) { child->SetStage(stage); });
}

void CDecor::SetHost(CScriptHost* host) {
    m_host = host;
    if (m_children.empty()) return;
    // Asked once, after m_host has changed, and the same answer goes to each child; GetChildHost
    // may name a host other than m_host.
    CScriptHost* childHost = GetChildHost();
    ForEachChild([childHost](CDecor* child) { child->SetHost(childHost); });
}

void CDecor::SetRootHost(CScriptHost* host) {
    m_rootHost = host;
    if (m_children.empty()) return;
    CScriptHost* rootHost = GetRootHost();
    ForEachChild([rootHost](CDecor* child) { child->SetRootHost(rootHost); });
}

void CDecor::OnAttached() {
    m_dirty = true;
    ForEachChild([](CDecor* child) { child->OnAttached(); });
}

void CDecor::OnDetached() {
    ForEachChild([](CDecor* child) { child->OnDetached(); });
}

// Tells whether drawing this decor would also draw `decor`. If this decor holds a Copy of B, and X
// lies below B, then X is contained although it is not a descendant here.
bool CDecor::Contains(const CDecor* decor) const {
    if (!decor) return false;
    // The subtrees drawn: this decor's, then the target of every Copy met
    // in one of them. Walked with lists of our own, not on the native stack.
    // `seen` holds the roots too: a long chain of Copies adds a root per
    // link, and looking each up in the list would cost its square.
    std::vector<const CDecor*> roots{this};
    std::unordered_set<const CDecor*> seen{this};
    std::vector<const CDecor*> walk;
    for (size_t r = 0; r < roots.size(); ++r) {
        const CDecor* root = roots[r];
        // The first root is this decor, which does not contain itself by position alone; a Copy's
        // target counts as drawn, so from the second root on an exact match is enough.
        if (r > 0 && root == decor) return true;
        // Climbing from `decor` answers the question for this root cheaply; its subtree is walked
        // only to find further Copy targets.
        for (const CDecor* up = decor->m_parent; up; up = up->m_parent) {
            if (up == root) return true;
        }
        walk.assign(1, root);
        while (!walk.empty()) {
            const CDecor* node = walk.back();
            walk.pop_back();
            const CDecor* target = node->GetDrawnTarget();
            // A target is queued once, so Copies that show each other cannot keep the loop going.
            if (target && seen.insert(target).second) roots.push_back(target);
            for (const auto& entry : node->m_children) walk.push_back(entry.second);
        }
    }
    return false;
}
