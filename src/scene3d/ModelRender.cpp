// The render pass and picking over the sorted draw list.
#include "core/Saturate.h"
#include "graphics/draw/BlendModes.h"
#include "graphics/draw/Polygons.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/LinesAndPlots.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"

#include <algorithm>

namespace {
// Points and wire lines are pure red at the model's alpha.
constexpr uint32_t kWireRed = 0xFF0000u;

// Clamping keeps a model alpha outside 0..255 from spilling into neighbouring colour bits when it
// is shifted into the top byte, and from pushing the opacity products out of range.
int32_t ModelAlpha(const CModel3D& model) { return std::clamp(model.alpha, 0, 255); }

// A model's own mode wins; kRenderDefault defers to the mode its instance supplies, so one draw
// list can mix modes.
int32_t ModeOf(const CModel3D& model, int32_t defaultMode) {
    return model.drawMode == kRenderDefault ? defaultMode : model.drawMode;
}

// Corners in polygon order; a triangle repeats its last corner.
void ScreenCorners(const std::vector<TransformedVertex>& vertices, const PolygonPrimitive& p, FixedPoint out[4]) {
    for (int32_t k = 0; k < 4; ++k) {
        // For a triangle, k = 3 is cut back to index 2, giving a quad with two coinciding corners,
        // so the same four-corner drawing calls serve both shapes.
        const TransformedVertex& v = vertices[static_cast<size_t>(p.vertices[std::min(k, p.vertexCount - 1)])];
        out[k] = FixedPoint{v.screenX, v.screenY};
    }
}

// Must pair corners exactly as ScreenCorners does, repeated last corner included, or the picture
// would be pinned to the wrong vertices.
void TexelCorners(const PolygonPrimitive& p, const PrimitiveTexels& t, FixedPoint out[4]) {
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t c = std::min(k, p.vertexCount - 1);
        out[k] = FixedPoint{SaturateToInt32(t.u[c]), SaturateToInt32(t.v[c])};
    }
}

void DrawPolygon(CImage& target, const CIntRect& clip, int32_t kind, const CModelInstance& instance,
                 const PolygonPrimitive& p, int32_t mode) {
    const std::vector<TransformedVertex>& vertices = instance.Vertices();
    const CModel3D& model = *p.model;
    const int32_t modelAlpha = ModelAlpha(model);
    // The added 1 lets a full surface alpha pass the model alpha through unchanged: (255 + 1) *
    // 200 >> 8 is 200, while a surface alpha of 127 gives 100.
    const int32_t opacity = ((static_cast<int32_t>(p.flatColour >> 24) + 1) * modelAlpha) >> 8;
    // A textured polygon without a picture is left out altogether rather than filled with its
    // colour; DetailHit likewise refuses it.
    if (modelAlpha == 0 || opacity == 0 || (p.textured && p.picture == nullptr)) return;
    FixedPoint corners[4], texels[4];
    ScreenCorners(vertices, p, corners);
    TexelCorners(p, instance.TexelsOf(p), texels);
    const int blend = model.blendMode;
    const bool smooth = model.sampling == 1;
    const uint32_t alpha = static_cast<uint32_t>(opacity) << 24;
    auto drawPicture = [&] {
        (smooth ? DrawImagePolygonSmooth : DrawImagePolygon)(target, corners, &clip, *p.picture, texels, opacity,
                                                            blend, kind);
    };
    const uint32_t lit = p.flatColour & 0xFFFFFFu;
    switch (mode) {
    case kRenderPlane:
        if (p.textured) {
            drawPicture();
        } else {
            // This mode ignores the lit colour and fills with the surface's own, yet the opacity
            // still comes from the alpha byte of flatColour.
            FillPolygon(target, corners, &clip, alpha | (p.surfaceColour & 0xFFFFFFu), blend, kind);
        }
        break;
    case kRenderFlat:
        if (!p.textured) {
            FillPolygon(target, corners, &clip, alpha | lit, blend, kind);
        } else if (lit == 0xFFFFFFu) {
            drawPicture();
        } else {
            (smooth ? DrawImagePolygonColorSmooth : DrawImagePolygonColor)(target, corners, &clip, *p.picture, texels,
                                                                          alpha | lit, blend, kind);
        }
        break;
    case kRenderGlow: {
        uint32_t colours[4];
        for (int32_t k = 0; k < 4; ++k) colours[k] = p.vertexColours[std::min(k, p.vertexCount - 1)];
        if (p.textured) {
            DrawImagePolygonGouraud(target, corners, &clip, *p.picture, texels, colours, opacity, blend, kind);
        } else {
            FillPolygonGouraud(target, corners, &clip, colours, opacity, blend, kind);
        }
        break;
    }
    default:
        break;
    }
}

