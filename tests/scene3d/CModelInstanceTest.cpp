/*
 * Builds small scenes in a model instance and compares what it prepares with results worked out by
 * hand or by a simpler algorithm. A test sets the viewport, projection and camera, hangs models in
 * the object tree, fills them with points and polygons, and then calls Prepare. That step produces
 * the transformed vertices and the sorted draw list, which the checks and Pick read, so changes to
 * geometry or placement are followed by another Prepare. The random tests use fixed seeds and
 * recompute the expected order independently.
 */
#include "scene3d/CModelInstance.h"

#include "graphics/image/CImage.h"
#include "scene3d/CModel3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {
constexpr double kInstancePi = std::numbers::pi;

// A model owned by the instance's tree, shown, in the given mode.
CModel3D* AddModel(CModelInstance& instance, int32_t mode = kRenderFlat, CSceneObject3D* parent = nullptr) {
    // The raw pointer is taken before ownership moves into the tree. It stays usable for the test
    // because the tree, and so the instance, keeps the model alive.
    auto owned = std::make_unique<CModel3D>();
    CModel3D* model = owned.get();
    model->shown = true;
    model->drawMode = mode;
    model->AddSurface("S");
    model->surfaces[0].diffuse = 1;
    if (parent) {
        CSceneObject3D::AddChild(*parent, std::move(owned));
    } else {
        instance.AttachToRoot(std::move(owned));
    }
    return model;
}

// A square in the z = `z` plane, corners in the order that faces −z (the
// camera), half size `half`, centred on (x, y).
void AddSquare(CModel3D& model, double x, double y, double z, double half) {
    // Starting from the current point count lets a square be added to a model that already has
    // points.
    const int32_t base = model.GetPointCount();
    model.AddPoint(x - half, y - half, z);
    model.AddPoint(x - half, y + half, z);
    model.AddPoint(x + half, y + half, z);
    model.AddPoint(x + half, y - half, z);
    // The corners run bottom-left, top-left, top-right, bottom-right. The edges up and then right
    // give the normal (0, 1, 0) × (1, 0, 0) = (0, 0, −1), towards the camera.
    model.AddQuad(base, base + 1, base + 2, base + 3);
    // This has to follow the quad, since the corners collect their normals from the polygons added
    // to them.
    model.NormalizePointNormals();
}

// World (x, y) lands on screen (x + 50, 50 − y): a 100 × 100 orthographic
// view from (0, 0, −5) along +z.
void SetFlatView(CModelInstance& instance) {
    // The ASSERT macros need a function returning void, and a failure leaves this helper without
    // ending the calling test.
    ASSERT_TRUE(instance.SetViewport(0, 0, 100, 100));
    // One world unit is one pixel. With near 0, far 10 and the eye at z = −5, depth is (z + 5) /
    // 10, so world z = 1 gives 0.6 and z = 3 gives 0.8; larger means farther.
    ASSERT_TRUE(instance.SetOrthographic(100, 100, 0, 10));
    ASSERT_TRUE(instance.LookAt(CVector3(0, 0, -5), CVector3(0, 0, 0), CVector3(0, 1, 0)));
}

// Keeps the polygons in draw order and leaves out lines and points. The kind is tested before the
// cast because static_cast checks nothing at run time. The primitives still belong to the
// instance.
std::vector<const PolygonPrimitive*> Polygons(const CModelInstance& instance) {
    std::vector<const PolygonPrimitive*> list;
    for (const DrawPrimitive* p : instance.DrawList()) {
        if (p->kind == kPrimitivePolygon) list.push_back(static_cast<const PolygonPrimitive*>(p));
    }
    return list;
}
} // namespace

