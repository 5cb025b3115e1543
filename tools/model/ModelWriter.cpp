/*
 * Builds simple meshes and turns a mesh description into the bytes of a model file in either
 * format generation. A shape maker fills points, faces and sometimes UVs; the caller adds
 * surfaces, then a whole-model function walks the description through the chunk writer. The chunk
 * writer appends to one byte buffer and keeps a stack of open chunks whose sizes are filled in on
 * closing, so an opened chunk needs its matching close, innermost first. Faces refer to points and
 * surfaces by index, so points must exist before a face that uses them is added.
 */
#include "ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <random>

void CModelFileWriter::Id(const char* id) {
    // Four bytes are taken whatever the string's length, and no terminator is written.
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(id[i]));
}

void CModelFileWriter::U2(uint32_t value) {
    // High byte first. Bits above the low 16 are dropped by the casts: 0x12345 is written as 23
    // 45.
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
    m_bytes.push_back(static_cast<uint8_t>(value));
}

// The cast keeps the two's complement pattern, so -2 is written as FF FE.
void CModelFileWriter::I2(int32_t value) { U2(static_cast<uint16_t>(value)); }

void CModelFileWriter::U4(uint32_t value) {
    U2(value >> 16);
    U2(value & 0xFFFF);
}

void CModelFileWriter::F4(double value) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    // Copies the bit pattern rather than converting the number: 1.0 becomes 0x3F800000, written as
    // 3F 80 00 00.
    std::memcpy(&bits, &f, sizeof bits);
    U4(bits);
}

void CModelFileWriter::Vx(int32_t index) {
    // A first byte of FF marks the four-byte form, so the short form has to stop at 0xFEFF. Index
    // 0xFF00 is written as FF 00 FF 00. The long form has 24 bits for the index, and indices are
    // expected to be zero or more.
    if (index < 0xFF00) {
        U2(static_cast<uint32_t>(index));
    } else {
        U4(0xFF000000u | (static_cast<uint32_t>(index) & 0xFFFFFFu));
    }
}

void CModelFileWriter::S0(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
    // "Red" takes 3 + 1 bytes and needs no pad; "Blue" takes 4 + 1 and gets a second zero. An
    // empty string becomes two zero bytes.
    if ((text.size() + 1) % 2 != 0) m_bytes.push_back(0);
}

