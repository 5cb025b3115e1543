/*
 * Builds a mesh and works out the normals and texture fractions its rendering needs. Points come
 * first, since polygons name them by index; each polygon then adds its face normal to its corners,
 * and a later pass turns those sums into directions. Polygons refer to surfaces by index and
 * surfaces to texture slots, so the lists may be filled separately. Texture fractions are derived
 * last, once points, polygons, surfaces and UV tables are all in place. Slots remember whether
 * their picture came from the shared cache, which decides what is handed back on release.
 */
#include "scene3d/CModel3D.h"

#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"

#include <cmath>
#include <numbers>

namespace {
constexpr int kModelSourceFile = 10121;
constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kInversePi = 0.3183098861837907;
constexpr double kHalfPi = std::numbers::pi / 2;

const char* const kRenderModeNames[] = {"Default", "Point", "SharpWire", "FineWire", "Plane", "Flat", "Glow"};
// Modes count from 1, so mode m has its name at m - 1, and the last mode must equal the number of
// names. A mode added without a name stops the build here.
static_assert(std::size(kRenderModeNames) == kRenderGlow);

} // namespace

const char* RenderModeName(int32_t mode) {
    return mode >= kRenderDefault && mode <= kRenderGlow ? kRenderModeNames[mode - 1] : nullptr;
}

int32_t RenderModeFromName(const std::string& name) {
    for (int32_t mode = kRenderDefault; mode <= kRenderGlow; ++mode) {
        if (name == kRenderModeNames[mode - 1]) return mode;
    }
    return 0;
}

// The result lies from -pi/2 up to, but not reaching, 3pi/2, with the jump on the positive x side:
// (0, 1) gives 0, (-1, 0) gives pi/2, (0, -1) gives pi and (1, 0) gives -pi/2.
double TextureHeading(double x, double z) {
    if (x == 0 && z == 0) return 0;
    if (z == 0) return x < 0 ? kHalfPi : -kHalfPi;
    // The quotient alone cannot tell opposite directions apart: (1, -1) and (-1, 1) both give -1.
    // The added half turn separates them, as 5pi/4 and pi/4.
    if (z < 0) return std::numbers::pi - std::atan(x / z);
    return -std::atan(x / z);
}

void TextureHeadingPitch(double x, double y, double z, double& heading, double& pitch) {
    if (x == 0 && z == 0) {
        heading = 0;
        pitch = y == 0 ? 0 : (y > 0 ? kHalfPi : -kHalfPi);
        return;
    }
    heading = TextureHeading(x, z);
    const double r = std::sqrt(x * x + z * z);
    // Very small x and z can square to 0, so r may be 0 although the test above passed; dividing
    // by it is avoided.
    pitch = r == 0 ? (y > 0 ? kHalfPi : -kHalfPi) : std::atan(y / r);
}

CModel3D::~CModel3D() {
    for (int32_t i = 0; i < GetTextureCount(); ++i) ReleaseTexture(i);
}

void CModel3D::CollectVisible(const CIntRect& rect, std::vector<CSceneObject3D*>& list) {
    // Leaving before the base class call means a hidden model also skips whatever that call would
    // collect.
    if (!visible) return;
    CSceneObject3D::CollectVisible(rect, list);
    // Rounded outwards so that a partly covered pixel counts: 10.2 to 10.8 becomes 10 to 11. The
    // strict comparisons below leave out areas that merely share an edge.
    const CIntRect own{static_cast<int32_t>(std::floor(screenBounds.left)),
                       static_cast<int32_t>(std::floor(screenBounds.top)),
                       static_cast<int32_t>(std::ceil(screenBounds.right)),
                       static_cast<int32_t>(std::ceil(screenBounds.bottom))};
    if (own.left < rect.right && rect.left < own.right && own.top < rect.bottom && rect.top < own.bottom)
        list.push_back(this);
}

void CModel3D::AddPoint(double x, double y, double z) {
    ModelPoint point;
    point.position = CVector3(x, y, z);
    points.push_back(point);
}

