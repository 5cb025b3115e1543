#pragma once
// The numbers every decor command object shares: the kinds a decor looks at
// first, the class ids hosts and decors recognise commands by, the action
// channels and the source-file numbers of the objects' fatal faults.
#include "decor/DecorTypes.h"

#include <cstdint>

class CDecor;

// Kinds of the decor family beyond those of DecorTypes.h (2 and 4 to 11).
enum : int32_t {
    kCommand3DPosition = 12,
    kCommand3DRotation = 13,
    kCommand3DScale = 14,
    kCommandSubStage = 15,
};

// Class ids (CCodeNode::ClassId) of the decor command objects. 40015,
// 50001 to 50003, 50005 and 50008 are unused.
enum : int32_t {
    kIdCreateDecor = 40000,
    kIdDelete = 40001,
    kIdRename = 40002,
    kIdRejoin = 40003,
    kIdMove = 40004,
    kIdMoveShake = 40005,
    kIdMoveBezier = 40006,
    kIdMoveHermite = 40007,
    kIdMoveBSpline = 40008,
    kIdMoveHoming = 40009,
    kIdMoveBezierUniform = 40010,
    kIdMoveHermiteUniform = 40011,
    kIdMoveBSplineUniform = 40012,
    kIdZoom = 40013,
    kIdRotate = 40014,
    kIdRotateDirective = 40016,
    kIdOpaque = 40017,
    kIdSetHitMode = 40018,
    kIdEnter = 40019,
    kIdExit = 40020,
    kIdCrossFadeReplace = 40021,
    kIdCancelEnterExit = 40022,
    kIdLock = 40023,
    kIdUnlock = 40024,
    kIdTempo = 40025,
    kIdColor = 40026,
    kIdAttachPreparedDecor = 40027,
    kIdSetOrigin = 40028,
    kIdSetDepth = 40029,
    kIdPlaceBefore = 40030,
    kIdSetBlend = 40031,
    kIdSetSampling = 40032,
    kIdSetFlip = 40033,
    kIdSetKeyControl = 40034,
    kIdShake = 40035,
    kIdUpdate = 40036,
    kIdMove3D = 50000,
    kIdMoveBSpline3D = 50004,
    kIdZoom3D = 50006,
    kIdRotate3D = 50007,
    kIdSetOrigin3D = 50009,
    kIdSubStageValueFade = 50010,
    kIdSubStageTextFade = 50011,
    kIdSubStageScriptPause = 50012,
    kIdSetSource = kCommandClassSetSource,
    kIdSetChip = kCommandClassSetChip,
    kIdFlipDirection = kCommandClassFlipDirection,
};

// Source-file numbers of the command objects' run-time faults (the line
// names the check).
enum : int {
    kSourceMove3D = 20155,
    kSourceSetOrigin3D = 20165,
    kSourceDeleteCommand = 20192,
    kSourceCreateCommand = 20190,
    kSourceSetOrigin = 20214,
    kSourceBSpline = 20230,
    kSourceBSplineUniform = 20232,
    kSourceHoming = 20238,
    kSourceMove = 20240,
    kSourceMoveShake = 20242,
    kSourceOpaque = 20248,
    kSourceRotate = 20256,
    kSourceCrossFade = 20266,
    kSourceZoom = 20274,
    kSourceFlipDirection = 20380,
    // Shake's own range checks (interval, amplitudes).
    kSourceShake = 20244,
};

// The fatal "Internal Error" of a command object; never returns.
[[noreturn]] void CommandInternalError(int sourceFile, int line);

// Tells the decor's host that the action of `channel` ended on the decor
// (what every action's End does last).
void NotifyActionEnded(CDecor& decor, int32_t channel);
