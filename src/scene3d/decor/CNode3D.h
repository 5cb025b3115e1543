#pragma once
#include "decor/CDecorNode.h"
#include "scene3d/decor/CNode3DCore.h"

#include <utility>

class CCodeNode;

// A 3-D node built on the decor `Base` (the Node, or a control): the decor
// behaviour of `Base` with the scene object, the 3-D channels and the
// identity placement of a 3-D node. It takes no 2-D placement from its
// parents, only their opacity. The concrete classes give the class id,
// Clone, and how activation and actions reach the 3-D part (a plain node
// activates and acts directly; a control does so through its script host).
template <class Base>
class CNode3D : public Base, public CNode3DCore {
public:
    template <class... Args>
    explicit CNode3D(Args&&... args) : Base(std::forward<Args>(args)...) {}
    CNode3D(const CNode3D& other) : Base(other), CNode3DCore(other) {}
    ~CNode3D() override {
        // The children go first: their objects hang below this node's.
        this->RemoveAllChildren();
        this->DeleteRemovedChildren();
        EndActions3D();
        DetachSceneObject();
    }

    CDecorNode& NodeDecor() override { return *this; }

    // ---- CDecor ----------------------------------------------------------
    void Destroy() override {
        Base::Destroy();
        EndActions3D();
        MarkRedraw();
        DetachSceneObject();
    }
    void Release() override {
        EndActions3D();
        Base::Release();
        DetachSceneObject();
    }
    void PrepareDraw(const CDrawState& state) override {
        Base::PrepareDraw(state);
        UpdateModelAlpha(state);
    }
    bool IsActing(int32_t channel) const override { return Base::IsActing(channel) || IsActing3D(channel); }
    bool IsActionStarted(int32_t channel) const override {
        return Base::IsActionStarted(channel) || IsActionStarted3D(channel);
    }
    uint32_t GetRestActionTime(int32_t channel) const override {
        return GetRestActionTime3D(channel, Base::GetRestActionTime(channel));
    }
    void StepActions(uint32_t milliseconds) override {
        Base::StepActions(milliseconds);
        StepActions3D(milliseconds);
    }
    void OnShow() override {
        Base::OnShow();
        ShowObject(true);
    }
    void OnHide() override {
        Base::OnHide();
        ShowObject(false);
    }
    void OnDetached() override {
        Base::OnDetached();
        LeaveStage();
    }
    void OnAttached() override {
        // Put back below a stage (the same or another), an active node gets
        // a new object there before its children do.
        Reattach();
        Base::OnAttached();
    }
    bool Is3D() const override { return true; }
    CRealPoint GetProjectedPoint() const override { return ProjectedOrigin(); }
    // Identity with the decor's own opacity.
    void GetLocalTransform(CDrawState& state) const override {
        state = CDrawState();
        state.opacity = this->m_placement.opacity;
    }

protected:
    // The 3-D node's activation: the decor's, then the scene object.
    void ActivateNode3D() {
        this->ActivateDecor();
        AttachOrFail();
    }
    void ReleaseNode3D() {
        EndActions3D();
        this->ReleaseNode();
        DetachSceneObject();
    }
    void EndActions3D() {
        this->EndSlot(m_positionAction);
        this->EndSlot(m_zoomAction);
        this->EndSlot(m_rotationAction);
    }
    // A 3-D motion starts in its channel; any other action goes to the
    // Node's channels.
    bool ApplyAction3D(const CCodeNode& command) {
        if (std::unique_ptr<CDecorAction>* slot = SlotOfCommand(command)) {
            this->StartInSlot(*slot, command);
            return false;
        }
        return this->CDecorNode::ApplyCommand(command);
    }
    void StepActions3D(uint32_t milliseconds) {
        if (m_positionAction) this->StepSlot(m_positionAction, milliseconds);
        if (m_zoomAction) this->StepSlot(m_zoomAction, milliseconds);
        if (m_rotationAction) this->StepSlot(m_rotationAction, milliseconds);
    }
};
