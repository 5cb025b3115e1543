// The sample models of data/Model and the reader's test files.
#include "ModelWriter.h"

#include <random>

namespace {
// The projection stays at -1, so the writers add no texture to such a surface.
CMeshSurface Surface(const char* name, uint32_t colour) {
    CMeshSurface s;
    s.name = name;
    s.colour = colour;
    return s;
}

// Centre and size keep their defaults, the origin and 1 along each axis, unless the caller changes
// them.
CMeshSurface Textured(const char* name, const char* texture, int projection, int axis) {
    CMeshSurface s = Surface(name, 0xFFFFFFFFu);
    s.texture = texture;
    s.projection = projection;
    s.axis = axis;
    return s;
}

// Three coloured face pairs.
std::vector<uint8_t> WriteCube() {
    CMeshDescription mesh = MakeCubeMesh(0.5);
    // The order follows the axes in MakeCubeMesh: red for the two x faces, green for y, blue for
    // z.
    mesh.surfaces = {Surface("Red", 0xFFE04030u), Surface("Green", 0xFF40C050u), Surface("Blue", 0xFF4060E0u)};
    return WriteOlderModel(mesh);
}

// A box seen through a planar map along z: the fronts carry the picture,
// the sides its stretched edges.
std::vector<uint8_t> WritePlanarBox() {
    CMeshDescription mesh = MakeCubeMesh(0.5);
    // MakeCubeMesh numbers its faces 0 to 2 by axis, but this model has one surface; without the
    // reset, four faces would refer to surfaces that are not in the file.
    for (CMeshDescription::Face& f : mesh.faces) f.surface = 0;
    mesh.surfaces = {Textured("Checker", "Art\\Checker.png", 0, 2)};
    return WriteOlderModel(mesh);
}

std::vector<uint8_t> WriteCylinder() {
    // The mesh has neither UVs nor a map name, so no VMAP chunk is written and the picture is
    // placed by the cylindrical projection alone.
    CMeshDescription mesh = MakeCylinderMesh(0.5, 1.0, 32);
    mesh.surfaces = {Textured("Rings", "Rings.png", 1, 1)};
    mesh.surfaces[0].size = {1.0, 1.0, 1.0};
    return WriteNewerModel(mesh);
}

std::vector<uint8_t> WriteGlobe() {
    CMeshDescription mesh = MakeSphereMesh(0.5, 16, 32);
    // The spherical projection works from the points' positions, and the older generation has no
    // place for UVs.
    mesh.uvs.clear();
    mesh.surfaces = {Textured("Globe", "C:\\Maps\\Globe.png", 2, 1)};
    return WriteOlderModel(mesh);
}

std::vector<uint8_t> WriteSphere() {
    CMeshDescription mesh = MakeSphereMesh(0.5, 16, 32);
    // Without this name the writer would leave out the VMAP chunk, and the UV projection below
    // would have no map to refer to.
    mesh.uvMapName = "Texture";
    mesh.surfaces = {Textured("Skin", "Globe.png", 5, 1)};
    return WriteNewerModel(mesh);
}

// 48 × 42 quads as 4,032 triangles.
std::vector<uint8_t> WriteTorus() {
    // Gives 49 × 43 = 2,107 points, since the seam is doubled in both directions.
    CMeshDescription mesh = MakeTorusMesh(0.6, 0.25, 48, 42);
    mesh.uvMapName = "Texture";
    mesh.surfaces = {Textured("Band", "textures/Checker.png", 5, 1)};
    return WriteNewerModel(mesh);
}
} // namespace

const std::vector<CSampleModel>& GetSampleModels() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It holds functions, not bytes: a model is generated when its write is called.
    static const std::vector<CSampleModel> models = {
        {"Cube.model", WriteCube},       {"PlanarBox.model", WritePlanarBox}, {"Cylinder.model", WriteCylinder},
        {"Globe.model", WriteGlobe},     {"Sphere.model", WriteSphere},       {"Torus.model", WriteTorus},
    };
    return models;
}

const std::vector<std::string>& GetSampleModelTextures() {
    // Bare file names: the folder parts in the surfaces above are not repeated here, so
    // "Art\\Checker.png" and "textures/Checker.png" both come down to one entry.
    static const std::vector<std::string> names = {"Checker.png", "Globe.png", "Rings.png"};
    return names;
}

