/*
 * Renders small 3-D models into pictures in memory and checks the pixels. Most tests build a
 * CSquareScene, adjust its model or light, call Draw and compare the result with a picture made by
 * the 2-D drawing calls, with another scene or with single known pixels. The last test instead
 * writes the sample models to a temporary folder, renders them through the preview path and
 * compares checksums across vector levels and with stored values.
 */
#include "scene3d/CModelInstance.h"

#include "ModelPreview.h"
#include "Scene3DFixtures.h"
#include "graphics/draw/BlendModes.h"
#include "graphics/draw/DrawFixtures.h"
#include "graphics/draw/Polygons.h"
#include "graphics/pixel/LinesAndPlots.h"
#include "graphics/pixel/PixelPaths.h"
#include "scene3d/CModel3D.h"

#include <cstdlib>
#include <functional>
#include <filesystem>

namespace {
// Serves as picture size, viewport size and orthographic extent alike, so one world unit is
// exactly one pixel and expected positions can be worked out by hand.
constexpr int kSize = 100;

// A square of half size 20 facing the camera of a 100 × 100 orthographic
// view: world (x, y) lands on screen (x + 50, 50 − y), so it covers
// (30..70, 30..70). Texel corners span the picture when one is given.
struct CSquareScene {
    // Owns the model once the constructor has attached it.
    CModelInstance instance;
    // Plain pointer into the tree held by `instance`; tests use it to change the model between
    // draws, and it must not be deleted.
    CModel3D* model;

    explicit CSquareScene(int32_t mode, CImage* picture = nullptr) {
        instance.SetViewport(0, 0, kSize, kSize);
        instance.SetOrthographic(kSize, kSize, 0, 10);
        instance.LookAt(CVector3(0, 0, -5), CVector3(0, 0, 0), CVector3(0, 1, 0));
        // Parallel to the normal of the face turned to the camera. With black ambient light and a
        // diffuse factor of 1 the square is then lit fully, so a lit mode gives back the surface
        // colour unchanged.
        instance.lightDirection = CVector3(0, 0, -1);
        instance.ambientColour = 0xFF000000u;
        auto owned = std::make_unique<CModel3D>();
        model = owned.get();
        model->shown = true;
        model->drawMode = mode;
        model->AddSurface("S");
        model->surfaces[0].diffuse = 1;
        // The order fixes both the facing and the corner numbers: on the screen the points are
        // (30, 70), (30, 30), (70, 30) and (70, 70). Listed the other way round, the quad would
        // face away and be culled.
        for (const auto& p : {CVector3(-20, -20, 0), CVector3(-20, 20, 0), CVector3(20, 20, 0), CVector3(20, -20, 0)})
            model->AddPoint(p.x, p.y, p.z);
        model->AddQuad(0, 1, 2, 3);
        model->NormalizePointNormals();
        if (picture) {
            model->surfaces[0].hasTexture = true;
            model->SetTexture(0, picture);
            // Fractions of the picture, in the order of the points. Point 0 is the bottom left
            // corner on the screen, so it gets u = 0, v = 1, the bottom left of the picture.
            const double u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
            ModelPolygonUv& fractions = model->WritableUvOf(model->polygons[0]);
            std::copy(u, u + 4, fractions.u);
            std::copy(v, v + 4, fractions.v);
        }
        instance.AttachToRoot(std::move(owned));
    }

    // Prepares the instance again on every call, so changes made to the model, light or default
    // mode since the last draw show up in the new picture.
    CImage Draw(uint32_t background = 0xFF000000u) {
        instance.Prepare();
        CImage out;
        EXPECT_EQ(out.CreateFilled(kSize, kSize, background), 0);
        instance.Render(out, CIntRect{0, 0, kSize, kSize}, 1);
        return out;
    }
};

// Repeatable opaque noise: the same seed gives the same picture. Neighbouring texels differ, so a
// shifted or wrongly sampled texture shows up in a pixel comparison. The unsigned arithmetic wraps
// by design.
CImage Noise(int w, int h, uint32_t seed) {
    CImage picture;
    EXPECT_EQ(picture.Create(w, h), 0);
    uint32_t x = seed;
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) {
        x = x * 1664525u + 1013904223u;
        picture.GetPixels()[i] = x | 0xFF000000u;
    }
    picture.SetAlphaSignificant(false);
    return picture;
}

