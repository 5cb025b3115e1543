// The 3-D node: its scene object, made at activation and written through,
// its sort group and its three 3-D action channels.
#include "scene3d/decor/CDecor3DNode.h"

#include "decor/DecorErrors.h"
#include "decor/commands/CommandProtocol.h"
#include "scene3d/CModel3D.h"
#include "scene3d/decor/CDecor3DStage.h"
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CDecorAction.h"

#include <algorithm>
#include <cmath>

namespace {
// Source number of the 3-D node's faults.
constexpr int kSource3DNode = 20133;

// Takes `object` out of its parent's children into the parent's pending
// list, so primitives that still point at it stay valid until the stage's
// next preparation purges it; nothing below it is picked meanwhile.
void RetireObject(CSceneObject3D& object) {
    // The whole subtree is hidden and its models lose their owner, so that a retired model cannot
    // lead back to a decor that may be deleted before the purge. A stack of its own replaces
    // recursion.
    std::vector<CSceneObject3D*> walk{&object};
    while (!walk.empty()) {
        CSceneObject3D* top = walk.back();
        walk.pop_back();
        top->visible = false;
        if (top->GetKind() == 2) static_cast<CModel3D*>(top)->owner = nullptr;
        for (const auto& child : top->children) walk.push_back(child.get());
    }
    CSceneObject3D* parent = object.parent;
    if (!parent) return;
    auto found = std::find_if(parent->children.begin(), parent->children.end(),
                              [&object](const std::unique_ptr<CSceneObject3D>& c) { return c.get() == &object; });
    if (found == parent->children.end()) return;
    // Ownership moves to the pending list first; the entry erased afterwards is an empty pointer,
    // so the object is not freed here.
    parent->pending.push_back(std::move(*found));
    parent->children.erase(found);
}
} // namespace

CDecor3DNode::CDecor3DNode() : CDecorNode(0, 0, 0) {}

// Only the settings are copied. The scene object, the stage and the running actions stay with the
// source, since two nodes must not write through one object; the copy gets its own at activation.
CDecor3DNode::CDecor3DNode(const CDecor3DNode& other)
    : CDecorNode(other), m_pivot(other.m_pivot), m_position(other.m_position), m_rotation(other.m_rotation),
      m_scale(other.m_scale), m_sort(other.m_sort), m_sortOrder(other.m_sortOrder), m_hitMode3D(other.m_hitMode3D) {}

CDecor3DNode::~CDecor3DNode() {
    // The children go first: their objects hang below this node's.
    RemoveAllChildren();
    DeleteRemovedChildren();
    EndActions3D();
    DetachSceneObject();
}

// ---- Life cycle ----------------------------------------------------------------

void CDecor3DNode::Activate() { ActivateNode3D(); }

// Activating again replaces the scene object: detaching first brings its values back into the
// members, from which the new one is filled. A 3-D node that is not below a stage cannot be
// activated.
void CDecor3DNode::ActivateNode3D() {
    ActivateDecor();
    DetachSceneObject();
    if (!AttachToStage()) ThrowDecorInternal(kSource3DNode, 85);
}

bool CDecor3DNode::AttachToStage() {
    m_stage3D = nullptr;
    // The nearest stage above wins, however many other decors lie between.
    for (CDecor* up = m_parent; up; up = up->GetParent()) {
        if (up->GetClassId() == kClass3DStage) {
            m_stage3D = static_cast<CDecor3DStage*>(up);
            break;
        }
    }
    if (!m_stage3D) return false;
    // The members are read only after this call, because a kind may set them while it builds its
    // object, as the picture kind does with its pivot.
    std::unique_ptr<CSceneObject3D> object = CreateSceneObject();
    object->pivot = m_pivot;
    object->position = m_position;
    object->rotation = m_rotation;
    object->scale = m_scale;
    object->shown = m_entered;
    // Must be set before the sort calls below: without an object they would only store their
    // values in the members.
    m_object = object.get();
    CSceneObject3D* parent = ParentObject();
    // A node below a sorted one is sorted too, even if it did not ask for it. SetSort builds the
    // key before SetSortOrder sets its last entry.
    SetSort(m_sort || parent->sortGroup != nullptr);
    SetSortOrder(m_sortOrder);
    if (m_object->GetKind() == 2) static_cast<CModel3D*>(m_object)->hitMode = m_hitMode3D;
    if (parent == &m_stage3D->Instance().Root()) {
        m_stage3D->Instance().AttachToRoot(std::move(object));
    } else {
        // An object below another one goes into that object's children, and its projection is
        // brought up to date at once; objects directly below the root go through the stage's own
        // call.
        m_stage3D->Instance().UpdateObjectProjection(*CSceneObject3D::AddChild(*parent, std::move(object)));
    }
    MarkRedraw();
    return true;
}

void CDecor3DNode::Destroy() { DestroyNode3D(); }

// The redraw is requested while the node still knows its stage and its object.
void CDecor3DNode::DestroyNode3D() {
    DestroyDecor();
    EndActions3D();
    MarkRedraw();
    DetachSceneObject();
}

