// The 3-D kinds that show a mesh: model files, coloured planes, pictures,
// snapshots, numbers and frame animations.
#include "scene3d/decor/CDecor3DKinds.h"

#include "core/SjisString.h"
#include "decor/CRenderList.h"
#include "decor/DecorErrors.h"
#include "engine/EngineServices.h"
#include "graphics/image/CImage.h"
#include "scene3d/CModel3D.h"
#include "scene3d/ModelFileReader.h"
#include "script/defs/CAnimationCache.h"
#include "script/defs/CAnimationDefinition.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Source numbers of the kinds' faults.
constexpr int kSource3DImage = 20129;
constexpr int kSource3DNumber = 20135;
constexpr int kSource3DSnapshot = 20139;

// Plane sides are kept within a range the projection handles.
double Side(double v) {
    // NaN is the one value unequal to itself, and std::clamp would let it through, so it becomes 0
    // here; infinities end at the limits.
    if (!(v == v)) return 0;
    return std::clamp(v, -1e9, 1e9);
}

CVector3 Vector(double x, double y, double z) { return CVector3(x, y, z); }
} // namespace

// ---- Mesh base -------------------------------------------------------------------

CDecor3DMesh::CDecor3DMesh(int32_t renderMode, int32_t blendMode, uint8_t sampling, bool hasBlend, bool hasSampling)
    : m_renderMode(renderMode), m_blendMode(blendMode), m_sampling(sampling), m_hasBlend(hasBlend),
      m_hasSampling(hasSampling) {}

// The two setting targets are left to their default initialisers, which bind them to this object.
// Copied member by member they would keep referring to the other decor, and a SetBlend on the copy
// would change the source.
CDecor3DMesh::CDecor3DMesh(const CDecor3DMesh& other)
    : CDecor3DNode(other), m_renderMode(other.m_renderMode), m_blendMode(other.m_blendMode),
      m_sampling(other.m_sampling), m_cull(other.m_cull), m_hasBlend(other.m_hasBlend),
      m_hasSampling(other.m_hasSampling) {}

// Kind 2 marks a CModel3D, which is what makes the cast valid. The result is null whenever the
// node has no scene object, so callers check it before writing.
CModel3D* CDecor3DMesh::GetModel() const {
    CSceneObject3D* object = GetSceneObject();
    return object && object->GetKind() == 2 ? static_cast<CModel3D*>(object) : nullptr;
}

// The member is kept for the next NewModel and the live model is changed at once. Setting the mode
// already in force asks for no redraw.
void CDecor3DMesh::CBlendTarget::Set(int32_t mode) {
    if (m_owner.m_blendMode == mode) return;
    m_owner.m_blendMode = mode;
    if (CModel3D* model = m_owner.GetModel()) model->blendMode = mode;
    m_owner.MarkRedraw();
}

// The flag is stored as 0 or 1, the form in which NewModel copies it into a model.
void CDecor3DMesh::CSamplingTarget::Set(bool smooth) {
    const uint8_t value = smooth ? 1 : 0;
    if (m_owner.m_sampling == value) return;
    m_owner.m_sampling = value;
    if (CModel3D* model = m_owner.GetModel()) model->sampling = value;
    m_owner.MarkRedraw();
}

// The settings are copied once, when the model is made. The plain setters of the class change only
// the members, so what they set reaches the screen with the next model. The owner pointer is not
// owning; it is cleared when the object is retired.
std::unique_ptr<CModel3D> CDecor3DMesh::NewModel() {
    auto model = std::make_unique<CModel3D>();
    model->owner = this;
    model->drawMode = m_renderMode;
    model->blendMode = m_blendMode;
    model->sampling = m_sampling;
    model->cullBackFaces = m_cull;
    return model;
}

