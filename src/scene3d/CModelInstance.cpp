/*
 * Turns a tree of scene objects into points, lines and polygons sorted back to front. The view
 * setters each replace one matrix; Prepare and UpdateProjection multiply them into m_combined, so
 * a changed view takes effect at the next such call. Prepare walks the tree and takes each shown
 * mesh through Cull, Transform and Emit in that order, as each step reads marks or vertices left
 * by the one before. SortDrawList runs last, and its list points into the primitive vectors, so
 * nothing may be added to them afterwards.
 */
#include "scene3d/CModelInstance.h"

#include "core/ErrorBox.h"
#include "core/Saturate.h"
#include "graphics/image/CImage.h"
#include "scene3d/CModel3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {
// A corner whose w is at most this lies at or behind the eye.
constexpr double kMinimumW = 1e-9;
// Screen coordinates are kept within what the rasterizers' 16.16 spans
// address.
constexpr double kScreenLimit = 32767.0 * 65536.0;
constexpr double kTiny = 2.220446049250313e-16; // 2^-52

// Points are row vectors, so `a` acts on a point first and `b` second.
CMatrix4 Product(const CMatrix4& a, const CMatrix4& b) {
    CMatrix4 r(a);
    r.PostMultiply(b);
    return r;
}

double Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const CVector3& v) { return std::sqrt(Dot(v, v)); }

// The point goes in with w = 1 so that translation applies; the result is not yet divided by w.
void MapPoint(const CMatrix4& m, const CVector3& p, double out[4]) {
    const double in[4] = {p.x, p.y, p.z, 1};
    m.TransformVector(in, out);
}

// Truncates toward zero: 1.5 gives 98304, and 40000 is held at 32767 × 65536. NaN is answered with
// 0 because clamp would let it through and converting it to an integer is undefined.
int32_t ToFixed(double v) {
    const double scaled = v * 65536.0;
    if (scaled != scaled) return 0;
    return static_cast<int32_t>(std::clamp(scaled, -kScreenLimit, kScreenLimit));
}

bool AllFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

uint32_t ChannelOf(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

// The lit colour of a surface for the light term t: the light colour scaled
// by t × diffuse (0..1), plus the ambient colour, times the surface colour.
// Its alpha is the light colour's.
uint32_t LitColour(double t, bool twoSided, const ModelSurface& surface, uint32_t light, uint32_t ambient) {
    if (t < 0) t = twoSided ? -t : 0;
    double k = t * surface.diffuse;
    // A NaN term fails k > 0 and so counts as unlit.
    k = k > 0 ? std::min(k, 1.0) : 0.0;
    uint32_t result = light & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        // For example, light 255 at k = 0.5 gives 127, ambient 128 raises it to 255, and a surface
        // channel of 128 leaves 255 × 128 / 255 = 128.
        uint32_t c = static_cast<uint32_t>(ChannelOf(light, shift) * k);
        c = std::min(c + ChannelOf(ambient, shift), 255u);
        c = c * ChannelOf(surface.colour, shift) / 255;
        result |= c << shift;
    }
    return result;
}

// ((1 + ⌊(1 − transparency) × 255⌋) × surface alpha) >> 8, the inner term
// held to 0..255 so that odd file values cannot leave the alpha byte.
uint32_t PolygonAlpha(const ModelSurface& surface) {
    const int32_t opacity = std::clamp(SaturateToInt32((1 - surface.transparency) * 255), 0, 255);
    // The added 1 makes full opacity exact: with 255 the factor is 256 and a surface alpha of 200
    // stays 200; with 0 the factor is 1 and 200 >> 8 gives 0.
    return ((1 + static_cast<uint32_t>(opacity)) * (surface.colour >> 24)) >> 8;
}

// NaN would break the strict ordering std::sort relies on; as minus infinity it counts as nearest
// and is drawn last.
double SortDepth(double depth) { return depth == depth ? depth : -std::numeric_limits<double>::infinity(); }
} // namespace

