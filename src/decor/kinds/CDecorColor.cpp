/*
 * Fills a rectangle with one colour and answers the questions a draw pass asks about it: bounds,
 * visibility, opacity and hits. Two states run through the code: the placement state carries the
 * transform and inherited opacity, and the paint state also multiplies in the colour's alpha.
 * While a transition is set, it takes over the bounds and the painting. The adaptive variant
 * replaces just the local transform, which reaches the rest through PlacementState.
 */
#include "decor/kinds/CDecorColor.h"

#include <typeinfo>

#include "script/runtime/CDecorAction.h"
#include "decor/kinds/KindHelpers.h"
#include "graphics/draw/BlendModes.h"
#include "graphics/draw/FillColor.h"
#include "script/runtime/CCodeNode.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {
// The gap between 1.0 and the next double; opacity must be closer to 1 than this to count as full.
constexpr double kEpsilon = 0x1p-52;
} // namespace

CDecorColor::CDecorColor(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                         int32_t blendMode)
    : CDecorNode(x, y, depth), m_colour(colour), m_blendMode(blendMode), m_width(width), m_height(height) {}

// The two setting objects are left out on purpose: their initialisers bind them to the new decor,
// while copied ones would still change the original.
CDecorColor::CDecorColor(const CDecorColor& other)
    : CDecorNode(other), m_colour(other.m_colour), m_blendMode(other.m_blendMode), m_width(other.m_width),
      m_height(other.m_height), m_noCover(other.m_noCover) {}

CDecorColor::~CDecorColor() {
    EndTransition();
    EndSlot(m_colorAction);
}

void CDecorColor::CBlend::Set(int32_t mode) {
    if (m_owner.m_blendMode == mode) return;
    m_owner.m_blendMode = mode;
    m_owner.m_dirty = true;
}

void CDecorColor::CColour::Set(const uint32_t* colour) {
    // A null colour becomes 0, which is fully transparent.
    const uint32_t value = colour ? *colour : 0;
    if (m_owner.m_colour == value) return;
    m_owner.m_colour = value;
    m_owner.m_dirty = true;
}

void CDecorColor::EndTransition() {
    if (!m_transition) return;
    // Moved out before End runs, so the decor already has no transition if End calls back into it,
    // and a nested EndTransition returns at once. The object is destroyed on return.
    std::unique_ptr<CDecorTransition> ended = std::move(m_transition);
    ended->End(*this);
}

void CDecorColor::Release() {
    EndTransition();
    EndSlot(m_colorAction);
    ReleaseNode();
}

CDecor* CDecorColor::Clone() const { return new CDecorColor(*this); }

void CDecorColor::SetSize(int32_t width, int32_t height) {
    if (width == m_width && height == m_height) return;
    Invalidate(nullptr, false);
    m_width = width;
    m_height = height;
    m_changed = true;
    m_dirty = true;
}

CDrawState CDecorColor::PlacementState(const CDrawState& state) const {
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    return ComposedState(state, local);
}

CDrawState CDecorColor::PaintState(const CDrawState& state) const {
    CDrawState result = PlacementState(state);
    // Alpha 128 under a placement opacity of 0.5 gives 0.5 x 128 / 255, about 0.25.
    result.opacity *= static_cast<double>(m_colour >> 24) / 255.0;
    return result;
}

void CDecorColor::PrepareDraw(const CDrawState& state) {
    CDecorNode::PrepareDraw(state);
    if (m_transition) m_transition->Prepare(PlacementState(state));
}

bool CDecorColor::ApplyCommand(const CCodeNode& command) {
    WakeTree();
    switch (static_cast<int32_t>(command.Kind())) {
    case kCommandTransition:
        // The old transition ends before the new one is made. If the command yields none, the
        // decor is simply left without one, and is still marked dirty.
        EndTransition();
        m_transition = command.MakeDecorTransition();
        if (m_transition) m_transition->Begin(*this);
        m_dirty = true;
        return false;
    case kCommandColor: StartInSlot(m_colorAction, command); return false;
    default: return CDecorNode::ApplyCommand(command);
    }
}

void CDecorColor::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecorColor::GetDrawRect(CIntRect& rect) const {
    if (m_transition) {
        m_transition->GetDrawRect(rect, m_width, m_height);
        return;
    }
    rect = CIntRect{0, 0, m_width, m_height};
    // A size such as 0 x 40 gives the default empty rectangle instead of one with a leftover
    // height.
    if (rect.IsEmpty()) rect = CIntRect();
}

bool CDecorColor::IsDrawable(const CDrawState& state) const {
    if (!m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (m_transition && !m_transition->Accepts(paint)) return false;
    return paint.IsVisible();
}

// True lets the decor count as hiding what lies behind it, so each doubtful case answers false.
bool CDecorColor::IsOpaque(const CDrawState& state) const {
    if (m_noCover || !m_visible) return false;
    if (m_width <= 31 && m_height <= 31) return false;
    // 40 x 25 is 1000 pixels and is refused, while 32 x 32 is 1024 and passes. The product is
    // taken in 64 bits because two large sides could overflow 32.
    if (static_cast<int64_t>(m_width) * m_height <= 1023) return false;
    const CDrawState paint = PaintState(state);
    // The colour's alpha is included here, so alpha 254 gives at most about 0.996 and is not
    // opaque.
    if (paint.IsRotated() || std::fabs(paint.opacity - 1.0) >= kEpsilon) return false;
    if (m_transition && !m_transition->CoversRect(CIntRect{0, 0, m_width, m_height}, paint)) return false;
    return BlendColorIsConstant(m_blendMode, m_colour);
}

// The drawn rect lives in the parent's space, like the shown rect.
void CDecorColor::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    UniteDrawRect(state);
}

