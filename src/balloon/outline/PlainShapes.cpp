// The plain shapes: no body, an ellipse, a rectangle, a rounded rectangle and
// the jittered rectangle with cut corners (the balloon's default shape).
#include "balloon/outline/BalloonOutline.h"

#include "balloon/outline/ShapeWalks.h"

#include "balloon/shape/BalloonShapes.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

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

// A rectangle whose corners are cut by two short edges through a point a
// quarter of the cut in from both sides, every point moved inwards at
// random by up to 2 × slip − 1. The points are laid out on a frame of at
// least 300 units and scaled down with a smaller balloon, so the cuts shrink
// with it.
void BuildPolyRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    int32_t slip = 8, corner = 48;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("slip", slip), ParamInt("corner", corner)});
    const int64_t s = 2 * int64_t(std::clamp(slip, 0, 1 << 20)), c = 2 * int64_t(std::clamp(corner, 0, 1 << 20));
    const int64_t q = c / 4, p = std::max<int64_t>(w, 300), g = std::max<int64_t>(h, 300);
    // Each point: x and y from the frame, and the signs of its two draws.
    struct Corner {
        int64_t x, y;
        int sx, sy;
    };
    const Corner corners[12] = {{c, 0, 1, 1},          {p - c, 0, -1, 1},     {p - q, q, -1, 1},  {p, c, -1, 1},
                            {p, g - c, -1, -1},    {p - q, g - q, -1, -1}, {p - c, g, -1, -1}, {c, g, 1, -1},
                            {q, g - q, 1, -1},     {0, g - c, 1, -1},     {0, c, 1, 1},       {q, q, 1, 1}};
    std::vector<CIntPoint> points;
    for (const Corner& corner : corners) {
        const int64_t jy = shaper.R(int32_t(std::min<int64_t>(s, INT32_MAX)));
        const int64_t jx = shaper.R(int32_t(std::min<int64_t>(s, INT32_MAX)));
        int64_t x = corner.x + corner.sx * jx, y = corner.y + corner.sy * jy;
        if (w < 300) x = w * x / 300;
        if (h < 300) y = h * y / 300;
        points.push_back({int32_t(std::clamp<int64_t>(l + x, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit)),
                          int32_t(std::clamp<int64_t>(t + y, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit))});
    }
    shaper.SetRegion(CSpanRegion::Polygon(points.data(), points.size()));
    shaper.PlaceTailOnPolygon(points, w, h, l + w / 2.0, t + h / 2.0, 100);
}

std::array<BalloonShapeBuilder, kBalloonShapeCount + 1> MakeBuilders() {
    std::array<BalloonShapeBuilder, kBalloonShapeCount + 1> table{};
    table[1] = BuildNone;
    table[2] = BuildEllipse;
    table[9] = BuildRectangle;
    table[16] = BuildPolyRect;
    table[17] = BuildRoundRect;
    AddPolygonShapeBuilders(table.data());
    AddCurvedShapeBuilders(table.data());
    AddWalkShapeBuilders(table.data());
    AddBurstShapeBuilders(table.data());
    AddToothedShapeBuilders(table.data());
    AddNoiseShapeBuilders(table.data());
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
