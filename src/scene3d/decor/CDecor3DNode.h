#pragma once
#include "core/CVector3.h"
#include "decor/CDecorNode.h"
#include "decor/commands/CDecor3D.h"

#include <memory>

class CDecor3DStage;
class CSceneObject3D;

// The decor behind every 3-D kind. It lives below a 3-D stage (directly or
// below other 3-D nodes) and owns one object of that stage's scene tree,
// made at activation: until then it keeps the transform and sort settings
// itself, afterwards every setter writes through to the object and asks the
// stage to render again. It takes no 2-D placement from its parents, only
// their opacity. The 3-D motions run in three channels of their own, which
// waits count under channels 2 (position), 3 (zoom) and 4 (rotation) after
// the Node's.
class CDecor3DNode : public CDecorNode, public CDecor3D {
public:
    CDecor3DNode();
    // Copies the settings; the copy has no scene object, action or stage.
    CDecor3DNode(const CDecor3DNode& other);
    ~CDecor3DNode() override;

    // ---- CDecor ----------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    CDecor* Clone() const override { return new CDecor3DNode(*this); }
    void PrepareDraw(const CDrawState& state) override;
    bool ApplyCommand(const CCodeNode& command) override;
    int32_t GetClassId() const override { return kClass3DNode; }
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    void StepActions(uint32_t milliseconds) override;
    void OnShow() override;
    void OnHide() override;
    void OnDetached() override;
    void OnAttached() override;
    bool Is3D() const override { return true; }
    CRealPoint GetProjectedPoint() const override;
    // Identity with the decor's own opacity.
    void GetLocalTransform(CDrawState& state) const override;

    // ---- CDecor3D --------------------------------------------------------
    bool Is3DNode() const override { return true; }
    CVector3 GetPosition3D() const override;
    void SetPosition3D(const CVector3& position) override;
    CVector3 GetRotation3D() const override;
    void SetRotation3D(const CVector3& rotation) override;
    CVector3 GetScale3D() const override;
    void SetScale3D(const CVector3& scale) override;
    void GetBoundingBox(CVector3& minimum, CVector3& maximum) const override;
    CVector3 GetOrigin3D() const override;
    void SetOrigin3D(const CVector3& origin) override;

    // Sort group: without a scene object the flag is kept; with one the
    // object joins the group of its nearest grouped ancestor (or of the
    // parent object itself), its key the parent's key followed by the
    // node's order.
    void SetSort(bool sort);
    // Changes the last element of the object's key (the stored order stays).
    void SetSortOrder(int32_t order);
    void SetSortSettings(bool sort, int32_t order) {
        m_sort = sort;
        m_sortOrder = order;
    }
    bool GetSortFlag() const { return m_sort; }
    int32_t GetSortOrder() const { return m_sortOrder; }
    // 1 none, 2 normal, 3 detail: how picking treats the node's mesh.
    void SetHitMode3D(int32_t mode);
    int32_t GetHitMode3D() const { return m_hitMode3D; }

    CSceneObject3D* GetSceneObject() const { return m_object; }
    CDecor3DStage* GetStage3D() const { return m_stage3D; }
    // The node changed: marks it changed and asks the stage for a render.
    void MarkRedraw();

protected:
    // The scene object of the kind (a plain node here, a mesh for most kinds).
    virtual std::unique_ptr<CSceneObject3D> CreateSceneObject();
    // The minimum and maximum corner of the node's own geometry.
    virtual void GetLocalBounds(CVector3& minimum, CVector3& maximum) const;
    // The node's part of Activate, Destroy and Release.
    void ActivateNode3D();
    void DestroyNode3D();
    void ReleaseNode3D();
    void EndActions3D();
    // Takes the scene object out of the stage's tree (deleted at the
    // stage's next preparation).
    void DetachSceneObject();

    CVector3 m_pivot;
    CVector3 m_position;
    CVector3 m_rotation;
    CVector3 m_scale{1, 1, 1};

private:
    // Finds the stage and makes and attaches the scene object; false
    // without a stage above.
    bool AttachToStage();
    // The parent's scene object, or the stage's root.
    CSceneObject3D* ParentObject() const;

    CSceneObject3D* m_object = nullptr; // owned by the stage's tree
    CDecor3DStage* m_stage3D = nullptr;
    std::unique_ptr<CDecorAction> m_positionAction, m_zoomAction, m_rotationAction;
    bool m_sort = false;
    int32_t m_sortOrder = 0;
    int32_t m_hitMode3D = 1;
};
