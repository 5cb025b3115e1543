// The part of a 3-D node that does not depend on its decor base: its scene
// object, made at activation and written through, its sort group and its
// three 3-D action channels.
#include "scene3d/decor/CNode3DCore.h"

#include "decor/CDecorNode.h"
#include "decor/DecorErrors.h"
#include "decor/commands/CommandProtocol.h"
#include "scene3d/CModel3D.h"
#include "scene3d/decor/CDecor3DStage.h"
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CDecorAction.h"

#include <algorithm>

namespace {
// Source number of the 3-D node's faults.
constexpr int kSource3DNode = 20133;

// Takes `object` out of its parent's children into the parent's pending
// list, so primitives that still point at it stay valid until the stage's
// next preparation purges it; nothing below it is picked meanwhile.
void RetireObject(CSceneObject3D& object) {
    // An explicit stack visits the whole subtree. Models lose their owner here so that a pick can
    // no longer return a decor that may be about to go.
    std::vector<CSceneObject3D*> walk{&object};
    while (!walk.empty()) {
        CSceneObject3D* top = walk.back();
        walk.pop_back();
        top->visible = false;
        if (top->GetKind() == 2) static_cast<CModel3D*>(top)->owner = nullptr;
        for (const auto& child : top->children) walk.push_back(child.get());
    }
    CSceneObject3D* parent = object.parent;
    // An object without a parent has no list to leave; it is only hidden.
    if (!parent) return;
    auto found = std::find_if(parent->children.begin(), parent->children.end(),
                              [&object](const std::unique_ptr<CSceneObject3D>& c) { return c.get() == &object; });
    if (found == parent->children.end()) return;
    // Ownership moves to the pending list before the erase, which then removes an empty pointer
    // and destroys nothing.
    parent->pending.push_back(std::move(*found));
    parent->children.erase(found);
}
} // namespace

CNode3DCore::CNode3DCore() = default;

// The scene object, stage and running actions belong to one node and are not taken over; two nodes
// sharing an object would both try to retire it.
CNode3DCore::CNode3DCore(const CNode3DCore& other)
    : CDecor3D(), m_pivot(other.m_pivot), m_position(other.m_position), m_rotation(other.m_rotation),
      m_scale(other.m_scale), m_sort(other.m_sort), m_sortOrder(other.m_sortOrder), m_hitMode3D(other.m_hitMode3D) {}

CNode3DCore::~CNode3DCore() = default;

// ---- The scene object ----------------------------------------------------------

void CNode3DCore::AttachOrFail() {
    // Detaching first saves the live values into the node, from where AttachToStage() writes them
    // into the new object. It also keeps a second activation from leaving the old object in the
    // scene.
    DetachSceneObject();
    if (!AttachToStage()) ThrowDecorInternal(kSource3DNode, 85);
}

void CNode3DCore::Reattach() {
    // A missing stage is no error here, unlike in AttachOrFail(): the node then stays without an
    // object and its setters write to its own fields.
    if (NodeDecor().IsActive() && !m_object) AttachToStage();
}

bool CNode3DCore::AttachToStage() {
    // Reset first, so that a failed search leaves no pointer to a former stage. The nearest stage
    // above wins.
    m_stage3D = nullptr;
    for (CDecor* up = NodeDecor().GetParent(); up; up = up->GetParent()) {
        if (up->GetClassId() == kClass3DStage) {
            m_stage3D = static_cast<CDecor3DStage*>(up);
            break;
        }
    }
    if (!m_stage3D) return false;
    std::unique_ptr<CSceneObject3D> object = CreateSceneObject();
    object->pivot = m_pivot;
    object->position = m_position;
    object->rotation = m_rotation;
    object->scale = m_scale;
    object->shown = NodeDecor().IsEntered();
    // Set before the sort calls below, which would otherwise write to the node's fields instead of
    // the object. The local pointer still owns the object until it is handed to its parent.
    m_object = object.get();
    CSceneObject3D* parent = ParentObject();
    // A node below a sorted parent is sorted too, whatever its own flag says. The order is written
    // afterwards, because SetSort() rebuilds the key and SetSortOrder() sets its last entry.
    SetSort(m_sort || parent->sortGroup != nullptr);
    SetSortOrder(m_sortOrder);
    if (m_object->GetKind() == 2) static_cast<CModel3D*>(m_object)->hitMode = m_hitMode3D;
    if (parent == &m_stage3D->Instance().Root()) {
        m_stage3D->Instance().AttachToRoot(std::move(object));
    } else {
        // Projected at once, so that ProjectedOrigin() has a position for the new object before
        // the next render.
        m_stage3D->Instance().UpdateObjectProjection(*CSceneObject3D::AddChild(*parent, std::move(object)));
    }
    MarkRedraw();
    return true;
}

