// The 3-D node and stage decors: write-through, sort groups, the 3-D action
// channels, projection, light, render-when-flagged, picking, and dirty
// frames against full redraws with 3-D nodes moving.
#include "Decor3DTestSupport.h"
#include "decor/commands/Motions3DCommands.h"
#include "scene3d/CModel3D.h"
#include "script/value/CBuiltinFunction.h"
#include "support/DirtySceneCheck.h"
#include "graphics/draw/DrawFixtures.h"
#include "script/value/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
using Key = std::vector<int32_t>;

class Decor3D : public CStage3DTest {};

CDecor3DNode& Node(CDecor& parent, const std::string& name, CStage3DTest& test, bool sort = false,
                   int32_t order = 0) {
    auto* node = new CDecor3DNode;
    node->SetSortSettings(sort, order);
    parent.AddChild(name, node);
    node->Activate();
    node->Show();
    (void)test;
    return *node;
}
} // namespace

TEST_F(Decor3D, SortGroupsAndKeys) {
    CDecor3DStage& stage = MakeStage();
    CDecor3DNode& a = Node(stage, "a", *this);
    CDecor3DNode& b = Node(a, "b", *this, true, 3);
    CDecor3DNode& c = Node(b, "c", *this);
    CDecor3DNode& grouped = Node(stage, "g", *this, true, 5);
    EXPECT_EQ(a.GetSceneObject()->sortGroup, nullptr);
    EXPECT_EQ(a.GetSceneObject()->sortKey, Key({0}));
    // "sort" 3 below an ungrouped node: that node's object is the group.
    EXPECT_EQ(b.GetSceneObject()->sortGroup, a.GetSceneObject());
    EXPECT_EQ(b.GetSceneObject()->sortKey, Key({0, 3}));
    EXPECT_EQ(b.GetSceneObject()->parent, a.GetSceneObject());
    // No "sort", but the parent's object is grouped: grouped all the same,
    // in the group of the nearest ungrouped ancestor.
    EXPECT_EQ(c.GetSceneObject()->sortGroup, a.GetSceneObject());
    EXPECT_EQ(c.GetSceneObject()->sortKey, Key({0, 3, 0}));
    EXPECT_EQ(grouped.GetSceneObject()->sortGroup, &stage.Instance().Root());
    EXPECT_EQ(grouped.GetSceneObject()->sortKey, Key({0, 5}));
    // The order changes only the last element; a later SetSort rebuilds the
    // key from the order stored before activation.
    b.SetSortOrder(7);
    EXPECT_EQ(b.GetSceneObject()->sortKey, Key({0, 7}));
    EXPECT_EQ(b.GetSortOrder(), 3);
    b.SetSort(true);
    EXPECT_EQ(b.GetSceneObject()->sortKey, Key({0, 3}));
    b.SetSort(false);
    EXPECT_EQ(b.GetSceneObject()->sortGroup, nullptr);
}

TEST_F(Decor3D, WriteThroughAndTheThreeChannels) {
    CDecor3DStage& stage = MakeStage();
    auto* node = new CDecor3DNode;
    node->SetPosition3D({1, 2, 3});
    node->SetRotation3D({0, 0.5, 0});
    node->SetScale3D({2, 2, 2});
    node->SetOrigin3D({0.5, 0, 0});
    CDecor3DNode& n = Add(stage, "n", node);
    const CSceneObject3D& object = *n.GetSceneObject();
    EXPECT_EQ(object.position.z, 3);
    EXPECT_EQ(object.rotation.y, 0.5);
    EXPECT_EQ(object.scale.x, 2);
    EXPECT_EQ(object.pivot.x, 0.5);
    EXPECT_TRUE(object.shown);
    // After activation the setters write into the object and ask for a render.
    host->RunFrame(16);
    ASSERT_FALSE(stage.IsRedrawPending());
    n.SetPosition3D({4, 5, 6});
    EXPECT_EQ(object.position.x, 4);
    EXPECT_TRUE(stage.IsRedrawPending());

    // Move3D, Rotate3D ("rx" 90 is π/2 about x) and Zoom3D, each in its channel.
    n.ApplyCommand(CMove3DCommand(100, Int(10), Str("Intact"), Int(0), false, nullptr));
    n.ApplyCommand(CRotate3DCommand(std::numbers::pi / 2, 0, 0, nullptr, 200, false));
    EXPECT_TRUE(n.IsActing(2));
    EXPECT_FALSE(n.IsActing(3));
    EXPECT_TRUE(n.IsActing(4));
    EXPECT_TRUE(n.IsActing(1));
    EXPECT_EQ(n.GetRestActionTime(2), 100u);
    EXPECT_EQ(n.GetRestActionTime(1), 200u);
    n.ApplyCommand(CZoom3DCommand(0.5, 0.5, 0.5, false, 50, nullptr));
    EXPECT_TRUE(n.IsActing(3));
    host->RunFrameSlices({100});
    EXPECT_EQ(object.position.x, 10);
    EXPECT_EQ(object.position.y, 5);
    EXPECT_EQ(object.scale.y, 0.5);
    EXPECT_FALSE(n.IsActing(2));
    EXPECT_FALSE(n.IsActing(3));
    EXPECT_TRUE(n.IsActing(4));
    host->RunFrameSlices({100});
    EXPECT_DOUBLE_EQ(object.rotation.x, std::numbers::pi / 2);
    EXPECT_FALSE(n.IsActing(1));
    // The 2-D placement keys do nothing to a 3-D node.
    n.SetPosition(50, 60);
    CDrawState local;
    n.GetLocalTransform(local);
    EXPECT_EQ(local.m[2][0], 0);
}

