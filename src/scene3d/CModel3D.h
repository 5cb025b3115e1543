#pragma once
#include "core/CVector2.h"
#include "core/CVector3.h"
#include "scene3d/CSceneObject3D.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDecor;
class CImage;
class CPath;

// Three doubles that a model holds by the million: the vector class's
// table of virtual functions would add a third to each. Read and written as
// a vector.
struct ModelVector {
    double x = 0, y = 0, z = 0;
    ModelVector() = default;
    ModelVector(const CVector3& v) : x(v.x), y(v.y), z(v.z) {} // NOLINT
    operator CVector3() const { return CVector3(x, y, z); }    // NOLINT
};

struct ModelPoint {
    ModelVector position;
    // The sum, then (after NormalizePointNormals) the mean direction, of the
    // face normals of the polygons using the point.
    ModelVector normal;
    int32_t normalCount = 0;
    // Set by culling when a visible polygon uses the point, cleared once the
    // point is transformed.
    bool used = false;
};

// Texture fractions of a polygon's corners (0 to 1 across the picture).
struct ModelPolygonUv {
    double u[4] = {};
    double v[4] = {};
};

// Kept small: a large model holds millions, and its file spends ten or so
// bytes on each. The texture fractions live in the model's own list, for the
// polygons that have them.
struct ModelPolygon {
    ModelVector normal;      // unit length, from the first three corners
    int32_t points[4] = {};  // the fourth is ignored for triangles
    // Index in the model's texture fractions; -1 while the polygon has none
    // (they all read 0 then).
    int32_t uv = -1;
    // Tags in files are 16-bit, and a model keeps no more surfaces than
    // they can name.
    uint16_t surface = 0;
    uint8_t vertexCount = 3; // 3 or 4
    bool enabled : 1 = true;
    // Set by culling, cleared when the polygon has been emitted.
    bool visibleThisFrame : 1 = false;
};

// Texture projections of a surface.
enum : int32_t {
    kProjectionPlanar = 0,
    kProjectionCylindrical = 1,
    kProjectionSpherical = 2,
    kProjectionUvMap = 5,
};

struct ModelSurface {
    uint32_t colour = 0xFFFFFFFFu; // its alpha scales the polygon alpha
    double luminosity = 0;         // read, not used in shading
    double diffuse = 0;            // factor of the light's contribution
    double specular = 0;           // read, not used in shading
    double transparency = 0;       // 0 opaque, 1 invisible
    bool hasTexture = false;
    int32_t textureIndex = 0;
    int32_t projection = kProjectionSpherical; // other values give no coordinates
    int32_t axis = 2;                          // 0 X, 1 Y, 2 Z
    CVector3 textureSize{1, 1, 1};             // read, not used
    CVector3 textureCentre;                    // subtracted before projecting
    std::string referenceObject;               // read, not used
    std::string uvMapName;                     // the table of projection 5
};

struct TextureSlot {
    CImage* picture = nullptr;
    bool fromCache = false; // acquired from the picture cache, released to it
};

// (u, 1 − v) by point index.
using UvTable = std::unordered_map<int32_t, CVector2>;

// Render modes of a model (1 asks for the instance's default).
enum : int32_t {
    kRenderDefault = 1,
    kRenderPoint = 2,
    kRenderSharpWire = 3,
    kRenderFineWire = 4,
    kRenderPlane = 5,
    kRenderFlat = 6,
    kRenderGlow = 7,
};

// The name of a render mode 1..7, or null.
const char* RenderModeName(int32_t mode);
// The mode of a name (exact), or 0.
int32_t RenderModeFromName(const std::string& name);

// A mesh for the software renderer: points, three- and four-sided polygons,
// surfaces, texture slots and UV tables, plus the render settings its decor
// writes. Point indices of every polygon are below the point count.
class CModel3D : public CSceneObject3D {
public:
    CModel3D() = default;
    ~CModel3D() override;

    int32_t GetPointCount() const override { return static_cast<int32_t>(points.size()); }
    int32_t GetPolygonCount() const override { return static_cast<int32_t>(polygons.size()); }
    int GetKind() const override { return 2; }
    void CollectVisible(const CIntRect& rect, std::vector<CSceneObject3D*>& list) override;
    int32_t GetTextureCount() const { return static_cast<int32_t>(textures.size()); }

    void AddPoint(double x, double y, double z);
    // A polygon of surface 0 whose face normal, (P[b] − P[a]) × (P[c] − P[b])
    // normalized, is added to each corner's normal. Null (nothing added)
    // when a corner names no point.
    ModelPolygon* AddTriangle(int32_t a, int32_t b, int32_t c);
    ModelPolygon* AddQuad(int32_t a, int32_t b, int32_t c, int32_t d);
    void NormalizePointNormals();
    // Maps `name` to the next surface index (overwriting an entry of the
    // same name) and appends a surface with the defaults.
    int32_t AddSurface(const std::string& name);
    // The surface of a polygon; a shared default record for an index that
    // names none, so a stray index in a file draws plainly instead of
    // reading past the list.
    const ModelSurface& SurfaceOf(const ModelPolygon& polygon) const;

    // Stores a picture the caller keeps owning in slot `index`, growing the
    // slots (new ones empty) and releasing what the slot held.
    void SetTexture(int32_t index, CImage* picture);
    // As SetTexture with a picture from the shared cache; a picture that
    // cannot be loaded shows the load-error question and leaves the slot
    // without picture.
    void LoadTexture(int32_t index, const CPath& path);
    // Returns a cached picture to the cache and empties the slot.
    void ReleaseTexture(int32_t index);
    // The slot's picture, or null (no slot, or a slot without picture).
    CImage* GetTexture(int32_t index) const;

    // Texture coordinates of every textured polygon from its surface's
    // projection; run once after a file has been read.
    void ComputeTextureCoordinates();
    // A polygon's texture fractions: all 0 when it has none.
    const ModelPolygonUv& UvOf(const ModelPolygon& polygon) const;
    // Its fractions to write, made (all 0) when it has none yet.
    ModelPolygonUv& WritableUvOf(ModelPolygon& polygon);

    std::vector<ModelPoint> points;
    std::vector<ModelPolygon> polygons;
    std::vector<ModelPolygonUv> polygonUvs;
    std::map<std::string, int32_t> surfaceIndex;
    std::vector<ModelSurface> surfaces;
    std::vector<std::unique_ptr<TextureSlot>> textures;
    std::map<std::string, UvTable> uvMaps;

    // Render settings, written by the owning decor.
    int32_t drawMode = kRenderDefault;
    int32_t blendMode = 1;   // "Normal"
    uint8_t sampling = 0;    // 0 nearest, 1 bilinear
    int32_t alpha = 255;     // opacity of the whole model
    bool cullBackFaces = true;
    bool twoSidedLighting = false;
    CDecor* owner = nullptr; // not owned
    int32_t hitMode = 1;     // 1 none, 2 normal, 3 detail
    // The screen area of the model's projected points in the last
    // preparation (left, top, right, bottom).
    CRealRect screenBounds;

private:
    ModelPolygon* AddPolygon(int32_t count, const int32_t* corners);
};

// The texture-mapping angles: heading about the vertical axis and pitch
// above the horizontal plane.
double TextureHeading(double x, double z);
void TextureHeadingPitch(double x, double y, double z, double& heading, double& pitch);