void CModelFileWriter::Raw(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

void CModelFileWriter::Begin(const char* id) {
    Id(id);
    // Remembers an offset, not a pointer, because later appends may move the buffer. It is taken
    // after the id and before the placeholder, so it is where the size goes.
    m_open.push_back(Open{m_bytes.size(), false});
    U4(0);
}

void CModelFileWriter::BeginSub(const char* id) {
    Id(id);
    m_open.push_back(Open{m_bytes.size(), true});
    // Only two bytes are reserved, so the payload of such a chunk must stay within 65,535 bytes.
    U2(0);
}

void CModelFileWriter::End() {
    // Closes the chunk opened last; at least one must be open, since the stack is not tested for
    // being empty.
    const Open open = m_open.back();
    m_open.pop_back();
    // The payload starts behind the size field, so neither the id nor the size field counts
    // towards the size.
    const size_t start = open.sizeAt + (open.shortSize ? 2 : 4);
    const size_t size = m_bytes.size() - start;
    if (open.shortSize) {
        m_bytes[open.sizeAt] = static_cast<uint8_t>(size >> 8);
        m_bytes[open.sizeAt + 1] = static_cast<uint8_t>(size);
    } else {
        for (int i = 0; i < 4; ++i) m_bytes[open.sizeAt + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
    // The pad comes after the size is patched: a 3-byte payload is recorded as 3 but occupies 4
    // bytes. The enclosing chunk, closed later, counts all 4.
    if (size % 2 != 0) m_bytes.push_back(0);
}

void CModelFileWriter::SubValue(const char* id, double value) {
    BeginSub(id);
    F4(value);
    // Index 0 takes the short form, so the payload is 4 + 2 = 6 bytes.
    Vx(0);
    End();
}

void CModelFileWriter::SubVector(const char* id, const std::array<double, 3>& value) {
    BeginSub(id);
    for (double v : value) F4(v);
    Vx(0);
    End();
}

void CModelFileWriter::SubU2(const char* id, uint32_t value) {
    BeginSub(id);
    U2(value);
    End();
}

void CModelFileWriter::ImageMapHeader() {
    BeginSub("IMAP");
    // The ordinal is one character, so with its zero byte it fills two bytes. CHAN is nested and
    // adds 10 more (id, size, COLR), which makes the IMAP size 12.
    S0("\x80");
    BeginSub("CHAN");
    Id("COLR");
    End();
    End();
}

namespace {
using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The textures in first-use order; clip numbers start at 1.
std::vector<std::string> TextureList(const CMeshDescription& mesh) {
    std::vector<std::string> list;
    for (const CMeshSurface& s : mesh.surfaces) {
        // Surfaces without a projection add no entry, and surfaces with the same texture string
        // share one. The comparison is exact, so the same picture under two folder paths counts as
        // two textures.
        if (s.projection >= 0 && std::find(list.begin(), list.end(), s.texture) == list.end())
            list.push_back(s.texture);
    }
    return list;
}

void WritePoints(CModelFileWriter& w, const CMeshDescription& mesh) {
    w.Begin("PNTS");
    for (const Vec& p : mesh.points) {
        w.F4(p[0]);
        w.F4(p[1]);
        w.F4(p[2]);
    }
    w.End();
}

const char* const kProjectionNames[] = {"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map"};
} // namespace

// Needs at least three corners, all valid indices into points. Only the first three decide the
// direction, so they must not lie on one line; a dot product of zero leaves the order as given.
void CMeshDescription::AddFace(std::vector<int32_t> corners, int32_t surface, const Vec& outward) {
    const Vec& a = points[static_cast<size_t>(corners[0])];
    const Vec& b = points[static_cast<size_t>(corners[1])];
    const Vec& c = points[static_cast<size_t>(corners[2])];
    // The cross product of the first two edges gives the side the current order faces. For cube
    // corners 0, 2, 6, 4 it points along +x while outward is -x, so the dot product is negative
    // and the order becomes 4, 6, 2, 0.
    if (Dot(Cross(Sub(b, a), Sub(c, b)), outward) < 0) std::reverse(corners.begin(), corners.end());
    faces.push_back(Face{std::move(corners), surface});
}

std::vector<uint8_t> WriteOlderModel(const CMeshDescription& mesh) {
    CModelFileWriter w;
    w.Begin("FORM");
    w.Id("LWOB");
    WritePoints(w, mesh);
    w.Begin("SRFS");
    // The order of the names matters: polygons refer to a surface by its position in this list.
    for (const CMeshSurface& s : mesh.surfaces) w.S0(s.name);
    w.End();
    w.Begin("POLS");
    for (const CMeshDescription::Face& f : mesh.faces) {
        w.U2(static_cast<uint32_t>(f.corners.size()));
        // Corner indices are plain 16-bit values in this generation, so a mesh must keep its point
        // indices at 65,535 or below.
        for (int32_t c : f.corners) w.U2(static_cast<uint32_t>(c));
        // Surface numbers start at 1 here, unlike the tag numbers of the newer generation. A
        // negative number would announce detail polygons.
        w.I2(f.surface + 1);
    }
    w.End();
    for (const CMeshSurface& s : mesh.surfaces) {
        w.Begin("SURF");
        w.S0(s.name);
        w.BeginSub("COLR");
        // Moves red, green and blue to the front and drops the top byte: 0xFFE04030 becomes E0 40
        // 30 00.
        w.U4(s.colour << 8);
        w.End();
        w.BeginSub("VDIF");
        w.F4(s.diffuse);
        w.End();
        w.BeginSub("VTRN");
        w.F4(s.transparency);
        w.End();
        // The upper bound also protects the index into the three names. A UV surface (5) therefore
        // gets no texture sub-chunks in this generation.
        if (s.projection >= 0 && s.projection <= 2) {
            // Must come before the sub-chunks below, which describe the texture opened last.
            w.BeginSub("CTEX");
            w.S0(kProjectionNames[s.projection]);
            w.End();
            w.BeginSub("TIMG");
            w.S0(s.texture);
            w.End();
            w.BeginSub("TFLG");
            // The axis is stored as a bit, not a number: axis 1 gives 2 and axis 2 gives 4.
            w.U2(1u << s.axis);
            w.End();
            w.BeginSub("TSIZ");
            for (double v : s.size) w.F4(v);
            w.End();
            w.BeginSub("TCTR");
            for (double v : s.centre) w.F4(v);
            w.End();
        }
        w.End();
    }
    w.End();
    return w.Bytes();
}

std::vector<uint8_t> WriteNewerModel(const CMeshDescription& mesh) {
    CModelFileWriter w;
    // Used both for the clip chunks and for the lookup in the surfaces, which keeps the clip
    // numbers of the two in step.
    const std::vector<std::string> textures = TextureList(mesh);
    w.Begin("FORM");
    w.Id("LWO2");
    w.Begin("TAGS");
    for (const CMeshSurface& s : mesh.surfaces) w.S0(s.name);
    w.End();
    w.Begin("LAYR");
    // Layer number and flags, followed by the pivot point and an empty layer name.
    w.U2(0);
    w.U2(0);
    for (int i = 0; i < 3; ++i) w.F4(0);
    w.S0("");
    w.End();
    WritePoints(w, mesh);
    // The name decides: a mesh with UVs but no map name gets no map.
    if (!mesh.uvMapName.empty()) {
        w.Begin("VMAP");
        w.Id("TXUV");
        // Two values follow each point index.
        w.U2(2);
        w.S0(mesh.uvMapName);
        for (size_t i = 0; i < mesh.uvs.size(); ++i) {
            // The position in the UV list is the point index, so UVs must be in the same order as
            // the points.
            w.Vx(static_cast<int32_t>(i));
            w.F4(mesh.uvs[i][0]);
            w.F4(mesh.uvs[i][1]);
        }
        w.End();
    }
    w.Begin("POLS");
    w.Id("FACE");
    for (const CMeshDescription::Face& f : mesh.faces) {
        w.U2(static_cast<uint32_t>(f.corners.size()));
        for (int32_t c : f.corners) w.Vx(c);
    }
    w.End();
    w.Begin("PTAG");
    w.Id("SURF");
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        // Pairs a polygon's position in POLS with a zero-based position in TAGS, so both chunks
        // must keep the order of faces and surfaces used here.
        w.Vx(static_cast<int32_t>(i));
        w.U2(static_cast<uint32_t>(mesh.faces[i].surface));
    }
    w.End();
    for (size_t i = 0; i < textures.size(); ++i) {
        w.Begin("CLIP");
        w.U4(static_cast<uint32_t>(i + 1));
        w.BeginSub("STIL");
        w.S0(textures[i]);
        w.End();
        w.End();
    }
    for (const CMeshSurface& s : mesh.surfaces) {
        w.Begin("SURF");
        w.S0(s.name);
        w.S0("");
        w.BeginSub("COLR");
        // Scales a byte to the range 0 to 1: 0xE0 is 224 / 255, about 0.878.
        w.F4(((s.colour >> 16) & 0xFF) / 255.0);
        w.F4(((s.colour >> 8) & 0xFF) / 255.0);
        w.F4((s.colour & 0xFF) / 255.0);
        w.Vx(0);
        w.End();
        w.SubValue("DIFF", s.diffuse);
        w.SubValue("TRAN", s.transparency);
        if (s.projection >= 0) {
            // The condition above matches the one in TextureList, so the search finds an entry.
            // The first texture gives 0 + 1 = 1, the number its CLIP chunk carries.
            const auto clip = std::find(textures.begin(), textures.end(), s.texture) - textures.begin() + 1;
            w.BeginSub("BLOK");
            w.ImageMapHeader();
            w.BeginSub("TMAP");
            w.SubVector("CNTR", s.centre);
            w.SubVector("SIZE", s.size);
            w.End();
            w.SubU2("PROJ", static_cast<uint32_t>(s.projection));
            w.SubU2("AXIS", static_cast<uint32_t>(s.axis));
            w.BeginSub("IMAG");
            w.Vx(static_cast<int32_t>(clip));
            w.End();
            // A UV projection reads its coordinates from a named map, and this name must equal the
            // one in the VMAP chunk above.
            if (s.projection == 5) {
                w.BeginSub("VMAP");
                w.S0(mesh.uvMapName);
                w.End();
            }
            w.End();
        }
        w.End();
    }
    w.End();
    return w.Bytes();
}

CMeshDescription MakeCubeMesh(double half) {
    CMeshDescription mesh;
    // The bits of i choose the signs of x, y and z: corner 5 (binary 101) is (half, -half, half).
    for (int i = 0; i < 8; ++i)
        mesh.points.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    // Each face: the axis, its side, the four corners around it.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (int f = 0; f < 6; ++f) {
        Vec outward{0, 0, 0};
        // f / 2 is the axis and f % 2 the side: face 3 looks along +y. The axis is also passed as
        // the surface number, so the mesh refers to surfaces 0 to 2, which the caller has to
        // supply.
        outward[static_cast<size_t>(f / 2)] = f % 2 ? 1 : -1;
        mesh.AddFace({faces[f][0], faces[f][1], faces[f][2], faces[f][3]}, f / 2, outward);
    }
    return mesh;
}

// Needs at least 2 rings and a nonzero segment count. With one ring, both edges of a face would
// lie at the poles and the triangle would have no area.
CMeshDescription MakeSphereMesh(double radius, int rings, int segments) {
    CMeshDescription mesh;
    const double pi = std::numbers::pi;
    for (int i = 0; i <= rings; ++i) {
        // Runs from -90 degrees at the bottom pole to +90 at the top one.
        const double a = pi * i / rings - pi / 2;
        // The inclusive end repeats the first column of points with u = 1 instead of 0; without it
        // the last segment would run the texture backwards to u = 0.
        for (int j = 0; j <= segments; ++j) {
            const double b = 2 * pi * j / segments;
            mesh.points.push_back({radius * std::cos(a) * std::sin(b), radius * std::sin(a), radius * std::cos(a) * std::cos(b)});
            mesh.uvs.push_back({static_cast<double>(j) / segments, static_cast<double>(i) / rings});
        }
    }
    // A row holds segments + 1 points because of the doubled seam: with 32 segments, row 1 starts
    // at point 33.
    auto at = [segments](int i, int j) { return i * (segments + 1) + j; };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const Vec& p = mesh.points[static_cast<size_t>(at(i, j))];
            const Vec& q = mesh.points[static_cast<size_t>(at(i + 1, j + 1))];
            // The sphere is centred on the origin, so the sum of two opposite corners points away
            // from its middle. Its length does not matter to AddFace.
            const Vec outward{p[0] + q[0], p[1] + q[1], p[2] + q[2]};
            // The points of row 0 all lie at the pole, so a quad would have an edge of practically
            // no length. The last ring drops a corner for the same reason.
            if (i == 0) {
                mesh.AddFace({at(0, j), at(1, j), at(1, j + 1)}, 0, outward);
            } else if (i == rings - 1) {
                mesh.AddFace({at(i, j), at(i + 1, j), at(i, j + 1)}, 0, outward);
            } else {
                mesh.AddFace({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, 0, outward);
            }
        }
    }
    return mesh;
}