std::vector<uint8_t> MakeEveryChunkOlder() {
    CModelFileWriter w;
    w.Begin("FORM");
    w.Id("LWOB");
    w.Begin("PNTS");
    const double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
    for (const auto& p : points)
        for (double v : p) w.F4(v);
    w.End();
    w.Begin("SRFS");
    w.S0("Plain");
    w.S0("Mapped");
    w.End();
    w.Begin("POLS");
    // A quad, a triangle, a two-point line, a pentagon and a single point, so a reader meets
    // corner counts below three as well.
    const std::vector<std::vector<int>> polygons = {{0, 1, 2, 3}, {0, 1, 4}, {1, 2}, {0, 1, 2, 3, 4}, {3}};
    for (const auto& p : polygons) {
        w.U2(static_cast<uint32_t>(p.size()));
        for (int c : p) w.U2(static_cast<uint32_t>(c));
        // Only the triangle gets surface 2, "Mapped"; the others get 1, "Plain".
        w.I2(p.size() == 3 ? 2 : 1);
    }
    // A polygon with detail polygons (negative surface, count, details).
    w.U2(3);
    w.U2(2);
    w.U2(3);
    w.U2(4);
    // The magnitude names surface 2 and the sign says that a detail count follows. A reader that
    // missed the sign would take that count for the next polygon's corner count.
    w.I2(-2);
    w.U2(1);
    // The one detail polygon has the usual layout: three corners (0, 1, 2), then its own surface,
    // 1.
    w.U2(3);
    w.U2(0);
    w.U2(1);
    w.U2(2);
    w.I2(1);
    w.End();
    w.Begin("CRVS");
    w.U2(0);
    w.End();
    w.Begin("PCHS");
    w.U2(0);
    w.End();
    w.Begin("SURF");
    w.S0("Plain");
    w.BeginSub("COLR");
    w.U4(0x20406000u);
    w.End();
    w.BeginSub("FLAG");
    w.U2(0);
    w.End();
    // These four are 16-bit integers; the second surface carries the same kinds of property as
    // floats under ids that start with V.
    for (const char* id : {"LUMI", "DIFF", "SPEC", "TRAN"}) {
        w.BeginSub(id);
        w.I2(51);
        w.End();
    }
    w.End();
    w.Begin("SURF");
    w.S0("Mapped");
    for (const char* id : {"VLUM", "VDIF", "VSPC", "VTRN"}) {
        w.BeginSub(id);
        w.F4(0.25);
        w.End();
    }
    // This surface opens two textures, each followed by its own TIMG. The image name belongs to
    // the texture opened last, so "Ignored.png" goes with DTEX and not with the colour texture.
    w.BeginSub("DTEX");
    w.S0("Planar Image Map");
    w.End();
    w.BeginSub("TIMG");
    w.S0("Ignored.png");
    w.End();
    w.BeginSub("CTEX");
    w.S0("Cylindrical Image Map");
    w.End();
    w.BeginSub("TIMG");
    w.S0("C:\\Somewhere\\Checker.png");
    w.End();
    w.BeginSub("TFLG");
    // Bit 1, which stands for axis 1, as in WriteOlderModel.
    w.U2(2);
    w.End();
    w.BeginSub("TSIZ");
    // Three different values, so a reader that mixed up the components would give a visibly
    // different result.
    for (double v : {2.0, 3.0, 4.0}) w.F4(v);
    w.End();
    w.BeginSub("TCTR");
    for (double v : {0.5, 0.5, 0.0}) w.F4(v);
    w.End();
    w.BeginSub("TWRP");
    w.U2(1);
    w.U2(1);
    w.End();
    w.End();
    w.End();
    return w.Bytes();
}

