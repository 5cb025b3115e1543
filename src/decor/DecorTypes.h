#pragma once
#include <cstdint>

// Numbers shared by decors, the commands that drive them and the waits that
// ask them.

// Action channels as waits, queries and motion commands name them.
enum : int32_t {
    kChannelAny = 1,
    kChannelPosition = 2,
    kChannelZoom = 3,
    kChannelRotation = 4,
    kChannelOpacity = 5,
    kChannelEnterExit = 6, // drawables: and colour; surfaces: and transition
    kChannelTempo = 7,
};

// Kinds of compiled commands that decors accept (CCodeNode::Kind).
enum : int32_t {
    kCommandExecute = 2,
    kCommandTransition = 3,
    kCommandOpacity = 4,
    kCommandZoom = 5,
    kCommandPosition = 6,
    kCommandRotation = 7,
    kCommandEnterExit = 8,
    kCommandColor = 9,
    kCommandTempo = 10,
    kCommandSource = 11,
};

// Class ids of the picture-source commands (kind 11).
enum : int32_t {
    kCommandClassSetSource = 50013,
    kCommandClassSetChip = 50014,
    kCommandClassFlipDirection = 50015,
};

// How a decor answers hit tests.
enum : int32_t {
    kHitNone = 1,
    kHitRect = 2,
    kHitEllipse = 3,
    kHitDetail = 4, // pixel alpha times opacity must exceed 64
};

// Class ids that GetClassId returns; scripts and commands tell kinds apart
// by them.
enum : int32_t {
    kClassNode = 1000,
    kClassImage = 1001,
    kClassMovie = 1002,
    kClassLine = 1003,
    kClassColor = 1004,
    kClassText = 1005,
    kClassBalloon = 1006,
    kClassWindow = 2000,
    kClassBuffer = 2001,
    kClassMask = 2002,
    kClassEffect = 2003,
    kClass3DStage = 2004,
    kClass3DNode = 2005,
    kClass3DObject = 2006,
    kClass3DModel = 2007,
    kClass3DImage = 2008,
    kClass3DColor = 2009,
    kClass3DAnimation = 2010,
    kClass3DFocusableControl = 2011,
    kClass3DButton = 2012,
    kClass3DNumber = 2013,
    kClass3DSnapshot = 2014,
    kClassOutline = 3000,
    kClassFrame = 3001,
    kClassDynamicText = 3002,
    kClassStaticText = 3003,
    kClassSubStage = 3004,
    kClassHit = 3005,
    kClassButtonEx = 3006,
    kClassSnapshot = 3007,
    kClassCopy = 3008,
    kClassObject = 3009,
    kClassFocusableControl = 3010,
    kClassButton = 3011,
    kClassSlider = 3015,
    kClassEdit = 3017,
    kClassNumber = 3019,
    kClassAnimation = 3020,
};

// Compatibility version of decors made without a script program.
constexpr int32_t kDefaultDecorVersion = 604;

// Rest time of an action without a known end.
constexpr uint32_t kEndlessActionTime = 0xFFFFFFFFu;

// Composition kind of ordinary drawing (the stage paints with it).
constexpr int32_t kComposeNormal = 1;

// Tile size of the stage's dirty grid.
constexpr int32_t kStageTileWidth = 100;
constexpr int32_t kStageTileHeight = 75;
