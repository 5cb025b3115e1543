#include "balloon/outline/BalloonOutline.h"

#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"
#include "script/value/CCommand.h"
#include "support/BoundedCost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
struct CBuilt {
    CBalloonOutline outline;
    int32_t next; // the generator's next output after the build
};

CBuilt Build(int32_t id, int32_t w, int32_t h, bool tail, int32_t angle, uint32_t seed) {
    CBalloonOutlineRequest r;
    r.shapeId = id, r.width = w, r.height = h, r.hasTail = tail, r.tailAngle = angle, r.effect = 3;
    CRandom random;
    random.Seed(seed);
    CBuilt built{BuildBalloonOutline(r, random), 0};
    built.next = random.Next();
    return built;
}
} // namespace

TEST(AllShapes, EveryBuiltShapeRepeatsWithItsSeedAndStaysInItsPicture) {
    // Over every built shape, sizes from one pixel to a large balloon, no
    // tail and tails all round: the same start value gives the same outline, the
    // content box stays in the picture, and a shape that draws random
    // numbers changes with the start value. Run under the sanitizers, nothing
    // faults (float-to-integer conversions included).
    const struct {
        int32_t w, h;
    } sizes[] = {{1, 1}, {40, 200}, {64, 64}, {700, 400}};
    const struct {
        bool on;
        int32_t angle;
    } tails[] = {{false, 0}, {true, 0}, {true, 90}, {true, 180}, {true, 270}, {true, -45}};
    for (int32_t id = 1; id <= kBalloonShapeCount; ++id) {
        if (!IsBuiltBalloonShape(id)) continue;
        const std::string name = BalloonShapeName(id);
        for (const auto& size : sizes)
            for (const auto& tail : tails) {
                const CBuilt a = Build(id, size.w, size.h, tail.on, tail.angle, 5);
                const CBuilt b = Build(id, size.w, size.h, tail.on, tail.angle, 5);
                ASSERT_EQ(a.outline.present, b.outline.present) << name;
                ASSERT_TRUE(a.outline.doubleRegion == b.outline.doubleRegion) << name << " " << size.w;
                ASSERT_TRUE(a.outline.region == b.outline.region) << name;
                const CIntRect& box = a.outline.contentBox;
                EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= size.w && box.bottom <= size.h) << name;
            }
        // A shape that draws changes with the start value.
        const CBuilt five = Build(id, 700, 400, false, 0, 5);
        // Every shape but the empty one spans most of a large picture.
        const CIntRect outer = five.outline.region.GetBox();
        if (name != "None") {
            EXPECT_TRUE(outer.right - outer.left > 350 && outer.bottom - outer.top > 200) << name;
            EXPECT_TRUE(five.outline.region.Intersects({300, 150, 400, 250}) ||
                        five.outline.region.Intersects({0, 190, 60, 210}))
                << name;
        }
        CRandom fresh;
        fresh.Seed(5);
        if (five.next == fresh.Next()) continue;
        bool changes = false;
        for (uint32_t seed = 1; seed < 5 && !changes; ++seed)
            changes = !(Build(id, 700, 400, false, 0, seed).outline.doubleRegion == five.outline.doubleRegion);
        EXPECT_TRUE(changes) << name;
    }
    // The shapes named for building are built.
    for (const char* name : {"Ellipse", "RoundRect", "Polygon", "Star", "FatStar", "Cloud", "Explode",
                             "NoiseEllipse", "ShockEllipse", "NumbRect", "AngleRect", "Rock", "Punch"}) {
        EXPECT_TRUE(IsBuiltBalloonShape(LookupBalloonShape(name))) << name;
    }
}