std::vector<uint8_t> MakeEveryChunkNewer() {
    CModelFileWriter w;
    w.Begin("FORM");
    w.Id("LWO2");
    w.Begin("TAGS");
    // Tags count from 0: "Default" is 0, "Mapped" 1 and "Procedural" 2. Only the last two have a
    // SURF chunk below.
    w.S0("Default");
    w.S0("Mapped");
    w.S0("Procedural");
    w.End();
    w.Begin("LAYR");
    w.U2(0);
    w.U2(0);
    for (int i = 0; i < 3; ++i) w.F4(0);
    w.S0("first");
    w.End();
    w.Begin("PNTS");
    // Three points at the same place, (1, 2, 3). If they survived the second layer, they would be
    // easy to tell from its points.
    for (int i = 0; i < 3; ++i)
        for (double v : {1.0, 2.0, 3.0}) w.F4(v);
    w.End();
    w.Begin("POLS");
    w.Id("FACE");
    w.U2(3);
    for (int c : {0, 1, 2}) w.Vx(c);
    w.End();
    // The second layer replaces the first's points and polygons.
    w.Begin("LAYR");
    w.U2(1);
    w.U2(0);
    for (int i = 0; i < 3; ++i) w.F4(0);
    w.S0("second");
    w.End();
    w.Begin("PNTS");
    const double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
    for (const auto& p : points)
        for (double v : p) w.F4(v);
    w.End();
    w.Begin("BBOX");
    for (int i = 0; i < 6; ++i) w.F4(i);
    w.End();
    // Two maps with the same name. The first puts 0.9 everywhere; the second gives points 0 to 3
    // the values (0, 0), (1, 0), (0, 1) and (1, 1), so the result shows which one a reader kept.
    // Point 4 has no entry in either.
    for (int pass = 0; pass < 2; ++pass) {
        w.Begin("VMAP");
        w.Id("TXUV");
        w.U2(2);
        w.S0("Texture");
        for (int i = 0; i < 4; ++i) {
            w.Vx(i);
            w.F4(pass == 0 ? 0.9 : (i & 1) * 1.0);
            w.F4(pass == 0 ? 0.9 : (i >> 1) * 1.0);
        }
        w.End();
    }
    w.Begin("VMAP");
    // A map of another type with one value per point instead of two, so an entry is shorter than
    // in a TXUV map.
    w.Id("WGHT");
    w.U2(1);
    w.S0("Weights");
    w.Vx(0);
    w.F4(1);
    w.End();
    w.Begin("POLS");
    w.Id("FACE");
    // The last polygon names point 7, although this layer has only points 0 to 4.
    const std::vector<std::vector<int>> polygons = {{0, 1, 2, 3}, {0, 1, 4}, {1, 2}, {0, 1, 2, 3, 4}, {3}, {0, 7, 1}};
    for (const auto& p : polygons) {
        w.U2(static_cast<uint32_t>(p.size()));
        for (int c : p) w.Vx(c);
    }
    w.End();
    w.Begin("POLS");
    // The same layout as FACE under another polygon type, so only the type id tells them apart.
    w.Id("PTCH");
    w.U2(3);
    for (int c : {0, 1, 2}) w.Vx(c);
    w.End();
    w.Begin("PTAG");
    w.Id("SURF");
    // Polygon 0 gets tag 1 and polygons 1 and 2 get tag 2. Polygons 3 to 5 get none, and 40 lies
    // beyond the polygons of this file.
    for (int i : {0, 1, 2, 40}) {
        w.Vx(i);
        w.U2(static_cast<uint32_t>(i == 0 ? 1 : 2));
    }
    w.End();
    w.Begin("PTAG");
    // Laid out like the surface tags but of another kind; taken for a surface tag, it would move
    // polygon 0 to tag 0.
    w.Id("PART");
    w.Vx(0);
    w.U2(0);
    w.End();
    w.Begin("CLIP");
    w.U4(1);
    w.BeginSub("STIL");
    w.S0("/elsewhere/Checker.png");
    w.End();
    w.BeginSub("FLAG");
    w.U2(0);
    w.End();
    w.End();
    w.Begin("CLIP");
    // A clip number is an identifier, not a position in the file, so it may be far larger than the
    // number of clips.
    w.U4(100000);
    w.BeginSub("STIL");
    w.S0("Checker.png");
    w.End();
    w.End();
    w.Begin("SURF");
    w.S0("Mapped");
    w.S0("");
    w.BeginSub("COLR");
    for (double v : {1.0, 0.5, 0.25}) w.F4(v);
    w.Vx(0);
    w.End();
    for (const char* id : {"DIFF", "LUMI", "SPEC", "TRAN"}) w.SubValue(id, 0.5);
    w.BeginSub("BLOK");
    w.ImageMapHeader();
    w.BeginSub("TMAP");
    // No SIZE follows, so a reader has to fall back on its own default here.
    w.SubVector("CNTR", {9.0, 9.0, 9.0});
    w.End();
    w.SubU2("PROJ", 5);
    // Outside the axis range 0 to 2; the UV projection above takes its coordinates from the map
    // instead.
    w.SubU2("AXIS", 7);
    w.BeginSub("IMAG");
    w.Vx(1);
    w.End();
    w.BeginSub("VMAP");
    w.S0("Texture");
    w.End();
    w.End();
    w.End();
    w.Begin("SURF");
    w.S0("Procedural");
    w.S0("");
    w.BeginSub("BLOK");
    // This block opens with PROC where the image block has IMAP, and names no clip.
    w.BeginSub("PROC");
    w.S0("\x80");
    w.End();
    w.BeginSub("TMAP");
    w.SubVector("CNTR", {1.0, 2.0, 3.0});
    w.SubVector("SIZE", {4.0, 5.0, 6.0});
    w.BeginSub("OREF");
    w.S0("Reference");
    w.End();
    w.End();
    w.End();
    // A second block in the same surface, of a third kind, so a reader has to step over more than
    // one.
    w.BeginSub("BLOK");
    w.BeginSub("GRAD");
    w.S0("\x80");
    w.End();
    w.BeginSub("PROJ");
    w.U2(0);
    w.End();
    w.End();
    w.End();
    w.End();
    return w.Bytes();
}

