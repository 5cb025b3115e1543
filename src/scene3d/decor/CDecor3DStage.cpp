// The 3-D stage: renders its scene when something below changed, draws the
// last render inside its view, and answers hit tests by picking.
#include "scene3d/decor/CDecor3DStage.h"

#include "decor/CRectList.h"

#include "scene3d/CModel3D.h"
#include "scene3d/decor/CNode3DCore.h"

#include <algorithm>
#include <cmath>

namespace {
// Compares exactly, without a tolerance, so the smallest change counts as a move. A NaN is unequal
// even to itself, so a state holding one makes PrepareDraw() render each time.
bool SameState(const CDrawState& a, const CDrawState& b) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (a.m[r][c] != b.m[r][c]) return false;
        }
    }
    return a.opacity == b.opacity;
}

int32_t ToInt(double v) {
    // NaN must go before the clamp, which would pass it on to a cast that is undefined for it. The
    // limits of about ±2^30 keep the cast in range and leave room for the one-pixel growth in
    // Render().
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1073741824.0, 1073741823.0));
}
} // namespace

CDecor3DStage::CDecor3DStage(int32_t depth, int32_t width, int32_t height, double screenX, double screenY)
    : CDecorNode(0, 0, depth), m_width(width), m_height(height), m_screenX(screenX), m_screenY(screenY) {}

// The render bookkeeping is not copied: the copy starts with m_redraw set and m_hasRendered false,
// so its first draw preparation renders.
CDecor3DStage::CDecor3DStage(const CDecor3DStage& other)
    : CDecorNode(other), m_width(other.m_width), m_height(other.m_height), m_screenX(other.m_screenX),
      m_screenY(other.m_screenY), m_light(other.m_light), m_camera(other.m_camera), m_target(other.m_target),
      m_orthographic(other.m_orthographic), m_renderMode(other.m_renderMode), m_near(other.m_near),
      m_far(other.m_far), m_fovY(other.m_fovY), m_aspect(other.m_aspect) {}

CDecor3DStage::~CDecor3DStage() {
    // The 3-D nodes take their objects out of the instance, which must
    // still exist then.
    ReleaseNode();
}

void CDecor3DStage::Activate() {
    m_instance.defaultDrawMode = m_renderMode;
    // Primitives of an earlier activation go, and the empty content rectangle keeps
    // AccumulateDrawnRect() from reporting an area before the first render.
    m_instance.ClearPrimitives();
    m_redraw = true;
    m_hasRendered = false;
    m_contentRect = CIntRect();
    ActivateDecor();
}

void CDecor3DStage::Release() {
    // The primitives point at scene objects, so they are dropped before the base releases the
    // nodes that hold those objects.
    m_instance.ClearPrimitives();
    CDecorNode::Release();
}

void CDecor3DStage::Update(uint32_t milliseconds) {
    CDecorNode::Update(milliseconds);
    // Scripts may ask where a node lies on the screen before the next render.
    m_instance.UpdateProjection();
}

void CDecor3DStage::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecor3DStage::GetLocalRect(CIntRect& rect) const { rect = CIntRect{0, 0, m_width, m_height}; }

// Only the opacity is passed on, as the stage's place on the screen enters through m_screenX and
// m_screenY when Render() sets the viewport.
void CDecor3DStage::GetLocalTransform(CDrawState& state) const {
    state = CDrawState();
    state.opacity = m_placement.opacity;
}

bool CDecor3DStage::IsDrawable(const CDrawState& state) const {
    return m_visible && ComposeLocal(state).IsVisible();
}

void CDecor3DStage::PrepareDraw(const CDrawState& state) {
    // The base goes first: a 3-D node prepared within it may change its model's alpha and request
    // a redraw, which the m_redraw test below must still see.
    CDecorNode::PrepareDraw(state);
    const CDrawState global = ComposeLocal(state);
    // A stage moved, turned or scaled on the screen renders again.
    if (!m_hasRendered || !SameState(global, m_rendered)) m_redraw = true;
    if (m_redraw) Render(global);
}

// When the child is missing, is no 3-D node or has no scene object, both outputs stay untouched
// and the caller's default stands. The position is read from the live object, so a running motion
// is followed.
void CDecor3DStage::TakeChildPosition(const char* name, CVector3& value, CVector3& copy) {
    auto found = m_children.find(name);
    if (found == m_children.end()) return;
    auto* node = dynamic_cast<CNode3DCore*>(found->second);
    if (!node || !node->GetSceneObject()) return;
    value = node->GetSceneObject()->position;
    if (value.x == copy.x && value.y == copy.y && value.z == copy.z) return;
    copy = value;
    m_dirty = true;
}

