#pragma once
// What the 3-D commands need of a 3-D decor. A 3-D decor that holds a 3-D
// object answers with the object's values, otherwise with its own; it keeps
// the actions of kinds 12 (position), 13 (rotation) and 14 (scale) in
// channels of its own and steps them as the 2-D decors step theirs.
#include "core/CVector3.h"

class CDecor;

class CDecor3D {
public:
    virtual ~CDecor3D() = default;
    // Only 3-D nodes take SetOrigin3D.
    virtual bool Is3DNode() const = 0;
    virtual CVector3 GetPosition3D() const = 0;
    virtual void SetPosition3D(const CVector3& position) = 0;
    // Radians about x, y and z.
    virtual CVector3 GetRotation3D() const = 0;
    virtual void SetRotation3D(const CVector3& rotation) = 0;
    virtual CVector3 GetScale3D() const = 0;
    virtual void SetScale3D(const CVector3& scale) = 0;
    // Minimum and maximum corner of the node's content.
    virtual void GetBoundingBox(CVector3& minimum, CVector3& maximum) const = 0;
    virtual CVector3 GetOrigin3D() const = 0;
    virtual void SetOrigin3D(const CVector3& origin) = 0;
};

// The decor's 3-D interface, or null for a 2-D decor.
CDecor3D* As3D(CDecor& decor);
