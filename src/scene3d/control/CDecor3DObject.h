#pragma once
#include "scene3d/control/CControl3D.h"

// A 3-D node driven by a script class of its own (Create3DObject), as the
// control base drives a 2-D widget: its constructor runs at activation,
// "OnEnter" when it is shown, and its scripts own threads, members and
// waits and address the decors below it. It draws nothing; its look is the
// 3-D decors its scripts create below it. It listens to no window message.
class CDecor3DObject : public CControl3D<CControl> {
public:
    CDecor3DObject(const CPath& scriptPath, const CCommand& classCommand);
    CDecor3DObject(const CDecor3DObject& other) = default;

    CDecor* Clone() const override { return new CDecor3DObject(*this); }
    int32_t GetClassId() const override { return kClass3DObject; }
};