void CDecor3DStage::Render(const CDrawState& global) {
    // Cleared before the work starts, so a request arriving during the render would survive for
    // the next preparation.
    m_redraw = false;
    m_hasRendered = true;
    m_rendered = global;
    ++m_renderCount;
    // The view is centred before the draw state is applied: a width of 800 with m_screenX at 400
    // spans 0 to 800.
    CRealRect view{m_screenX - m_width / 2.0, m_screenY - m_height / 2.0, m_screenX + m_width / 2.0,
                   m_screenY + m_height / 2.0};
    global.TransformRectF(view);
    m_instance.ambientColour = 0xFF808080u;
    CVector3 light(-1, 1, -1);
    // Only this default is normalized; a "ParallelLight" child's position replaces it as it
    // stands.
    light.Normalize();
    CVector3 camera(0, 0, -1), target(0, 0, 0);
    TakeChildPosition("ParallelLight", light, m_light);
    TakeChildPosition("Camera", camera, m_camera);
    TakeChildPosition("Target", target, m_target);
    // An aspect of 0 means derive it from the size: 800 × 600 gives 1.333. A height of 0 yields 0
    // instead of dividing by zero.
    const double aspect = m_aspect != 0 ? m_aspect : (m_height != 0 ? static_cast<double>(m_width) / m_height : 0);
    m_instance.ClearPrimitives();
    m_instance.lightDirection = light;
    m_instance.lightColour = 0xFFFFFFFFu;
    m_instance.SetViewport(view.left, view.top, view.right - view.left, view.bottom - view.top);
    if (m_orthographic) {
        // The orthographic size is in the stage's own pixels; the scaling on the screen comes from
        // the transformed viewport above.
        m_instance.SetOrthographic(m_width, m_height, m_near, m_far);
    } else {
        m_instance.SetPerspective(m_near, m_far, m_fovY, aspect);
    }
    m_instance.LookAt(camera, target, CVector3(0, 1, 0));
    m_instance.Prepare();
    // The area drawn, in local coordinates, grown by a pixel for rounding.
    const CRealRect& bounds = m_instance.ScreenBounds();
    // Written as negated comparisons so that NaN bounds count as empty too.
    if (!(bounds.left < bounds.right) || !(bounds.top < bounds.bottom)) {
        m_contentRect = CIntRect();
    } else {
        // Rounded outwards to whole screen pixels before going back to local coordinates. With an
        // identity state, bounds from 10.3 to 20.2 become 10 to 21, and the growth below makes
        // them 9 to 22.
        CRealRect local{std::floor(bounds.left), std::floor(bounds.top), std::ceil(bounds.right),
                        std::ceil(bounds.bottom)};
        InvertDrawState(global).TransformRectF(local);
        m_contentRect = CIntRect{ToInt(std::floor(local.left + 0.5)) - 1, ToInt(std::floor(local.top + 0.5)) - 1,
                                 ToInt(std::floor(local.right + 0.5)) + 1, ToInt(std::floor(local.bottom + 0.5)) + 1};
    }
    // The old area and the new one are painted again.
    m_dirty = true;
}

void CDecor3DStage::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    if (!IsDrawable(state) || m_contentRect.IsEmpty()) return;
    // The state passed in only decides visibility; the rectangle goes through the stage's own
    // transform alone, not through those of its parents.
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    CIntRect rect = m_contentRect;
    local.TransformRect(rect);
    if (rect.IsEmpty()) return;
    // An empty rectangle is replaced, not joined, so its coordinates cannot widen the result.
    m_drawnRect = m_drawnRect.IsEmpty() ? rect : UnionRect(m_drawnRect, rect);
}

// Draws what the last Render() prepared, so PrepareDraw() has to run before it. Nothing is drawn
// outside the part of the view that lies in the clip.
void CDecor3DStage::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    CIntRect view{0, 0, m_width, m_height};
    ComposeLocal(state).TransformRect(view);
    view = IntersectRect(view, clip);
    if (view.IsEmpty()) return;
    m_instance.Render(target, view, composition);
}

// ---- Hit tests -------------------------------------------------------------------

CDecor* CDecor3DStage::PickOwner(double x, double y, const CDrawState& state, bool force) {
    // Forcing overrides the stage's hit mode but not its visibility.
    if ((!force && m_hitMode == kHitNone) || !m_visible) return nullptr;
    const CDrawState global = ComposeLocal(state);
    if (!global.IsVisible()) return nullptr;
    // Only what the view shows can be hit.
    CIntRect view{0, 0, m_width, m_height};
    global.TransformRect(view);
    if (!(x >= view.left && x < view.right && y >= view.top && y < view.bottom)) return nullptr;
    // A cheap rejection before the polygons are searched.
    if (!RectContainsPoint(m_instance.ScreenBounds(), x, y)) return nullptr;
    // Floor, not truncation, finds the pixel: -0.3 belongs to pixel -1, where a plain cast would
    // give 0.
    const PickResult picked =
        m_instance.Pick(ToInt(std::floor(x)), ToInt(std::floor(y)), force);
    // The owner can be null even for a picked model, since retiring an object clears it.
    return picked.model ? picked.model->owner : nullptr;
}

bool CDecor3DStage::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if ((!force && m_hitMode == kHitNone) || !m_visible || !ComposeLocal(state).IsVisible()) return false;
    const CRealRect& bounds = m_instance.ScreenBounds();
    // Rectangle and ellipse modes test the screen bounds of the last render; the remaining modes,
    // and a forced test, need a polygon under the point.
    if (!force && m_hitMode == kHitRect) return RectContainsPoint(bounds, x, y);
    if (!force && m_hitMode == kHitEllipse) return EllipseContainsPoint(bounds, x, y);
    return PickOwner(x, y, state, force) != nullptr;
}

bool CDecor3DStage::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    CDecor* owner = PickOwner(x, y, state, force);
    // The owner's own hit mode is checked even when the test is forced. On failure the name is
    // left unchanged.
    if (!owner || owner->GetHitMode() == kHitNone) return false;
    name = owner->GetFullName();
    return true;
}