// Does nothing without an object, so the release, destroy and destructor paths may all call it.
// m_stage3D is kept; only LeaveStage() and a new attachment reset it.
void CNode3DCore::DetachSceneObject() {
    if (!m_object) return;
    // The values live in the node again until a new object is made.
    m_pivot = m_object->pivot;
    m_position = m_object->position;
    m_rotation = m_object->rotation;
    m_scale = m_object->scale;
    // The parent's pending list owns the object from here on, so the node must forget its pointer.
    RetireObject(*m_object);
    m_object = nullptr;
}

void CNode3DCore::LeaveStage() {
    // Must come before the stage pointer is cleared, as the stage has to render once more without
    // this object.
    if (m_object && m_stage3D) m_stage3D->RequestRedraw();
    DetachSceneObject();
    m_stage3D = nullptr;
}

// Falls back to the instance's root when the parent is the stage, is no 3-D node or has no object
// yet. That path needs m_stage3D to be set.
CSceneObject3D* CNode3DCore::ParentObject() const {
    const CDecor* parent = NodeDecor().GetParent();
    if (parent && parent->GetClassId() != kClass3DStage) {
        const auto* node = dynamic_cast<const CNode3DCore*>(parent);
        if (node && node->m_object) return node->m_object;
    }
    return &m_stage3D->Instance().Root();
}

std::unique_ptr<CSceneObject3D> CNode3DCore::CreateSceneObject() { return std::make_unique<CSceneObject3D>(); }

void CNode3DCore::GetLocalBounds(CVector3& minimum, CVector3& maximum) const {
    // A plain node has no geometry of its own, so both corners are the same point.
    minimum = CVector3();
    maximum = CVector3();
}

// Reports the change to the decor and asks the stage for a render. Before the first activation
// there is no stage, and only the decor is told.
void CNode3DCore::MarkRedraw() {
    NodeDecor().OnChanged();
    if (m_stage3D) m_stage3D->RequestRedraw();
}

void CNode3DCore::ShowObject(bool shown) {
    // Nothing is lost without an object: AttachToStage() reads the shown state from the decor when
    // it makes one.
    if (!m_object) return;
    m_object->shown = shown;
    MarkRedraw();
}

// Only models carry an alpha. It is taken from the parents' state composed with this node's own
// opacity.
void CNode3DCore::UpdateModelAlpha(const CDrawState& parentState) {
    if (!m_object || m_object->GetKind() != 2) return;
    CDrawState local;
    NodeDecor().GetLocalTransform(local);
    CDrawState global = parentState;
    global.Compose(local);
    const auto alpha = static_cast<int32_t>(global.GetAlpha());
    auto* model = static_cast<CModel3D*>(m_object);
    // This runs at each draw preparation; without the early return it would request a redraw each
    // time and the stage would never rest.
    if (model->alpha == alpha) return;
    model->alpha = alpha;
    MarkRedraw();
}

CRealPoint CNode3DCore::ProjectedOrigin() const {
    if (!m_object) return {};
    return {m_object->projectedPosition.x, m_object->projectedPosition.y};
}

// ---- Actions ---------------------------------------------------------------------

std::unique_ptr<CDecorAction>* CNode3DCore::SlotOfCommand(const CCodeNode& command) {
    // Null means the command is no 3-D motion, and ApplyAction3D() then passes it to the decor's
    // own channels. Scale motions run in the zoom slot.
    switch (static_cast<int32_t>(command.Kind())) {
    case kCommand3DPosition: return &m_positionAction;
    case kCommand3DRotation: return &m_rotationAction;
    case kCommand3DScale: return &m_zoomAction;
    default: return nullptr;
    }
}

namespace {
// The 3-D channel's action asked about by a wait's channel; null for
// channels without one.
template <class Slot>
const Slot* ChannelSlot(int32_t channel, const Slot& position, const Slot& zoom, const Slot& rotation) {
    // Returns the address of the slot, not its action, so callers must check both the pointer and
    // whether the slot holds anything.
    switch (channel) {
    case kChannelPosition: return &position;
    case kChannelZoom: return &zoom;
    case kChannelRotation: return &rotation;
    default: return nullptr;
    }
}
} // namespace