TEST(CModelInstance, ViewportProjectionsAndLookAtAgainstHandProjection) {
    // Viewport (10, 20, 200, 100): NDC (x, y) → (100x + 110, −50y + 70).
    // Perspective near 1, far 11, 90°, aspect 2: view (2, 1, 4) → clip
    // (1, 1, 3.3, 4) → (0.25, 0.25) → screen (135, 57.5), depth 3.3.
    // Orthographic 4 × 2, near 1, far 5: view (2, 0.5, 3) → (1, 0.5, 0.5, 1)
    // → screen (210, 45), depth 0.5.
    struct Case {
        const char* what;
        bool perspective;
        CVector3 eye, world;
        double x, y, z;
    };
    // The two eyes of a projection are chosen to give the same view coordinates. From (5, 0, 0)
    // looking along −x, right is +z, so world (1, 1, 2) is 2 right, 1 up and 4 ahead, just as (2,
    // 1, −1) is from (0, 0, −5).
    const Case cases[] = {
        {"perspective, eye on −z", true, {0, 0, -5}, {2, 1, -1}, 135, 57.5, 3.3},
        {"perspective, eye on +x", true, {5, 0, 0}, {1, 1, 2}, 135, 57.5, 3.3},
        {"orthographic, eye on −z", false, {0, 0, -5}, {2, 0.5, -2}, 210, 45, 0.5},
        {"orthographic, eye on +x", false, {5, 0, 0}, {2, 0.5, 2}, 210, 45, 0.5},
    };
    for (const Case& c : cases) {
        CModelInstance instance;
        ASSERT_TRUE(instance.SetViewport(10, 20, 200, 100));
        ASSERT_TRUE(c.perspective ? instance.SetPerspective(1, 11, kInstancePi / 2, 2) : instance.SetOrthographic(4, 2, 1, 5));
        ASSERT_TRUE(instance.LookAt(c.eye, CVector3(0, 0, 0), CVector3(0, 1, 0)));
        CModel3D* model = AddModel(instance);
        // The triangle lies in a plane of constant z and is seen almost edge-on from the eye on
        // +x, so its facing must not matter here.
        model->cullBackFaces = false;
        model->position = c.world;
        // The first corner sits on the model's origin, so vertex 0 must project to the same place
        // as the model's position.
        model->AddPoint(0, 0, 0);
        model->AddPoint(0, 0.001, 0);
        model->AddPoint(0.001, 0, 0);
        model->AddTriangle(0, 1, 2);
        // The projected position is checked after this call alone, before Prepare has built any
        // primitives.
        instance.UpdateProjection();
        EXPECT_NEAR(model->projectedPosition.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(model->projectedPosition.y, c.y, 1e-9) << c.what;
        EXPECT_NEAR(model->projectedPosition.z, c.z, 1e-9) << c.what;
        instance.Prepare();
        ASSERT_EQ(instance.GetTransformedCount(), 3) << c.what;
        const TransformedVertex& v = instance.Vertices()[0];
        // Screen coordinates are 16.16 fixed point: 57.5 becomes 57.5 × 65536 = 3768320. These
        // values are exact in binary, though the computed result must also not fall just below
        // them, as the fraction is cut off.
        EXPECT_EQ(v.screenX, static_cast<int32_t>(c.x * 65536)) << c.what;
        EXPECT_EQ(v.screenY, static_cast<int32_t>(c.y * 65536)) << c.what;
        EXPECT_NEAR(v.z, c.z, 1e-9) << c.what;
    }
}

TEST(CModelInstance, ObjectTransformOrder) {
    // local = T(−pivot) × S × Rz × Rx × Ry × T(position): the point (1, 0, 0)
    // about pivot (1, 0, 0)... is the pivot itself and lands on the position.
    CSceneObject3D object;
    // The pivot is subtracted first, so the point becomes zero and neither the uneven scale nor
    // the three rotations can move it. Applying any of them before the pivot would shift the
    // result away from the position.
    object.pivot = CVector3(1, 0, 0);
    object.scale = CVector3(2, 3, 4);
    object.rotation = CVector3(0.3, 0.7, 1.1);
    object.position = CVector3(5, 6, 7);
    CVector3 p(1, 0, 0);
    object.LocalMatrix().TransformPoint(p);
    EXPECT_NEAR(p.x, 5, 1e-12);
    EXPECT_NEAR(p.y, 6, 1e-12);
    EXPECT_NEAR(p.z, 7, 1e-12);
    // A quarter turn about y alone takes +x to −z (m02 = −sin).
    CSceneObject3D turned;
    turned.rotation = CVector3(0, kInstancePi / 2, 0);
    CVector3 q(1, 0, 0);
    turned.LocalMatrix().TransformPoint(q);
    EXPECT_NEAR(q.z, -1, 1e-12);
}

TEST(CModelInstance, DegenerateViewsKeepThePreviousMatrices) {
    CModelInstance instance;
    ASSERT_TRUE(instance.SetViewport(0, 0, 64, 48));
    ASSERT_TRUE(instance.SetPerspective(1, 10, 1, 1.5));
    ASSERT_TRUE(instance.LookAt(CVector3(0, 0, -5), CVector3(0, 0, 0), CVector3(0, 1, 0)));
    // These are copies, so they keep the good matrices to compare with after the refused calls.
    const CMatrix4 viewport = instance.Viewport(), projection = instance.Projection(), view = instance.View();
    const double nan = std::nan("");
    EXPECT_FALSE(instance.SetViewport(0, 0, 0, 48));
    // NaN needs a case of its own, because an ordinary test such as width <= 0 is false for it.
    EXPECT_FALSE(instance.SetViewport(0, 0, 64, nan));
    // The view angle has to lie strictly between 0 and π: the scale 1 / tan(angle / 2) is infinite
    // at 0 and falls to zero at π.
    EXPECT_FALSE(instance.SetPerspective(1, 10, 0, 1.5));
    EXPECT_FALSE(instance.SetPerspective(1, 10, kInstancePi, 1.5));
    // Equal near and far planes would put a zero under the depth scale far / (far − near).
    EXPECT_FALSE(instance.SetPerspective(1, 1, 1, 1.5));
    EXPECT_FALSE(instance.SetPerspective(1, 10, 1, 0));
    EXPECT_FALSE(instance.SetOrthographic(0, 10, 1, 2));
    EXPECT_FALSE(instance.SetOrthographic(10, 10, 2, 2));
    // With the eye on the target there is no viewing direction. In the next call the direction is
    // parallel to the up vector, so their cross product is zero and gives no right-hand axis.
    EXPECT_FALSE(instance.LookAt(CVector3(1, 2, 3), CVector3(1, 2, 3), CVector3(0, 1, 0)));
    EXPECT_FALSE(instance.LookAt(CVector3(0, -5, 0), CVector3(0, 0, 0), CVector3(0, 1, 0)));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(instance.Viewport().m[r][c], viewport.m[r][c]);
            EXPECT_EQ(instance.Projection().m[r][c], projection.m[r][c]);
            EXPECT_EQ(instance.View().m[r][c], view.m[r][c]);
        }
    }
}

