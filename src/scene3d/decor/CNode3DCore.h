#pragma once
#include "core/CVector3.h"
#include "core/Rect.h"
#include "decor/commands/CDecor3D.h"

#include <cstdint>
#include <memory>

class CCodeNode;
class CDecorAction;
class CDecorNode;
class CDecor3DStage;
class CDrawState;
class CSceneObject3D;

// What every 3-D decor holds whatever decor it is built on (a plain node, a
// control, a button): one object of its 3-D stage's scene tree, made at
// activation; until then the transform and sort settings are kept here,
// afterwards every setter writes through to the object and asks the stage
// to render again. It also keeps the three action channels of the 3-D
// motions (position, zoom, rotation), which waits count under channels 2,
// 3 and 4 after the Node's. CNode3D joins it to a decor base.
class CNode3DCore : public CDecor3D {
public:
    ~CNode3DCore() override;

    // The decor this part belongs to.
    virtual CDecorNode& NodeDecor() = 0;
    const CDecorNode& NodeDecor() const { return const_cast<CNode3DCore*>(this)->NodeDecor(); }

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
    // The screen position of the object's origin as the stage last
    // projected it; (0, 0) without an object.
    CRealPoint ProjectedOrigin() const;

protected:
    CNode3DCore();
    // Copies the settings; the copy has no scene object, action or stage.
    CNode3DCore(const CNode3DCore& other);
    CNode3DCore& operator=(const CNode3DCore&) = delete;

    // The scene object of the kind (a plain node here, a mesh for most kinds).
    virtual std::unique_ptr<CSceneObject3D> CreateSceneObject();
    // The minimum and maximum corner of the node's own geometry.
    virtual void GetLocalBounds(CVector3& minimum, CVector3& maximum) const;

    // Finds the stage above and makes and attaches the scene object (a
    // fatal error without a stage).
    void AttachOrFail();
    // Put back below a stage: an active node without an object gets one.
    void Reattach();
    // Takes the scene object out of the stage's tree (deleted at the
    // stage's next preparation).
    void DetachSceneObject();
    // Taken out of the decor tree: leaves the scene tree and forgets the
    // stage, which may go before the node does.
    void LeaveStage();
    void ShowObject(bool shown);
    // A model's alpha follows the decor's global opacity.
    void UpdateModelAlpha(const CDrawState& parentState);

    // The channel of a 3-D motion command; null for other commands.
    std::unique_ptr<CDecorAction>* SlotOfCommand(const CCodeNode& command);
    bool IsActing3D(int32_t channel) const;
    bool IsActionStarted3D(int32_t channel) const;
    uint32_t GetRestActionTime3D(int32_t channel, uint32_t rest) const;

    CVector3 m_pivot;
    CVector3 m_position;
    CVector3 m_rotation;
    CVector3 m_scale{1, 1, 1};
    std::unique_ptr<CDecorAction> m_positionAction, m_zoomAction, m_rotationAction;

private:
    bool AttachToStage();
    // The parent's scene object, or the stage's root.
    CSceneObject3D* ParentObject() const;

    CSceneObject3D* m_object = nullptr; // owned by the stage's tree
    CDecor3DStage* m_stage3D = nullptr;
    bool m_sort = false;
    int32_t m_sortOrder = 0;
    int32_t m_hitMode3D = 1;
};
