// The plain shapes: no body, an ellipse, a rectangle and a rounded rectangle.
#include "balloon/outline/BalloonOutline.h"

#include "balloon/shape/BalloonShapes.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <array>

namespace {
void BuildNone(CBalloonShaper& shaper, int32_t, int32_t, int32_t, int32_t) { shaper.SetRegion(CSpanRegion()); }

void BuildEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    shaper.SetRegion(CSpanRegion::Ellipse(l, t, l + w, t + h));
    shaper.PlaceTail(1);
}

void BuildRectangle(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    shaper.SetRegion(CSpanRegion::Rect(l, t, l + w, t + h));
    shaper.PlaceTail(2);
}

// Each corner is a quarter circle of `corner` picture pixels: its ellipse is
// 4 × corner double-scale units across.
void BuildRoundRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    int32_t corner = 16;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("corner", corner)});
    const int64_t across = std::clamp<int64_t>(4 * int64_t(corner), 0, CSpanRegion::kCoordLimit);
    shaper.SetRegion(CSpanRegion::RoundRect(l, t, l + w, t + h, int32_t(across), int32_t(across)));
    shaper.PlaceTail(2);
}

std::array<BalloonShapeBuilder, kBalloonShapeCount + 1> MakeBuilders() {
    std::array<BalloonShapeBuilder, kBalloonShapeCount + 1> table{};
    table[1] = BuildNone;
    table[2] = BuildEllipse;
    table[9] = BuildRectangle;
    table[17] = BuildRoundRect;
    return table;
}
} // namespace

BalloonShapeBuilder FindBalloonShapeBuilder(int32_t shapeId) {
    static const auto builders = MakeBuilders();
    return shapeId >= 1 && shapeId <= kBalloonShapeCount ? builders[shapeId] : nullptr;
}

bool IsBuiltBalloonShape(int32_t shapeId) {
    return FindBalloonShapeBuilder(shapeId) != nullptr || IsDrawnBalloonShape(shapeId);
}