TEST(CModelInstance, CullingAndTwoSidedLight) {
    struct Case {
        const char* what;
        bool facing, cull, twoSided;
        size_t polygons;
        uint32_t colour;
    };
    // Light from the camera's side: a facing square gets t = 1 (white); a
    // turned-away one t = −1: ambient only, or |t| with two-sided light.
    const Case cases[] = {
        {"facing, culled", true, true, false, 1, 0xFFFFFF},
        {"away, culled", false, true, false, 0, 0},
        {"away, drawn", false, false, false, 1, 0x404040},
        {"away, two-sided", false, false, true, 1, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        CModelInstance instance;
        SetFlatView(instance);
        // The vector points towards the light and is deliberately not of unit length; t = 1 for
        // the normal (0, 0, −1) follows from its direction alone.
        instance.lightDirection = CVector3(0, 0, -2);
        instance.ambientColour = 0xFF404040u;
        CModel3D* model = AddModel(instance);
        model->cullBackFaces = c.cull;
        model->twoSidedLighting = c.twoSided;
        AddSquare(*model, 0, 0, 0, 10);
        // A half turn about y reverses the normal but leaves the square where it was, as it is
        // centred on the axis.
        if (!c.facing) model->rotation = CVector3(0, kInstancePi, 0);
        instance.Prepare();
        const auto list = Polygons(instance);
        ASSERT_EQ(list.size(), c.polygons) << c.what;
        if (!list.empty()) {
            EXPECT_EQ(list[0]->flatColour, 0xFF000000u | c.colour) << c.what;
        }
    }
}

TEST(CModelInstance, PolygonAlphaAndGlowColours) {
    struct Case {
        double transparency;
        uint32_t surfaceAlpha, alpha;
    };
    // The surface's alpha is scaled by 1 − transparency and cut to a whole number: 255 × 0.5 =
    // 127.5 gives 127. Transparencies outside 0 to 1 are clamped, so −3 acts as 0 and 7 as 1.
    const Case cases[] = {{0, 255, 255}, {1, 255, 0}, {0.5, 255, 127}, {0, 128, 128}, {-3, 255, 255}, {7, 255, 0}};
    for (const Case& c : cases) {
        for (int32_t mode : {kRenderFlat, kRenderGlow}) {
            CModelInstance instance;
            SetFlatView(instance);
            instance.lightDirection = CVector3(0, 0, -1);
            // With black ambient light and the light straight on, the colour left is the surface's
            // own grey.
            instance.ambientColour = 0xFF000000u;
            CModel3D* model = AddModel(instance, mode);
            model->surfaces[0].transparency = c.transparency;
            model->surfaces[0].colour = c.surfaceAlpha << 24 | 0x808080u;
            AddSquare(*model, 0, 0, 0, 10);
            instance.Prepare();
            const auto list = Polygons(instance);
            // A polygon with alpha 0 is still emitted; transparency does not remove it from the
            // draw list.
            ASSERT_EQ(list.size(), 1u);
            // In both modes the alpha is read from the flat colour, while glow mode keeps its lit
            // colours per corner.
            EXPECT_EQ(list[0]->flatColour >> 24, c.alpha) << c.transparency;
            // Fully lit white light times grey 0x80: 255 × 128 / 255 = 128.
            const uint32_t lit = mode == kRenderGlow ? list[0]->vertexColours[2] : list[0]->flatColour;
            EXPECT_EQ(lit & 0xFFFFFFu, 0x808080u);
        }
    }
}

TEST(CModelInstance, HiddenParentEmitsNothing) {
    CModelInstance instance;
    SetFlatView(instance);
    auto node = std::make_unique<CSceneObject3D>();
    CSceneObject3D* parent = node.get();
    instance.AttachToRoot(std::move(node));
    CModel3D* model = AddModel(instance, kRenderFlat, parent);
    AddSquare(*model, 0, 0, 0, 10);
    instance.Prepare();
    // The model itself is shown, but its parent has not been, and that hides the whole branch.
    EXPECT_TRUE(instance.DrawList().empty());
    parent->shown = true;
    instance.Prepare();
    EXPECT_EQ(instance.DrawList().size(), 1u);
    // A removed model is no longer drawn and is purged at the next preparation.
    EXPECT_TRUE(instance.Root().RemoveDescendant(model));
    // Removal only moves the model to its parent's pending list. It is let go by the next Prepare,
    // after which the pointer must not be followed.
    EXPECT_EQ(parent->pending.size(), 1u);
    instance.Prepare();
    EXPECT_TRUE(instance.DrawList().empty());
    EXPECT_TRUE(parent->pending.empty());
}

TEST(CModelInstance, SortGroupsAndKeys) {
    struct Case {
        std::vector<int32_t> nearKey, farKey;
        bool nearFirst;
    };
    // Keys compare element by element, and a key that is a prefix of another comes first: {0} goes
    // before {0, 1}. Both orders are tried, so the result cannot come from the order in which the
    // models were added.
    const Case cases[] = {{{0, 1}, {0, 2}, true}, {{0, 2}, {0, 1}, false}, {{0}, {0, 1}, true}, {{0, 1}, {0}, false}};
    for (const Case& c : cases) {
        CModelInstance instance;
        SetFlatView(instance);
        auto owned = std::make_unique<CSceneObject3D>();
        CSceneObject3D* group = owned.get();
        group->shown = true;
        instance.AttachToRoot(std::move(owned));
        CModel3D* nearModel = AddModel(instance);
        AddSquare(*nearModel, 0, 0, 1, 5);
        CModel3D* farModel = AddModel(instance);
        AddSquare(*farModel, 0, 0, 3, 5);
        // Sharing a group gives both models the same sort depth, that of the group, which leaves
        // the decision to the keys.
        nearModel->sortGroup = farModel->sortGroup = group;
        nearModel->sortKey = c.nearKey;
        farModel->sortKey = c.farKey;
        instance.Prepare();
        const auto list = Polygons(instance);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]->model == nearModel, c.nearFirst);
    }
    // Without a group, the farther model is drawn first whatever the order.
    CModelInstance instance;
    SetFlatView(instance);
    CModel3D* nearModel = AddModel(instance);
    AddSquare(*nearModel, 0, 0, 1, 5);
    CModel3D* farModel = AddModel(instance);
    AddSquare(*farModel, 0, 0, 3, 5);
    instance.Prepare();
    ASSERT_EQ(Polygons(instance).size(), 2u);
    EXPECT_EQ(Polygons(instance)[0]->model, farModel);
}

