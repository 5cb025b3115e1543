#pragma once
#include "decor/CDecorNode.h"
#include "scene3d/decor/CNode3D.h"

// The plain 3-D node and the base of every 3-D kind. It lives below a 3-D
// stage (directly or below other 3-D nodes) and groups other nodes; its
// transform applies to everything below it.
class CDecor3DNode : public CNode3D<CDecorNode> {
public:
    CDecor3DNode() : CNode3D<CDecorNode>(0, 0, 0) {}
    CDecor3DNode(const CDecor3DNode& other) = default;

    void Activate() override { ActivateNode3D(); }
    CDecor* Clone() const override { return new CDecor3DNode(*this); }
    bool ApplyCommand(const CCodeNode& command) override { return ApplyAction3D(command); }
    int32_t GetClassId() const override { return kClass3DNode; }
};
