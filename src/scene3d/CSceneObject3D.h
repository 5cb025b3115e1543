#pragma once
#include "core/CMatrix4.h"
#include "core/CVector3.h"
#include "core/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

// One node of a 3-D scene: a transform and owned children. Meshes
// (CModel3D, kind 2) are nodes too. A node's transform places its pivot at
// its position after scaling and rotating about it:
//   local = T(−pivot) × S(scale) × Rz(c) × Rx(a) × Ry(b) × T(position)
// in the row-vector convention (p' = p × M, the left factor acts first), and
// world = local × parent's world.
class CSceneObject3D {
public:
    CSceneObject3D() = default;
    virtual ~CSceneObject3D();
    CSceneObject3D(const CSceneObject3D&) = delete;
    CSceneObject3D& operator=(const CSceneObject3D&) = delete;

    virtual int32_t GetPointCount() const { return 0; }
    virtual int32_t GetPolygonCount() const { return 0; }
    // 1 for a plain node, 2 for a mesh.
    virtual int GetKind() const { return 1; }
    // Appends the visible meshes of this subtree whose screen area overlaps
    // `rect` (half-open), children before their parent.
    virtual void CollectVisible(const CIntRect& rect, std::vector<CSceneObject3D*>& list);

    // `child` becomes the last child of `parent`, which owns it from now on.
    static CSceneObject3D* AddChild(CSceneObject3D& parent, std::unique_ptr<CSceneObject3D> child);
    // Takes `object` out of this subtree (depth first, children in order):
    // the node holding it moves it to its own pending list and clears its
    // visible flag, so primitives that still point at it stay valid until
    // the next preparation purges it. False when it is not below this node.
    bool RemoveDescendant(const CSceneObject3D* object);
    // Deletes the pending objects of this node and of all descendants.
    void PurgePending();

    // local as above.
    CMatrix4 LocalMatrix() const;

    // Cleared when the object is taken out of the tree: not picked, not
    // collected.
    bool visible = true;
    // A mesh is drawn only when it and all its ancestors are shown.
    bool shown = false;
    CVector3 pivot;
    CVector3 position;
    CVector3 rotation; // radians about x, y and z
    CVector3 scale{1, 1, 1};
    std::vector<std::unique_ptr<CSceneObject3D>> children;
    std::vector<std::unique_ptr<CSceneObject3D>> pending;
    CSceneObject3D* parent = nullptr;
    // Screen x and y (after the division by w) and the undivided depth of
    // the origin, as of the last transform.
    CVector3 projectedPosition;
    // As of the last projection update.
    CMatrix4 world;
    // Another object whose projected depth stands for this one's primitives
    // in the depth sort, and this object's order within that group.
    CSceneObject3D* sortGroup = nullptr;
    std::vector<int32_t> sortKey{0};
};