// Random scenes of models in every mode, some in sort groups with keys that
// tie, share prefixes or differ, at depths that often tie: the draw list is
// the emitted primitives stably sorted by the rule (sort depth, group in
// order of first emission, key, own depth), emission order breaking ties.
TEST(CModelInstance, DrawOrderIsTheStableSortOfTheEmittedPrimitives) {
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        CModelInstance instance;
        SetFlatView(instance);
        std::vector<CSceneObject3D*> groups;
        for (int g = 0; g < 3; ++g) {
            auto owned = std::make_unique<CSceneObject3D>();
            owned->shown = true;
            // With four possible depths for three groups, ties between groups are frequent, and
            // then the order of first emission has to separate them.
            owned->position = CVector3(0, 0, static_cast<double>(random() % 4));
            groups.push_back(owned.get());
            instance.AttachToRoot(std::move(owned));
        }
        const int32_t modes[] = {kRenderFlat, kRenderGlow, kRenderPlane, kRenderPoint, kRenderSharpWire};
        for (int m = 0; m < 6; ++m) {
            CModel3D* model = AddModel(instance, modes[random() % 5]);
            // Random polygons face either way, and culling would thin out the list under test.
            model->cullBackFaces = false;
            if (random() % 3 != 0) {
                model->sortGroup = groups[random() % groups.size()];
                // Keys have zero to two elements of 0 or 1, which makes equal keys and prefixes
                // common.
                for (uint32_t k = random() % 3; k > 0; --k) model->sortKey.push_back(static_cast<int32_t>(random() % 2));
            }
            for (int i = 0; i < 6; ++i)
                model->AddPoint(random() % 60 - 30.0, random() % 60 - 30.0, static_cast<double>(random() % 3));
            for (int n = 0; n < 5; ++n) {
                int32_t c[4];
                for (int32_t& k : c) k = static_cast<int32_t>(random() % 6);
                if (random() % 2) {
                    model->AddTriangle(c[0], c[1], c[2]);
                } else {
                    model->AddQuad(c[0], c[1], c[2], c[3]);
                }
            }
            model->NormalizePointNormals();
        }
        instance.Prepare();
        // Emission order: polygons, then lines, then points, each in the
        // order they were made (their places in the instance's lists).
        std::vector<const DrawPrimitive*> emitted(instance.DrawList().begin(), instance.DrawList().end());
        // Within one kind the address gives the order of creation, as the primitives of a kind lie
        // in one list. Larger kind values go first, so this relies on polygons having the largest
        // and points the smallest. std::less is used because plain < on pointers into different
        // arrays has no specified order.
        std::sort(emitted.begin(), emitted.end(), [](const DrawPrimitive* a, const DrawPrimitive* b) {
            if (a->kind != b->kind) return a->kind > b->kind;
            return std::less<const DrawPrimitive*>()(a, b);
        });
        std::vector<const CSceneObject3D*> firstSeen;
        // Rank 0 means no group; otherwise it is the place in firstSeen plus one, so the second
        // group met has rank 2. The lambda refers to that list, which must be filled by the loop
        // below before the first call.
        auto rank = [&](const DrawPrimitive* p) -> int32_t {
            const CSceneObject3D* group = p->model->sortGroup;
            if (!group) return 0;
            const auto at = std::find(firstSeen.begin(), firstSeen.end(), group);
            return static_cast<int32_t>(at - firstSeen.begin()) + 1;
        };
        for (const DrawPrimitive* p : emitted) {
            const CSceneObject3D* group = p->model->sortGroup;
            if (group && std::find(firstSeen.begin(), firstSeen.end(), group) == firstSeen.end()) firstSeen.push_back(group);
        }
        // Members of a group sort at the depth of the group object, wherever their own polygons
        // lie, so a group stays together in the list.
        auto sortDepth = [](const DrawPrimitive* p) {
            return p->model->sortGroup ? p->model->sortGroup->projectedPosition.z : p->depth;
        };
        std::vector<const DrawPrimitive*> expected = emitted;
        std::stable_sort(expected.begin(), expected.end(), [&](const DrawPrimitive* a, const DrawPrimitive* b) {
            if (sortDepth(a) != sortDepth(b)) return sortDepth(a) > sortDepth(b);
            if (rank(a) != rank(b)) return rank(a) < rank(b);
            // Keys count just inside a group. Here the ranks are already known to be equal, so
            // both primitives have the same group.
            if (rank(a) != 0 && a->model->sortKey != b->model->sortKey) return a->model->sortKey < b->model->sortKey;
            return a->depth > b->depth;
        });
        // Guards against a scene so small that the comparison would prove little.
        ASSERT_GT(expected.size(), 20u) << round;
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(instance.DrawList()[i], expected[i]) << round << " " << i;
    }
}