// The count must be 3 or 4: three corners are read for the normal and a polygon has room for four.
// The returned pointer goes into the polygon list, so it is good only until the next polygon is
// added.
ModelPolygon* CModel3D::AddPolygon(int32_t count, const int32_t* corners) {
    // All corners are checked before anything is changed, so a refused polygon leaves no partial
    // normal on its points.
    for (int32_t k = 0; k < count; ++k) {
        if (corners[k] < 0 || corners[k] >= GetPointCount()) return nullptr;
    }
    ModelPolygon polygon;
    polygon.vertexCount = static_cast<uint8_t>(count);
    for (int32_t k = 0; k < count; ++k) polygon.points[k] = corners[k];
    const CVector3& a = points[corners[0]].position;
    const CVector3& b = points[corners[1]].position;
    const CVector3& c = points[corners[2]].position;
    CVector3 normal = CVector3::Cross(CVector3::Subtract(b, a), CVector3::Subtract(c, b));
    normal.Normalize();
    polygon.normal = normal;
    // Each face adds a unit vector, so a large and a small polygon weigh the same at a shared
    // point.
    for (int32_t k = 0; k < count; ++k) {
        ModelPoint& point = points[corners[k]];
        point.normal = CVector3(point.normal.x + polygon.normal.x, point.normal.y + polygon.normal.y,
                                point.normal.z + polygon.normal.z);
        ++point.normalCount;
    }
    polygons.push_back(polygon);
    return &polygons.back();
}

ModelPolygon* CModel3D::AddTriangle(int32_t a, int32_t b, int32_t c) {
    const int32_t corners[3] = {a, b, c};
    return AddPolygon(3, corners);
}

ModelPolygon* CModel3D::AddQuad(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t corners[4] = {a, b, c, d};
    return AddPolygon(4, corners);
}

// Run after the last polygon: the sum is overwritten by its unit vector, so a face added later
// would outweigh the earlier ones. Faces (1, 0, 0) and (0, 1, 0) give about (0.707, 0.707, 0).
void CModel3D::NormalizePointNormals() {
    for (ModelPoint& point : points) {
        // A point in no polygon has a zero normal, which has no direction to normalize.
        if (point.normalCount == 0) continue;
        CVector3 normal = point.normal;
        normal.Normalize();
        point.normal = normal;
    }
}

// When a name repeats, the older surface stays in the list and polygons holding its index keep
// using it; only the name moves to the new one.
int32_t CModel3D::AddSurface(const std::string& name) {
    const int32_t index = static_cast<int32_t>(surfaces.size());
    surfaceIndex[name] = index;
    surfaces.emplace_back();
    return index;
}

const ModelSurface& CModel3D::SurfaceOf(const ModelPolygon& polygon) const {
    static const ModelSurface kPlain;
    const size_t s = static_cast<size_t>(polygon.surface);
    return s < surfaces.size() ? surfaces[s] : kPlain;
}

void CModel3D::SetTexture(int32_t index, CImage* picture) {
    if (index < 0) return;
    if (static_cast<size_t>(index) >= textures.size()) textures.resize(static_cast<size_t>(index) + 1);
    // Must come before the slot is replaced: destroying a slot does not by itself return its
    // picture to the cache.
    ReleaseTexture(index);
    textures[static_cast<size_t>(index)] = std::make_unique<TextureSlot>();
    textures[static_cast<size_t>(index)]->picture = picture;
}

void CModel3D::LoadTexture(int32_t index, const CPath& path) {
    if (index < 0) return;
    CImage* picture = path.IsEmpty() ? nullptr : GetImageCache().Acquire(path, nullptr, true, 1000);
    // Called even with a null picture, so a failed load or an empty path still clears what the
    // slot held.
    SetTexture(index, picture);
    if (picture == nullptr) {
        ReportLoadError(kModelSourceFile, 248, 0);
        return;
    }
    // Set only now because SetTexture makes a fresh slot with the flag off; without it the picture
    // would not go back to the cache.
    textures[static_cast<size_t>(index)]->fromCache = true;
}

void CModel3D::ReleaseTexture(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= textures.size()) return;
    std::unique_ptr<TextureSlot>& slot = textures[static_cast<size_t>(index)];
    if (slot && slot->fromCache && slot->picture) GetImageCache().ReleaseImage(slot->picture);
    slot.reset();
}

CImage* CModel3D::GetTexture(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= textures.size()) return nullptr;
    const std::unique_ptr<TextureSlot>& slot = textures[static_cast<size_t>(index)];
    return slot ? slot->picture : nullptr;
}

