#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes model files of both generations: the chunk framing (big-endian,
// odd sizes padded), and whole meshes described below. The sample models,
// the test files and the fuzz corpus are made with it.
class CModelFileWriter {
public:
    void Id(const char* id);
    void U2(uint32_t value);
    void I2(int32_t value);
    void U4(uint32_t value);
    void F4(double value);
    void Vx(int32_t index);
    // The name, a zero byte and a pad byte when that count is odd.
    void S0(const std::string& text);
    void Raw(const std::vector<uint8_t>& bytes);
    // A chunk with a 32-bit size (top level) or a 16-bit size (inside
    // surfaces, blocks and clips); End patches the size and pads an odd one.
    void Begin(const char* id);
    void BeginSub(const char* id);
    void End();

    // Whole sub-chunks of the newer generation's surfaces: a value or a
    // vector followed by an empty envelope index, a 16-bit value, and the
    // header of an image-map block (ordinal and colour channel).
    void SubValue(const char* id, double value);
    void SubVector(const char* id, const std::array<double, 3>& value);
    void SubU2(const char* id, uint32_t value);
    void ImageMapHeader();

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    struct Open {
        size_t sizeAt;
        bool shortSize;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Open> m_open;
};

struct CMeshSurface {
    std::string name;
    uint32_t colour = 0xFFFFFFFFu;
    double diffuse = 0.8;
    double transparency = 0;
    // A stored texture name (any folder part is ignored by the reader) and
    // its projection: -1 none, 0 planar, 1 cylindrical, 2 spherical, 5 UV.
    std::string texture;
    int projection = -1;
    int axis = 1;
    std::array<double, 3> centre{0, 0, 0};
    std::array<double, 3> size{1, 1, 1};
};

struct CMeshDescription {
    std::vector<std::array<double, 3>> points;
    struct Face {
        std::vector<int32_t> corners;
        int32_t surface = 0;
    };
    std::vector<Face> faces;
    std::vector<CMeshSurface> surfaces;
    // One UV pair per point (v grows upward, as files store it) under this
    // name, for surfaces of projection 5; empty when there is none.
    std::string uvMapName;
    std::vector<std::array<double, 2>> uvs;

    // Appends a face, turned so that its front (clockwise seen from the
    // front, in the left-handed frame) looks along `outward`.
    void AddFace(std::vector<int32_t> corners, int32_t surface, const std::array<double, 3>& outward);
};

// "FORM" "LWOB": points, polygons, surface names and surfaces with their
// colour-texture sub-chunks. UV maps do not exist in this generation.
std::vector<uint8_t> WriteOlderModel(const CMeshDescription& mesh);
// "FORM" "LWO2": a layer, points, the UV map, polygons, tags, surface tags,
// clips and surfaces with image-map blocks.
std::vector<uint8_t> WriteNewerModel(const CMeshDescription& mesh);

// Shapes, centred on the origin, fronts outward.
CMeshDescription MakeCubeMesh(double half);
// Rings from pole to pole and segments around y, the seam points doubled so
// that a UV map can wrap; triangles at the poles.
CMeshDescription MakeSphereMesh(double radius, int rings, int segments);
// Around y: `rings` steps around the centre line, `sides` around the tube,
// every quad split into two triangles.
CMeshDescription MakeTorusMesh(double radius, double tube, int rings, int sides);
// An open tube along y.
CMeshDescription MakeCylinderMesh(double radius, double height, int segments);

struct CSampleModel {
    std::string name; // file name in the model folder
    std::function<std::vector<uint8_t>()> write;
};
// The sample models of data/Model, in the order they are written.
const std::vector<CSampleModel>& GetSampleModels();
// The pictures the sample models name (drawn by quenmarch-pictures).
const std::vector<std::string>& GetSampleModelTextures();

struct CModelTestFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Files that carry every chunk the reader knows (and some it skips) in both
// generations, and damaged variants of them: cut at many lengths, with
// lying sizes, odd sizes and flipped bytes (from a fixed random start
// value, so every run makes the same files).
std::vector<CModelTestFile> MakeModelTestFiles();
// The two whole files of every chunk.
std::vector<uint8_t> MakeEveryChunkOlder();
std::vector<uint8_t> MakeEveryChunkNewer();
