/*
 * Keeps the tree of scene nodes, in which each parent owns its children. Removal is in two stages:
 * RemoveDescendant parks a node in a pending list, and PurgePending later destroys it. LocalMatrix
 * builds a node's transform afresh from its fields on each call.
 */
#include "scene3d/CSceneObject3D.h"

#include <algorithm>

CSceneObject3D::~CSceneObject3D() = default;

void CSceneObject3D::CollectVisible(const CIntRect& rect, std::vector<CSceneObject3D*>& list) {
    // A node that is not visible hides its whole subtree from collection.
    if (!visible) return;
    for (const auto& child : children) child->CollectVisible(rect, list);
}

CSceneObject3D* CSceneObject3D::AddChild(CSceneObject3D& parent, std::unique_ptr<CSceneObject3D> child) {
    child->parent = &parent;
    parent.children.push_back(std::move(child));
    return parent.children.back().get();
}

bool CSceneObject3D::RemoveDescendant(const CSceneObject3D* object) {
    const auto found = std::find_if(children.begin(), children.end(),
                                    [object](const std::unique_ptr<CSceneObject3D>& c) { return c.get() == object; });
    if (found != children.end()) {
        (*found)->visible = false;
        // Ownership moves before the erase, which would otherwise destroy the object.
        pending.push_back(std::move(*found));
        children.erase(found);
        return true;
    }
    for (const auto& child : children) {
        if (child->RemoveDescendant(object)) return true;
    }
    return false;
}

void CSceneObject3D::PurgePending() {
    pending.clear();
    for (const auto& child : children) child->PurgePending();
}

CMatrix4 CSceneObject3D::LocalMatrix() const {
    CMatrix4 local;
    // The pivot goes to the origin first, so scaling and rotation leave it in place.
    local.Translate(-pivot.x, -pivot.y, -pivot.z);
    local.Scale(scale.x, scale.y, scale.z);
    local.Rotate(rotation.x, rotation.y, rotation.z);
    local.Translate(position.x, position.y, position.z);
    return local;
}
