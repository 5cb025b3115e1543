#include "scene3d/ModelFileReader.h"

#include "ModelPreview.h"
#include "Scene3DFixtures.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"
#include "support/BoundedCost.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {
using Bytes = std::vector<uint8_t>;

// A whole file around the chunks `body` writes.
Bytes Form(const char* type, const std::function<void(CModelFileWriter&)>& body) {
    CModelFileWriter w;
    w.Begin("FORM");
    w.Id(type);
    body(w);
    w.End();
    return w.Bytes();
}

void Points(CModelFileWriter& w, int count) {
    w.Begin("PNTS");
    for (int i = 0; i < count; ++i) {
        w.F4(i & 1);
        w.F4(i >> 1 & 1);
        w.F4(i >> 2);
    }
    w.End();
}

void SurfaceNames(CModelFileWriter& w, const char* chunk, std::initializer_list<const char*> names) {
    w.Begin(chunk);
    for (const char* name : names) w.S0(name);
    w.End();
}

// An older surface chunk with the given sub-chunks (id, writer).
void OlderSurface(CModelFileWriter& w, const char* name,
                  std::initializer_list<std::pair<const char*, std::function<void(CModelFileWriter&)>>> subs) {
    w.Begin("SURF");
    w.S0(name);
    for (const auto& [id, write] : subs) {
        w.BeginSub(id);
        write(w);
        w.End();
    }
    w.End();
}

auto S0(const char* text) {
    return [text](CModelFileWriter& w) { w.S0(text); };
}
auto F4(double v) {
    return [v](CModelFileWriter& w) { w.F4(v); };
}
auto I2(int v) {
    return [v](CModelFileWriter& w) { w.I2(v); };
}

class ModelFileReader : public CModelFolderTest {
protected:
    // Reads bytes written as a model file; the load-error question, when
    // asked, is answered "Yes" (go on without the picture).
    int Read(const Bytes& bytes, CModel3D& model) {
        CMessageBoxScript boxes({kAnswerYes});
        const int result = ReadModelFile(WriteModel("Test.model", bytes), model);
        m_codes = boxes.TakeCodes();
        return result;
    }
    std::string m_codes;
};
} // namespace

TEST_F(ModelFileReader, ResultCodesAndForms) {
    struct Case {
        const char* what;
        Bytes bytes;
        int result;
        int points;
    };
    const Case cases[] = {
        {"empty file", {}, 0, 0},
        {"not IFF", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, 0, 0},
        {"foreign form", Form("ILBM", [](CModelFileWriter& w) { Points(w, 3); }), 2, 0},
        {"older form", Form("LWOB", [](CModelFileWriter& w) { Points(w, 3); }), 0, 3},
        {"newer form", Form("LWO2", [](CModelFileWriter& w) { Points(w, 5); }), 0, 5},
    };
    for (const Case& c : cases) {
        CModel3D model;
        EXPECT_EQ(Read(c.bytes, model), c.result) << c.what;
        EXPECT_EQ(model.GetPointCount(), c.points) << c.what;
        EXPECT_EQ(model.GetPolygonCount(), 0) << c.what;
    }
    CModel3D model;
    EXPECT_EQ(ReadModelFile(CPath(Base() + "Model\\Missing.model"), model), 1);
}