// The sign tells on which side of the line a-b the point lies, and zero means on it. Corner
// differences can need 33 bits and a picked point 48, so their product can exceed 64 bits.
__int128 Side(FixedPoint a, FixedPoint b, int64_t x, int64_t y) {
    return static_cast<__int128>(int64_t(b.x) - a.x) * (y - a.y) - static_cast<__int128>(int64_t(b.y) - a.y) * (x - a.x);
}

// Edges included.
bool TriangleContains(FixedPoint a, FixedPoint b, FixedPoint c, int64_t x, int64_t y) {
    // Accepting all signs alike in either direction makes the test independent of winding. For
    // corners (0,0), (4,0), (0,4) and point (1,1) the sides are 4, 8 and 4; in reverse order all
    // are negative.
    const __int128 s0 = Side(a, b, x, y), s1 = Side(b, c, x, y), s2 = Side(c, a, x, y);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// Whether the texel under (x, y) of a contained textured polygon is opaque
// enough: the texel coordinates are interpolated along the two polygon
// edges that cross the point's row, then along the row.
bool TexelHit(const PolygonPrimitive& p, const PrimitiveTexels& t, const FixedPoint corners[4], int64_t x, int64_t y) {
    const CImage& picture = *p.picture;
    struct Crossing {
        double x, u, v;
    };
    Crossing left{0, 0, 0}, right{0, 0, 0};
    bool any = false;
    for (int32_t k = 0; k < p.vertexCount; ++k) {
        const int32_t j = (k + 1) % p.vertexCount;
        const double y0 = corners[k].y, y1 = corners[j].y;
        // A level edge would divide by zero below. Its end points are still found through
        // neighbouring edges that are not level.
        if (y0 == y1 || y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
        const double f = (double(y) - y0) / (y1 - y0);
        const Crossing c{corners[k].x + f * (double(corners[j].x) - corners[k].x), t.u[k] + f * (t.u[j] - t.u[k]),
                         t.v[k] + f * (t.v[j] - t.v[k])};
        // Only the outermost crossings are kept, so a row passing exactly through a corner, which
        // two edges report, does no harm.
        if (!any || c.x < left.x) left = c;
        if (!any || c.x > right.x) right = c;
        any = true;
    }
    if (!any) return false;
    // Where the row touches a single point the span has no width, and the left crossing's texel is
    // taken.
    const double s = right.x > left.x ? (double(x) - left.x) / (right.x - left.x) : 0;
    const double u = (left.u + s * (right.u - left.u)) / 65536, v = (left.v + s * (right.v - left.v)) / 65536;
    // Written as a negated conjunction so that NaN coordinates fail too. The upper bounds are
    // exclusive, which keeps the row and column indices below inside the picture.
    if (!(u >= 0 && u < picture.GetWidth() && v >= 0 && v < picture.GetHeight())) return false;
    const uint32_t texel = picture.GetRow(static_cast<int>(v))[static_cast<int>(u)];
    // Texel and model alpha are combined as in DrawPolygon, and the result must exceed 64: under a
    // model alpha of 255, a texel alpha of 64 gives 64 and misses, while 65 gives 65 and hits.
    return (((texel >> 24) + 1) * static_cast<uint32_t>(ModelAlpha(*p.model))) >> 8 > 64;
}

bool DetailHit(const CModelInstance& instance, const PolygonPrimitive& p, const FixedPoint corners[4], int64_t x,
               int64_t y) {
    if (!p.textured) return true;
    if (p.picture == nullptr) return false;
    // Without significant alpha the outline already decides, so no texel is looked up.
    if (!p.picture->IsAlphaSignificant()) return true;
    return TexelHit(p, instance.TexelsOf(p), corners, x, y);
}
} // namespace

void CModelInstance::Render(CImage& target, const CIntRect& clip, int32_t kind) const {
    const PixelSurface surface(target);
    const IntRect pixelClip{clip.left, clip.top, clip.right, clip.bottom};
    // List order is paint order: later primitives cover earlier ones, which is why Pick walks the
    // same list backwards.
    for (const DrawPrimitive* primitive : m_drawList) {
        const CModel3D& model = *primitive->model;
        const int32_t mode = ModeOf(model, defaultDrawMode);
        const uint32_t red = static_cast<uint32_t>(ModelAlpha(model)) << 24 | kWireRed;
        if (primitive->kind == kPrimitivePoint) {
            if (mode != kRenderPoint || ModelAlpha(model) == 0) continue;
            const TransformedVertex& v = m_vertices[static_cast<size_t>(static_cast<const PointPrimitive*>(primitive)->vertex)];
            const COpForKind op(model.blendMode, kind);
            PlotPixelWithOp(&pixelClip, op, surface, v.screenX / 65536, v.screenY / 65536, red);
        } else if (primitive->kind == kPrimitiveLine) {
            if ((mode != kRenderSharpWire && mode != kRenderFineWire) || ModelAlpha(model) == 0) continue;
            const LinePrimitive& line = *static_cast<const LinePrimitive*>(primitive);
            const TransformedVertex& a = m_vertices[static_cast<size_t>(line.vertices[0])];
            const TransformedVertex& b = m_vertices[static_cast<size_t>(line.vertices[1])];
            // Dividing as float keeps the fraction of a pixel for the line ends, unlike the whole
            // pixel a point is plotted at.
            const float x0 = a.screenX / 65536.0f, y0 = a.screenY / 65536.0f;
            const float x1 = b.screenX / 65536.0f, y1 = b.screenY / 65536.0f;
            const COpForKind op(model.blendMode, kind);
            if (mode == kRenderSharpWire) {
                DrawLineWithOp(op, surface, x0, y0, x1, y1, &pixelClip, red);
            } else {
                DrawLineWithOpF(&pixelClip, op, surface, x0, y0, x1, y1, red);
            }
        } else if (mode >= kRenderPlane && mode <= kRenderGlow) {
            DrawPolygon(target, clip, kind, *this, *static_cast<const PolygonPrimitive*>(primitive), mode);
        }
    }
}

PickResult CModelInstance::Pick(int32_t x, int32_t y, bool includeAll) const {
    // Widened before scaling to the corners' 16.16 units, since pixel 40000 times 65536 would
    // already overflow 32 bits.
    const int64_t px = int64_t(x) * 65536, py = int64_t(y) * 65536;
    for (auto it = m_drawList.rbegin(); it != m_drawList.rend(); ++it) {
        if ((*it)->kind != kPrimitivePolygon) continue;
        const PolygonPrimitive& p = *static_cast<const PolygonPrimitive*>(*it);
        const CModel3D& model = *p.model;
        // includeAll lifts only the hitMode restrictions; hidden models and those with alpha below
        // 64 stay unpickable.
        if (!model.visible || model.alpha <= 63 || (!includeAll && model.hitMode == 1)) continue;
        FixedPoint c[4];
        ScreenCorners(m_vertices, p, c);
        // A quad is tested as two triangles sharing the diagonal from corner 0 to 2; as edges
        // count as inside, no gap opens along it.
        const bool inside = TriangleContains(c[0], c[1], c[2], px, py) ||
                            (p.vertexCount == 4 && TriangleContains(c[0], c[2], c[3], px, py));
        if (!inside) continue;
        // With hitMode 2 the outline alone suffices unless includeAll is set. A polygon failing
        // the texel test lets the search go on to what lies beneath it.
        if ((!includeAll && model.hitMode == 2) || DetailHit(*this, p, c, px, py)) return PickResult{p.model, p.polygonIndex};
    }
    return {};
}
