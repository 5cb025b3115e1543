#pragma once
#include "core/CMatrix4.h"
#include "core/CVector3.h"
#include "core/Rect.h"
#include "scene3d/CSceneObject3D.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CImage;
class CModel3D;

// A model point mapped to the screen in one preparation.
struct TransformedVertex {
    double x = 0, y = 0, z = 0, w = 1; // clip coordinates, before the division by w
    CVector3 normal;                   // the point's model-space normal
    int32_t screenX = 0, screenY = 0;  // 16.16 pixels, saturated
    CModel3D* model = nullptr;
    // At or behind the eye (w ≤ ε): it has no screen position, and nothing
    // with a corner here is drawn.
    bool behind = false;
};

enum : int32_t { kPrimitivePoint = 1, kPrimitiveLine = 2, kPrimitivePolygon = 3 };

struct DrawPrimitive {
    int32_t kind = 0;
    double depth = 0;
    CModel3D* model = nullptr;
};

struct PointPrimitive : DrawPrimitive {
    int32_t vertex = 0;
};

struct LinePrimitive : DrawPrimitive {
    int32_t vertices[2] = {};
};

// Texel positions × 65536 of a textured polygon's corners.
struct PrimitiveTexels {
    double u[4] = {}, v[4] = {};
};

// A large model emits a primitive for most of its polygons every frame:
// the texel positions, which only textured polygons have, are kept apart.
struct PolygonPrimitive : DrawPrimitive {
    int32_t vertexCount = 3;
    int32_t vertices[4] = {};
    uint32_t surfaceColour = 0;
    uint32_t flatColour = 0; // alpha: the polygon alpha; colour: the lit colour
    uint32_t vertexColours[4] = {};
    int32_t polygonIndex = 0;
    // Index in the instance's texel list; -1 (all 0) without a picture.
    int32_t texels = -1;
    bool textured = false;
    CImage* picture = nullptr;
};

// What Pick finds.
struct PickResult {
    CModel3D* model = nullptr;
    int32_t polygon = -1;
};

// The renderer of one 3-D view: owns the scene-object tree, and once per
// redraw turns the shown meshes into primitives sorted back to front (there
// is no depth buffer), draws them, and finds the polygon under a point.
//
// Matrices are row-vector (p' = p × M): combined = view × projection ×
// viewport maps a world point to screen pixels after the division by w.
class CModelInstance {
public:
    CModelInstance();
    virtual ~CModelInstance();
    CModelInstance(const CModelInstance&) = delete;
    CModelInstance& operator=(const CModelInstance&) = delete;

    // The setters below keep the previous matrix and answer false for a
    // view that has no sensible matrix (a size of 0, a field of view of 0
    // or 180°, near equal to far, an eye on its target or looking along
    // `up`, or values that are not finite).
    bool SetViewport(double left, double top, double width, double height);
    bool SetOrthographic(double width, double height, double nearZ, double farZ);
    bool SetPerspective(double nearZ, double farZ, double fovY, double aspect);
    bool LookAt(const CVector3& eye, const CVector3& target, const CVector3& up);

    void ClearPrimitives();
    void AttachToRoot(std::unique_ptr<CSceneObject3D> object);
    // Transforms, culls, lights and sorts the shown meshes into the draw list.
    void Prepare();
    // World matrices and projected positions of every object (or of one
    // subtree), shown or not, without primitives.
    void UpdateProjection();
    void UpdateObjectProjection(CSceneObject3D& object);
    // The polygon drawn on top at the pixel (x, y), or none.
    PickResult Pick(int32_t x, int32_t y, bool includeAll) const;
    // Draws the draw list into `target` inside `clip` in composition kind
    // 1..4.
    void Render(CImage& target, const CIntRect& clip, int32_t kind) const;

    CSceneObject3D& Root() { return m_root; }
    const std::vector<TransformedVertex>& Vertices() const { return m_vertices; }
    const std::vector<const DrawPrimitive*>& DrawList() const { return m_drawList; }
    // The texel positions of a polygon primitive of the draw list.
    const PrimitiveTexels& TexelsOf(const PolygonPrimitive& primitive) const;
    const CRealRect& ScreenBounds() const { return m_screenBounds; }
    int32_t GetTransformedCount() const { return m_transformedCount; }
    const CMatrix4& Viewport() const { return m_viewport; }
    const CMatrix4& Projection() const { return m_projection; }
    const CMatrix4& View() const { return m_view; }
    const CMatrix4& Combined() const { return m_combined; }

    // The direction from the scene toward the light.
    CVector3 lightDirection{-1, 1, 0};
    uint32_t lightColour = 0xFFFFFFFFu;
    uint32_t ambientColour = 0xFF7D8080u;
    // The render mode of models whose own mode is 1 ("Default").
    int32_t defaultDrawMode = 6;

private:
    struct WalkStep;
    // Marks the polygons facing the eye and their points; answers how many.
    size_t Cull(CModel3D& model, const CMatrix4& world);
    void Transform(CModel3D& model, const CMatrix4& world, int32_t base);
    void Emit(CModel3D& model, const CMatrix4& world, int32_t base, size_t visible);
    void EmitPolygon(CModel3D& model, int32_t polygonIndex, int32_t mode, const CVector3& light, int32_t base);
    void SortDrawList();
    void ProjectSubtree(CSceneObject3D& object, const CMatrix4& parentWorld);
    void ProjectOrigin(CSceneObject3D& object, const CMatrix4& world) const;

    CSceneObject3D m_root;
    CVector3 m_light;
    std::vector<TransformedVertex> m_vertices;
    int32_t m_transformedCount = 0;
    std::vector<PointPrimitive> m_points;
    std::vector<LinePrimitive> m_lines;
    std::vector<PolygonPrimitive> m_polygons;
    std::vector<PrimitiveTexels> m_texels;
    std::vector<const DrawPrimitive*> m_drawList;
    CRealRect m_screenBounds;
    CMatrix4 m_viewport, m_projection, m_view, m_combined;
    // Deduplication of points and lines within one preparation: a mark per
    // vertex and the set of vertex pairs (smaller index in the high half).
    std::vector<uint8_t> m_pointMarks;
    std::unordered_set<uint64_t> m_linePairs;
};

// Rectangles of doubles grow by a point: an empty one becomes the pixel at
// the point, others widen to take it in.
void ExtendRect(CRealRect& rect, double x, double y);