CMeshDescription MakeTorusMesh(double radius, double tube, int rings, int sides) {
    CMeshDescription mesh;
    const double pi = std::numbers::pi;
    for (int i = 0; i <= rings; ++i) {
        const double a = 2 * pi * i / rings;
        for (int j = 0; j <= sides; ++j) {
            const double b = 2 * pi * j / sides;
            // Distance from the y axis: largest on the outer side (b = 0), smallest on the inner
            // one.
            const double r = radius + tube * std::cos(b);
            mesh.points.push_back({r * std::cos(a), tube * std::sin(b), r * std::sin(a)});
            mesh.uvs.push_back({static_cast<double>(i) / rings, static_cast<double>(j) / sides});
        }
    }
    auto at = [sides](int i, int j) { return i * (sides + 1) + j; };
    for (int i = 0; i < rings; ++i) {
        // The half step takes the direction at the middle of the quad, where it suits both
        // triangles.
        const double a = 2 * pi * (i + 0.5) / rings;
        for (int j = 0; j < sides; ++j) {
            const double b = 2 * pi * (j + 0.5) / sides;
            const Vec outward{std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
            // Both triangles use the diagonal from (i, j) to (i + 1, j + 1), so together they
            // cover the quad without overlap.
            mesh.AddFace({at(i, j), at(i + 1, j), at(i + 1, j + 1)}, 0, outward);
            mesh.AddFace({at(i, j), at(i + 1, j + 1), at(i, j + 1)}, 0, outward);
        }
    }
    return mesh;
}

CMeshDescription MakeCylinderMesh(double radius, double height, int segments) {
    CMeshDescription mesh;
    const double pi = std::numbers::pi;
    for (int j = 0; j <= segments; ++j) {
        const double b = 2 * pi * j / segments;
        // Points come in pairs: 2j at the bottom and 2j + 1 at the top. The last pair repeats the
        // position of the first.
        mesh.points.push_back({radius * std::sin(b), -height / 2, radius * std::cos(b)});
        mesh.points.push_back({radius * std::sin(b), height / 2, radius * std::cos(b)});
    }
    for (int j = 0; j < segments; ++j) {
        const double b = 2 * pi * (j + 0.5) / segments;
        // The order goes up one edge and down the next; swapping the last two corners would make
        // the outline cross itself.
        mesh.AddFace({2 * j, 2 * j + 1, 2 * j + 3, 2 * j + 2}, 0, {std::sin(b), 0, std::cos(b)});
    }
    return mesh;
}