void ExtendRect(CRealRect& rect, double x, double y) {
    // Negated comparisons make a rectangle with NaN edges count as empty too, so the next point
    // replaces it.
    if (!(rect.left < rect.right) || !(rect.top < rect.bottom)) {
        rect = CRealRect{x, y, x + 1, y + 1};
        return;
    }
    if (x < rect.left) {
        rect.left = x;
    } else if (x > rect.right) {
        rect.right = x;
    }
    if (y < rect.top) {
        rect.top = y;
    } else if (y > rect.bottom) {
        rect.bottom = y;
    }
}

// Prepare draws nothing below a node that is not shown, and nodes start out not shown, so the root
// has to be switched on here.
CModelInstance::CModelInstance() { m_root.shown = true; }

CModelInstance::~CModelInstance() = default;

bool CModelInstance::SetViewport(double left, double top, double width, double height) {
    if (!AllFinite({left, top, width, height}) || width == 0 || height == 0) return false;
    // Maps x from -1..1 to left..left + width and turns y over, as screen y grows downward: with
    // top 0 and height 480, y = 1 lands on 0 and y = -1 on 480. z and w pass through unchanged.
    m_viewport = CMatrix4(width / 2, 0, 0, 0, 0, -height / 2, 0, 0, 0, 0, 1, 0, left + width / 2, top + height / 2, 0, 1);
    return true;
}

bool CModelInstance::SetOrthographic(double width, double height, double nearZ, double farZ) {
    if (!AllFinite({width, height, nearZ, farZ}) || width == 0 || height == 0 || nearZ == farZ) return false;
    // Depth runs from 0 at nearZ to 1 at farZ: with 1 and 5, z = 3 gives 0.75 - 0.25 = 0.5. w
    // stays 1, so the behind-the-eye tests do not reject finite points.
    m_projection = CMatrix4(2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (farZ - nearZ), 0, 0, 0,
                            nearZ / (nearZ - farZ), 1);
    return true;
}

bool CModelInstance::SetPerspective(double nearZ, double farZ, double fovY, double aspect) {
    if (!AllFinite({nearZ, farZ, fovY, aspect}) || aspect == 0 || nearZ == farZ || fovY <= 0 ||
        fovY >= std::numbers::pi)
        return false;
    // A field of view of π / 2 gives a scale of 1; the ends 0 and π are refused above because they
    // leave no usable scale.
    const double ys = 1 / std::tan(fovY / 2);
    const double q = farZ / (farZ - nearZ);
    // w becomes the view-space z, and z becomes q × (z - nearZ). With 1 and 5, q is 1.25, so z = 5
    // yields 5 with w = 5, which divides to 1. Sorting uses the undivided z, which is linear in
    // view depth.
    m_projection = CMatrix4(ys / aspect, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0);
    return true;
}

bool CModelInstance::LookAt(const CVector3& eye, const CVector3& target, const CVector3& up) {
    if (!AllFinite({eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z})) return false;
    CVector3 f = CVector3::Subtract(target, eye);
    if (Length(f) < kTiny) return false;
    f.Normalize();
    CVector3 r = CVector3::Cross(up, f);
    // The cross product vanishes when `up` is zero or parallel to the line of sight, and then
    // there is no direction to normalize.
    if (Length(r) < 1e-12) return false;
    r.Normalize();
    // Derived from f and r, so `up` need not be perpendicular to the line of sight.
    const CVector3 u = CVector3::Cross(f, r);
    // The axes fill the columns and the last row moves the eye to the origin, so view z is the
    // distance along f, positive in front of the eye.
    m_view = CMatrix4(r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -Dot(r, eye), -Dot(u, eye), -Dot(f, eye), 1);
    return true;
}

// The draw list is emptied together with the vectors it points into. Point marks and line pairs
// are not reset here; Prepare does that itself.
void CModelInstance::ClearPrimitives() {
    m_vertices.clear();
    m_points.clear();
    m_lines.clear();
    m_polygons.clear();
    m_texels.clear();
    m_drawList.clear();
    m_screenBounds = CRealRect{};
    m_transformedCount = 0;
}

void CModelInstance::AttachToRoot(std::unique_ptr<CSceneObject3D> object) {
    CSceneObject3D* attached = CSceneObject3D::AddChild(m_root, std::move(object));
    // Gives the object a world matrix and screen position before the next full update, using the
    // root's stored world and the last m_combined.
    UpdateObjectProjection(*attached);
}