void CDecor3DNode::ReleaseNode3D() {
    EndActions3D();
    ReleaseNode();
    DetachSceneObject();
}

void CDecor3DNode::EndActions3D() {
    EndSlot(m_positionAction);
    EndSlot(m_zoomAction);
    EndSlot(m_rotationAction);
}

// Ends the life of the object as seen from the node: its transform is saved and the object is
// retired, not deleted. Calling it again does nothing, so the teardown paths need not know who
// came first.
void CDecor3DNode::DetachSceneObject() {
    if (!m_object) return;
    // The values live in the node again until a new object is made.
    m_pivot = m_object->pivot;
    m_position = m_object->position;
    m_rotation = m_object->rotation;
    m_scale = m_object->scale;
    RetireObject(*m_object);
    m_object = nullptr;
}

void CDecor3DNode::OnDetached() {
    CDecorNode::OnDetached();
    // A node taken out of the decor tree leaves the scene tree too, and
    // forgets its stage, which may go before the node does.
    if (m_object && m_stage3D) m_stage3D->RequestRedraw();
    DetachSceneObject();
    m_stage3D = nullptr;
}

void CDecor3DNode::OnAttached() {
    // Put back below a stage (the same or another), an active node gets a
    // new object there before its children do.
    if (m_active && !m_object) AttachToStage();
    CDecorNode::OnAttached();
}

// Finds the object to hang this node's own below: that of the direct parent if it is a 3-D node
// with one, otherwise the root. The stage must be known by then.
CSceneObject3D* CDecor3DNode::ParentObject() const {
    if (m_parent && m_parent->GetClassId() != kClass3DStage) {
        auto* node = dynamic_cast<CDecor3DNode*>(m_parent);
        if (node && node->m_object) return node->m_object;
    }
    return &m_stage3D->Instance().Root();
}

std::unique_ptr<CSceneObject3D> CDecor3DNode::CreateSceneObject() { return std::make_unique<CSceneObject3D>(); }

void CDecor3DNode::GetLocalBounds(CVector3& minimum, CVector3& maximum) const {
    minimum = CVector3();
    maximum = CVector3();
}

void CDecor3DNode::MarkRedraw() {
    OnChanged();
    if (m_stage3D) m_stage3D->RequestRedraw();
}

// ---- Drawing -------------------------------------------------------------------

void CDecor3DNode::GetLocalTransform(CDrawState& state) const {
    // Only the opacity comes from the 2-D placement; position, rotation and scale are kept in the
    // scene object.
    state = CDrawState();
    state.opacity = m_placement.opacity;
}

// Carries the opacity of the decors above, combined with this node's own, into the model's alpha.
// Nodes with a plain scene object have no alpha to set.
void CDecor3DNode::PrepareDraw(const CDrawState& state) {
    CDecorNode::PrepareDraw(state);
    if (!m_object || m_object->GetKind() != 2) return;
    CDrawState local;
    GetLocalTransform(local);
    CDrawState global = state;
    global.Compose(local);
    const auto alpha = static_cast<int32_t>(global.GetAlpha());
    auto* model = static_cast<CModel3D*>(m_object);
    // Stopping here when nothing changed keeps each preparation from requesting another redraw.
    if (model->alpha == alpha) return;
    model->alpha = alpha;
    MarkRedraw();
}

// Without an object there is nothing to switch; AttachToStage takes the state from m_entered when
// it makes one.
void CDecor3DNode::OnShow() {
    if (!m_object) return;
    m_object->shown = true;
    MarkRedraw();
}

void CDecor3DNode::OnHide() {
    if (!m_object) return;
    m_object->shown = false;
    MarkRedraw();
}

CRealPoint CDecor3DNode::GetProjectedPoint() const {
    // Without an object the point is (0, 0); otherwise it is the position stored by the latest
    // projection.
    if (!m_object) return {};
    return {m_object->projectedPosition.x, m_object->projectedPosition.y};
}

// ---- Actions ---------------------------------------------------------------------

bool CDecor3DNode::ApplyCommand(const CCodeNode& command) {
    switch (static_cast<int32_t>(command.Kind())) {
    // Each kind of command has its own slot, so a move, a turn and a scaling can run side by side.
    case kCommand3DPosition: StartInSlot(m_positionAction, command); return false;
    case kCommand3DRotation: StartInSlot(m_rotationAction, command); return false;
    case kCommand3DScale: StartInSlot(m_zoomAction, command); return false;
    default: return CDecorNode::ApplyCommand(command);
    }
}

void CDecor3DNode::StepActions(uint32_t milliseconds) {
    CDecorNode::StepActions(milliseconds);
    if (m_positionAction) StepSlot(m_positionAction, milliseconds);
    if (m_zoomAction) StepSlot(m_zoomAction, milliseconds);
    if (m_rotationAction) StepSlot(m_rotationAction, milliseconds);
}

namespace {
// The 3-D channel's action asked about by a wait's channel; null for
// channels without one.
template <class Slot>
const Slot* ChannelSlot(int32_t channel, const Slot& position, const Slot& zoom, const Slot& rotation) {
    // Returns the address of the caller's slot, not a copy, so that GetRestActionTime can compare
    // slots by address.
    switch (channel) {
    case kChannelPosition: return &position;
    case kChannelZoom: return &zoom;
    case kChannelRotation: return &rotation;
    default: return nullptr;
    }
}
} // namespace