// Only the test that reads model files needs the temporary folder and its sample textures; the
// others build their scenes in memory and use plain TEST.
class ModelRender : public CModelFolderTest {};
} // namespace

TEST(ModelRenderPass, PointModeDrawsEachVisibleCornerOnce) {
    // A cube in "Point" at alpha 128: only the corners of visible faces,
    // each blended once (twice would be redder).
    CSquareScene scene(kRenderPoint);
    scene.model->alpha = 128;
    // A second square behind, facing away: culled, so its corners stay dark.
    for (const auto& p : {CVector3(-10, -10, 5), CVector3(10, -10, 5), CVector3(10, 10, 5), CVector3(-10, 10, 5)})
        scene.model->AddPoint(p.x, p.y, p.z);
    // Points 4 to 7 follow the four of the scene and run in the opposite direction to the first
    // quad, which is what turns this one away from the camera.
    scene.model->AddQuad(4, 5, 6, 7);
    const CImage out = scene.Draw();
    CImage once;
    ASSERT_EQ(once.CreateFilled(1, 1, 0xFF000000u), 0);
    // The expected corner: red at opacity 128 (0x80) blended a single time over black. A corner
    // plotted twice would no longer equal it.
    PlotPixelWithOp(nullptr, GetBlendOp(1, 0), PixelSurface(once), 0, 0, 0x80FF0000u);
    int changed = 0;
    for (size_t i = 0; i < out.GetPixelCount(); ++i) {
        if (out.GetPixels()[i] == 0xFF000000u) continue;
        ++changed;
        EXPECT_EQ(out.GetPixels()[i], once.GetPixels()[0]);
    }
    EXPECT_EQ(changed, 4);
    // World point (-20, 20) lands at column 30, row 30.
    EXPECT_EQ(out.GetRow(30)[30], once.GetPixels()[0]);
    EXPECT_EQ(out.GetRow(40)[40], 0xFF000000u); // a corner of the culled square
}