void CModelInstance::ProjectOrigin(CSceneObject3D& object, const CMatrix4& world) const {
    double out[4];
    MapPoint(Product(world, m_combined), CVector3(), out);
    // z stays undivided so that it can be compared with the primitives' depths when this object
    // serves as a sort group.
    object.projectedPosition = CVector3(out[0] / out[3], out[1] / out[3], out[2]);
}

void CModelInstance::UpdateProjection() {
    // The setters change only their own matrix, so the product is rebuilt before anything is
    // projected with it.
    m_combined = Product(Product(m_view, m_projection), m_viewport);
    ProjectSubtree(m_root, CMatrix4());
}

void CModelInstance::UpdateObjectProjection(CSceneObject3D& object) {
    // Builds on the parent's stored world, which ProjectSubtree writes but Prepare does not. After
    // an ancestor has moved, update from that ancestor, or its old world is used here.
    ProjectSubtree(object, object.parent ? object.parent->world : CMatrix4());
}

void CModelInstance::ProjectSubtree(CSceneObject3D& top, const CMatrix4& parentWorld) {
    // The pointers refer to world members of tree nodes, which do not move during the walk; a
    // node's world is written before its children are pushed.
    std::vector<std::pair<CSceneObject3D*, const CMatrix4*>> stack{{&top, &parentWorld}};
    while (!stack.empty()) {
        auto [object, above] = stack.back();
        stack.pop_back();
        object->world = Product(object->LocalMatrix(), *above);
        ProjectOrigin(*object, object->world);
        for (auto child = object->children.rbegin(); child != object->children.rend(); ++child)
            stack.emplace_back(child->get(), &object->world);
    }
}

// A node waiting in Prepare's walk. `drawable` says whether all its ancestors are shown; its own
// flag is added when it is taken off the stack.
struct CModelInstance::WalkStep {
    CSceneObject3D* object;
    size_t parent; // index of the parent's world in the worlds list
    bool drawable;
};

void CModelInstance::Prepare() {
    // Must come before the purge: vertices and primitives hold plain pointers to models that the
    // purge may delete.
    ClearPrimitives();
    m_root.PurgePending();
    m_light = lightDirection;
    m_light.Normalize();
    m_combined = Product(Product(m_view, m_projection), m_viewport);
    m_linePairs.clear();
    m_pointMarks.clear();

    // Depth first in child order, without native recursion: the tree's
    // depth is the scripts' to choose.
    std::vector<CMatrix4> worlds{CMatrix4()};
    std::vector<WalkStep> stack{{&m_root, 0, true}};
    while (!stack.empty()) {
        // A copy, because the pushes below may move the stack's storage.
        const WalkStep step = stack.back();
        stack.pop_back();
        CSceneObject3D& object = *step.object;
        const CMatrix4 world = Product(object.LocalMatrix(), worlds[step.parent]);
        // Done for hidden objects too, since one of them may be the sort group of a shown model.
        ProjectOrigin(object, world);
        const bool drawable = step.drawable && object.shown;
        if (drawable && object.GetKind() == 2) {
            CModel3D& model = static_cast<CModel3D&>(object);
            // Point i of this model becomes vertex base + i, so vertex indices are unique across
            // all models of one preparation.
            const int32_t base = static_cast<int32_t>(m_vertices.size());
            const size_t visible = Cull(model, world);
            Transform(model, world, base);
            Emit(model, world, base, visible);
        }
        if (object.children.empty()) continue;
        // Only nodes with children need their world kept. Children refer to it by index because
        // the vector moves its matrices as it grows.
        worlds.push_back(world);
        const size_t index = worlds.size() - 1;
        // Pushed in reverse so that the first child is popped first, which keeps the emission
        // order equal to the child order.
        for (auto child = object.children.rbegin(); child != object.children.rend(); ++child)
            stack.push_back(WalkStep{child->get(), index, drawable});
    }
    // Waits for the whole walk, as a sort group may be projected later than the models that name
    // it.
    SortDrawList();
}