const ModelPolygonUv& CModel3D::UvOf(const ModelPolygon& polygon) const {
    static const ModelPolygonUv kNone;
    if (polygon.uv < 0 || static_cast<size_t>(polygon.uv) >= polygonUvs.size()) return kNone;
    return polygonUvs[static_cast<size_t>(polygon.uv)];
}

// The reference may dangle once another polygon gets its first fractions, unless the list has
// reserved room. A polygon that already has a record keeps it, so repeated calls add nothing.
ModelPolygonUv& CModel3D::WritableUvOf(ModelPolygon& polygon) {
    if (polygon.uv < 0 || static_cast<size_t>(polygon.uv) >= polygonUvs.size()) {
        polygon.uv = static_cast<int32_t>(polygonUvs.size());
        polygonUvs.emplace_back();
    }
    return polygonUvs[static_cast<size_t>(polygon.uv)];
}

void CModel3D::ComputeTextureCoordinates() {
    size_t textured = 0;
    for (const ModelPolygon& polygon : polygons) textured += SurfaceOf(polygon).hasTexture ? 1 : 0;
    polygonUvs.reserve(polygonUvs.size() + textured);
    for (ModelPolygon& polygon : polygons) {
        const ModelSurface& surface = SurfaceOf(polygon);
        if (!surface.hasTexture) continue;
        // Looked up once per polygon; an unknown table name leaves this null and new fractions
        // stay 0.
        const UvTable* table = nullptr;
        if (surface.projection == kProjectionUvMap) {
            const auto found = uvMaps.find(surface.uvMapName);
            if (found != uvMaps.end()) table = &found->second;
        }
        for (int32_t k = 0; k < polygon.vertexCount; ++k) {
            const CVector3 d = CVector3::Subtract(points[polygon.points[k]].position, surface.textureCentre);
            ModelPolygonUv& fractions = WritableUvOf(polygon);
            double& u = fractions.u[k];
            double& v = fractions.v[k];
            switch (surface.projection) {
            // The coordinate along the axis is dropped and the centre lands mid-picture: with axis
            // 2, an offset of (0.25, -0.5) gives u 0.75 and v 0.
            case kProjectionPlanar:
                u = (surface.axis == 0 ? d.z : d.x) + 0.5;
                v = (surface.axis == 1 ? d.z : d.y) + 0.5;
                break;
            case kProjectionCylindrical: {
                double h = 0, t = 0;
                if (surface.axis == 0) {
                    h = TextureHeading(d.z, -d.y);
                    t = 0.5 - d.x;
                } else if (surface.axis == 1) {
                    h = TextureHeading(-d.x, d.z);
                    t = 0.5 - d.y;
                } else if (surface.axis == 2) {
                    h = TextureHeading(-d.x, -d.y);
                    t = 0.5 - d.z;
                }
                // Headings reach from -pi/2 to below 3pi/2, so u runs from 1.25 down to just above
                // 0.25 and can exceed 1.
                u = 1 - h * kInverseTwoPi;
                v = t;
                break;
            }
            case kProjectionSpherical: {
                double h = 0, p = 0;
                if (surface.axis == 0) {
                    TextureHeadingPitch(d.z, d.x, -d.y, h, p);
                } else if (surface.axis == 1) {
                    TextureHeadingPitch(-d.x, d.y, d.z, h, p);
                } else if (surface.axis == 2) {
                    TextureHeadingPitch(-d.x, d.z, -d.y, h, p);
                } else {
                    ThrowFatalError(kModelSourceFile, 407, 0, "Internal Error", "内部で不正な処理を行いました");
                }
                u = 1 - h * kInverseTwoPi;
                // Pitch covers half a turn, hence the other factor: straight up (pi/2) gives v 0,
                // level gives 0.5 and straight down gives 1.
                v = 0.5 - p * kInversePi;
                break;
            }
            case kProjectionUvMap:
                if (table) {
                    // Keyed by point, so polygons of one table share the fractions at a common
                    // point; a point without an entry is left as it was.
                    const auto entry = table->find(polygon.points[k]);
                    if (entry != table->end()) {
                        u = entry->second.x;
                        v = entry->second.y;
                    }
                }
                break;
            default:
                break;
            }
        }
    }
}
