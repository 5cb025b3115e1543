#pragma once
// What the shape tests share: building one named shape the way a balloon
// does, with a generator seeded 7 unless a test says otherwise.
#include "balloon/outline/BalloonOutline.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <vector>

inline constexpr double kPi = 3.14159265358979323846;

// The named shape for a w × h picture, with `shape`'s parameters (none: the
// defaults) and a tail at `angle` degrees where `tail` is set, drawing its
// random numbers from `random`.
inline CBalloonOutline Build(const char* name, int32_t w, int32_t h, const CCommand* shape, bool tail, int32_t angle,
                             CRandom& random, int32_t version = 604) {
    CBalloonOutlineRequest r;
    r.shapeId = LookupBalloonShape(name);
    r.shape = shape, r.width = w, r.height = h, r.hasTail = tail, r.tailAngle = angle, r.version = version;
    return BuildBalloonOutline(r, random);
}

// The same from a generator seeded with `seed`.
inline CBalloonOutline Build(const char* name, int32_t w, int32_t h, const CCommand* shape = nullptr,
                             bool tail = false, int32_t angle = 0, uint32_t seed = 7, int32_t version = 604) {
    CRandom random;
    random.Seed(seed);
    return Build(name, w, h, shape, tail, angle, random, version);
}

// As Build with seed 7 and no tail; `draws` tells how many numbers the
// build drew (up to 5000).
inline CBalloonOutline BuildCountingDraws(const char* name, int32_t w, int32_t h, const CCommand* shape, int& draws) {
    CRandom random, count;
    random.Seed(7), count.Seed(7);
    CBalloonOutline outline = Build(name, w, h, shape, false, 0, random);
    const int32_t next = random.Next();
    draws = 0;
    while (count.Next() != next && draws < 5000) ++draws;
    return outline;
}

inline CSpanRegion Poly(const std::vector<CIntPoint>& points) {
    return CSpanRegion::Polygon(points.data(), points.size());
}

// A shape command with one whole-number parameter.
inline CCommand Shape(const char* name, const char* key, int32_t value) {
    CCommand shape(name);
    shape.AddIntParam(key, value);
    return shape;
}