size_t CModelInstance::Cull(CModel3D& model, const CMatrix4& world) {
    // Without culling every polygon is marked, even one with corners behind the eye; Emit drops
    // those.
    if (!model.cullBackFaces) {
        for (ModelPolygon& polygon : model.polygons) {
            polygon.visibleThisFrame = true;
            for (int32_t k = 0; k < polygon.vertexCount; ++k) model.points[polygon.points[k]].used = true;
        }
        return model.polygons.size();
    }
    size_t visible = 0;
    // The viewport is left out, so y still points up and a viewport of negative size cannot
    // reverse the winding test.
    const CMatrix4 m = Product(Product(world, m_view), m_projection);
    for (ModelPolygon& polygon : model.polygons) {
        double p[3][4];
        bool behind = false;
        for (int k = 0; k < 3; ++k) {
            MapPoint(m, model.points[polygon.points[k]].position, p[k]);
            behind = behind || !(p[k][3] > kMinimumW);
        }
        // A corner at or behind the eye has no screen side to test; such a
        // polygon is not drawn at all.
        if (behind) continue;
        const double ax = p[1][0] / p[1][3] - p[0][0] / p[0][3], ay = p[1][1] / p[1][3] - p[0][1] / p[0][3];
        const double bx = p[2][0] / p[2][3] - p[1][0] / p[1][3], by = p[2][1] / p[2][3] - p[1][1] / p[1][3];
        // Keeps polygons whose first three corners run clockwise with y up: (0,0), (0,1), (1,0)
        // gives 0 × -1 - 1 × 1 = -1. Zero area and NaN fail the comparison and are dropped too.
        if (!(ax * by - ay * bx < 0)) continue;
        polygon.visibleThisFrame = true;
        ++visible;
        for (int32_t k = 0; k < polygon.vertexCount; ++k) model.points[polygon.points[k]].used = true;
    }
    return visible;
}

void CModelInstance::Transform(CModel3D& model, const CMatrix4& world, int32_t base) {
    // Every point gets a slot, used or not, so that base + i holds; slots of unused points keep
    // their default coordinates.
    m_vertices.resize(static_cast<size_t>(base) + model.points.size());
    model.screenBounds = CRealRect{};
    const CMatrix4 m = Product(world, m_combined);
    for (size_t i = 0; i < model.points.size(); ++i) {
        TransformedVertex& vertex = m_vertices[static_cast<size_t>(base) + i];
        vertex.model = &model;
        ModelPoint& point = model.points[i];
        if (!point.used) continue;
        double out[4];
        MapPoint(m, point.position, out);
        vertex.x = out[0];
        vertex.y = out[1];
        vertex.z = out[2];
        vertex.w = out[3];
        vertex.normal = point.normal;
        // The negated test makes a NaN w count as behind.
        vertex.behind = !(out[3] > kMinimumW);
        if (!vertex.behind) {
            const double sx = out[0] / out[3], sy = out[1] / out[3];
            ExtendRect(model.screenBounds, sx, sy);
            ExtendRect(m_screenBounds, sx, sy);
            vertex.screenX = ToFixed(sx);
            vertex.screenY = ToFixed(sy);
        }
        ++m_transformedCount;
        // Cull only sets this flag, so it is cleared here for the next preparation.
        point.used = false;
    }
}