// Takes three whole files and derives three kinds of damage from each. The cuts start with an
// empty file and go byte by byte up to 64, then in steps of size / 97 + 1, which is 11 for a
// 1,000-byte file.
std::vector<CModelTestFile> MakeModelTestFiles() {
    std::vector<CModelTestFile> files;
    const std::pair<const char*, std::vector<uint8_t>> wholes[] = {{"EveryChunkOlder", MakeEveryChunkOlder()},
                                                                   {"EveryChunkNewer", MakeEveryChunkNewer()},
                                                                   {"Cube", WriteCube()}};
    // One generator serves all three files in turn, so changing the list, a file's length or the
    // number of draws also changes the flipped files that come later.
    std::mt19937 random(20261213u);
    for (const auto& [name, bytes] : wholes) {
        const std::string stem = name;
        files.push_back({stem + ".model", bytes});
        // Cut at a spread of lengths, every length near the start.
        for (size_t cut = 0; cut < bytes.size(); cut += cut < 64 ? 1 : bytes.size() / 97 + 1)
            files.push_back({stem + "-cut" + std::to_string(cut) + ".model",
                             std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))});
        // Sizes that lie: the form's and each word-aligned 32-bit value
        // that could be a chunk size, set huge, odd or zero.
        for (size_t at = 4; at + 4 <= bytes.size() && at < 400; at += 2) {
            // Position 4 is the form's own size. Stopping below 400 limits this to at most 198
            // positions, or 792 files for each whole file.
            for (uint32_t lie : {0xFFFFFFF0u, 0x7FFFFFFFu, 0u, 1u}) {
                std::vector<uint8_t> damaged = bytes;
                for (int i = 0; i < 4; ++i) damaged[at + i] = static_cast<uint8_t>(lie >> (24 - 8 * i));
                files.push_back({stem + "-size" + std::to_string(at) + "-" + std::to_string(lie) + ".model", damaged});
            }
        }
        for (int n = 0; n < 200; ++n) {
            // Starts from a fresh copy, so damage does not build up from one file to the next.
            std::vector<uint8_t> damaged = bytes;
            const int flips = 1 + static_cast<int>(random() % 8);
            // The same byte may be hit twice. About one time in 256 the new value is forced to
            // 0xFF, otherwise it is the low byte of another draw. The modulo needs a file that is
            // not empty.
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random() & 0xFF ? random() : 0xFF);
            files.push_back({stem + "-flip" + std::to_string(n) + ".model", damaged});
        }
    }
    return files;
}