TEST(CModelInstance, CornersAtOrBehindTheEyeAreDroppedAndScreenCoordinatesSaturate) {
    CModelInstance instance;
    ASSERT_TRUE(instance.SetViewport(0, 0, 100, 100));
    ASSERT_TRUE(instance.SetPerspective(1, 100, kInstancePi / 2, 1));
    ASSERT_TRUE(instance.LookAt(CVector3(0, 0, -5), CVector3(0, 0, 0), CVector3(0, 1, 0)));
    CModel3D* model = AddModel(instance);
    model->cullBackFaces = false;
    // One triangle through the eye plane, one just in front of the eye far
    // off to the side (its screen x is beyond any 16.16 value), one plain.
    for (const auto& p : {CVector3(0, 0, 0), CVector3(1, 0, -9), CVector3(0, 1, 0), CVector3(1e9, 0, -4.999999),
                          CVector3(-1e9, 1, -4.999999), CVector3(1, 1, 0)})
        model->AddPoint(p.x, p.y, p.z);
    // Corner 1 is at z = −9, four units behind the eye at −5, and that one corner drops the whole
    // triangle; it is not cut at the near plane.
    model->AddTriangle(0, 1, 2);
    // Corners 3 and 4 are a millionth of a unit in front of the eye, nearer than the near plane,
    // and the triangle is still kept.
    model->AddTriangle(3, 4, 5);
    model->AddTriangle(0, 5, 2);
    instance.Prepare();
    const auto list = Polygons(instance);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->polygonIndex, 2); // the farther
    EXPECT_EQ(list[1]->polygonIndex, 1);
    // The limit is 32767 whole pixels: 32767 × 65536 = 2147418112 still fits a signed 32-bit
    // value, while 32768 × 65536 would not.
    EXPECT_EQ(instance.Vertices()[3].screenX, 32767 * 65536);
    EXPECT_EQ(instance.Vertices()[4].screenX, -32767 * 65536);
    // A vertex behind the eye is marked but keeps its slot, so vertex numbers go on matching the
    // point numbers of this single model.
    EXPECT_TRUE(instance.Vertices()[1].behind);
}

