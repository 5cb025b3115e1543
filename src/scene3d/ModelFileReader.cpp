#include "scene3d/ModelFileReader.h"

#include "core/CFile.h"
#include "core/CPath.h"
#include "core/DataPath.h"
#include "core/PathText.h"
#include "scene3d/CModel3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t Id(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// A clip index above this is taken for damage: honouring it would size the
// texture slots by the file's whim.
constexpr uint32_t kMaxClipIndex = 4096;
// Surface numbers of polygons are 16-bit, so no polygon can name a surface
// past this many; further names cannot matter and are not kept.
constexpr size_t kMaxSurfaces = 65536;
// Names are collected in a 128-byte buffer.
constexpr size_t kMaxNameLength = 127;

// Parses one model file held in memory. Every read is bounded by the end of
// the chunk being read (and so by the data): bytes that are not there read
// as zero, and a chunk's end never lies beyond its enclosing chunk's.
class CModelReader {
public:
    CModelReader(const uint8_t* data, size_t size, const std::string& folder, CModel3D& model)
        : m_data(data), m_end(data ? size : 0), m_folder(folder), m_model(model) {}

    int Read() {
        const uint32_t id = ReadId();
        OpenChunk(ReadU4());
        if (id == Id("FORM")) {
            const uint32_t type = ReadId();
            if (type == Id("LWO2")) {
                ReadNewerChunks();
            } else if (type == Id("LWOB")) {
                ReadOlderChunks();
            } else {
                return kModelFileForeignForm;
            }
        }
        CloseChunk();
        DropPolygonsPastPoints();
        m_model.ComputeTextureCoordinates();
        return kModelFileRead;
    }

private:
    struct Enclosing {
        size_t end;
        bool odd;
    };

    bool More() const { return m_cursor < m_end; }
    void Skip(size_t count) { m_cursor += std::min(count, m_end - m_cursor); }

