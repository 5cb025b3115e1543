/*
 * Lays out and renders a speech balloon around a child text. Layout copies the text prototype into
 * the child "Text", measures it and derives the picture size and text position; BuildPicture then
 * makes the outline and draws it into the picture. Layout runs once per object, while the picture
 * can be dropped by Release and built again on demand. Both steps share the stored seed, so the
 * random details of the shape can be repeated. Hit tests, the content rectangle and drawing work
 * from the size, outline and picture these two steps leave behind.
 */
#include "balloon/decor/CDecorBalloon.h"

#include "balloon/render/BalloonPicture.h"
#include "core/ErrorBox.h"
#include "platform/PlatformTime.h"
#include "script/runtime/CDecorAction.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/DecorPaths.h"
#include "text/decor/CDecorText.h"

#include <algorithm>
#include <cmath>

bool DeferResourceLoading = false;

namespace {
int32_t ClockSeed() { return static_cast<int32_t>(PlatformGetMonotonicNs() % 1000); }
// Shared by all balloons and read at layout, so a change affects only balloons not yet laid out.
int32_t (*g_seedSource)() = &ClockSeed;

[[noreturn]] void InternalFault(int line) {
    ThrowFatalError(kBalloonDecorFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

// A null source brings back the clock, so the pointer can be called without a check.
void SetBalloonSeedSource(int32_t (*source)()) { g_seedSource = source ? source : &ClockSeed; }

CDecorBalloon::CDecorBalloon(int32_t depth, int32_t width, int32_t height, bool widthAuto, bool heightAuto,
                             const CCommand& shape, int32_t tailAngle, bool hasTail, int32_t effect,
                             uint32_t rimColor, uint32_t bodyColor, int32_t blendMode, bool smooth,
                             const std::string& text)
    : CDecorSurface(0, 0, depth, blendMode, smooth), m_shape(shape), m_effect(effect), m_bodyColor(bodyColor),
      m_rimColor(rimColor), m_widthAuto(widthAuto), m_heightAuto(heightAuto), m_width(width), m_height(height),
      m_hasTail(hasTail), m_tailAngle(tailAngle),
      m_textPrototype(std::make_unique<CDecorText>(0, 0, 1, 0, 0, text)) {
    if (width < 0) InternalFault(42);
    if (height < 0) InternalFault(43);
}

// The seed goes along with its flag: a given seed makes the copy look the same, while an unseeded
// copy takes a new one at its own layout. The prototype is cloned, so later changes to one
// balloon's text settings do not reach the other.
CDecorBalloon::CDecorBalloon(const CDecorBalloon& other)
    : CDecorSurface(other), m_shape(other.m_shape), m_effect(other.m_effect), m_bodyColor(other.m_bodyColor),
      m_rimColor(other.m_rimColor), m_widthAuto(other.m_widthAuto), m_heightAuto(other.m_heightAuto),
      m_width(other.m_width), m_height(other.m_height), m_hasTail(other.m_hasTail), m_margin(other.m_margin),
      m_tailAngle(other.m_tailAngle), m_seedGiven(other.m_seedGiven), m_seed(other.m_seed),
      m_textPrototype(std::make_unique<CDecorText>(*other.m_textPrototype)), m_textEnter(other.m_textEnter),
      m_ownPadding(other.m_ownPadding) {}

CDecorBalloon::~CDecorBalloon() {
    m_picture.Free();
    m_outline = CBalloonOutline();
}

void CDecorBalloon::SetTextPrototype(std::unique_ptr<CDecorText> prototype) {
    // A null prototype is ignored and the old one stays, because Layout and the copy constructor
    // dereference it unchecked.
    if (prototype) m_textPrototype = std::move(prototype);
}

void CDecorBalloon::SetBalloonPadding(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    // The arguments come as left, right, top, bottom, but the structure is filled as left, top,
    // right, bottom.
    m_ownPadding = {left, top, right, bottom};
}

// ---- Life cycle ---------------------------------------------------------------

void CDecorBalloon::LoadResources() {
    // A balloon lays itself out once: a second layout would attach a second
    // child "Text". Later requests only build the picture.
    if (!m_laidOut) {
        m_laidOut = true;
        Layout();
    }
    BuildPicture();
}

void CDecorBalloon::Activate() {
    if (!m_laidOut) {
        m_laidOut = true;
        Layout();
        // When deferred, the size and the text position are already known here; GetPicture,
        // GetContentRect or LoadResources builds the picture later.
        if (!DeferResourceLoading) BuildPicture();
    }
    if (CScriptHost* host = GetHost()) {
        m_tempoGroup = host->GetTempoGroup();
        // The group keeps a plain pointer to this balloon, which Destroy has to take out again.
        if (m_tempoGroup) m_tempoGroup->Members().push_back(this);
    }
    ActivateDecor();
}

void CDecorBalloon::Destroy() {
    // Must happen before the group pointer is cleared, or the group would go on holding a pointer
    // to a destroyed balloon.
    if (m_tempoGroup) std::erase(m_tempoGroup->Members(), static_cast<CDecor*>(this));
    m_tempoGroup = nullptr;
    CDecorSurface::Destroy();
}

// Drops only what BuildPicture can make again. The layout flag, picture size, seed and child text
// stay, so the next request rebuilds the picture without a second layout.
void CDecorBalloon::Release() {
    m_outline = CBalloonOutline();
    m_picture.Free();
    m_pictureBuilt = false;
    CDecorSurface::Release();
}

void CDecorBalloon::Layout() {
    m_shapeId = LookupBalloonShape(m_shape.GetName());
    // The drawn seed is stored, not just used, since BuildPicture starts from it again.
    if (!m_seedGiven) m_seed = g_seedSource();
    m_random.Seed(static_cast<uint32_t>(m_seed));

    // Works on a copy, so the size settings changed below leave the prototype as it was given.
    auto* text = new CDecorText(*m_textPrototype);
    AddChild("Text", text);
    // The words size themselves; the balloon fits around them.
    text->fixedWrap = false;
    text->alignToBox = false;
    text->width = 0;
    text->height = 0;
    text->Activate();
    // Read after the text is activated with zero size and no fixed wrap, so the rectangle reflects
    // the words and not a preset box.
    const CIntRect& box = text->GetLayoutRect();
    CBalloonFitRequest request;
    request.shapeId = m_shapeId;
    request.version = GetVersion();
    request.margin = m_margin;
    request.widthAuto = m_widthAuto, request.heightAuto = m_heightAuto;
    request.width = m_width, request.height = m_height;
    request.own = m_ownPadding;
    const CBalloonFit fit = FitBalloonToText(request, box.right - box.left, box.bottom - box.top);
    m_pictureWidth = fit.width;
    m_pictureHeight = fit.height;
    text->SetPosition(fit.textX, fit.textY);
}

void CDecorBalloon::BuildPicture() {
    if (m_pictureBuilt) return;
    // Set before the work, so a balloon with an empty picture size is not tried again on every
    // request; only Release clears it.
    m_pictureBuilt = true;
    if (m_pictureWidth < 1 || m_pictureHeight < 1) return;
    const CBalloonPictureStyle style{m_shapeId, m_effect, m_bodyColor, m_rimColor};
    // Refused before the outline, which costs in proportion to the size too.
    if (m_shapeId != 1 && !BalloonPictureFits(m_pictureWidth, m_pictureHeight, style))
        ThrowFatalError(kBalloonDecorFile, 691, CImage::kCreateTooLarge, "Graphic Error",
                        "グラフィックス処理中に不正な処理を行いました");
    // From the start value again, so a picture rebuilt after Release is the same.
    m_random.Seed(static_cast<uint32_t>(m_seed));
    CBalloonOutlineRequest request;
    request.shapeId = m_shapeId;
    request.shape = &m_shape;
    request.width = m_pictureWidth, request.height = m_pictureHeight;
    request.margin = m_margin;
    request.version = GetVersion();
    request.hasTail = m_hasTail, request.tailAngle = m_tailAngle;
    request.effect = m_effect;
    m_outline = BuildBalloonOutline(request, m_random);
    if (m_shapeId == 1) {
        // "None" shows only its words.
        m_picture.Free();
        return;
    }
    const int code = m_picture.CreateFilled(m_pictureWidth, m_pictureHeight, 0);
    if (code != 0)
        ThrowFatalError(kBalloonDecorFile, 691, static_cast<uint32_t>(code), "Graphic Error",
                        "グラフィックス処理中に不正な処理を行いました");
    m_picture.SetAlphaSignificant(true);
    // Goes on with the random sequence where the outline stopped. An extra draw in the outline
    // code therefore also changes the rendering.
    DrawBalloonPicture(m_picture, m_outline, style, m_random);
    m_dirty = true;
}

// ---- Geometry and drawing -------------------------------------------------------

CImage* CDecorBalloon::GetPicture() {
    // Builds a deferred or released picture, but not before layout, when the size is still 0. The
    // result is null for shape 1 and for an empty size.
    if (!m_pictureBuilt && m_laidOut) BuildPicture();
    return m_picture.HasPixels() ? &m_picture : nullptr;
}

void CDecorBalloon::GetPictureSize(int32_t& width, int32_t& height) const {
    width = m_pictureWidth;
    height = m_pictureHeight;
}

void CDecorBalloon::GetContentRect(CIntRect& rect) const {
    rect = CIntRect();
    if (m_shapeId == 1) return;
    // Building on demand changes only members that can be derived again, so the function stays
    // const for its callers.
    auto* self = const_cast<CDecorBalloon*>(this);
    if (!m_pictureBuilt && m_laidOut) self->BuildPicture();
    // A running transition takes precedence over the outline, since it decides which part is drawn
    // at the moment.
    if (m_transition) {
        m_transition->GetDrawRect(rect, m_pictureWidth, m_pictureHeight);
    } else if (m_outline.drawKind == 1) {
        rect = m_outline.contentBox;
    } else {
        rect = {0, 0, m_pictureWidth, m_pictureHeight};
    }
    if (rect.IsEmpty()) rect = CIntRect();
}

bool CDecorBalloon::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    // Forcing overrides the hit mode but not visibility: a hidden balloon is never hit.
    if ((!force && m_hitMode == kHitNone) || !m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (!paint.IsVisible() || !m_outline.present) return false;
    InverseMapPoint(paint, paint.translateOnly, x, y);
    // Rounds down instead of toward zero, so -0.5 becomes -1 and does not count as pixel 0.
    x = std::floor(x);
    y = std::floor(y);
    if (force || m_hitMode == kHitDetail) {
        // Keeps the conversion to integers in range. The test is written as a negation so that
        // NaN, which fails both comparisons, is refused too.
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) return false;
        return m_outline.region.Contains(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    const CRealRect area{0, 0, double(m_pictureWidth), double(m_pictureHeight)};
    if (m_hitMode == kHitEllipse) return RectContainsPoint(area, x, y) && EllipseContainsPoint(area, x, y);
    if (m_hitMode == kHitRect) return RectContainsPoint(area, x, y);
    return false;
}

void CDecorBalloon::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    if (m_pictureWidth < 1 || m_pictureHeight < 1 || m_shapeId == 1) return;
    CDecorSurface::DrawSelf(target, state, clip, composition);
}

// ---- The words' entrance ------------------------------------------------------------

CDecorText* CDecorBalloon::FindBalloonText() const {
    const auto it = GetChildren().find("Text");
    // A child of another class may carry the name "Text", so the class is checked before the cast.
    if (it == GetChildren().end() || !it->second || it->second->GetClassId() != kClassText) return nullptr;
    return static_cast<CDecorText*>(it->second);
}

void CDecorBalloon::OnEnterBegin(uint32_t milliseconds) {
    CDecorSurface::OnEnterBegin(milliseconds);
    // With kEnterNone neither this nor OnEnterEnd shows the words.
    if (m_textEnter != kEnterBefore) return;
    if (CDecorText* text = FindBalloonText()) text->Show();
}

void CDecorBalloon::OnEnterEnd(uint32_t milliseconds) {
    CDecorSurface::OnEnterEnd(milliseconds);
    if (m_textEnter != kEnterAfter) return;
    if (CDecorText* text = FindBalloonText()) text->Show();
}

void CDecorBalloon::OnExitEnd() {
    CDecorSurface::OnExitEnd();
    // Applies to every text-entry setting, so words entered by a script leave with the balloon as
    // well.
    if (CDecorText* text = FindBalloonText()) text->SetEntered(false, false);
}