TEST_F(Decor3D, AlphaMultipliesIntoTheModels) {
    CDecor3DStage& stage = MakeStage();
    CDecor3DNode& group = Node(stage, "group", *this);
    group.SetOpacity(0.5);
    CDecor3DColor& plane = Plane(group, "plane", 1, 1, {});
    plane.SetOpacity(0.5);
    host->RunFrame(16);
    EXPECT_EQ(plane.GetModel()->alpha, 64); // ⌊0.25 × 255 + 0.5⌋
    group.SetOpacity(1);
    host->RunFrame(16);
    EXPECT_EQ(plane.GetModel()->alpha, 128);
}

TEST_F(Decor3D, NodeWithoutStageIsFatal) {
    auto* node = new CDecor3DNode;
    host->Root().AddChild("lost", node);
    ExpectFatal([&] { node->Activate(); }, 20133, 85);
}

// The default camera looks from (0, 0, −1) at the origin: with "fovy" 90 a
// point (x, y, 0) lands at (X + x·h/2, Y − y·h/2), (X, Y) the screen origin.
TEST_F(Decor3D, ProjectionAgainstHandComputedPoints) {
    struct Case {
        const char* what;
        double ox;
        bool ortho;
        CVector3 camera; // z = 0: none
        CVector3 point;
        double x, y;
    };
    // Stage at (40, 30), 200 × 100: centre (140, 80).
    const Case cases[] = {
        {"origin", -1, false, {}, {0, 0, 0}, 140, 80},
        {"fovy 90", -1, false, {}, {1, 0.5, 0}, 140 + 50, 80 - 25},
        {"screen_ox 0", 0, false, {}, {-1, 0, 0}, 40 - 50, 80},
        {"ortho", -1, true, {}, {30, 20, 5}, 170, 60},
        {"camera back", -1, false, {0, 0, -2}, {1, 0, 0}, 140 + 25, 80},
    };
    for (const Case& c : cases) {
        host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
        CDecor3DStage& stage = MakeStage(40, 30, 200, 100, c.ox);
        stage.SetOrthographic(c.ortho);
        if (c.camera.z != 0) Node(stage, "Camera", *this).SetPosition3D(c.camera);
        CDecor3DNode& n = Node(stage, "n", *this);
        n.SetPosition3D(c.point);
        host->RunFrame(16);
        EXPECT_NEAR(n.GetProjectedPoint().x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(n.GetProjectedPoint().y, c.y, 1e-9) << c.what;
    }
}

// The light term of a plane facing the camera, read from its polygon's lit
// colour: ambient 0x80 plus 255 × term, times the surface colour 0x40.
TEST_F(Decor3D, ParallelLightTerm) {
    struct Case {
        CVector3 light;
        uint32_t channel;
    };
    const Case cases[] = {{{0, 0, -1}, 0x40}, {{1, 0, 0}, 0x20}, {{0, 0, 1}, 0x40}};
    for (const Case& c : cases) {
        host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
        CDecor3DStage& stage = MakeStage();
        Node(stage, "ParallelLight", *this).SetPosition3D(c.light);
        Plane(stage, "p", 0.5, 0.5, {}, 0xFF404040u);
        host->RunFrame(16);
        ASSERT_EQ(stage.Instance().DrawList().size(), 1u);
        const auto* polygon = static_cast<const PolygonPrimitive*>(stage.Instance().DrawList()[0]);
        EXPECT_EQ(polygon->flatColour & 0xFFu, c.channel) << c.light.x << "," << c.light.z;
        EXPECT_EQ(stage.GetLightUsed().z, c.light.z);
    }
}

TEST_F(Decor3D, UnchangedStageIsNotRenderedAgain) {
    CDecor3DStage& stage = MakeStage(10, 10);
    CDecor3DColor& plane = Plane(stage, "p", 0.5, 0.5, {});
    host->RunFrame(16);
    const int32_t renders = stage.GetRenderCount();
    const uint32_t frame = host->Checksum();
    host->RunFrame(16);
    host->RunFrame(16);
    EXPECT_EQ(stage.GetRenderCount(), renders);
    EXPECT_EQ(host->Checksum(), frame);
    plane.SetPosition3D({0.2, 0, 0});
    host->RunFrame(16);
    EXPECT_EQ(stage.GetRenderCount(), renders + 1);
    EXPECT_NE(host->Checksum(), frame);
    // The stage moved on the screen renders again too.
    stage.SetPosition(20, 10);
    host->RunFrame(16);
    EXPECT_EQ(stage.GetRenderCount(), renders + 2);
}

// Orthographic view, one unit a pixel: "back" (40 × 40 at the centre) and
// "front" (40 × 40, 30 to the right, nearer) overlap from x 110 to 120.
TEST_F(Decor3D, PickingNamesTheDecorOnTop) {
    CDecor3DStage& stage = MakeStage(0, 0, 200, 100);
    stage.SetOrthographic(true);
    CDecor3DNode& button = Node(stage, "button", *this);
    Plane(button, "back", 40, 40, {0, 0, 0});
    Plane(stage, "front", 40, 40, {30, 0, -0.5});
    CDecor3DColor& silent = Plane(stage, "silent", 20, 20, {-60, 0, 0});
    silent.SetHitMode3D(1);
    host->RunFrame(16);
    struct Case {
        double x, y;
        const char* name; // empty: nothing
        bool force;
    };
    const Case cases[] = {
        {100, 50, "stage/button/back", false}, {115, 50, "stage/front", false}, {140, 50, "stage/front", false},
        {160, 50, "", false},                   {100, 20, "", false},             {40, 50, "", false},
        {40, 50, "stage/silent", true},         {85, 35, "stage/button/back", false},
    };
    for (const Case& c : cases) {
        std::string name;
        const bool hit = host->Root().HitTestNamed(c.x, c.y, CDrawState(), c.force, name);
        EXPECT_EQ(hit, *c.name != 0) << c.x << "," << c.y;
        if (hit) EXPECT_EQ(name, c.name) << c.x << "," << c.y;
        EXPECT_EQ(stage.HitTestSelf(c.x, c.y, CDrawState(), c.force), *c.name != 0) << c.x << "," << c.y;
    }
    // The stage's own hit mode "None" hides the whole scene.
    stage.SetHitMode(kHitNone);
    std::string name;
    EXPECT_FALSE(host->Root().HitTestNamed(100, 50, CDrawState(), false, name));
    // A hidden model is not picked.
    stage.SetHitMode(kHitDetail);
    host->Root().FindByPath("stage/front")->SetEntered(false, false);
    host->RunFrame(16);
    ASSERT_TRUE(host->Root().HitTestNamed(115, 50, CDrawState(), false, name));
    EXPECT_EQ(name, "stage/button/back");
}

// Random scenes of stages with planes, models, pictures, numbers and
// animations that move, turn, scale, count, play, fade, hide, change parents
// and die: each dirty frame equals a full redraw.
TEST_F(Decor3D, DirtyFramesEqualFullRedrawsWithMovingNodes) {
    const CPath cube = WriteModel("Cube.model", GetSampleModels()[0].write());
    const CPath checker(ModelFolder() + "\\Checker.png");
    WriteNative("Model\\Turn.txt", "image \"a\", \"Checker.png\", 64, 64\r\nimage \"b\", \"Rings.png\", 0, 0\r\n"
                                   "action Main { image \"a\" blank 1 image \"b\" }\r\n");
    const CPath animation(ModelFolder() + "\\Turn.txt");
    auto stageAbove = [](CDecor* decor) {
        for (; decor; decor = decor->GetParent()) {
            if (decor->GetClassId() == kClass3DStage) return true;
        }
        return false;
    };
    auto make = [&](std::mt19937& random, CSceneTestHost& host, CDecor& parent) -> CDecor* {
        (void)host;
        auto unit = [&random] { return static_cast<double>(random() % 200) / 100.0 - 1.0; };
        if (!stageAbove(&parent)) {
            if (random() % 2) return nullptr;
            auto* stage = new CDecor3DStage(static_cast<int32_t>(random() % 3), 60 + static_cast<int32_t>(random() % 200),
                                            60 + static_cast<int32_t>(random() % 150), 80, 60);
            stage->SetPosition(static_cast<double>(random() % 200), static_cast<double>(random() % 150));
            stage->SetOrthographic(random() % 4 == 0);
            return stage;
        }
        CDecor3DNode* node;
        switch (random() % 6) {
        case 0: node = new CDecor3DNode; break;
        case 1: node = new CDecor3DColor(0.2 + unit() * 0.1 + 0.1, 0.3, 0xFF000000u | random(), 1, 1); break;
        case 2: {
            auto* image = new CDecor3DImage(checker, 1, 1, static_cast<uint8_t>(random() % 2));
            image->SetSource(MakeIntVariant(static_cast<int32_t>(random() % 20)), MakePercentVariant(10),
                             MakePercentVariant(50), MakeIntVariant(40));
            image->SetScale3D({0.004, 0.004, 0.004});
            return image;
        }
        case 3:
            node = new CDecor3DNumber(1, 0, checker, MakeIntVariant(8), MakeStringVariant("Auto"),
                                      static_cast<int32_t>(random() % 1000) - 500, 3, random() % 2 == 0,
                                      1 + static_cast<int32_t>(random() % 3), 1);
            node->SetScale3D({0.005, 0.005, 0.005});
            break;
        case 4: node = new CDecor3DAnimation(animation, 50, random() % 2 == 0, 1); break;
        default: node = new CDecor3DModel(cube, 1 + static_cast<int32_t>(random() % 7)); break;
        }
        node->SetPosition3D({unit() * 0.5, unit() * 0.5, unit() * 0.3});
        node->SetScale3D({0.3, 0.3, 0.3});
        node->SetSortSettings(random() % 3 == 0, static_cast<int32_t>(random() % 4));
        return node;
    };
    auto change = [](std::mt19937& random, CSceneTestHost& host, CDecor& decor) {
        (void)host;
        auto* node = dynamic_cast<CDecor3DNode*>(&decor);
        if (!node) return;
        auto unit = [&random] { return static_cast<double>(random() % 200) / 100.0 - 1.0; };
        switch (random() % 4) {
        case 0: node->SetPosition3D({unit() * 0.6, unit() * 0.6, unit() * 0.3}); break;
        case 1: node->SetRotation3D({unit() * 3, unit() * 3, unit() * 3}); break;
        case 2:
            if (auto* number = dynamic_cast<CDecor3DNumber*>(node)) {
                number->SetValue(static_cast<int32_t>(random() % 2000) - 1000);
                break;
            }
            [[fallthrough]];
        default: node->SetScale3D({0.2 + unit() * 0.1, 0.3, 0.4}); break;
        }
    };
    CDirtySceneSettings settings;
    settings.decors = 18;
    settings.frames = 40;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        CheckDirtyFramesEqualFullRedraws(seed, make, change, settings);
    }
}