void CModelInstance::Emit(CModel3D& model, const CMatrix4& world, int32_t base, size_t visible) {
    // Moving the light into model space once saves moving every normal to world space. Scaling can
    // change its length, hence the second normalization.
    CVector3 light = m_light;
    world.InverseTransformDirection(light);
    light.Normalize();
    const int32_t mode = model.drawMode == kRenderDefault ? defaultDrawMode : model.drawMode;
    // A large model's primitives are made room for once: grown by doubling
    // they would be held up to three times over while the list moves.
    if (mode != kRenderPoint && mode != kRenderSharpWire && mode != kRenderFineWire) {
        const size_t need = m_polygons.size() + visible;
        // Growing at least twofold keeps a run of small models from reallocating each time:
        // capacity 1000 and need 1200 reserve 2000. `visible` also counts disabled polygons, so it
        // is an upper bound.
        if (need > m_polygons.capacity()) m_polygons.reserve(std::max(need, m_polygons.capacity() * 2));
    }
    // Adds zero marks for this model's vertices and keeps those of earlier models.
    m_pointMarks.resize(m_vertices.size(), 0);
    for (size_t index = 0; index < model.polygons.size(); ++index) {
        ModelPolygon& polygon = model.polygons[index];
        if (!polygon.enabled || !polygon.visibleThisFrame) continue;
        // Cull sets this mark but does not clear it for polygons it rejects, so it is dropped once
        // read.
        polygon.visibleThisFrame = false;
        int32_t corners[4];
        bool behind = false;
        for (int32_t k = 0; k < polygon.vertexCount; ++k) {
            corners[k] = base + polygon.points[k];
            behind = behind || m_vertices[static_cast<size_t>(corners[k])].behind;
        }
        // Still needed after Cull, which tests no corners when culling is off and otherwise only
        // the first three, leaving out a quad's fourth.
        if (behind) continue;
        if (mode == kRenderPoint) {
            for (int32_t k = 0; k < polygon.vertexCount; ++k) {
                uint8_t& mark = m_pointMarks[static_cast<size_t>(corners[k])];
                if (mark) continue;
                mark = 1;
                PointPrimitive point;
                point.kind = kPrimitivePoint;
                point.model = &model;
                point.vertex = corners[k];
                point.depth = m_vertices[static_cast<size_t>(corners[k])].z;
                m_points.push_back(point);
            }
        } else if (mode == kRenderSharpWire || mode == kRenderFineWire) {
            for (int32_t k = 0; k < polygon.vertexCount; ++k) {
                // The modulo closes the outline from the last corner back to the first.
                const int32_t a = corners[k], b = corners[(k + 1) % polygon.vertexCount];
                // Neighbours may run a shared edge in opposite directions: 7 to 3 and 3 to 7 both
                // give 3 in the high half and 7 in the low, so the edge is emitted once.
                const uint64_t pair = uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b));
                if (!m_linePairs.insert(pair).second) continue;
                LinePrimitive line;
                line.kind = kPrimitiveLine;
                line.model = &model;
                line.vertices[0] = a;
                line.vertices[1] = b;
                line.depth = (m_vertices[static_cast<size_t>(a)].z + m_vertices[static_cast<size_t>(b)].z) / 2;
                m_lines.push_back(line);
            }
        } else {
            EmitPolygon(model, static_cast<int32_t>(index), mode, light, base);
        }
    }
}

void CModelInstance::EmitPolygon(CModel3D& model, int32_t polygonIndex, int32_t mode, const CVector3& light,
                                 int32_t base) {
    const ModelPolygon& polygon = model.polygons[static_cast<size_t>(polygonIndex)];
    if (polygon.vertexCount > 4)
        ThrowFatalError(10125, 810, 0, "Internal Error", "内部で不正な処理を行いました");
    const ModelSurface& surface = model.SurfaceOf(polygon);
    PolygonPrimitive primitive;
    primitive.kind = kPrimitivePolygon;
    primitive.model = &model;
    primitive.polygonIndex = polygonIndex;
    primitive.vertexCount = polygon.vertexCount;
    primitive.surfaceColour = surface.colour;
    const uint32_t alpha = PolygonAlpha(surface);
    double depth = 0;
    for (int32_t k = 0; k < polygon.vertexCount; ++k) {
        primitive.vertices[k] = base + polygon.points[k];
        depth += m_vertices[static_cast<size_t>(primitive.vertices[k])].z;
    }
    // The mean of the corners' undivided z: 1, 2, 3 and 6 give 3.
    primitive.depth = depth / polygon.vertexCount;
    if (mode == kRenderGlow) {
        for (int32_t k = 0; k < polygon.vertexCount; ++k) {
            const double t = Dot(m_vertices[static_cast<size_t>(primitive.vertices[k])].normal, light);
            primitive.vertexColours[k] = LitColour(t, model.twoSidedLighting, surface, lightColour, ambientColour);
        }
        if (polygon.vertexCount == 3) primitive.vertexColours[3] = primitive.vertexColours[2];
        // The colours are per corner in this mode, so only the alpha byte is filled in.
        primitive.flatColour = alpha << 24;
    } else {
        const uint32_t c = LitColour(Dot(polygon.normal, light), model.twoSidedLighting, surface, lightColour,
                                     ambientColour);
        // LitColour's top byte is the light's alpha; it is masked off to make room for the
        // polygon's own.
        primitive.flatColour = alpha << 24 | (c & 0xFFFFFFu);
    }
    primitive.textured = surface.hasTexture;
    if (primitive.textured) {
        primitive.picture = model.GetTexture(surface.textureIndex);
        // Without a picture `textured` stays true while `texels` stays -1, for which TexelsOf
        // answers zeros.
        if (primitive.picture) {
            const double width = primitive.picture->GetWidth(), height = primitive.picture->GetHeight();
            const ModelPolygonUv& fractions = model.UvOf(polygon);
            // An index rather than a pointer, because later polygons may make the list move.
            primitive.texels = static_cast<int32_t>(m_texels.size());
            PrimitiveTexels& texels = m_texels.emplace_back();
            for (int32_t k = 0; k < polygon.vertexCount; ++k) {
                // With width 256, u = 0.5 is texel 128, stored as 8388608.
                texels.u[k] = width * fractions.u[k] * 65536;
                texels.v[k] = height * fractions.v[k] * 65536;
            }
        }
    }
    m_polygons.push_back(primitive);
}

