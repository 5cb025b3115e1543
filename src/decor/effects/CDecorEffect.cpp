/*
 * Hosts one screen effect in a rectangle of the decor tree and turns the tree's calls into calls
 * on that effect. Activate builds it from the factory found under the command's name; afterwards
 * StepActions feeds it time, PrepareDraw lets it apply that time and DrawSelf has it paint.
 * Drawing, visibility and hit testing share the placement from PaintState, so they agree on where
 * the decor is. The effect pointer is null before activation and after release, so the forwarding
 * methods test it first.
 */
#include "decor/effects/CDecorEffect.h"

#include "decor/CRectList.h"
#include "decor/effects/EffectSupport.h"
#include "graphics/draw/CDrawState.h"

#include <algorithm>
#include <cmath>

CDecorEffect::CDecorEffect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height,
                           const CCommand& effect, std::string scriptFolder)
    : CDecorNode(x, y, depth), m_command(effect), m_width(width), m_height(height),
      m_scriptFolder(std::move(scriptFolder)) {}

CDecorEffect::CDecorEffect(const CDecorEffect& other)
    : CDecorNode(other), m_command(other.m_command), m_width(other.m_width), m_height(other.m_height),
      m_scriptFolder(other.m_scriptFolder) {}

// Covers a decor deleted without a Release; after one the pointer is null and this does nothing.
CDecorEffect::~CDecorEffect() { DropEffect(); }

void CDecorEffect::DropEffect() {
    if (!m_effect) return;
    // The member is emptied before the effect's Release runs, so a nested call finds no effect and
    // cannot release it twice.
    std::unique_ptr<CScreenEffect> effect = std::move(m_effect);
    effect->Release();
}

CDecor* CDecorEffect::Clone() const { return new CDecorEffect(*this); }

void CDecorEffect::Activate() {
    // A second activation would otherwise leave the first effect's pictures
    // held for ever.
    DropEffect();
    CreateScreenEffect();
    const ScreenEffectFactory factory = FindScreenEffect(m_command.GetName());
    if (!factory) ThrowEffectInternal(kSourceEffectDecor, 96);
    std::unique_ptr<CScreenEffect> effect = factory(*this);
    // The command comes before Setup so that Setup can use it. The member is set only after Setup
    // returns: if that throws, the decor holds no half-built effect.
    effect->SetCommand(m_command);
    effect->Setup();
    m_effect = std::move(effect);
    ActivateDecor();
}

void CDecorEffect::Release() {
    DropEffect();
    CDecorNode::Release();
}

void CDecorEffect::PrepareDraw(const CDrawState& state) {
    CDecorNode::PrepareDraw(state);
    if (m_effect) m_effect->Step();
}

void CDecorEffect::Command(const CCommand& command) {
    if (m_effect) m_effect->Command(command);
}

void CDecorEffect::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecorEffect::GetDrawRect(CIntRect& rect) const { rect = CIntRect{0, 0, m_width, m_height}; }

CDrawState CDecorEffect::PaintState(const CDrawState& state) const {
    CDrawState result = ComposeLocal(state);
    return result;
}

bool CDecorEffect::IsDrawable(const CDrawState& state) const {
    if (!m_visible) return false;
    return PaintState(state).IsVisible();
}

bool CDecorEffect::IsActingTree(int32_t channel, bool respectSilent) const {
    // The effect counts as acting only on these two channels and only when silent decors are not
    // respected; otherwise the base class decides alone.
    if (!respectSilent && (channel == kChannelAny || channel == kChannelEnterExit) && m_effect &&
        m_effect->IsAnimated())
        return true;
    return CDecorNode::IsActingTree(channel, respectSilent);
}

bool CDecorEffect::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    // `force` overrides the hit mode but not visibility.
    if (!(force || m_hitMode != kHitNone) || !m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (!paint.IsVisible()) return false;
    InverseMapPoint(paint, paint.translateOnly, x, y);
    // Rounding down keeps a point at −0.2 outside, at −1, where a cast to int would move it to
    // pixel 0.
    x = std::floor(x);
    y = std::floor(y);
    const CRealRect area{0, 0, static_cast<double>(m_width), static_cast<double>(m_height)};
    if (force) return RectContainsPoint(area, x, y);
    switch (m_hitMode) {
    case kHitRect:
    case kHitDetail: return RectContainsPoint(area, x, y);
    case kHitEllipse: return EllipseContainsPoint(area, x, y);
    default: return false;
    }
}

void CDecorEffect::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    if (!m_effect) return;
    const CDrawState paint = PaintState(state);
    CIntRect rect{0, 0, m_width, m_height};
    paint.TransformRect(rect);
    rect = IntersectRect(rect, clip);
    m_effect->Draw(paint, target, rect, composition);
}

void CDecorEffect::StepActions(uint32_t milliseconds) {
    if (m_visible && m_effect) {
        // AddTime takes a signed count, so a larger value is capped at INT32_MAX instead of
        // turning negative. A hidden decor passes no time on, and its effect resumes where it
        // stopped.
        m_effect->AddTime(static_cast<int32_t>(std::min<uint32_t>(milliseconds, INT32_MAX)));
        if (m_effect->IsAnimated()) m_dirty = true;
    }
    CDecorNode::StepActions(milliseconds);
}

// The drawn rect lives in the parent's space: the marking maps it through
// the state afterwards.
void CDecorEffect::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    if (!IsDrawable(state)) return;
    CIntRect rect{0, 0, m_width, m_height};
    if (rect.IsEmpty()) return;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    MapRectBounds(rect, local, local.translateOnly);
    m_drawnRect = UnionRect(m_drawnRect, rect);
}