// Appends four points and one polygon over them. In a model built only by this method polygon k
// owns points 4k to 4k+3, and PlaceQuad finds its points by that rule, so nothing else may add
// points to such a model.
void CDecor3DMesh::AddFacingQuad(CModel3D& model, const char* surfaceName, uint32_t colour, bool textured) {
    const auto base = static_cast<int32_t>(model.points.size());
    for (int k = 0; k < 4; ++k) model.AddPoint(0, 0, 0);
    // Quads with the same surface name share one surface: all the digit cells of a number use
    // "Image". The colour and texture flag of the first call therefore hold for the later ones.
    if (model.surfaceIndex.find(surfaceName) == model.surfaceIndex.end()) {
        ModelSurface& surface = model.surfaces[static_cast<size_t>(model.AddSurface(surfaceName))];
        surface.luminosity = 1;
        surface.diffuse = 1;
        surface.specular = 1;
        surface.colour = colour;
        surface.hasTexture = textured;
        surface.textureIndex = 0;
    }
    // The corners lie on one point until placed: the normal is set, not
    // computed.
    ModelPolygon* quad = model.AddQuad(base + 3, base + 2, base + 1, base);
    quad->surface = static_cast<uint16_t>(model.surfaceIndex[surfaceName]);
    // The quad lies in the z = 0 plane, so this normal stays right wherever PlaceQuad moves the
    // corners within that plane.
    quad->normal = Vector(0, 0, -1);
    for (int k = 0; k < 4; ++k) {
        ModelPoint& point = model.points[static_cast<size_t>(base + k)];
        point.normal = Vector(0, 0, -1);
        point.normalCount = 1;
    }
}

void CDecor3DMesh::PlaceQuad(CModel3D& model, int32_t quad, double left, double top, double right, double bottom,
                             double u0, double v0, double u1, double v1) {
    // Points 0..3 of the quad: (left, top), (right, top), (right, bottom),
    // (left, bottom) with "top" the smaller y; the polygon runs 3, 2, 1, 0,
    // so its first corner is the picture's top-left (largest y).
    const auto base = static_cast<size_t>(quad) * 4;
    // Only positions are written, so a quad can be placed again at any time without growing the
    // model; snapshots, numbers and animations depend on that.
    model.points[base].position = Vector(Side(left), Side(top), 0);
    model.points[base + 1].position = Vector(Side(right), Side(top), 0);
    model.points[base + 2].position = Vector(Side(right), Side(bottom), 0);
    model.points[base + 3].position = Vector(Side(left), Side(bottom), 0);
    ModelPolygon& polygon = model.polygons[static_cast<size_t>(quad)];
    // Corner k of the polygon is point 3 - k. For a 100 by 50 picture placed with top -50 and
    // bottom 0, corner 0 is point 3 at (0, 0) and takes (u0, v0), while corner 2 is point 1 at
    // (100, -50) and takes (u1, v1).
    const double us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    ModelPolygonUv& fractions = model.WritableUvOf(polygon);
    for (int k = 0; k < 4; ++k) {
        fractions.u[k] = us[k];
        fractions.v[k] = vs[k];
    }
}

// ---- Model -----------------------------------------------------------------------

std::unique_ptr<CSceneObject3D> CDecor3DModel::CreateSceneObject() {
    std::unique_ptr<CModel3D> model = NewModel();
    // A file that cannot be read leaves an empty model: nothing is shown.
    (void)ReadModelFile(m_path, *model);
    return model;
}