TEST_F(ModelFileReader, EveryChunkOfTheNewerGeneration) {
    CModel3D model;
    ASSERT_EQ(Read(MakeEveryChunkNewer(), model), 0);
    EXPECT_EQ(m_codes, "ok");
    // The second layer's five points and polygons: the quad, the triangle,
    // the two-point polygon as a triangle whose last corners coincide; the
    // five-sided, the one-point and the one naming point 7 are dropped, and
    // the patch list leaves the faces alone.
    ASSERT_EQ(model.GetPointCount(), 5);
    EXPECT_EQ(model.points[4].position.z, 1);
    ASSERT_EQ(model.GetPolygonCount(), 3);
    const ModelPolygon* p = model.polygons.data();
    EXPECT_EQ(p[0].vertexCount, 4);
    EXPECT_EQ((std::vector<int32_t>{p[1].points[0], p[1].points[1], p[1].points[2]}), (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ((std::vector<int32_t>{p[2].points[0], p[2].points[1], p[2].points[2]}), (std::vector<int32_t>{1, 2, 2}));
    // Tags are surfaces; the tag of polygon 40 (past the count) is ignored.
    ASSERT_EQ(model.surfaces.size(), 3u);
    EXPECT_EQ(model.surfaceIndex.at("Procedural"), 2);
    EXPECT_EQ(p[0].surface, 1);
    EXPECT_EQ(p[1].surface, 2);
    EXPECT_EQ(p[2].surface, 2);

    const ModelSurface& mapped = model.surfaces[1];
    EXPECT_EQ(mapped.colour, 0xFFFF7F3Fu); // ⌊255⌋, ⌊127.5⌋, ⌊63.75⌋
    EXPECT_EQ(mapped.diffuse, 0.5);
    EXPECT_EQ(mapped.luminosity, 0.5);
    EXPECT_EQ(mapped.specular, 0.5);
    EXPECT_EQ(mapped.transparency, 0.5);
    EXPECT_EQ(mapped.projection, kProjectionUvMap);
    EXPECT_EQ(mapped.axis, 2); // an axis of 7 is not taken
    EXPECT_TRUE(mapped.hasTexture);
    EXPECT_EQ(mapped.textureIndex, 1);
    EXPECT_EQ(mapped.uvMapName, "Texture");
    EXPECT_EQ(mapped.textureCentre.x, 0); // the image map's own placement is skipped

    const ModelSurface& procedural = model.surfaces[2];
    EXPECT_FALSE(procedural.hasTexture);
    EXPECT_EQ(procedural.textureCentre.z, 3);
    EXPECT_EQ(procedural.textureSize.y, 5);
    EXPECT_EQ(procedural.referenceObject, "Reference");

    // Clip 1 loads from the model's own folder whatever folder it names;
    // clip 100000 is skipped, so the slots are 0 (empty) and 1.
    ASSERT_EQ(model.GetTextureCount(), 2);
    EXPECT_EQ(model.GetTexture(0), nullptr);
    ASSERT_NE(model.GetTexture(1), nullptr);
    EXPECT_EQ(model.GetTexture(1)->GetWidth(), 128);

    // The UV map read twice keeps the second table, stored as (u, 1 − v).
    ASSERT_EQ(model.uvMaps.size(), 1u);
    const UvTable& table = model.uvMaps.at("Texture");
    EXPECT_EQ(table.size(), 4u);
    const double u[4] = {0, 1, 0, 1}, v[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(model.UvOf(p[0]).u[k], u[k]) << k;
        EXPECT_EQ(model.UvOf(p[0]).v[k], v[k]) << k;
    }
    EXPECT_EQ(model.UvOf(p[1]).u[0], 0); // an untextured surface gets no coordinates
}

TEST_F(ModelFileReader, EveryChunkOfTheOlderGeneration) {
    CModel3D model;
    ASSERT_EQ(Read(MakeEveryChunkOlder(), model), 0);
    EXPECT_EQ(m_codes, "ok");
    ASSERT_EQ(model.GetPointCount(), 5);
    // Quad, triangle, two-point triangle, and the polygon with details; the
    // details themselves and the five- and one-point polygons are dropped.
    ASSERT_EQ(model.GetPolygonCount(), 4);
    const std::vector<int32_t> surfaces = {model.polygons[0].surface, model.polygons[1].surface,
                                           model.polygons[2].surface, model.polygons[3].surface};
    EXPECT_EQ(surfaces, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(model.polygons[3].points[0], 2);
    EXPECT_EQ(model.polygons[3].points[2], 4);

    const ModelSurface& plain = model.surfaces[0];
    EXPECT_EQ(plain.colour, 0xFF204060u);
    EXPECT_DOUBLE_EQ(plain.diffuse, 51 / 255.0);
    EXPECT_DOUBLE_EQ(plain.transparency, 51 / 255.0);
    const ModelSurface& mapped = model.surfaces[1];
    EXPECT_EQ(mapped.luminosity, 0.25);
    EXPECT_EQ(mapped.diffuse, 0.25);
    EXPECT_EQ(mapped.projection, kProjectionCylindrical);
    EXPECT_EQ(mapped.axis, 1);
    EXPECT_EQ(mapped.textureSize.z, 4);
    EXPECT_EQ(mapped.textureCentre.x, 0.5);
    // "TIMG" under "DTEX" is ignored; the one under "CTEX" takes slot 0 and
    // is found beside the model, not in "C:\Somewhere".
    EXPECT_TRUE(mapped.hasTexture);
    EXPECT_EQ(mapped.textureIndex, 0);
    ASSERT_EQ(model.GetTextureCount(), 1);
    EXPECT_NE(model.GetTexture(0), nullptr);
    // Cylindrical about y, centre (0.5, 0.5, 0): point 0 lies at d = (−0.5,
    // −0.5, 0): h = heading(0.5, 0) = −π/2, u = 1.25, v = 0.5 − d.y = 1;
    // point 4 at (0, 0, 1): h = heading(0, 1) = 0, u = 1, v = 0.5.
    const ModelPolygonUv& triangle = model.UvOf(model.polygons[1]);
    EXPECT_DOUBLE_EQ(triangle.u[0], 1.25);
    EXPECT_DOUBLE_EQ(triangle.v[0], 1.0);
    EXPECT_DOUBLE_EQ(triangle.u[2], 1.0);
    EXPECT_DOUBLE_EQ(triangle.v[2], 0.5);
}

TEST_F(ModelFileReader, SurfaceValueOrderAndTextureMarkers) {
    struct Case {
        const char* what;
        Bytes bytes;
        double diffuse;
        bool textured;
        int slots;
    };
    auto older = [](std::initializer_list<std::pair<const char*, std::function<void(CModelFileWriter&)>>> subs) {
        return Form("LWOB", [&](CModelFileWriter& w) {
            SurfaceNames(w, "SRFS", {"S"});
            OlderSurface(w, "S", subs);
        });
    };
    const Case cases[] = {
        {"VDIF then DIFF keeps VDIF", older({{"VDIF", F4(0.75)}, {"DIFF", I2(51)}}), 0.75, false, 0},
        {"DIFF then VDIF ends with VDIF", older({{"DIFF", I2(51)}, {"VDIF", F4(0.75)}}), 0.75, false, 0},
        {"DIFF alone", older({{"DIFF", I2(51)}}), 0.2, false, 0},
        {"TIMG after DTEX is ignored", older({{"DTEX", S0("")}, {"TIMG", S0("Checker.png")}}), 0, false, 0},
        {"(none) after CTEX", older({{"CTEX", S0("Planar Image Map")}, {"TIMG", S0("(none)")}}), 0, false, 0},
        {"CTEX then TIMG", older({{"CTEX", S0("Planar Image Map")}, {"TIMG", S0("Checker.png")}}), 0, true, 1},
    };
    for (const Case& c : cases) {
        CModel3D model;
        ASSERT_EQ(Read(c.bytes, model), 0) << c.what;
        ASSERT_EQ(model.surfaces.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(model.surfaces[0].diffuse, c.diffuse) << c.what;
        EXPECT_EQ(model.surfaces[0].hasTexture, c.textured) << c.what;
        EXPECT_EQ(model.GetTextureCount(), c.slots) << c.what;
    }
}

TEST_F(ModelFileReader, MendedFaults) {
    // Surface 0 of the older generation (|0| − 1 = −1) becomes surface 0;
    // a polygon naming a point past the list is dropped; an axis outside
    // 0..2 is not taken; a clip index above 4096 sizes no slot vector.
    CModel3D model;
    ASSERT_EQ(Read(Form("LWOB",
                        [](CModelFileWriter& w) {
                            Points(w, 3);
                            w.Begin("POLS");
                            for (int s : {0, 1}) {
                                w.U2(3);
                                for (int c : {0, 1, s == 0 ? 2 : 9}) w.U2(static_cast<uint32_t>(c));
                                w.I2(s);
                            }
                            w.End();
                        }),
                   model),
              0);
    ASSERT_EQ(model.GetPolygonCount(), 1);
    EXPECT_EQ(model.polygons[0].surface, 0);

    CModel3D newer;
    ASSERT_EQ(Read(Form("LWO2",
                        [](CModelFileWriter& w) {
                            SurfaceNames(w, "TAGS", {"S"});
                            w.Begin("CLIP");
                            w.U4(4097);
                            w.BeginSub("STIL");
                            w.S0("Checker.png");
                            w.End();
                            w.End();
                            w.Begin("SURF");
                            w.S0("S");
                            w.S0("");
                            w.BeginSub("BLOK");
                            w.BeginSub("IMAP");
                            w.S0("\x80");
                            w.End();
                            w.BeginSub("AXIS");
                            w.U2(3);
                            w.End();
                            w.BeginSub("IMAG");
                            w.Vx(5000);
                            w.End();
                            w.End();
                            w.End();
                        }),
                   newer),
              0);
    EXPECT_EQ(newer.GetTextureCount(), 0);
    EXPECT_FALSE(newer.surfaces[0].hasTexture);
    EXPECT_EQ(newer.surfaces[0].axis, 2);
}

TEST_F(ModelFileReader, FramingPaddingAndIndexForms) {
    // An unknown chunk of odd size is padded; S0 names of odd length are
    // padded; a name is cut at 127 characters; the four-byte index form
    // names polygon 1; a lying size reserves nothing past the data.
    const std::string longName(300, 'n');
    CModel3D model;
    ASSERT_EQ(Read(Form("LWO2",
                        [&](CModelFileWriter& w) {
                            w.Begin("ODDS");
                            w.Raw({1, 2, 3});
                            w.End();
                            SurfaceNames(w, "TAGS", {"A", "BB", longName.c_str()});
                            Points(w, 3);
                            w.Begin("POLS");
                            w.Id("FACE");
                            for (int i = 0; i < 2; ++i) {
                                w.U2(3);
                                for (int c : {0, 1, 2}) w.Vx(c);
                            }
                            w.End();
                            w.Begin("PTAG");
                            w.Id("SURF");
                            w.U4(0xFF000001u);
                            w.U2(2);
                            w.End();
                        }),
                   model),
              0);
    ASSERT_EQ(model.surfaces.size(), 3u);
    EXPECT_EQ(model.surfaceIndex.count("BB"), 1u);
    EXPECT_EQ(model.surfaceIndex.count(longName.substr(0, 127)), 1u);
    ASSERT_EQ(model.GetPolygonCount(), 2);
    EXPECT_EQ(model.polygons[0].surface, 0);
    EXPECT_EQ(model.polygons[1].surface, 2);

    Bytes lying = Form("LWOB", [](CModelFileWriter& w) { Points(w, 2); });
    lying[16] = lying[17] = lying[18] = 0xFF; // the "PNTS" size
    CModel3D cut;
    ASSERT_EQ(Read(lying, cut), 0);
    EXPECT_EQ(cut.GetPointCount(), 2);
    EXPECT_LE(cut.points.capacity(), 2u);
}

TEST_F(ModelFileReader, TextureNamesStayInTheModelFolder) {
    // Only the file-name part counts: a climb or another drive is looked up
    // beside the model; a picture that is not there asks the load-error
    // question and leaves an empty slot.
    WriteNative("Secret.png", ReadNative("Model\\Checker.png"));
    struct Case {
        const char* stored;
        bool found;
    };
    const Case cases[] = {{"..\\Secret.png", false},     {"../../Secret.png", false}, {"D:\\Art\\Checker.png", true},
                          {"\\\\server\\Checker.png", true}, {"Checker.png", true},       {"..", false},
                          {"", false}};
    bool asked = false;
    for (const Case& c : cases) {
        CModel3D model;
        ASSERT_EQ(Read(Form("LWOB",
                            [&](CModelFileWriter& w) {
                                SurfaceNames(w, "SRFS", {"S"});
                                OlderSurface(w, "S", {{"CTEX", S0("Planar Image Map")}, {"TIMG", S0(c.stored)}});
                            }),
                       model),
                  0)
            << c.stored;
        ASSERT_EQ(model.GetTextureCount(), 1) << c.stored;
        EXPECT_EQ(model.GetTexture(0) != nullptr, c.found) << c.stored;
        // "Yes" to the first question silences the later ones.
        EXPECT_EQ(m_codes, c.found || asked ? "ok" : "10121-248") << c.stored;
        asked = asked || !c.found;
    }
}

TEST_F(ModelFileReader, SampleModelsRead) {
    struct Case {
        const char* name;
        int polygons;
        int projection;
    };
    const Case cases[] = {{"Cube.model", 6, -1},          {"PlanarBox.model", 6, 0}, {"Cylinder.model", 32, 1},
                          {"Globe.model", 16 * 32, 2},    {"Sphere.model", 16 * 32, 5}, {"Torus.model", 4032, 5}};
    ASSERT_EQ(GetSampleModels().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(GetSampleModels()[i].name, c.name);
        CModel3D model;
        ASSERT_EQ(Read(GetSampleModels()[i].write(), model), 0) << c.name;
        EXPECT_EQ(m_codes, "ok") << c.name;
        EXPECT_EQ(model.GetPolygonCount(), c.polygons) << c.name;
        if (c.projection >= 0) {
            EXPECT_EQ(model.surfaces[0].projection, c.projection) << c.name;
            EXPECT_NE(model.GetTexture(model.surfaces[0].textureIndex), nullptr) << c.name;
        }
        // Every face looks outward: its normal points away from the centre.
        for (const ModelPolygon& p : model.polygons) {
            if (c.name == std::string("Torus.model")) break;
            const CVector3& a = model.points[p.points[0]].position;
            EXPECT_GE(p.normal.x * a.x + p.normal.y * a.y + p.normal.z * a.z, 0) << c.name;
        }
    }
}

TEST_F(ModelFileReader, DamagedFilesCostBoundedTimeAndMemory) {
    const std::vector<CModelTestFile> files = MakeModelTestFiles();
    ASSERT_GT(files.size(), 1000u);
    const std::string folder = ModelFolder();
    ExpectBoundedCost("damaged model files", [&] {
        CMessageBoxScript boxes({kAnswerYes});
        for (const CModelTestFile& file : files) {
            CModel3D model;
            if (ReadModelData(file.bytes.data(), file.bytes.size(), folder, model) > 2) return 1;
            // Whatever was read is drawable: every corner names a point.
            for (const ModelPolygon& p : model.polygons) {
                for (int k = 0; k < p.vertexCount; ++k) {
                    if (p.points[k] < 0 || p.points[k] >= model.GetPointCount()) return 2;
                }
            }
        }
        return 0;
    }, kBoundedGrowthBytes, 4.0);
}

// A large model costs memory in proportion to its own data: a 16 MB file of
// points, quadrangles, their surfaces and a UV map once took 303 MB.
TEST_F(ModelFileReader, LargeModelsHoldMemoryInProportionToTheirData) {
    constexpr int kSide = 250; // a grid of points, a quadrangle per cell
    constexpr int kLayers = 20;
    const Bytes bytes = Form("LWO2", [](CModelFileWriter& w) {
        SurfaceNames(w, "TAGS", {"Plain", "Mapped"});
        w.Begin("PNTS");
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                w.F4(x);
                w.F4(y);
                w.F4((x * y) % 7);
            }
        w.End();
        w.Begin("POLS");
        w.Id("FACE");
        for (int layer = 0; layer < kLayers; ++layer)
            for (int y = 0; y + 1 < kSide; ++y)
                for (int x = 0; x + 1 < kSide; ++x) {
                    w.U2(4);
                    const int at = y * kSide + x;
                    for (const int corner : {at, at + 1, at + kSide + 1, at + kSide}) w.Vx(corner);
                }
        w.End();
        w.Begin("PTAG");
        w.Id("SURF");
        for (int i = 0; i < kLayers * (kSide - 1) * (kSide - 1); i += 2) {
            w.Vx(i);
            w.U2(1);
        }
        w.End();
        w.Begin("VMAP");
        w.Id("TXUV");
        w.U2(2);
        w.S0("uv");
        for (int i = 0; i < kSide * kSide; ++i) {
            w.Vx(i);
            w.F4((i % kSide) / double(kSide));
            w.F4((i / kSide) / double(kSide));
        }
        w.End();
    });
    ASSERT_GT(bytes.size(), size_t{15} << 20);
    const std::string folder = ModelFolder();
    // The file's bytes were made before the count starts: what is counted
    // is the model alone, at its peak while it is read. A polygon takes 10
    // bytes of the file here.
    ExpectBoundedCost("a 16 MB model", [&] {
        CModel3D model;
        if (ReadModelData(bytes.data(), bytes.size(), folder, model) != kModelFileRead) return 1;
        return model.GetPolygonCount() == kLayers * (kSide - 1) * (kSide - 1) ? 0 : 2;
    }, bytes.size() * 4, 8.0);
    // Its frame adds the primitives of the polygons that face the eye, made
    // room for once, and their order.
    ExpectBoundedCost("a frame of the 16 MB model", [&] {
        CModelInstance instance;
        auto model = std::make_unique<CModel3D>();
        if (ReadModelData(bytes.data(), bytes.size(), folder, *model) != kModelFileRead) return 1;
        StageModelPreview(instance, model.release(), CModelPreview{});
        instance.Prepare();
        return instance.DrawList().size() > size_t{100000} ? 0 : 2;
    }, bytes.size() * 8, 16.0);
}