TEST(ModelRenderPass, EachModeIsOneDrawingCall) {
    // Every polygon mode against the drawing call it stands for, with the
    // opacity ((polygon alpha + 1) × model alpha) >> 8.
    CImage picture = Noise(8, 8, 5);
    // Screen corners in 16.16 fixed point, in the same order as the points of CSquareScene;
    // `texels` follows that order too, with 8 as the far edge of the 8 × 8 picture.
    const FixedPoint corners[4] = {{30 << 16, 70 << 16}, {30 << 16, 30 << 16}, {70 << 16, 30 << 16}, {70 << 16, 70 << 16}};
    const FixedPoint texels[4] = {{0, 8 << 16}, {0, 0}, {8 << 16, 0}, {8 << 16, 8 << 16}};
    const CIntRect clip{0, 0, kSize, kSize};
    struct Case {
        const char* what;
        int32_t mode, modelAlpha;
        bool textured;
        uint32_t surface;
        uint8_t sampling;
        // Draws the expected picture with the 2-D call. The lambdas hold references to the arrays
        // and the picture above, which therefore have to outlive the loop.
        std::function<void(CImage&)> reference;
    };
    // The square is flat and evenly lit, so all four corners carry the same colour in "Glow".
    const uint32_t grey[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    // With a polygon alpha of 255 the opacity equals the model alpha: (256 × 200) >> 8 = 200, and
    // (256 × 100) >> 8 = 100, the 0x64 in the tinted bilinear case. A sampling value of 1 selects
    // the smooth calls.
    const Case cases[] = {
        {"Plane at 255", kRenderPlane, 255, false, 0xFF336699u, 0,
         [&](CImage& d) { FillPolygon(d, corners, &clip, 0xFF336699u, 1, 1); }},
        {"Plane at model alpha 1", kRenderPlane, 1, false, 0xFF336699u, 0,
         [&](CImage& d) { FillPolygon(d, corners, &clip, 0x01336699u, 1, 1); }},
        {"Flat lit grey", kRenderFlat, 255, false, 0xFF808080u, 0,
         [&](CImage& d) { FillPolygon(d, corners, &clip, 0xFF808080u, 1, 1); }},
        {"Plane textured", kRenderPlane, 200, true, 0xFFFFFFFFu, 0,
         [&](CImage& d) { DrawImagePolygon(d, corners, &clip, picture, texels, 200, 1, 1); }},
        {"Plane textured bilinear", kRenderPlane, 255, true, 0xFFFFFFFFu, 1,
         [&](CImage& d) { DrawImagePolygonSmooth(d, corners, &clip, picture, texels, 255, 1, 1); }},
        {"Flat textured, tinted", kRenderFlat, 255, true, 0xFF808080u, 0,
         [&](CImage& d) { DrawImagePolygonColor(d, corners, &clip, picture, texels, 0xFF808080u, 1, 1); }},
        {"Flat textured, tinted bilinear", kRenderFlat, 100, true, 0xFF808080u, 1,
         [&](CImage& d) { DrawImagePolygonColorSmooth(d, corners, &clip, picture, texels, 0x64808080u, 1, 1); }},
        {"Glow", kRenderGlow, 255, false, 0xFF808080u, 0,
         [&](CImage& d) { FillPolygonGouraud(d, corners, &clip, grey, 255, 1, 1); }},
        {"Glow textured", kRenderGlow, 255, true, 0xFF808080u, 0,
         [&](CImage& d) { DrawImagePolygonGouraud(d, corners, &clip, picture, texels, grey, 255, 1, 1); }},
    };
    for (const Case& c : cases) {
        CSquareScene scene(c.mode, c.textured ? &picture : nullptr);
        scene.model->alpha = c.modelAlpha;
        scene.model->sampling = c.sampling;
        scene.model->surfaces[0].colour = c.surface;
        const CImage got = scene.Draw(0xFF203040u);
        CImage want;
        ASSERT_EQ(want.CreateFilled(kSize, kSize, 0xFF203040u), 0);
        c.reference(want);
        EXPECT_TRUE(SamePixels(got, want)) << c.what;
        // Beside the call it stands for, what it must show: an opaque
        // colour fills the square 30..70 with the surface's colour, and
        // nothing outside it.
        if (!c.textured && c.modelAlpha == 255) {
            for (const int32_t at : {30, 50, 69}) {
                EXPECT_EQ(got.GetRow(at)[at], c.surface) << c.what << " at " << at;
                EXPECT_EQ(got.GetRow(50)[at], c.surface) << c.what << " at " << at;
            }
            // The right and bottom edges are exclusive: 69 is the last pixel filled, while 29 and
            // 70 keep the background.
            for (const int32_t at : {29, 70}) {
                EXPECT_EQ(got.GetRow(50)[at], 0xFF203040u) << c.what << " at " << at;
                EXPECT_EQ(got.GetRow(at)[50], 0xFF203040u) << c.what << " at " << at;
            }
        }
        CImage background;
        ASSERT_EQ(background.CreateFilled(kSize, kSize, 0xFF203040u), 0);
        // Alpha 1 is left out because it moves a channel by less than half a step: the widest gap,
        // blue 0x40 to 0x99, is 89, and 89 / 255 is about 0.35. The result may round back to the
        // background.
        if (c.modelAlpha > 1) {
            EXPECT_FALSE(SamePixels(got, background)) << c.what;
        }
    }
}

TEST(ModelRenderPass, LitWhiteFlatIsPlaneAndModesFollowTheModel) {
    CImage picture = Noise(16, 16, 9);
    CSquareScene flat(kRenderFlat, &picture), plane(kRenderPlane, &picture);
    // Full light makes the tint white, which leaves the texels as they are, so "Flat" and "Plane"
    // must agree exactly.
    EXPECT_TRUE(SamePixels(flat.Draw(), plane.Draw()));
    // Less than fully lit, the picture is tinted.
    flat.instance.lightDirection = CVector3(0, 1, -1);
    EXPECT_FALSE(SamePixels(flat.Draw(), plane.Draw()));
    // A model in "Plane" on a stage whose default is "Point" is filled; one
    // asking for the default takes "Point".
    CSquareScene own(kRenderPlane);
    own.instance.defaultDrawMode = kRenderPoint;
    EXPECT_EQ(own.Draw().GetRow(50)[50], 0xFFFFFFFFu);
    own.model->drawMode = kRenderDefault;
    // The centre tells the modes apart: "Plane" covers it, whereas "Point" touches only the
    // corners and leaves it black.
    EXPECT_EQ(own.Draw().GetRow(50)[50], 0xFF000000u);
    // Nothing for a model of alpha 0, a polygon of alpha 0 or a textured
    // polygon without picture.
    CImage black;
    ASSERT_EQ(black.CreateFilled(kSize, kSize, 0xFF000000u), 0);
    own.model->drawMode = kRenderPlane;
    own.model->alpha = 0;
    EXPECT_TRUE(SamePixels(own.Draw(), black));
    own.model->alpha = 255;
    // Full transparency is a polygon alpha of 0, and the opacity becomes ((0 + 1) × 255) >> 8 = 0.
    // Each setting is put back before the next one is tried, so every blank picture has a single
    // cause.
    own.model->surfaces[0].transparency = 1;
    EXPECT_TRUE(SamePixels(own.Draw(), black));
    own.model->surfaces[0].transparency = 0;
    own.model->surfaces[0].hasTexture = true;
    // No picture was ever set for this model, so index 3 leads to none.
    own.model->surfaces[0].textureIndex = 3;
    EXPECT_TRUE(SamePixels(own.Draw(), black));
    own.model->surfaces[0].hasTexture = false;
    // With the texture switched off the square appears again, which shows that the blank pictures
    // came from the settings and not from a broken scene.
    EXPECT_FALSE(SamePixels(own.Draw(), black));
}

TEST(ModelRenderPass, WildTextureCoordinatesStayInsideThePicture) {
    // File UVs are any reals: far outside the picture, huge, not numbers.
    CImage picture = Noise(5, 3, 11);
    picture.SetAlphaSignificant(true);
    // Each pair replaces u at one corner and v at another, leaving the rest ordinary, so the
    // coordinates sweep from normal to extreme values across the square. The last pair sits just
    // around the far edge: 1.000001 × 3 rows is slightly past row 3.
    const double wild[][2] = {{-3, 7.5}, {1e12, -1e12}, {std::nan(""), 0.5}, {0.999999, 1.000001}};
    for (const auto& uv : wild) {
        for (int32_t mode : {kRenderPlane, kRenderFlat, kRenderGlow}) {
            for (uint8_t sampling : {0, 1}) {
                CSquareScene scene(mode, &picture);
                // Slanted light keeps "Flat" from being fully lit, so the tinted drawing is
                // exercised as well.
                scene.instance.lightDirection = CVector3(0, 1, -1);
                scene.model->sampling = sampling;
                scene.model->alpha = 200;
                ModelPolygonUv& fractions = scene.model->WritableUvOf(scene.model->polygons[0]);
                fractions.u[1] = uv[0];
                fractions.v[2] = uv[1];
                scene.Draw(); // under the sanitizers, any read outside is fatal
            }
        }
    }
}

TEST_F(ModelRender, SampleModelsInEveryModeOnEveryPixelPath) {
    // The sample models drawn as their author sees them, in every mode, the
    // same on the plain, SSE2 and AVX2 paths. Set QM_SCENE3D_RENDERS to a
    // folder to look at them as PNG files.
    struct Golden {
        const char* model;
        // One checksum per mode, indexed by mode - 1. The first equals the sixth because the
        // default mode is rendered as "Flat".
        uint32_t sums[7];
    };
    const Golden goldens[] = {
        {"Cube.model", {0xA9575CA5u, 0x0F9A5B32u, 0xEF5F83DEu, 0x680D2692u, 0xDDDFAAF5u, 0xA9575CA5u, 0xFBF0B4E9u}},
        {"PlanarBox.model", {0x944598CAu, 0x0F9A5B32u, 0xEF5F83DEu, 0x680D2692u, 0x981EBB30u, 0x944598CAu, 0x3A5FD350u}},
        {"Cylinder.model", {0xF7704516u, 0xD9C984DDu, 0x933F98A6u, 0x8B88EBF0u, 0x9BB476B1u, 0xF7704516u, 0xE76A0918u}},
        {"Globe.model", {0x0C91256Fu, 0xCED66955u, 0xF2F22AF9u, 0xA45715A9u, 0x9341A032u, 0x0C91256Fu, 0x37157AF0u}},
        {"Sphere.model", {0x9FC0C45Au, 0xCED66955u, 0xF2F22AF9u, 0xA45715A9u, 0x00E9EA6Eu, 0x9FC0C45Au, 0x70F657D3u}},
        {"Torus.model", {0xBEF95508u, 0xC223EAC2u, 0xA6FB9432u, 0x0DCC08B7u, 0x12CCE52Au, 0xBEF95508u, 0x50D06B92u}},
    };
    const char* renders = std::getenv("QM_SCENE3D_RENDERS");
    for (const CSampleModel& sample : GetSampleModels()) WriteModel(sample.name, sample.write());
    // Read before any level is forced: it bounds the loop to what this machine supports and is the
    // level restored afterwards.
    const VectorLevel best = GetBestVectorLevel();
    for (const Golden& golden : goldens) {
        for (int32_t mode = kRenderDefault; mode <= kRenderGlow; ++mode) {
            CModelPreview options;
            options.width = 240;
            options.height = 180;
            options.mode = mode == kRenderDefault ? kRenderFlat : mode;
            uint32_t first = 0;
            for (int level = 0; level <= static_cast<int>(best); ++level) {
                ForceVectorLevel(static_cast<VectorLevel>(level));
                CImage out;
                ASSERT_EQ(RenderModelPreview(CPath(ModelFolder() + "\\" + golden.model), options, out), 0);
                const uint32_t sum = PictureChecksum(out);
                // Level 0 is the reference that the other levels must match bit for bit.
                if (level == 0) first = sum;
                EXPECT_EQ(sum, first) << golden.model << " " << RenderModeName(mode) << " level " << level;
                // One file per model and mode is enough, as the levels must agree. The folder has
                // to exist already, since fopen does not create it.
                if (renders && level == 0) {
                    std::vector<uint8_t> bytes;
                    ASSERT_EQ(EncodePng(out, bytes), 0);
                    const std::string name = std::string(renders) + "/" + golden.model + "-" + RenderModeName(mode) + ".png";
                    std::FILE* file = std::fopen(name.c_str(), "wb");
                    ASSERT_NE(file, nullptr) << name;
                    std::fwrite(bytes.data(), 1, bytes.size(), file);
                    std::fclose(file);
                }
            }
            ForceVectorLevel(best);
            // A deliberate change to the drawing alters these sums, and the table then has to be
            // updated with it.
            EXPECT_EQ(first, golden.sums[mode - 1]) << golden.model << " " << RenderModeName(mode);
        }
    }
}