    // Up to four bytes, big-endian; those past the end count as zero.
    uint32_t ReadBig(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value <<= 8;
            if (m_cursor < m_end) value |= m_data[m_cursor++];
        }
        return value;
    }
    uint32_t ReadId() { return ReadBig(4); }
    uint32_t ReadU4() { return ReadBig(4); }
    uint16_t ReadU2() { return static_cast<uint16_t>(ReadBig(2)); }
    int16_t ReadI2() { return static_cast<int16_t>(ReadU2()); }
    double ReadF4() {
        const uint32_t bits = ReadBig(4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    CVector3 ReadVector() {
        const double x = ReadF4(), y = ReadF4();
        return CVector3(x, y, ReadF4());
    }
    // An index below 0xFF00 in two bytes, else the low 24 bits of four.
    int32_t ReadVx() {
        const uint16_t first = ReadU2();
        if (first < 0xFF00) return first;
        return static_cast<int32_t>((uint32_t(first & 0xFF) << 16) | ReadU2());
    }
    // Characters up to and including a zero byte, padded to an even count;
    // the first 127 are kept.
    std::string ReadS0() {
        std::string name;
        size_t count = 0;
        while (m_cursor < m_end) {
            const uint8_t c = m_data[m_cursor++];
            ++count;
            if (c == 0) break;
            if (name.size() < kMaxNameLength) name.push_back(static_cast<char>(c));
        }
        if (count % 2 != 0) Skip(1);
        return name;
    }

    void OpenChunk(uint32_t size) {
        m_stack.push_back(Enclosing{m_end, size % 2 != 0});
        m_end = m_cursor + std::min<size_t>(size, m_end - m_cursor);
    }
    void CloseChunk() {
        const Enclosing outer = m_stack.back();
        m_stack.pop_back();
        m_cursor = m_end;
        m_end = outer.end;
        if (outer.odd) Skip(1);
    }
    // A sub-chunk header: ID4 and a 16-bit size.
    uint32_t OpenSubChunk() {
        const uint32_t id = ReadId();
        OpenChunk(ReadU2());
        return id;
    }

    std::string TexturePath(const std::string& stored) const {
        return ResolveDataPath(m_folder, GetFileNamePart(stored));
    }

    // Every chunk up to the current end: `read` sees each ID with the
    // chunk opened, and the closing skips whatever it left.
    template <class Read>
    void ForEachChunk(Read read) {
        while (More()) {
            const uint32_t id = ReadId();
            OpenChunk(ReadU4());
            read(id);
            CloseChunk();
        }
    }
    template <class Read>
    void ForEachSubChunk(Read read) {
        while (More()) {
            read(OpenSubChunk());
            CloseChunk();
        }
    }

    void ReadOlderChunks() {
        ForEachChunk([this](uint32_t id) {
            if (id == Id("PNTS")) {
                ReadPoints();
            } else if (id == Id("POLS")) {
                ReadOlderPolygons();
            } else if (id == Id("SRFS")) {
                ReadSurfaceNames();
            } else if (id == Id("SURF")) {
                ReadOlderSurface();
            }
        });
    }

    void ReadNewerChunks() {
        ForEachChunk([this](uint32_t id) {
            if (id == Id("PNTS")) {
                ReadPoints();
            } else if (id == Id("POLS")) {
                ReadNewerPolygons();
            } else if (id == Id("TAGS")) {
                ReadSurfaceNames();
            } else if (id == Id("PTAG")) {
                ReadPolygonTags();
            } else if (id == Id("SURF")) {
                ReadNewerSurface();
            } else if (id == Id("CLIP")) {
                ReadClip();
            } else if (id == Id("VMAP")) {
                ReadVertexMap();
            }
        });
    }

    void ReadPoints() {
        const size_t count = (m_end - m_cursor) / 12;
        m_model.points.clear();
        m_model.points.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const CVector3 p = ReadVector();
            m_model.AddPoint(p.x, p.y, p.z);
        }
    }

    // Two corners make a triangle whose last two corners coincide; other
    // counts make nothing. Null also when a corner names no point.
    ModelPolygon* MakePolygon(int32_t count, const int32_t* corners) {
        switch (count) {
        case 4: return m_model.AddQuad(corners[0], corners[1], corners[2], corners[3]);
        case 3: return m_model.AddTriangle(corners[0], corners[1], corners[2]);
        case 2: return m_model.AddTriangle(corners[0], corners[1], corners[1]);
        default: return nullptr;
        }
    }

    // The polygons of a list are counted before they are read, so the list
    // is made at its size once: growing it by doubling would hold up to
    // three times the polygons at the moment it moves.
    template <class ReadOne>
    void ReadPolygonList(ReadOne readOne) {
        m_model.polygons.clear();
        const size_t start = m_cursor;
        size_t count = 0;
        while (More()) {
            readOne(false);
            ++count;
        }
        m_cursor = start;
        m_model.polygons.shrink_to_fit();
        m_model.polygons.reserve(count);
        while (More()) readOne(true);
        m_model.NormalizePointNormals();
    }

    void ReadOlderPolygons() {
        ReadPolygonList([this](bool make) {
            const int32_t count = ReadU2() & 0x3FF;
            int32_t corners[4] = {};
            if (count >= 2 && count <= 4) {
                for (int32_t k = 0; k < count; ++k) corners[k] = ReadU2();
            } else {
                Skip(static_cast<size_t>(count) * 2);
            }
            const int32_t s = ReadI2();
            if (ModelPolygon* polygon = make ? MakePolygon(count, corners) : nullptr)
                polygon->surface = static_cast<uint16_t>(std::max(std::abs(s) - 1, 0));
            // A negative surface announces detail polygons: a count and the
            // polygons themselves, which the renderer does not draw.
            if (s < 0) {
                const int32_t details = ReadU2();
                for (int32_t i = 0; i < details && More(); ++i) Skip(static_cast<size_t>(ReadU2() & 0x3FF) * 2 + 2);
            }
        });
    }

    void ReadNewerPolygons() {
        if (ReadId() != Id("FACE")) return;
        ReadPolygonList([this](bool make) {
            const int32_t count = ReadU2() & 0x3FF;
            int32_t corners[4] = {};
            for (int32_t k = 0; k < count; ++k) {
                const int32_t index = ReadVx();
                if (k < 4) corners[k] = index;
            }
            if (make) MakePolygon(count, corners);
        });
    }

    void ReadSurfaceNames() {
        while (More()) {
            std::string name = ReadS0();
            if (m_model.surfaces.size() < kMaxSurfaces) m_model.AddSurface(name);
        }
    }

    void ReadPolygonTags() {
        if (ReadId() != Id("SURF")) return;
        while (More()) {
            const int32_t polygon = ReadVx();
            const uint16_t tag = ReadU2();
            if (polygon < m_model.GetPolygonCount()) m_model.polygons[static_cast<size_t>(polygon)].surface = tag;
        }
    }

    // The surface a "SURF" chunk names; a name no list declared is entered
    // as surface 0. Null when the model has no surface at all.
    ModelSurface* SelectSurface() {
        const std::string name = ReadS0();
        const auto found = m_model.surfaceIndex.find(name);
        const int32_t index = found != m_model.surfaceIndex.end() ? found->second : 0;
        if (found == m_model.surfaceIndex.end()) m_model.surfaceIndex[name] = 0;
        return m_model.surfaces.empty() ? nullptr : &m_model.surfaces[static_cast<size_t>(index)];
    }

    void LoadSurfaceTexture(ModelSurface& surface, const std::string& stored) {
        surface.hasTexture = true;
        surface.textureIndex = m_model.GetTextureCount();
        m_model.LoadTexture(surface.textureIndex, CPath(TexturePath(stored)));
    }

    void ReadOlderSurface() {
        ModelSurface* surface = SelectSurface();
        if (surface == nullptr) return;
        // Luminosity, diffuse, specular, transparency: a floating-point value
        // wins over an integer one of the same attribute in this chunk.
        double* attributes[4] = {&surface->luminosity, &surface->diffuse, &surface->specular, &surface->transparency};
        const uint32_t integerIds[4] = {Id("LUMI"), Id("DIFF"), Id("SPEC"), Id("TRAN")};
        const uint32_t floatIds[4] = {Id("VLUM"), Id("VDIF"), Id("VSPC"), Id("VTRN")};
        const uint32_t textureIds[7] = {Id("CTEX"), Id("DTEX"), Id("STEX"), Id("RTEX"),
                                        Id("TTEX"), Id("LTEX"), Id("BTEX")};
        bool floatSeen[4] = {};
        uint32_t texture = 0;
        ForEachSubChunk([&](uint32_t id) {
            const bool colourTexture = texture == Id("CTEX");
            const auto integer = std::find(integerIds, integerIds + 4, id) - integerIds;
            const auto real = std::find(floatIds, floatIds + 4, id) - floatIds;
            if (id == Id("COLR")) {
                const uint32_t rgb = ReadBig(3);
                surface->colour = 0xFF000000u | rgb;
            } else if (integer < 4) {
                const int16_t value = ReadI2();
                if (!floatSeen[integer]) *attributes[integer] = value * 0.00392156862745098;
            } else if (real < 4) {
                *attributes[real] = ReadF4();
                floatSeen[real] = true;
            } else if (std::find(textureIds, textureIds + 7, id) != textureIds + 7) {
                texture = id;
                if (id == Id("CTEX")) {
                    const std::string kind = ReadS0();
                    if (kind == "Planar Image Map") surface->projection = kProjectionPlanar;
                    if (kind == "Cylindrical Image Map") surface->projection = kProjectionCylindrical;
                    if (kind == "Spherical Image Map") surface->projection = kProjectionSpherical;
                }
            } else if (colourTexture && id == Id("TIMG")) {
                const std::string name = ReadS0();
                if (name != "(none)") LoadSurfaceTexture(*surface, name);
            } else if (colourTexture && id == Id("TFLG")) {
                const uint16_t flags = ReadU2();
                if (flags & 1) {
                    surface->axis = 0;
                } else if (flags & 2) {
                    surface->axis = 1;
                } else if (flags & 4) {
                    surface->axis = 2;
                }
            } else if (colourTexture && id == Id("TSIZ")) {
                surface->textureSize = ReadVector();
            } else if (colourTexture && id == Id("TCTR")) {
                surface->textureCentre = ReadVector();
            }
        });
    }

    // A colour channel from a fraction; values outside 0..1 are cut so that
    // they cannot spill into the neighbouring channel.
    static uint32_t Channel(double fraction) {
        const double v = fraction * 255;
        return v > 0 ? static_cast<uint32_t>(std::min(v, 255.0)) : 0;
    }

    void ReadNewerSurface() {
        ModelSurface* surface = SelectSurface();
        if (surface == nullptr) return;
        ReadS0(); // the source surface
        ForEachSubChunk([&](uint32_t id) {
            if (id == Id("COLR")) {
                const CVector3 c = ReadVector();
                surface->colour = 0xFF000000u | Channel(c.x) << 16 | Channel(c.y) << 8 | Channel(c.z);
            } else if (id == Id("DIFF")) {
                surface->diffuse = ReadF4();
            } else if (id == Id("LUMI")) {
                surface->luminosity = ReadF4();
            } else if (id == Id("SPEC")) {
                surface->specular = ReadF4();
            } else if (id == Id("TRAN")) {
                surface->transparency = ReadF4();
            } else if (id == Id("BLOK")) {
                ReadBlock(*surface);
            }
        });
    }

    void ReadBlock(ModelSurface& surface) {
        const uint32_t header = OpenSubChunk();
        ReadS0(); // the ordinal string; the header's own sub-chunks are skipped
        CloseChunk();
        if (header == Id("IMAP")) {
            ForEachSubChunk([&](uint32_t id) {
                if (id == Id("PROJ")) {
                    surface.projection = ReadU2();
                } else if (id == Id("AXIS")) {
                    // An axis outside 0..2 could not be projected; it is
                    // not taken.
                    const uint16_t axis = ReadU2();
                    if (axis <= 2) surface.axis = axis;
                } else if (id == Id("IMAG")) {
                    const int32_t clip = ReadVx();
                    if (clip != 0 && static_cast<uint32_t>(clip) <= kMaxClipIndex) {
                        surface.hasTexture = true;
                        surface.textureIndex = clip;
                    }
                } else if (id == Id("VMAP")) {
                    surface.uvMapName = ReadS0();
                }
            });
        } else if (header == Id("PROC")) {
            ForEachSubChunk([&](uint32_t id) {
                if (id == Id("TMAP")) ReadTextureMap(surface);
            });
        }
    }

    void ReadTextureMap(ModelSurface& surface) {
        ForEachSubChunk([&](uint32_t id) {
            if (id == Id("CNTR")) {
                surface.textureCentre = ReadVector();
            } else if (id == Id("SIZE")) {
                surface.textureSize = ReadVector();
            } else if (id == Id("OREF")) {
                surface.referenceObject = ReadS0();
            }
        });
    }

    void ReadClip() {
        const uint32_t index = ReadU4();
        if (index > kMaxClipIndex) return;
        ForEachSubChunk([&](uint32_t id) {
            if (id == Id("STIL")) m_model.LoadTexture(static_cast<int32_t>(index), CPath(TexturePath(ReadS0())));
        });
    }

    void ReadVertexMap() {
        const uint32_t type = ReadId();
        ReadU2(); // dimension
        const std::string name = ReadS0();
        if (type != Id("TXUV")) return;
        UvTable& table = m_model.uvMaps[name];
        table.clear();
        while (More()) {
            const int32_t point = ReadVx();
            const double u = ReadF4();
            const double v = ReadF4();
            table[point] = CVector2(u, 1 - v);
        }
    }

    // A later point list may be shorter than an earlier polygon list
    // expects; such polygons cannot be drawn and are dropped.
    void DropPolygonsPastPoints() {
        const int32_t count = m_model.GetPointCount();
        std::erase_if(m_model.polygons, [count](const ModelPolygon& polygon) {
            for (int32_t k = 0; k < polygon.vertexCount; ++k) {
                if (polygon.points[k] >= count) return true;
            }
            return false;
        });
    }

    const uint8_t* m_data;
    size_t m_cursor = 0;
    size_t m_end;
    std::vector<Enclosing> m_stack;
    std::string m_folder;
    CModel3D& m_model;
};
} // namespace

int ReadModelData(const uint8_t* data, size_t size, const std::string& folder, CModel3D& model) {
    return CModelReader(data, size, folder, model).Read();
}

int ReadModelFile(const CPath& path, CModel3D& model) {
    CFile file;
    if (file.OpenRead(path, true) != 0) return kModelFileCannotOpen;
    const int result = ReadModelData(file.GetImage(), file.GetSize(), path.GetDirectory(), model);
    file.Close();
    return result;
}
