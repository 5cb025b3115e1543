// The shape parameters a script may not give as constants: the builders
// guard them at run time, but a value fixed in the script is refused when
// it is compiled.
#include "balloon/outline/BalloonOutline.h"

#include "script/value/CCommand.h"

#include <initializer_list>

namespace {
bool Among(int32_t id, std::initializer_list<int32_t> ids) {
    for (int32_t v : ids)
        if (v == id) return true;
    return false;
}
} // namespace

bool BalloonShapeParamsAreSound(int32_t shapeId, const CCommand& shape) {
    int32_t vertex = 1, slip = 1, depth = 0, amplitude = 0;
    float rate = 0, percentDepth = 0;
    const bool walked = shapeId >= 31 && shapeId <= 34, noisy = shapeId >= 35 && shapeId <= 48;
    // A count of corners or lobes: at least one (Polygon: at most 360, its
    // tail steps being 360 div the count).
    if (Among(shapeId, {12, 25, 26, 51, 52, 53, 63})) {
        GetParams(shape, {ParamInt("vertex", vertex)});
        if (vertex < 1 || (shapeId == 12 && vertex > 360)) return false;
    }
    if (shapeId == 15) {
        vertex = 0, slip = 0;
        GetParams(shape, {ParamInt("vertex", vertex), ParamInt("slip", slip)});
        if (vertex < 0 || slip < 0) return false;
    }
    // 2 × slip is the range of a draw.
    if (Among(shapeId, {14, 16, 18})) {
        GetParams(shape, {ParamInt("slip", slip)});
        if (slip < 1) return false;
    }
    if (shapeId == 27) {
        GetParams(shape, {ParamPercent("depth", percentDepth)});
        if (!(percentDepth >= 0)) return false;
    }
    // Only the walked shapes have a depth; a name a shape does not take is
    // ignored, whatever its value.
    if (walked) {
        GetParams(shape, {ParamInt("depth", depth)});
        if (depth < 0) return false;
    }
    if (walked || noisy) {
        GetParams(shape, {ParamPercent("rate", rate)});
        if (!(rate >= 0 && rate <= 100)) return false;
    }
    if (shapeId >= 19 && shapeId <= 24) GetParams(shape, {ParamInt("Amplitude", amplitude)});
    if (noisy) GetParams(shape, {ParamInt("amplitude", amplitude)});
    return amplitude >= 0;
}