// Shapes with a plain geometric answer, built without a tail in a large
// picture: their region is that figure, centred in the picture, within a
// pixel and a half of its box.
TEST(AllShapes, PlainShapesAreTheFiguresTheyName) {
    constexpr int32_t w = 700, h = 400;
    struct Figure {
        const char* name;
        // Whether the pixel centred at (x, y) lies inside the figure that
        // fills `box`, with the box grown by `grow` on each side.
        bool (*inside)(const CIntRect& box, double x, double y, double grow);
    };
    const Figure figures[] = {
        {"Ellipse",
         [](const CIntRect& box, double x, double y, double grow) {
             const double rx = (box.right - box.left) / 2.0 + grow, ry = (box.bottom - box.top) / 2.0 + grow;
             const double dx = (x - (box.left + box.right) / 2.0) / rx, dy = (y - (box.top + box.bottom) / 2.0) / ry;
             return dx * dx + dy * dy <= 1.0;
         }},
        {"RoundRect",
         [](const CIntRect& box, double x, double y, double grow) {
             // Corners of the default 16 pixels: the points within that
             // distance of the box shrunk by it.
             const double r = 16 + grow;
             const double left = box.left - grow + r, right = box.right + grow - r;
             const double top = box.top - grow + r, bottom = box.bottom + grow - r;
             const double dx = x - std::clamp(x, left, right), dy = y - std::clamp(y, top, bottom);
             return dx * dx + dy * dy <= r * r;
         }},
    };
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        const int32_t id = LookupBalloonShape(figure.name);
        ASSERT_TRUE(IsBuiltBalloonShape(id));
        const CSpanRegion& region = Build(id, w, h, false, 0, 5).outline.region;
        const CIntRect box = region.GetBox();
        ASSERT_TRUE(box.right - box.left > w / 2 && box.bottom - box.top > h / 2);
        EXPECT_LE(std::abs((box.left + box.right) - w), 1);
        EXPECT_LE(std::abs((box.top + box.bottom) - h), 1);
        int wrong = 0;
        for (int32_t y = box.top - 2; y < box.bottom + 2; ++y) {
            for (int32_t x = box.left - 2; x < box.right + 2; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const bool in = region.Contains(x, y);
                if (figure.inside(box, cx, cy, -1.5) && !in) ++wrong;
                if (!figure.inside(box, cx, cy, 1.5) && in) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        if (std::string(figure.name) == "RoundRect") {
            // The corners are round: the box's own corner pixels stay out.
            EXPECT_FALSE(region.Contains(box.left, box.top));
            EXPECT_FALSE(region.Contains(box.right - 1, box.top));
            EXPECT_FALSE(region.Contains(box.left, box.bottom - 1));
            EXPECT_FALSE(region.Contains(box.right - 1, box.bottom - 1));
        }
    }
}

TEST(AllShapes, ConstantParametersThatCannotBuildAreRefused) {
    struct Case {
        const char* shape;
        const char* key;
        int32_t value; // an int, or a percent where the key is "rate" or Rock's "depth"
        bool sound;
    };
    const Case cases[] = {
        {"Polygon", "vertex", 1, true},      {"Polygon", "vertex", 0, false},   {"Polygon", "vertex", 360, true},
        {"Polygon", "vertex", 361, false},   {"Cloud", "vertex", 0, false},     {"ThinkCloud", "vertex", -2, false},
        {"Pool", "vertex", 0, false},        {"Star", "vertex", 0, false},      {"FatStar", "vertex", 3, true},
        {"Punch", "vertex", -1, false},      {"Ice", "vertex", 0, true},        {"Ice", "vertex", -1, false},
        {"Ice", "slip", -1, false},          {"StrainRect", "slip", 0, false},  {"Emerald", "slip", 1, true},
        {"PolyRect", "slip", 0, false},      {"Rock", "depth", -1, false},      {"Rock", "depth", 0, true},
        {"NumbEllipse", "depth", -1, false}, {"WormRect", "depth", 0, true},    {"NumbRect", "rate", 101, false},
        {"ShockEllipse", "rate", -1, false}, {"VNoiseRect", "rate", 100, true}, {"TearRect", "Amplitude", -1, false},
        {"RippleRect", "Amplitude", 0, true}, {"HShockRect", "amplitude", -3, false}, {"Ellipse", "vertex", 0, true},
    };
    for (const Case& c : cases) {
        CCommand shape(c.shape);
        if (std::string(c.key) == "rate" || (std::string(c.shape) == "Rock" && std::string(c.key) == "depth"))
            shape.AddPercentParam(c.key, float(c.value));
        else
            shape.AddIntParam(c.key, c.value);
        EXPECT_EQ(BalloonShapeParamsAreSound(LookupBalloonShape(c.shape), shape), c.sound)
            << c.shape << " " << c.key << " " << c.value;
    }
}

// A name a shape does not take is ignored, whatever its value.
TEST(AllShapes, UnknownParameterNamesAreIgnored) {
    for (const char* name : {"NoiseEllipse", "ShockEllipse", "Ellipse", "Star"}) {
        CCommand shape(name);
        shape.AddFloatParam("depth_unknown", 1e30F);
        shape.AddFloatParam(std::string(name) == "Star" ? "tension" : "depth", 100000.0F);
        EXPECT_TRUE(BalloonShapeParamsAreSound(LookupBalloonShape(name), shape)) << name;
    }
}

// Values a script may give draw in time and memory bounded by the balloon's
// picture, whatever they reach.
TEST(AllShapes, ExtremeValuesCostWhatThePictureCosts) {
    struct Case {
        const char* shape;
        const char* key;
        double value;
        bool floating;
    };
    const Case cases[] = {
        {"Star", "vertex", 2000, false},          {"Star", "vertex", 1000000, false},
        {"ShockEllipse", "amplitude", 2147483647, false}, {"AngleRect", "corner", 2147483647, false},
        {"NumbRect", "depth", 2147483647, false}, {"NoiseEllipse", "amplitude", 2147483647, false},
        {"HShockRect", "amplitude", 2147483647, false},
    };
    for (const Case& c : cases) {
        for (const double depth : {100000.0, 1e30}) {
            CCommand shape(c.shape);
            if (c.floating) shape.AddFloatParam(c.key, float(c.value));
            else shape.AddIntParam(c.key, int32_t(c.value));
            if (std::string(c.shape) == "Star" || std::string(c.shape) == "FatStar") shape.AddFloatParam("depth", float(depth));
            CBalloonOutlineRequest r;
            r.shapeId = LookupBalloonShape(c.shape);
            r.shape = &shape, r.width = 640, r.height = 480, r.hasTail = true, r.tailAngle = 30;
            ExpectBoundedCost(std::string(c.shape) + " " + c.key, [&] {
                CRandom random;
                random.Seed(3);
                const CBalloonOutline outline = BuildBalloonOutline(r, random);
                const CIntRect box = outline.region.GetBox();
                // Cut to the picture and the band around it.
                return box.left >= -128 && box.top >= -128 && box.right <= 640 + 128 && box.bottom <= 480 + 128 ? 0 : 1;
            });
        }
    }
    CCommand fat("FatStar");
    fat.AddFloatParam("depth", 1e30F);
    CBalloonOutlineRequest r;
    r.shapeId = LookupBalloonShape("FatStar");
    r.shape = &fat, r.width = 640, r.height = 480;
    ExpectBoundedCost("FatStar depth 1e30", [&] {
        CRandom random;
        random.Seed(3);
        (void)BuildBalloonOutline(r, random);
        return 0;
    });
}