// Computes the box from the live model's points on each call. Without a model or points it is a
// zero box at the origin.
void CDecor3DModel::GetLocalBounds(CVector3& minimum, CVector3& maximum) const {
    minimum = CVector3();
    maximum = CVector3();
    const CModel3D* model = GetModel();
    if (!model || model->points.empty()) return;
    // Starting from the first point rather than from zero keeps the origin out of the box: points
    // at x = 5 and x = 8 give 5 to 8, not 0 to 8.
    minimum = maximum = model->points[0].position;
    for (const ModelPoint& point : model->points) {
        const CVector3& p = point.position;
        minimum = Vector(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
        maximum = Vector(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
    }
}

// ---- Color -----------------------------------------------------------------------

std::unique_ptr<CSceneObject3D> CDecor3DColor::CreateSceneObject() {
    std::unique_ptr<CModel3D> model = NewModel();
    model->twoSidedLighting = true;
    AddFacingQuad(*model, "Color", m_colour, false);
    // The halves put the node's origin in the middle: 200 by 100 spans x from -100 to 100 and y
    // from -50 to 50.
    const double w = m_width, h = m_height;
    PlaceQuad(*model, 0, -w / 2, -h / 2, w / 2, h / 2, 0, 0, 0.9999, 0.9999);
    return model;
}

// Worked out from the stored sizes alone, so the box is the same with or without a scene object.
void CDecor3DColor::GetLocalBounds(CVector3& minimum, CVector3& maximum) const {
    minimum = Vector(-m_width / 2.0, -m_height / 2.0, 0);
    maximum = Vector(m_width / 2.0, m_height / 2.0, 0);
}

// ---- Image -----------------------------------------------------------------------

void CDecor3DImage::SetSource(const CVariant& x, const CVariant& y, const CVariant& w, const CVariant& h) {
    // The settings are only stored. They are resolved against the picture's size in
    // CreateSceneObject, so a change shows at the next activation.
    m_sourceX = x;
    m_sourceY = y;
    m_sourceW = w;
    m_sourceH = h;
}

namespace {
// Turns one source setting into pixels: an int is taken as it is, a percent is a share of the
// given side, so 50 percent of 640 is 320. Any other type is a fault, and `line` tells the four
// calls apart in it.
double SourceValue(const CVariant& value, double size, int line) {
    if (value.GetCode() == kTypeInt) return value.GetInt();
    if (value.GetCode() == kTypePercent) return size * value.GetFloat() / 100;
    ThrowDecorInternal(kSource3DImage, line);
}
} // namespace

// Gets the picture, resolves the source rectangle against its size, then lays one quad of that
// size with the matching texture corners. AttachToStage calls this before it copies the pivot into
// the object, so the pivot set here takes effect at once.
std::unique_ptr<CSceneObject3D> CDecor3DImage::CreateSceneObject() {
    std::unique_ptr<CModel3D> model = NewModel();
    // A picture supplied by a derived kind wins over the path. An empty path is a fault only when
    // there is no such picture, which is how a snapshot does without a path.
    if (CImage* picture = GetSourcePicture()) {
        model->SetTexture(0, picture);
    } else {
        if (m_path.IsEmpty()) ThrowDecorInternal(kSource3DImage, 232);
        model->LoadTexture(0, m_path);
    }
    // The picture may still be missing after a load; both sides then count as 0, and so does each
    // percent setting.
    const CImage* picture = model->GetTexture(0);
    const double pw = picture ? picture->GetWidth() : 0, ph = picture ? picture->GetHeight() : 0;
    m_source.left = SourceValue(m_sourceX, pw, 402);
    m_source.top = SourceValue(m_sourceY, ph, 410);
    // Right and bottom are the left and top plus a size. With x at 25 percent and w at 50 percent
    // of a picture 640 wide, left is 160, right is 480, and the texture runs from 0.25 to 0.7499.
    m_source.right = m_source.left + SourceValue(m_sourceW, pw, 418);
    m_source.bottom = m_source.top + SourceValue(m_sourceH, ph, 426);
    // The plane gets whole sides while m_source keeps the fraction: 12.5 percent of 100 pixels
    // gives a source width of 12.5 and a plane 12 wide.
    const double w = Side(std::trunc(m_source.right - m_source.left));
    const double h = Side(std::trunc(m_source.bottom - m_source.top));
    // The pivot is the middle of the plane: for 100 by 50 it is (50, -25), as the plane hangs
    // below the origin.
    m_pivot = Vector(w / 2, -h / 2, 0);
    AddFacingQuad(*model, "Image", 0xFFFFFFFFu, true);
    if (pw > 0 && ph > 0) {
        // The small amount taken off the far corners keeps the texture coordinates just inside the
        // source rectangle instead of on the edge shared with the next pixels.
        PlaceQuad(*model, 0, 0, -h, w, 0, m_source.left / pw, m_source.top / ph, m_source.right / pw - 0.0001,
                  m_source.bottom / ph - 0.0001);
    } else {
        // Without a picture there is nothing to map: the plane is not drawn.
        PlaceQuad(*model, 0, 0, -h, w, 0, 0, 0, 0, 0);
        model->polygons[0].enabled = false;
    }
    return model;
}

// The box is zero until there is a model with a texture, since m_source says nothing useful about
// the plane without a picture.
void CDecor3DImage::GetLocalBounds(CVector3& minimum, CVector3& maximum) const {
    minimum = CVector3();
    maximum = CVector3();
    const CModel3D* model = GetModel();
    if (!model || !model->GetTexture(0)) return;
    // "Top" is the picture's top edge at y = 0, "Bottom" its lower edge.
    maximum = Vector(m_source.right - m_source.left, -(m_source.bottom - m_source.top), 0);
}

// ---- Snapshot --------------------------------------------------------------------

CDecor3DSnapshot::~CDecor3DSnapshot() {
    // The model points at the picture: it goes first.
    DetachSceneObject();
    m_picture.reset();
}

// Each activation starts again from a transparent picture of one pixel, so an earlier snapshot is
// not carried over. The picture must be in m_picture before ActivateNode3D runs: that call builds
// the model, and without a source picture the empty path would be a fault.
void CDecor3DSnapshot::Activate() {
    auto picture = std::make_unique<CImage>();
    if (picture->Create(1, 1) == CImage::kCreateOk) {
        picture->FillRect(0);
        picture->SetAlphaSignificant(true);
    }
    // A retired model keeps pointing at the old picture, but nothing reads
    // it: it is neither picked nor drawn before the stage prepares again.
    DetachSceneObject();
    m_picture = std::move(picture);
    ActivateNode3D();
}

// The object is detached while the picture it refers to still exists. ReleaseNode3D detaches once
// more, which does nothing when there is no object.
void CDecor3DSnapshot::Release() {
    DetachSceneObject();
    m_picture.reset();
    ReleaseNode3D();
}

// Names other than "Snapshot" are ignored without a fault.
void CDecor3DSnapshot::Command(const CCommand& command) {
    if (command.GetName() != "Snapshot") return;
    std::string target, select;
    const COffScreenSetting& screen = GetOffScreenSetting();
    // These are the values in force for parameters the command leaves out: an area of the
    // off-screen size starting at (0, 0), with an empty target and an empty selection.
    int32_t x = 0, y = 0, w = screen.OffScreenWidth, h = screen.OffScreenHeight;
    GetParams(command, {ParamString("target", target), ParamString("select", select), ParamInt("x", x),
                        ParamInt("y", y), ParamInt("w", w), ParamInt("h", h)});
    TakeSnapshot(x, y, w, h, target, select);
}

// Draws the target subtree into a separate picture, puts the result into m_picture and fits the
// plane to it. Each fault is thrown before m_picture is touched, so a failed command leaves the
// earlier snapshot as it was.
void CDecor3DSnapshot::TakeSnapshot(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& target,
                                    const std::string& select) {
    // The size is checked before anything is allocated.
    if (w <= 0 || h <= 0 || w > CImage::kMaxSide || h > CImage::kMaxSide ||
        static_cast<size_t>(w) * static_cast<size_t>(h) * 4 > CImage::kMaxBytes)
        ThrowDecorInternal(kSource3DSnapshot, 160);
    CDecor* decor = nullptr;
    if (target.empty()) {
        // An empty target means the host's root decor. Without a host or root nothing is drawn,
        // and the result is a fully transparent picture of the requested size.
        decor = m_host ? m_host->GetRootDecor() : nullptr;
    } else {
        // A named target is looked up from base decor 4, and from base decor 2 only if the first
        // does not exist. A path that leads nowhere is a fault, unlike a missing root.
        CDecor* base = GetBaseDecor(4);
        if (!base) base = GetBaseDecor(2);
        decor = base ? base->FindByPath(target) : nullptr;
        if (!decor) ThrowDecorInternal(kSource3DSnapshot, 185);
    }
    // Drawn into a picture of its own: the model may show the old picture
    // in the subtree being captured.
    auto capture = std::make_unique<CImage>();
    if (capture->Create(w, h) != CImage::kCreateOk) ThrowDecorInternal(kSource3DSnapshot, 160);
    capture->FillRect(0);
    capture->SetAlphaSignificant(true);
    if (decor) {
        // The subtree is brought up to date before its draws are collected; in this pass a decor
        // settles what it shows, as the 3-D nodes do with their alpha and animation frame. The
        // default state keeps what lies above the target out of it.
        decor->PrepareDraw(CDrawState());
        CRenderList list;
        list.AddOpenRect(CIntRect{0, 0, w, h});
        // Shifting by the negated corner makes (x, y) the top-left pixel of the picture: with x =
        // 100, something at 120 lands in column 20.
        CTransformBlock placement(-x, -y, 1.0, 1.0, 1.0, 0.0);
        CDrawState state = placement.GetDrawState();
        if (select.empty()) {
            // From version 600 on the inverse of the target's own transform is folded in, so that
            // its own placement cancels out and the area is measured from the target itself. Lower
            // versions keep that placement.
            if (m_version >= 600) {
                CDrawState local;
                decor->GetLocalTransform(local);
                state.Compose(InvertDrawState(local));
            }
            decor->CollectDraws(state, list, nullptr);
        } else {
            // With a selection only the direct children whose names are listed are drawn, each
            // with its subtree. The target's own drawing is left out, and its transform is not
            // added to the state.
            const std::vector<std::string> names = SjisSplit(select, ',');
            const std::vector<CDecor*>& children = decor->GetDrawList();
            // The list is a live reference walked from its last entry to its first. The size is
            // checked again in each round, so an index that has dropped out of a shorter list is
            // skipped.
            for (size_t i = children.size(); i-- > 0;) {
                if (i >= children.size()) continue;
                const std::string name = decor->GetChildName(children[i]);
                if (std::find(names.begin(), names.end(), name) != names.end())
                    children[i]->CollectDraws(state, list, nullptr);
            }
        }
        list.DrawAll(*capture, 3);
    }
    // With an unchanged size the pixels are copied row by row into the existing picture, which
    // keeps its address for anything that points at it. Otherwise the new picture takes its place,
    // and the model has to be pointed at it before its texture is next read.
    if (m_picture && m_picture->GetWidth() == w && m_picture->GetHeight() == h) {
        for (int32_t row = 0; row < h; ++row) std::copy_n(capture->GetRow(row), w, m_picture->GetRow(row));
        m_picture->SetAlphaSignificant(true);
    } else {
        m_picture = std::move(capture);
    }
    // Without a model only the picture is updated.
    CModel3D* model = GetModel();
    if (!model) return;
    model->SetTexture(0, m_picture.get());
    // The polygon may have been disabled when the model was built without a usable picture; there
    // is one now.
    model->polygons[0].enabled = true;
    // The plane takes one unit per pixel with its top-left corner on the origin: 640 by 480 spans
    // x from 0 to 640 and y from -480 to 0, and its pivot is (320, -240).
    PlaceQuad(*model, 0, 0, -h, w, 0, 0, 0, 0.9999, 0.9999);
    SetOrigin3D(Vector(w / 2.0, -h / 2.0, 0));
    // SetOrigin3D writes to the live object only, so the member is brought into line here.
    m_pivot = Vector(w / 2.0, -h / 2.0, 0);
    MarkRedraw();
}

// ---- Number ----------------------------------------------------------------------

namespace {
// An int is used as given and "Auto" yields the side derived from the picture. Any other string or
// type is a fault, with `line` telling width from height.
int32_t CellSide(const CVariant& setting, int32_t automatic, int line) {
    if (setting.GetCode() == kTypeInt) return setting.GetInt();
    if (setting.GetCode() == kTypeString && setting.GetString() == "Auto") return automatic;
    ThrowDecorInternal(kSource3DNumber, line);
}
} // namespace

// SetValue must come last: it arranges the quads of the model that ActivateNode3D has just made,
// and without a model it would only store the number.
void CDecor3DNumber::Activate() {
    if (!m_loaded) LoadResources();
    ActivateNode3D();
    SetValue(m_value);
}

void CDecor3DNumber::Command(const CCommand& command) {
    if (command.GetName() != "SetValue") return;
    int32_t value = 0;
    GetParams(command, {ParamInt("value", value)});
    SetValue(value);
}

// Builds one quad for each digit slot, all on the same picture. The number of slots is fixed here
// until the next activation; SetValue only moves the quads and turns them on or off.
std::unique_ptr<CSceneObject3D> CDecor3DNumber::CreateSceneObject() {
    std::unique_ptr<CModel3D> model = NewModel();
    // Without a picture named the number shows nothing, without asking.
    if (!m_path.IsEmpty()) model->LoadTexture(0, m_path);
    const CImage* picture = model->GetTexture(0);
    const int32_t pw = picture ? picture->GetWidth() : 0, ph = picture ? picture->GetHeight() : 0;
    // An automatic cell is a tenth of the picture's width, as the ten digits lie side by side, and
    // its full height. A picture 320 by 48 gives cells of 32 by 48; the division drops a
    // remainder.
    m_cellW = CellSide(m_cellWSetting, pw / 10, 250);
    m_cellH = CellSide(m_cellHSetting, ph, 256);
    // A negative digit count gives no slots at all, and a huge one is cut to the limit.
    const int32_t slots = std::clamp(m_digits, 0, kMaxDigits);
    for (int32_t k = 0; k < slots; ++k) {
        AddFacingQuad(*model, "Image", 0xFFFFFFFFu, true);
        const double u1 = pw > 0 ? static_cast<double>(m_cellW) / pw - 0.0001 : 0;
        // Top 0 and bottom m_cellH put the cells above the origin, from y = 0 to the cell height.
        // This first layout shows the digit 0 in each cell and lasts until SetValue places them.
        PlaceQuad(*model, k, static_cast<double>(k) * m_cellW, 0, static_cast<double>(k + 1) * m_cellW, m_cellH, 0,
                  0, u1, 0.9999);
        // Without a picture there is nothing to map: no cell is drawn.
        model->polygons[static_cast<size_t>(k)].enabled = pw > 0 && ph > 0;
    }
    return model;
}

// Stores the value, then fills the slots from the last to the first with its decimal digits. A
// value with more digits than slots loses its leading ones: 1234 in three slots reads 234.
void CDecor3DNumber::SetValue(int32_t value) {
    m_value = value;
    CModel3D* model = GetModel();
    if (!model) return;
    const CImage* picture = model->GetTexture(0);
    const int32_t pw = picture ? picture->GetWidth() : 0;
    // A negative value shows the digits of its magnitude.
    int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    // Counts the decimal digits: 0 has one, 1234 has four. The magnitude is held in 64 bits
    // because that of the lowest int32_t does not fit in 32.
    int64_t n = 1;
    for (int64_t rest = magnitude; rest >= 10; rest /= 10) ++n;
    const int64_t slots = static_cast<int64_t>(model->polygons.size());
    // The distance from one cell to the next; a negative spacing makes the cells overlap.
    const int64_t step = static_cast<int64_t>(m_cellW) + m_spacing;
    int64_t d = magnitude;
    for (int64_t i = slots - 1; i >= 0; --i) {
        ModelPolygon& polygon = model->polygons[static_cast<size_t>(i)];
        // A slot is shown while digits are left. The last one is always shown, so that 0 reads
        // "0", and filling shows the leading zeros as well. A slot that is not shown is disabled
        // and keeps its old place.
        const bool shown = d != 0 || i == slots - 1 || m_fill;
        polygon.enabled = shown && pw > 0;
        if (shown) {
            int64_t x;
            // Each slot keeps its fixed place, so the last digit is always at the right end.
            // Filling uses every slot, which is why the alignment no longer matters then.
            if (m_fill || m_align == kAlignRight) {
                x = i * step;
            } else if (m_align == kAlignCenter) {
                // Moves the digits to the left end, then back by half the unused width. With 5
                // slots, 3 digits and a step of 10, slots 2, 3 and 4 first get 0, 10 and 20, then
                // 10 is added: 10, 20 and 30.
                x = (i + n - slots) * step - (step * (n - slots)) / 2;
            } else {
                // The first digit shown starts at 0: with 5 slots, 3 digits and a step of 10 the
                // cells lie at 0, 10 and 20.
                x = (i + n - slots) * step;
            }
            const int64_t k = d % 10;
            // Digit k takes cell k of the picture. With cells 32 wide in a picture of 320, the
            // digit 7 runs from 224 / 320 = 0.7 to 256 / 320 - 0.0001 = 0.7999.
            const double u0 = pw > 0 ? static_cast<double>(k * m_cellW) / pw : 0;
            const double u1 = pw > 0 ? static_cast<double>(m_cellW * (k + 1)) / pw - 0.0001 : 0;
            PlaceQuad(*model, static_cast<int32_t>(i), static_cast<double>(x), 0, static_cast<double>(x + m_cellW),
                      m_cellH, u0, 0, u1, 0.9999);
        }
        d /= 10;
    }
    MarkRedraw();
}

// ---- Animation -------------------------------------------------------------------

CDecor3DAnimation::CDecor3DAnimation(const CDecor3DAnimation& other)
    : CDecor3DMesh(other), m_path(other.m_path), m_interval(other.m_interval), m_loop(other.m_loop) {}

CDecor3DAnimation::~CDecor3DAnimation() {
    DetachSceneObject();
    ReleaseDefinition();
}

// Gives back the one reference that CreateSceneObject acquired, under the same path. The null
// check lets the destructor, Release and a new activation all call it without releasing twice, and
// a copy starts with no definition to give back.
void CDecor3DAnimation::ReleaseDefinition() {
    if (!m_definition) return;
    m_definition = nullptr;
    GetAnimationCache().Release(m_path);
}

void CDecor3DAnimation::Activate() {
    m_finished = false;
    // No frame has the number -1, so the first UpdateFrame shows its frame even if that is frame
    // 0.
    m_frame = -1;
    ActivateNode3D();
}

// Once the definition is gone the frame count is 0, so UpdateFrame stops before it could reach
// ShowFrame, which needs the definition.
void CDecor3DAnimation::Release() {
    ReleaseDefinition();
    ReleaseNode3D();
}

std::unique_ptr<CSceneObject3D> CDecor3DAnimation::CreateSceneObject() {
    // A reference from an earlier activation is given back first, so the decor holds at most one.
    ReleaseDefinition();
    m_definition = GetAnimationCache().Acquire(m_path, m_version);
    std::unique_ptr<CModel3D> model = NewModel();
    AddFacingQuad(*model, "Image", 0xFFFFFFFFu, true);
    // The quad has no size until the first ShowFrame gives it the frame's picture and place.
    PlaceQuad(*model, 0, 0, 0, 0, 0, 0, 0, 0.9999, 0.9999);
    m_scale.y *= 1.4142135623730951;
    return model;
}

void CDecor3DAnimation::Update(uint32_t milliseconds) {
    CDecor3DMesh::Update(milliseconds);
    // Time counts only while the decor is visible, and it stops at the highest value instead of
    // wrapping round, which would throw the animation back to its start.
    if (m_visible) m_elapsed = m_elapsed > UINT32_MAX - milliseconds ? UINT32_MAX : m_elapsed + milliseconds;
}

// The frame is chosen just before the base prepares the model, so the frame drawn matches the time
// counted so far, however many updates came between two draws.
void CDecor3DAnimation::PrepareDraw(const CDrawState& state) {
    if (m_visible) UpdateFrame();
    CDecor3DMesh::PrepareDraw(state);
}

// A missing definition and a missing action "Main" both count as no frames, which the callers
// treat as nothing to play.
int32_t CDecor3DAnimation::FrameCount() const {
    if (!m_definition) return 0;
    const CAnimationAction* main = m_definition->FindAction("Main");
    return main ? static_cast<int32_t>(main->items.size()) : 0;
}

void CDecor3DAnimation::UpdateFrame() {
    const int32_t count = FrameCount();
    if (m_finished || count == 0 || !GetModel()) return;
    // A run-time interval of 0 or less plays one frame per millisecond.
    const uint32_t interval = static_cast<uint32_t>(std::max(m_interval, 1));
    // With 4 frames of 100 ms, 250 ms gives frame 2. At 950 ms the quotient is 9: a loop shows 9 %
    // 4 = 1, a single run stays on frame 3 and is finished.
    uint32_t f = m_elapsed / interval;
    if (f >= static_cast<uint32_t>(count)) {
        if (m_loop) {
            f %= static_cast<uint32_t>(count);
        } else {
            m_finished = true;
            f = static_cast<uint32_t>(count - 1);
        }
    }
    // While the frame stays the same its picture is not loaded again and no redraw is requested.
    if (static_cast<int32_t>(f) == m_frame) return;
    m_frame = static_cast<int32_t>(f);
    ShowFrame(m_frame);
    MarkRedraw();
}

// Called from UpdateFrame only, which has made sure that the model and the action exist and that
// the frame is in range; none of this is checked again here.
void CDecor3DAnimation::ShowFrame(int32_t frame) {
    CModel3D* model = GetModel();
    const CAnimationAction* main = m_definition->FindAction("Main");
    const CAnimationItem* item = main->items[static_cast<size_t>(frame)].get();
    const CAnimationImage* image = nullptr;
    // Only items of kind 1 name an image. An empty entry and other kinds leave the pointer null.
    if (item && item->GetKind() == 1) image = m_definition->FindImage(static_cast<const CAnimationImageItem*>(item)->image);
    // A frame naming an image the definition lacks shows nothing, as a
    // frame of another kind does.
    if (image) {
        model->LoadTexture(0, image->path);
        if (const CImage* picture = model->GetTexture(0)) {
            const double w = picture->GetWidth(), h = picture->GetHeight();
            const double ox = image->originX, oy = image->originY;
            // Puts the image's origin point on the node's origin, with y running upwards. An image
            // of 100 by 80 with its origin at (50, 80) spans x from -50 to 50 and y from 0 to 80.
            PlaceQuad(*model, 0, -ox, oy - h, w - ox, oy, 0, 0, 0.9999, 0.9999);
            model->polygons[0].enabled = w > 0 && h > 0;
            return;
        }
    }
    // Also reached when the image is known but its picture did not load. Dropping the texture
    // keeps the previous frame's picture from staying on the model.
    model->ReleaseTexture(0);
    PlaceQuad(*model, 0, 0, 0, 0, 0, 0, 0, 0.9999, 0.9999);
    model->polygons[0].enabled = false;
}

bool CDecor3DAnimation::PlaysOn() const {
    if (!m_visible) return false;
    if (m_loop) return true;
    // The product is taken in 64 bits, as frames times interval may exceed 32. The time is
    // compared as well as m_finished, because that flag is set only when a frame is next prepared.
    const int64_t total = static_cast<int64_t>(FrameCount()) * std::max(m_interval, 1);
    return total > 0 && !m_finished && m_elapsed < total;
}

// Playing counts as an action of the enter/exit channel, so a wait on it or on any channel lasts
// until a single run has ended.
bool CDecor3DAnimation::IsActing(int32_t channel) const {
    if (CDecor3DMesh::IsActing(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && PlaysOn();
}

// There is no separate moment of starting: an animation that plays counts as started.
bool CDecor3DAnimation::IsActionStarted(int32_t channel) const {
    if (CDecor3DMesh::IsActionStarted(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && PlaysOn();
}

uint32_t CDecor3DAnimation::GetRestActionTime(int32_t channel) const {
    uint32_t rest = CDecor3DMesh::GetRestActionTime(channel);
    if (channel != kChannelAny && channel != kChannelEnterExit) return rest;
    if (m_loop) return kEndlessActionTime;
    if (m_finished) return rest;
    // 4 frames of 100 ms with 250 ms gone leave 150 ms. Once the time has passed the end the
    // difference is zero or negative, and the time of the base stands.
    const int64_t left = static_cast<int64_t>(FrameCount()) * std::max(m_interval, 1) - m_elapsed;
    if (left > static_cast<int64_t>(rest)) rest = static_cast<uint32_t>(std::min<int64_t>(left, UINT32_MAX - 1));
    return rest;
}