TEST(CModelInstance, PointsAndLinesMatchTheQuadraticSearch) {
    // Random triangles and quads over a few points; the marks and the pair
    // set must give the primitives the linear search of everything emitted
    // so far would: the same ones in the same order.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        for (int32_t mode : {kRenderPoint, kRenderSharpWire}) {
            CModelInstance instance;
            SetFlatView(instance);
            CModel3D* model = AddModel(instance, mode);
            model->cullBackFaces = false;
            for (int i = 0; i < 12; ++i) model->AddPoint(random() % 80 - 40.0, random() % 80 - 40.0, random() % 9);
            std::vector<std::pair<int32_t, int32_t>> expected;
            std::vector<double> depths;
            for (int n = 0; n < 30; ++n) {
                const int32_t count = 3 + static_cast<int32_t>(random() % 2);
                int32_t c[4];
                for (int32_t& k : c) k = static_cast<int32_t>(random() % 12);
                if (count == 3) {
                    model->AddTriangle(c[0], c[1], c[2]);
                } else {
                    model->AddQuad(c[0], c[1], c[2], c[3]);
                }
                for (int32_t k = 0; k < count; ++k) {
                    // A point is recorded as a pair with itself, so one search serves both modes.
                    // For lines the remainder joins the last corner back to the first.
                    const int32_t a = c[k], b = mode == kRenderPoint ? c[k] : c[(k + 1) % count];
                    // A side counts as seen in either direction, and the first direction is kept.
                    // Corners 3, 5, 3 give the sides 3–5, 5–3 and 3–3: the second is a repeat, and
                    // the third stays as a line of no length.
                    const bool seen = std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
                        return (e.first == a && e.second == b) || (e.first == b && e.second == a);
                    });
                    if (!seen) expected.emplace_back(a, b);
                }
            }
            instance.Prepare();
            for (const auto& [a, b] : expected)
                depths.push_back((instance.Vertices()[static_cast<size_t>(a)].z + instance.Vertices()[static_cast<size_t>(b)].z) / 2);
            // Same model: farther first, ties in emission order.
            std::vector<size_t> order(expected.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            // Sorting indices leaves the expected list in emission order, and the stable sort
            // keeps that order for equal depths, which are common with nine possible z values.
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return depths[x] > depths[y]; });
            ASSERT_EQ(instance.DrawList().size(), expected.size());
            for (size_t i = 0; i < order.size(); ++i) {
                const DrawPrimitive* p = instance.DrawList()[i];
                std::pair<int32_t, int32_t> got;
                if (mode == kRenderPoint) {
                    const int32_t v = static_cast<const PointPrimitive*>(p)->vertex;
                    got = {v, v};
                } else {
                    const auto* line = static_cast<const LinePrimitive*>(p);
                    got = {line->vertices[0], line->vertices[1]};
                }
                // The pair is compared with its direction, so a line whose ends were swapped would
                // fail.
                EXPECT_EQ(got, expected[order[i]]) << round << " " << i;
            }
        }
    }
}