bool CDecor3DNode::IsActing(int32_t channel) const {
    if (CDecorNode::IsActing(channel)) return true;
    if (channel == kChannelAny) {
        for (const auto* slot : {&m_positionAction, &m_zoomAction, &m_rotationAction}) {
            if (*slot && (*slot)->IsRunning()) return true;
        }
        return false;
    }
    // The slot pointer is null for a channel without a 3-D action, and the slot itself is empty
    // when no such action exists; both mean that nothing is acting.
    const auto* slot = ChannelSlot(channel, m_positionAction, m_zoomAction, m_rotationAction);
    return slot && *slot && (*slot)->IsRunning();
}

bool CDecor3DNode::IsActionStarted(int32_t channel) const {
    if (CDecorNode::IsActionStarted(channel)) return true;
    if (channel == kChannelAny) {
        for (const auto* slot : {&m_positionAction, &m_zoomAction, &m_rotationAction}) {
            if (*slot && (*slot)->IsStarted()) return true;
        }
        return false;
    }
    const auto* slot = ChannelSlot(channel, m_positionAction, m_zoomAction, m_rotationAction);
    return slot && *slot && (*slot)->IsStarted();
}

uint32_t CDecor3DNode::GetRestActionTime(int32_t channel) const {
    uint32_t rest = CDecorNode::GetRestActionTime(channel);
    // The longest time wins. With 300 ms left to move and 500 ms to scale, asking about any
    // channel gives at least 500 and asking about the position at least 300.
    for (const auto* slot : {&m_positionAction, &m_zoomAction, &m_rotationAction}) {
        if (!*slot) continue;
        if (channel == kChannelAny || slot == ChannelSlot(channel, m_positionAction, m_zoomAction, m_rotationAction))
            rest = std::max(rest, (*slot)->GetRestTime());
    }
    return rest;
}

// ---- Transform and sort ------------------------------------------------------------

CVector3 CDecor3DNode::GetPosition3D() const { return m_object ? m_object->position : m_position; }
CVector3 CDecor3DNode::GetRotation3D() const { return m_object ? m_object->rotation : m_rotation; }
CVector3 CDecor3DNode::GetScale3D() const { return m_object ? m_object->scale : m_scale; }
CVector3 CDecor3DNode::GetOrigin3D() const { return m_object ? m_object->pivot : m_pivot; }

void CDecor3DNode::SetPosition3D(const CVector3& position) {
    // Before activation the value waits in the member, from which AttachToStage fills the new
    // object.
    if (!m_object) {
        m_position = position;
        return;
    }
    MarkRedraw();
    m_object->position = position;
}

void CDecor3DNode::SetRotation3D(const CVector3& rotation) {
    if (!m_object) {
        m_rotation = rotation;
        return;
    }
    MarkRedraw();
    m_object->rotation = rotation;
}

void CDecor3DNode::SetScale3D(const CVector3& scale) {
    if (!m_object) {
        m_scale = scale;
        return;
    }
    MarkRedraw();
    m_object->scale = scale;
}

void CDecor3DNode::SetOrigin3D(const CVector3& origin) {
    if (!m_object) {
        m_pivot = origin;
        return;
    }
    MarkRedraw();
    m_object->pivot = origin;
}

void CDecor3DNode::GetBoundingBox(CVector3& minimum, CVector3& maximum) const { GetLocalBounds(minimum, maximum); }

// Puts the object into a sort group or takes it out of one. Without an object only the wish is
// stored, and AttachToStage applies it later.
void CDecor3DNode::SetSort(bool sort) {
    if (!m_object) {
        m_sort = sort;
        return;
    }
    MarkRedraw();
    m_object->sortGroup = nullptr;
    if (!sort) return;
    CSceneObject3D* group = ParentObject();
    // The key is the parent's key with this node's order added: below a parent with {2, 5}, order
    // 3 gives {2, 5, 3}.
    m_object->sortKey = group->sortKey;
    m_object->sortKey.push_back(m_sortOrder);
    while (group->sortGroup) group = group->sortGroup;
    // The group is the topmost one reached by following the links upwards, so that all nested
    // objects share it. A parent without a group becomes the group itself.
    m_object->sortGroup = group;
}

void CDecor3DNode::SetSortOrder(int32_t order) {
    if (!m_object) {
        m_sortOrder = order;
        return;
    }
    MarkRedraw();
    if (m_object->sortKey.empty()) m_object->sortKey.push_back(0);
    // Only the last entry is this node's own; the ones before it come from the objects above. An
    // object that was never sorted has an empty key and first gets an entry to overwrite.
    m_object->sortKey.back() = order;
}

void CDecor3DNode::SetHitMode3D(int32_t mode) {
    // The member is always kept, because detaching does not read the mode back from the model;
    // AttachToStage writes it into the next one.
    m_hitMode3D = mode;
    if (m_object && m_object->GetKind() == 2) static_cast<CModel3D*>(m_object)->hitMode = mode;
}