const PrimitiveTexels& CModelInstance::TexelsOf(const PolygonPrimitive& primitive) const {
    static const PrimitiveTexels kNone;
    const auto index = static_cast<size_t>(primitive.texels);
    // The reference into m_texels lasts only until the next preparation clears the list.
    return primitive.texels >= 0 && index < m_texels.size() ? m_texels[index] : kNone;
}

void CModelInstance::SortDrawList() {
    // The order, back to front, compares in turn: the sort depth (the sort
    // group's projected z, else the primitive's own depth; farther first);
    // the group (none first, then groups in the order their first primitive
    // was emitted); within one group the sort keys (element by element, a
    // prefix first); the primitive's own depth (farther first); and last
    // the emission order, polygons before lines before points. Primitives
    // of one model thus keep depth order, and the comparison is a total
    // order, which a back-to-front sort needs to be repeatable.
    // The emission order is the entry's last key, so that the order is
    // total and a sort in place (no second list of entries) keeps it.
    struct Entry {
        double depth;
        double own;
        const DrawPrimitive* primitive;
        int32_t group;
        uint32_t emitted;
    };
    std::vector<Entry> entries;
    entries.reserve(m_polygons.size() + m_lines.size() + m_points.size());
    std::unordered_map<const CSceneObject3D*, int32_t> groups;
    auto add = [&](const DrawPrimitive& p) {
        const CSceneObject3D* group = p.model->sortGroup;
        // Ranks start at 1 because 0 means no group; a group met again keeps its first rank.
        const int32_t rank = group ? groups.try_emplace(group, static_cast<int32_t>(groups.size()) + 1).first->second : 0;
        const double own = SortDepth(p.depth);
        // Members of a group at depth 50 with own depths 90 and 10 both sort at 50: after an
        // ungrouped primitive at 70, before one at 30.
        entries.push_back(Entry{group ? SortDepth(group->projectedPosition.z) : own, own, &p, rank,
                                static_cast<uint32_t>(entries.size())});
    };
    for (const PolygonPrimitive& p : m_polygons) add(p);
    for (const LinePrimitive& p : m_lines) add(p);
    for (const PointPrimitive& p : m_points) add(p);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.group != b.group) return a.group < b.group;
        if (a.group != 0) {
            const std::vector<int32_t>& keyA = a.primitive->model->sortKey;
            const std::vector<int32_t>& keyB = b.primitive->model->sortKey;
            // Key {1} comes before {1, 2}, and {1, 2} before {2}.
            if (keyA != keyB) return std::lexicographical_compare(keyA.begin(), keyA.end(), keyB.begin(), keyB.end());
        }
        if (a.own != b.own) return a.own > b.own;
        return a.emitted < b.emitted;
    });
    m_drawList.clear();
    m_drawList.reserve(entries.size());
    for (const Entry& e : entries) m_drawList.push_back(e.primitive);
}
