#pragma once
// The bodies of the named patterns. Each runs after the common start (the
// progress-1 test where the pattern draws nothing at 1, then DrawWipe), so
// the context already holds the size, origin and area of the draw.
#include "graphics/wipe/WipeFramework.h"

#define QM_WIPE_BODY(name) void name(WipeContext& context, const WipeParams& params);
#define QM_WIPE_SHAPE_BODIES(X)                                                                                \
    X(LinearUp) X(LinearDown) X(LinearLeft) X(LinearRight) X(LinearTopLeft) X(LinearTopRight)                  \
    X(LinearBottomLeft) X(LinearBottomRight) X(RectCenter) X(RectTopLeft) X(RectTopRight) X(RectBottomLeft)    \
    X(RectBottomRight) X(BoxCenter) X(BoxTopLeft) X(BoxTopRight) X(BoxBottomLeft) X(BoxBottomRight)            \
    X(CircleTop) X(CircleBottom) X(CircleLeft) X(CircleRight) X(CircleCenter) X(HoleTop) X(HoleBottom)         \
    X(HoleLeft) X(HoleRight) X(HoleCenter) X(FanCenter) X(FanCenterDouble) X(FanTop) X(FanBottom) X(FanLeft)   \
    X(FanRight) X(BlindLeft) X(BlindRight) X(BlindUp) X(BlindDown) X(BlindSlant) X(CurtainLeft)                \
    X(CurtainRight) X(CurtainUp) X(CurtainDown) X(TerecoH) X(TerecoV) X(TerecoHDouble) X(TerecoVDouble)        \
    X(TileLeftTop)
#define QM_WIPE_OTHER_BODIES(X)                                                                                \
    X(DitherRegular) X(DitherRandom) X(ShaveAll) X(ShaveUp) X(ShaveDown) X(ShaveLeft) X(ShaveRight)            \
    X(ShaveCircle) X(ShaveHole) X(SlashH) X(SlashV) X(ScratchUp) X(ScratchDown) X(ScratchLeft) X(ScratchRight) \
    X(TensileLeft) X(TensileRight) X(TensileUp) X(TensileDown) X(TurnH) X(TurnV) X(FatH) X(FatV) X(SlimH)      \
    X(SlimV) X(ShakeHLine) X(ShakeVLine) X(ShakeRect) X(Wave) X(WaveSmall) X(Mosaic)

namespace wipe_body {
QM_WIPE_SHAPE_BODIES(QM_WIPE_BODY)
QM_WIPE_OTHER_BODIES(QM_WIPE_BODY)
} // namespace wipe_body
#undef QM_WIPE_BODY