TEST(CModelInstance, PicksAtAlphaEdgesAndClearTexels) {
    CImage picture;
    ASSERT_EQ(picture.Create(2, 2), 0);
    for (int y = 0; y < 2; ++y) {
        picture.GetRow(y)[0] = 0x00FFFFFFu; // clear
        picture.GetRow(y)[1] = 0xFFFFFFFFu;
    }
    picture.SetAlphaSignificant(true);
    // Mode 1 is picked just when includeAll is set, mode 2 takes the polygon whatever its texel,
    // and mode 3 looks at the texel too. includeAll also looks at the texel, even in mode 2. An
    // untextured model needs alpha 64 or more; for a texel the scaled alpha must be above 64, so
    // 65 is the first to pass.
    struct Case {
        const char* what;
        int32_t alpha, hitMode;
        bool textured, includeAll;
        int32_t x, y;
        bool hit;
    };
    // The square covers screen (40..60, 40..60); the left texel column is
    // clear.
    const Case cases[] = {
        {"alpha 63", 63, 2, false, false, 50, 50, false},
        {"alpha 64", 64, 2, false, false, 50, 50, true},
        {"left edge", 255, 2, false, false, 40, 50, true},
        {"corner", 255, 2, false, false, 60, 60, true},
        {"outside", 255, 2, false, false, 39, 50, false},
        {"hit mode none", 255, 1, false, false, 50, 50, false},
        {"hit mode none, all", 255, 1, false, true, 50, 50, true},
        {"normal over a clear texel", 255, 2, true, false, 45, 50, true},
        {"detail, clear texel", 255, 3, true, false, 45, 50, false},
        {"detail, opaque texel", 255, 3, true, false, 55, 50, true},
        {"all, clear texel", 255, 2, true, true, 45, 50, false},
        {"detail at alpha 64: (256 × 64) >> 8 is not above 64", 64, 3, true, false, 55, 50, false},
        {"detail at alpha 65", 65, 3, true, false, 55, 50, true},
    };
    for (const Case& c : cases) {
        CModelInstance instance;
        SetFlatView(instance);
        CModel3D* model = AddModel(instance);
        AddSquare(*model, 0, 0, 0, 10);
        model->alpha = c.alpha;
        model->hitMode = c.hitMode;
        if (c.textured) {
            model->surfaces[0].hasTexture = true;
            model->SetTexture(0, &picture);
            // Corners bottom-left, top-left, top-right, bottom-right.
            const double u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
            ModelPolygonUv& fractions = model->WritableUvOf(model->polygons[0]);
            std::copy(u, u + 4, fractions.u);
            std::copy(v, v + 4, fractions.v);
        }
        instance.Prepare();
        const PickResult result = instance.Pick(c.x, c.y, c.includeAll);
        EXPECT_EQ(result.model == model, c.hit) << c.what;
        // The polygon number is compared for hits alone, where the square's single quad is polygon
        // 0.
        if (c.hit) {
            EXPECT_EQ(result.polygon, 0) << c.what;
        }
    }
}

TEST(CModelInstance, PickTakesTheTopmostPolygon) {
    CModelInstance instance;
    SetFlatView(instance);
    CModel3D* back = AddModel(instance);
    AddSquare(*back, 0, 0, 4, 10);
    CModel3D* front = AddModel(instance);
    // The front square covers screen x 45 to 65 and the back one 40 to 60, so both lie under x =
    // 52 but just the back one under x = 42.
    AddSquare(*front, 5, 0, 1, 10);
    back->hitMode = front->hitMode = 2;
    instance.Prepare();
    EXPECT_EQ(instance.Pick(52, 50, false).model, front);
    EXPECT_EQ(instance.Pick(42, 50, false).model, back);
    // Pick reads this flag when it is called: there is no new Prepare, the front polygon is still
    // in the draw list, and the pick passes through to the one behind.
    front->visible = false;
    EXPECT_EQ(instance.Pick(52, 50, false).model, back);
}
