#include "scene3d/CModel3D.h"

#include "core/CException.h"
#include "graphics/image/CImage.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
// One textured triangle whose first corner sits at `point`, on a surface
// with the given projection and axis, centred on the origin.
double MapU(const CVector3& point, int projection, int axis, double* v = nullptr) {
    CModel3D model;
    model.AddPoint(point.x, point.y, point.z);
    model.AddPoint(5, 5, 5);
    model.AddPoint(6, 5, 5);
    model.AddTriangle(0, 1, 2);
    model.AddSurface("S");
    model.surfaces[0].hasTexture = true;
    model.surfaces[0].projection = projection;
    model.surfaces[0].axis = axis;
    model.ComputeTextureCoordinates();
    if (v) *v = model.UvOf(model.polygons[0]).v[0];
    return model.UvOf(model.polygons[0]).u[0];
}

constexpr double kPi = std::numbers::pi;
} // namespace

TEST(CModel3D, ProjectionsOfSinglePoints) {
    double v = 0;
    // Planar about z: 0.25 right and 0.25 above the centre.
    EXPECT_DOUBLE_EQ(MapU({0.25, 0.25, 0}, kProjectionPlanar, 2, &v), 0.75);
    EXPECT_DOUBLE_EQ(v, 0.75);
    // Planar about x takes z across and y up; about y, x across and z up.
    EXPECT_DOUBLE_EQ(MapU({0, 0.1, 0.3}, kProjectionPlanar, 0, &v), 0.8);
    EXPECT_DOUBLE_EQ(v, 0.6);
    EXPECT_DOUBLE_EQ(MapU({0.2, 0.1, 0.3}, kProjectionPlanar, 1, &v), 0.7);
    EXPECT_DOUBLE_EQ(v, 0.8);
    // Cylindrical about y: straight along +z is u 1, along −z u 0.5; v
    // falls with the height.
    EXPECT_DOUBLE_EQ(MapU({0, 0.25, 1}, kProjectionCylindrical, 1, &v), 1.0);
    EXPECT_DOUBLE_EQ(v, 0.25);
    EXPECT_DOUBLE_EQ(MapU({0, 0, -1}, kProjectionCylindrical, 1), 0.5);
    // Along +x the heading of (−x, z) is +π/2: u = 0.75; along −x −π/2: u = 1.25.
    EXPECT_DOUBLE_EQ(MapU({1, 0, 0}, kProjectionCylindrical, 1), 0.75);
    EXPECT_DOUBLE_EQ(MapU({-1, 0, 0}, kProjectionCylindrical, 1), 1.25);
    // Spherical about y: the north pole has pitch π/2, v 0; the equator v 0.5.
    EXPECT_DOUBLE_EQ(MapU({0, 1, 0}, kProjectionSpherical, 1, &v), 1.0);
    EXPECT_DOUBLE_EQ(v, 0.0);
    EXPECT_DOUBLE_EQ(MapU({0, 0, -1}, kProjectionSpherical, 1, &v), 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
    // Projections 3 and 4 give none.
    EXPECT_EQ(MapU({0.25, 0.25, 0}, 3, 2), 0.0);
}

TEST(CModel3D, HeadingAndPitch) {
    struct Case {
        double x, z, heading;
    };
    const Case cases[] = {{0, 0, 0}, {-1, 0, kPi / 2}, {1, 0, -kPi / 2}, {1, 1, -kPi / 4}, {1, -1, kPi + kPi / 4}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextureHeading(c.x, c.z), c.heading) << c.x << "," << c.z;
    double h = 1, p = 1;
    TextureHeadingPitch(0, -2, 0, h, p);
    EXPECT_EQ(h, 0);
    EXPECT_DOUBLE_EQ(p, -kPi / 2);
    TextureHeadingPitch(0, 1, 1, h, p);
    EXPECT_DOUBLE_EQ(p, kPi / 4);
}

TEST(CModel3D, SphericalProjectionWithAStrayAxisIsFatal) {
    CMessageBoxScript boxes;
    EXPECT_THROW(MapU({1, 1, 1}, kProjectionSpherical, 3), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "10121-407");
}

TEST(CModel3D, NormalsOfQuadsAndDegenerateTriangles) {
    CModel3D model;
    for (const auto& p : {CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(1, 1, 0), CVector3(5, -3, 9)})
        model.AddPoint(p.x, p.y, p.z);
    // The quad's fourth corner is off the plane; the normal comes from the
    // first three: (0,1,0) × (1,0,0) = (0,0,−1).
    const ModelPolygon* quad = model.AddQuad(0, 1, 2, 3);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->normal.z, -1);
    const ModelPolygon* flat = model.AddTriangle(1, 2, 2);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->normal.x, 0);
    EXPECT_EQ(flat->normal.y, 0);
    EXPECT_EQ(flat->normal.z, 0);
    EXPECT_EQ(model.AddTriangle(0, 1, 4), nullptr); // no point 4
    EXPECT_EQ(model.GetPolygonCount(), 2);
    model.NormalizePointNormals();
    // Point 2 took the quad's normal and, as two corners of the degenerate
    // triangle, its zero twice.
    EXPECT_EQ(model.points[2].normalCount, 3);
    EXPECT_EQ(model.points[2].normal.z, -1);
}

TEST(CModel3D, TextureSlotsGrowAndStayEmpty) {
    CModel3D model;
    CImage picture;
    ASSERT_EQ(picture.Create(2, 2), 0);
    model.SetTexture(3, &picture);
    ASSERT_EQ(model.GetTextureCount(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model.textures[static_cast<size_t>(i)], nullptr) << i;
    EXPECT_EQ(model.GetTexture(3), &picture);
    EXPECT_FALSE(model.textures[3]->fromCache);
    model.ReleaseTexture(3);
    EXPECT_EQ(model.GetTexture(3), nullptr);
    EXPECT_EQ(model.GetTexture(99), nullptr);
}

TEST(CModel3D, RenderModeNames) {
    EXPECT_EQ(RenderModeFromName("SharpWire"), kRenderSharpWire);
    EXPECT_EQ(RenderModeFromName("Glow"), kRenderGlow);
    EXPECT_EQ(RenderModeFromName("glow"), 0);
    EXPECT_STREQ(RenderModeName(kRenderPlane), "Plane");
    EXPECT_EQ(RenderModeName(8), nullptr);
}