bool CDecorColor::IsActing(int32_t channel) const {
    if (CDecorNode::IsActing(channel)) return true;
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    return (m_transition && m_transition->IsRunning()) || (m_colorAction && m_colorAction->IsRunning());
}

bool CDecorColor::IsActionStarted(int32_t channel) const {
    if (CDecorNode::IsActionStarted(channel)) return true;
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    return (m_transition && m_transition->IsStarted()) || (m_colorAction && m_colorAction->IsStarted());
}

// The longest part counts: 200 ms from the node, 500 from the transition and 300 from the colour
// action give 500.
uint32_t CDecorColor::GetRestActionTime(int32_t channel) const {
    uint32_t rest = CDecorNode::GetRestActionTime(channel);
    if (channel != kChannelAny && channel != kChannelEnterExit) return rest;
    if (m_transition) rest = std::max(rest, m_transition->GetRestTime());
    if (m_colorAction) rest = std::max(rest, m_colorAction->GetRestTime());
    return rest;
}

bool CDecorColor::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if (!(force || m_hitMode != kHitNone) || !m_visible) return false;
    const CDrawState paint = PlacementState(state);
    // Force overrides the hit mode but not visibility, and a colour with alpha 0 is not hit even
    // then.
    if (!paint.IsVisible() || (m_colour >> 24) == 0) return false;
    if (m_transition && !m_transition->Accepts(PaintState(state))) return false;
    InverseMapPoint(paint, paint.translateOnly, x, y);
    const CRealRect area{0, 0, static_cast<double>(m_width), static_cast<double>(m_height)};
    // A forced test uses the full rectangle, even when the hit mode is the ellipse.
    if (!force && m_hitMode == kHitEllipse) return EllipseContainsPoint(area, x, y);
    return RectContainsPoint(area, x, y);
}

void CDecorColor::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    // FillColor scales the colour's alpha by the opacity itself, so the state
    // keeps the placement opacity only.
    const CDrawState paint = PlacementState(state);
    if (m_transition) {
        m_transition->PaintColor(target, m_colour, paint, m_width, m_height, clip, m_blendMode, composition);
        return;
    }
    FillColor(target, paint, m_width, m_height, m_colour, m_blendMode, composition, &clip);
}

bool CDecorColor::GetSelfHitBox(const CDrawState& state, CIntRect& box) const {
    const std::type_info& type = typeid(*this);
    // Exact types are compared because a further subclass may override the hit test, and this box
    // would then not bound it.
    if (type != typeid(CDecorColor) && type != typeid(CDecorColorEx)) return false;
    const CDrawState paint = PlacementState(state);
    // An empty area may still hold its edge point: no box is known.
    if (m_width <= 0 || m_height <= 0) return false;
    box = CIntRect{0, 0, m_width, m_height};
    MapRectBounds(box, paint, paint.translateOnly);
    // An unmoved 10 x 10 rectangle gives -1, -1, 11, 11, so points on its edge stay inside the
    // box.
    box = CIntRect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    return true;
}

bool CDecorColor::IsAtRest() const {
    const std::type_info& type = typeid(*this);
    // Exact types again: a subclass could have activity of its own that these checks do not see.
    return (type == typeid(CDecorColor) || type == typeid(CDecorColorEx)) && IsNodeAtRest() && !m_transition &&
           !m_colorAction;
}

void CDecorColor::StepActions(uint32_t milliseconds) {
    CDecorNode::StepActions(milliseconds);
    if (m_transition) {
        CDecorTransition* stepping = m_transition.get();
        stepping->Step(milliseconds);
        // Step may end or replace the transition. The pointers are compared first, so a destroyed
        // one is not asked whether it finished and a new one is not ended in its place.
        if (m_transition.get() == stepping && stepping->IsFinished()) EndTransition();
    }
    if (m_colorAction) StepSlot(m_colorAction, milliseconds);
}

// ---- Adaptive ------------------------------------------------------------------

CDecorColorEx::CDecorColorEx(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                             int32_t blendMode, bool adaptiveH, bool adaptiveV, int32_t baseWidth,
                             int32_t baseHeight)
    : CDecorColor(x, y, depth, width, height, colour, blendMode),
      m_axes{adaptiveH, adaptiveV, baseWidth, baseHeight} {}

CDecor* CDecorColorEx::Clone() const { return new CDecorColorEx(*this); }

// Overriding this one step is enough: drawing, hit tests and opacity all obtain their transform
// through PlacementState. The current size is read on each call, so SetSize takes effect while the
// base size in the axes stays as constructed.
void CDecorColorEx::GetLocalTransformWithOrigin(CDrawState& state) const {
    int32_t width = 0, height = 0;
    GetSize(width, height);
    AdaptiveLocalTransform(*this, m_axes, width, height, state);
}
