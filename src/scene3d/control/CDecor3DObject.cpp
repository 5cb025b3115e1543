/*
 * Hands the script path and class command on to the control base.
 */
#include "scene3d/control/CDecor3DObject.h"

CDecor3DObject::CDecor3DObject(const CPath& scriptPath, const CCommand& classCommand)
    : CControl3D<CControl>(0, 0, 0, scriptPath, classCommand) {}