bool CNode3DCore::IsActing3D(int32_t channel) const {
    if (channel == kChannelAny) {
        for (const auto* slot : {&m_positionAction, &m_zoomAction, &m_rotationAction}) {
            if (*slot && (*slot)->IsRunning()) return true;
        }
        return false;
    }
    const auto* slot = ChannelSlot(channel, m_positionAction, m_zoomAction, m_rotationAction);
    return slot && *slot && (*slot)->IsRunning();
}

bool CNode3DCore::IsActionStarted3D(int32_t channel) const {
    if (channel == kChannelAny) {
        for (const auto* slot : {&m_positionAction, &m_zoomAction, &m_rotationAction}) {
            if (*slot && (*slot)->IsStarted()) return true;
        }
        return false;
    }
    const auto* slot = ChannelSlot(channel, m_positionAction, m_zoomAction, m_rotationAction);
    return slot && *slot && (*slot)->IsStarted();
}

// Takes the decor's own rest time and raises it to the longest matching 3-D action. With a rest of
// 200, position at 500 and rotation at 300, any channel gives 500 and the rotation channel 300.
uint32_t CNode3DCore::GetRestActionTime3D(int32_t channel, uint32_t rest) const {
    for (const auto* slot : {&m_positionAction, &m_zoomAction, &m_rotationAction}) {
        if (!*slot) continue;
        if (channel == kChannelAny || slot == ChannelSlot(channel, m_positionAction, m_zoomAction, m_rotationAction))
            rest = std::max(rest, (*slot)->GetRestTime());
    }
    return rest;
}

// ---- Transform and sort ------------------------------------------------------------

CVector3 CNode3DCore::GetPosition3D() const { return m_object ? m_object->position : m_position; }
CVector3 CNode3DCore::GetRotation3D() const { return m_object ? m_object->rotation : m_rotation; }
CVector3 CNode3DCore::GetScale3D() const { return m_object ? m_object->scale : m_scale; }
CVector3 CNode3DCore::GetOrigin3D() const { return m_object ? m_object->pivot : m_pivot; }

// While an object exists the value is written only there, and m_position keeps its old value until
// DetachSceneObject() copies it back. Read it through GetPosition3D(); rotation, scale and origin
// work the same way.
void CNode3DCore::SetPosition3D(const CVector3& position) {
    if (!m_object) {
        m_position = position;
        return;
    }
    MarkRedraw();
    m_object->position = position;
}

void CNode3DCore::SetRotation3D(const CVector3& rotation) {
    if (!m_object) {
        m_rotation = rotation;
        return;
    }
    MarkRedraw();
    m_object->rotation = rotation;
}

void CNode3DCore::SetScale3D(const CVector3& scale) {
    if (!m_object) {
        m_scale = scale;
        return;
    }
    MarkRedraw();
    m_object->scale = scale;
}

// The origin is stored as the pivot, in the node and in the object alike.
void CNode3DCore::SetOrigin3D(const CVector3& origin) {
    if (!m_object) {
        m_pivot = origin;
        return;
    }
    MarkRedraw();
    m_object->pivot = origin;
}

void CNode3DCore::GetBoundingBox(CVector3& minimum, CVector3& maximum) const { GetLocalBounds(minimum, maximum); }

void CNode3DCore::SetSort(bool sort) {
    if (!m_object) {
        m_sort = sort;
        return;
    }
    MarkRedraw();
    // Cleared first, so switching sorting off just leaves the object without a group.
    m_object->sortGroup = nullptr;
    if (!sort) return;
    CSceneObject3D* group = ParentObject();
    // The key is the parent's key with the own order appended: below a parent with key {2}, an
    // order of 5 gives {2, 5}.
    m_object->sortKey = group->sortKey;
    m_object->sortKey.push_back(m_sortOrder);
    while (group->sortGroup) group = group->sortGroup;
    // The loop climbed to the outermost group, so sorted nodes nested in one another share a
    // single group.
    m_object->sortGroup = group;
}

void CNode3DCore::SetSortOrder(int32_t order) {
    if (!m_object) {
        m_sortOrder = order;
        return;
    }
    MarkRedraw();
    // An unsorted object may have no key yet, and back() on an empty vector is undefined. The
    // entry added here also gives sorted children a prefix to extend.
    if (m_object->sortKey.empty()) m_object->sortKey.push_back(0);
    m_object->sortKey.back() = order;
}

void CNode3DCore::SetHitMode3D(int32_t mode) {
    // Stored even while an object exists, because detaching does not read it back. No redraw is
    // needed, as the hit mode does not change the picture.
    m_hitMode3D = mode;
    if (m_object && m_object->GetKind() == 2) static_cast<CModel3D*>(m_object)->hitMode = mode;
}