// Sizes and places no scene means: degenerate or huge views, values that
// are not numbers and far-off nodes are drawn (or not) without faults, and
// picking stays inside the view.
TEST_F(Decor3D, HostileViewsAndValues) {
    struct Case {
        int32_t w, h;
        double ox;
        CVector3 at, scale;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0}, {1, 1, 1}},
        {-50, 40, 10, {0, 0, 0}, {1, 1, 1}},
        {INT32_MAX, INT32_MAX, -1, {0, 0, 0}, {1, 1, 1}},
        {200, 100, -1, {nan, 0, 0}, {1, 1, 1}},
        {200, 100, -1, {0, 0, 0}, {1e300, 1e300, 1e300}},
        {200, 100, -1, {1e12, -1e12, 5}, {1, 1, 1}},
        {200, 100, -1, {0, 0, -1}, {1, 1, 1}}, // on the eye
        {200, 100, 1e18, {0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
        CDecor3DStage& stage = MakeStage(0, 0, c.w, c.h, c.ox);
        CDecor3DColor& plane = Plane(stage, "p", 1, 1, c.at);
        plane.SetScale3D(c.scale);
        host->RunFrame(16);
        plane.SetRotation3D({nan, 1e308, -1e308});
        host->RunFrame(16);
        std::string name;
        for (double x : {-1e9, 0.0, 100.0, 319.0, 1e9}) {
            (void)host->Root().HitTestNamed(x, 50, CDrawState(), false, name);
            (void)host->Root().HitTestNamed(x, 50, CDrawState(), true, name);
        }
        CImage full;
        host->RenderFull(full);
        EXPECT_TRUE(SamePixels(host->Picture(), full)) << c.w << " " << c.at.x << " " << c.scale.x;
    }
}
