#include "decor/CDecorSurface.h"

#include "script/runtime/CDecorAction.h"
#include "decor/DecorErrors.h"
#include "decor/PreparePass.h"
#include "core/Saturate.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CCodeNode.h"
#include "script/value/CBuiltinFunction.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kEpsilon = 0x1p-52;

// Whether the state puts the local origin on a whole pixel.
bool WholeOrigin(const CDrawState& paint) {
    double x = 0, y = 0;
    paint.TransformPoint(x, y);
    return x == std::floor(x) && y == std::floor(y);
}

int32_t SaturateInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// `end` moved to within INT32_MAX of `start`, so that end - start fits.
int32_t WithinSpan(int32_t end, int32_t start) {
    return SaturateInt(std::clamp<int64_t>(end, int64_t{start} - INT32_MAX, int64_t{start} + INT32_MAX));
}

// An int stays pixels; a percent is a share of `size`, truncated towards
// zero after adding `base`. Sums beyond the int range stop at its ends.
int32_t SourceValue(const CVariant& value, int32_t base, int32_t size, int line) {
    if (value.GetCode() == kTypeInt) return SaturateInt(int64_t{base} + value.GetInt());
    if (value.GetCode() == kTypePercent) {
        const double v = std::trunc(static_cast<double>(base) + value.GetFloat() * size * 0.01);
        if (std::isnan(v)) return base;
        return static_cast<int32_t>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    }
    ThrowDecorInternal(kSourceDecorSurface, line);
}
} // namespace

CDecorSurface::CDecorSurface(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth)
    : CDecorDrawable(x, y, depth, blendMode, smooth), m_sourceX(MakePercentVariant(0)),
      m_sourceY(MakePercentVariant(0)), m_sourceWidth(MakePercentVariant(100)),
      m_sourceHeight(MakePercentVariant(100)) {}

CDecorSurface::CDecorSurface(const CDecorSurface& other)
    : CDecorDrawable(other), m_sourceX(other.m_sourceX), m_sourceY(other.m_sourceY),
      m_sourceWidth(other.m_sourceWidth), m_sourceHeight(other.m_sourceHeight), m_flipX(other.m_flipX),
      m_flipY(other.m_flipY), m_noCover(other.m_noCover), m_sourceRect(other.m_sourceRect) {}

CDecorSurface::~CDecorSurface() {
    EndTransition();
    m_flipper.reset();
}

void CDecorSurface::EndTransition() {
    if (!m_transition) return;
    std::unique_ptr<CDecorTransition> ended = std::move(m_transition);
    ended->End(*this);
}

void CDecorSurface::Release() {
    EndTransition();
    m_flipper.reset();
    StopColorAction();
    CDecorNode::Release();
}

void CDecorSurface::CFlip::SetFlipX(bool flip) {
    if (m_owner.m_flipX == flip) return;
    m_owner.m_flipX = flip;
    m_owner.m_dirty = true;
}

void CDecorSurface::CFlip::SetFlipY(bool flip) {
    if (m_owner.m_flipY == flip) return;
    m_owner.m_flipY = flip;
    m_owner.m_dirty = true;
}

// ---- Source rectangle --------------------------------------------------------

void CDecorSurface::SetSourceValues(const CVariant& x, const CVariant& y, const CVariant& width,
                                    const CVariant& height) {
    m_sourceX = x;
    m_sourceY = y;
    m_sourceWidth = width;
    m_sourceHeight = height;
    UpdateSourceRect();
}

void CDecorSurface::SetSourcePixels(int32_t x, int32_t y, int32_t width, int32_t height) {
    SetSourceValues(MakeIntVariant(x), MakeIntVariant(y), MakeIntVariant(width), MakeIntVariant(height));
}

void CDecorSurface::SetSourceFromRect(const CIntRect& rect) {
    SetSourcePixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CDecorSurface::SelectSourceCell(int32_t column, int32_t row) {
    const int64_t w = int64_t{m_sourceRect.right} - m_sourceRect.left;
    const int64_t h = int64_t{m_sourceRect.bottom} - m_sourceRect.top;
    SetSourcePixels(SaturateInt(w * column), SaturateInt(h * row), SaturateInt(w), SaturateInt(h));
}

void CDecorSurface::UpdateSourceRect() {
    int32_t w0 = 0, h0 = 0;
    GetPictureSize(w0, h0);
    CIntRect rect;
    rect.left = SourceValue(m_sourceX, 0, w0, 599);
    rect.top = SourceValue(m_sourceY, 0, h0, 607);
    rect.right = SourceValue(m_sourceWidth, rect.left, w0, 615);
    rect.bottom = SourceValue(m_sourceHeight, rect.top, h0, 623);
    // Every user of the rect takes right - left and bottom - top in 32 bits.
    rect.right = WithinSpan(rect.right, rect.left);
    rect.bottom = WithinSpan(rect.bottom, rect.top);
    if (rect == m_sourceRect) return;
    m_sourceRect = rect;
    m_dirty = true;
}

bool CDecorSurface::SourceInsidePicture() const {
    const CIntRect* source = GetSourceRect();
    if (!source) return true;
    int32_t w = 0, h = 0;
    GetPictureSize(w, h);
    return source->left >= 0 && source->top >= 0 && source->right <= w && source->bottom <= h;
}

// ---- Geometry --------------------------------------------------------------

CDrawState CDecorSurface::PaintState(const CDrawState& state) const {
    CDrawState result = ComposeLocal(state);
    return result;
}

void CDecorSurface::GetSize(int32_t& width, int32_t& height) const {
    if (const CIntRect* source = GetSourceRect()) {
        width = source->right - source->left;
        height = source->bottom - source->top;
        return;
    }
    GetPictureSize(width, height);
}

void CDecorSurface::GetDrawRect(CIntRect& rect) const {
    int32_t w = 0, h = 0;
    GetSize(w, h);
    if (m_transition) {
        m_transition->GetDrawRect(rect, w, h);
        return;
    }
    rect = CIntRect{0, 0, w, h};
    if (rect.IsEmpty()) rect = CIntRect();
    if (const CIntRect* clip = GetClipRect()) rect = IntersectRect(rect, *clip);
}

bool CDecorSurface::IsDrawable(const CDrawState& state) const {
    if (!m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (m_transition && !m_transition->Accepts(paint)) return false;
    return paint.IsVisible();
}

bool CDecorSurface::IsOpaque(const CDrawState& state) const {
    if (m_noCover || !m_visible || m_blendMode != 1) return false;
    CIntRect rect;
    GetDrawRect(rect);
    const int64_t w = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top;
    if (rect.IsEmpty() || (w < 32 && h < 32) || w * h <= 1023) return false;
    const CDrawState paint = PaintState(state);
    if (paint.IsRotated() || std::fabs(paint.opacity - 1.0) >= kEpsilon) return false;
    // Only a picture drawn pixel for pixel claims exactly what it paints. A
    // scaled copy (or a smooth one at a fractional place) works its far
    // edges out from the near ones, so an edge on half a pixel can round to
    // either side of the painted rect's by a rounding step of the state:
    // claimed as a cover, a buffer scaled to end at 207.5 hid a column it
    // never paints.
    if (!paint.IsUnscaled() || (m_smooth && !WholeOrigin(paint))) return false;
    CImage* picture = const_cast<CDecorSurface*>(this)->GetPicture();
    if (!picture || picture->IsAlphaSignificant()) return false;
    // Where the source rect reaches outside the picture nothing is painted,
    // so the decor does not hide what lies behind it there.
    if (!SourceInsidePicture()) return false;
    if (m_transition && !m_transition->Covers(*picture, GetSourceRect(), paint)) return false;
    return true;
}

// A picture drawn pixel for pixel (unscaled, not smoothed between pixels at
// a fractional place, not mirrored, no transition) lands at its rounded
// origin and keeps its size; claiming its edges rounded apart, an opaque
// picture half a pixel off would hide a line below it that it never paints.
// Smooth draws at fractional places paint the edges rounded apart.
void CDecorSurface::MapPaintRect(const CDrawState& paint, CIntRect& rect) const {
    if (!m_transition && !m_smooth && !m_flipX && !m_flipY && paint.IsUnscaled()) {
        double ox = 0, oy = 0;
        paint.TransformPoint(ox, oy);
        const double x = std::floor(ox + 0.5), y = std::floor(oy + 0.5);
        const auto edge = [](double origin, int32_t offset) {
            return static_cast<int32_t>(std::clamp(origin + offset, double(INT32_MIN), double(INT32_MAX)));
        };
        if (x == x && y == y) {
            rect = {edge(x, rect.left), edge(y, rect.top), edge(x, rect.right), edge(y, rect.bottom)};
            return;
        }
    }
    paint.TransformRect(rect);
}

// The drawn rect lives in the parent's space, like the shown rect: the
// marking maps both through the state afterwards.
void CDecorSurface::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    UniteDrawRect(state);
}

void CDecorSurface::PrepareDraw(const CDrawState& state) {
    const CPreparePass pass;
    CDecorNode::PrepareDraw(state);
    if (m_transition) m_transition->Prepare(PaintState(state));
}

// ---- Painting --------------------------------------------------------------

void CDecorSurface::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    CDrawState paint = PaintState(state);
    CImage* picture = GetPicture();
    if (!picture) return;
    const CIntRect* source = GetSourceRect();
    if (m_transition) {
        m_transition->Paint(target, *picture, paint, source, clip, m_blendMode, m_smooth, m_tintColor, m_tintMode,
                            composition);
        return;
    }
    // What the decor shows is its draw rect (a layer's content, say): the
    // draw is cut to it here as the dirty passes cut it, or a smooth turned
    // picture would blend the pixels beside that rect into a full redraw
    // only.
    CIntRect shown;
    const CIntRect* localClip = GetClipRect();
    if (localClip) shown = *localClip;
    CIntRect cut;
    if (source) {
        // Only the part of the source rect inside the picture is drawn, at
        // the place it has within the whole rect (mirrored with the flips).
        cut = IntersectRect(*source, CIntRect{0, 0, picture->GetWidth(), picture->GetHeight()});
        if (cut.IsEmpty()) return;
        if (!(cut == *source)) {
            const double dx = m_flipX ? source->right - cut.right : cut.left - source->left;
            const double dy = m_flipY ? source->bottom - cut.bottom : cut.top - source->top;
            CDrawState shift;
            shift.m[2][0] = dx;
            shift.m[2][1] = dy;
            paint.Compose(shift);
            if (localClip) {
                shown = CIntRect{SaturateToInt32(shown.left - dx), SaturateToInt32(shown.top - dy),
                                 SaturateToInt32(shown.right - dx), SaturateToInt32(shown.bottom - dy)};
            }
        }
        source = &cut;
    }
    DrawImage(target, *picture, paint, source, m_blendMode, m_smooth, m_flipX, m_flipY, m_tintColor, m_tintMode,
              composition, &clip, localClip ? &shown : nullptr);
}

bool CDecorSurface::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if (!(force || m_hitMode != kHitNone) || !m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (!paint.IsVisible() || (m_transition && !m_transition->Accepts(paint))) return false;
    InverseMapPoint(paint, paint.translateOnly, x, y);
    x = std::floor(x);
    y = std::floor(y);
    int32_t width = 0, height = 0;
    GetSize(width, height);
    if (!force) {
        const CRealRect area{0, 0, static_cast<double>(width), static_cast<double>(height)};
        switch (m_hitMode) {
        case kHitEllipse: return EllipseContainsPoint(area, x, y);
        case kHitRect: return RectContainsPoint(area, x, y);
        case kHitDetail: break;
        default: return false;
        }
    }
    if (!(x >= 0 && x < width && y >= 0 && y < height)) return false;
    CImage* picture = GetPicture();
    if (!picture || !picture->HasPixels()) return false;
    if (!picture->IsAlphaSignificant()) return true;
    const CIntRect* source = GetSourceRect();
    const int32_t w = source ? source->right - source->left : picture->GetWidth();
    const int32_t h = source ? source->bottom - source->top : picture->GetHeight();
    int64_t column = m_flipX ? w - 1 - static_cast<int64_t>(x) : static_cast<int64_t>(x);
    int64_t row = m_flipY ? h - 1 - static_cast<int64_t>(y) : static_cast<int64_t>(y);
    if (source) {
        column += source->left;
        row += source->top;
    }
    if (column < 0 || row < 0 || column >= picture->GetWidth() || row >= picture->GetHeight()) return false;
    const uint32_t pixel = picture->GetRow(static_cast<int>(row))[column];
    return paint.ScaleAlpha(static_cast<int32_t>(pixel >> 24)) > 64;
}

// ---- Commands and actions ----------------------------------------------------

bool CDecorSurface::ApplyCommand(const CCodeNode& command) {
    WakeTree();
    switch (static_cast<int32_t>(command.Kind())) {
    case kCommandTransition: {
        EndTransition();
        m_transition = command.MakeDecorTransition();
        if (m_transition) m_transition->Begin(*this);
        m_dirty = true;
        return false;
    }
    case kCommandSource:
        switch (command.ClassId()) {
        case kCommandClassSetSource: {
            CIntRect rect;
            command.GetSourceRect(rect);
            SetSourceFromRect(rect);
            return false;
        }
        case kCommandClassSetChip: {
            int32_t column = 0, row = 0;
            command.GetSourceCell(column, row);
            SelectSourceCell(column, row);
            return false;
        }
        case kCommandClassFlipDirection:
            m_flipper = command.MakeDirectionFlipper();
            if (m_flipper) m_flipper->Apply(*this);
            return false;
        default: return false;
        }
    default: return CDecorDrawable::ApplyCommand(command);
    }
}

void CDecorSurface::StepActions(uint32_t milliseconds) {
    if (m_transition) {
        CDecorTransition* stepping = m_transition.get();
        stepping->Step(milliseconds);
        if (m_transition.get() == stepping && stepping->IsFinished()) EndTransition();
    }
    if (m_flipper) m_flipper->Apply(*this);
    CDecorDrawable::StepActions(milliseconds);
}

bool CDecorSurface::IsActing(int32_t channel) const {
    if (CDecorDrawable::IsActing(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && m_transition && m_transition->IsRunning();
}

bool CDecorSurface::IsActionStarted(int32_t channel) const {
    if (CDecorDrawable::IsActionStarted(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && m_transition && m_transition->IsStarted();
}

uint32_t CDecorSurface::GetRestActionTime(int32_t channel) const {
    const uint32_t rest = CDecorDrawable::GetRestActionTime(channel);
    if ((channel == kChannelAny || channel == kChannelEnterExit) && m_transition)
        return std::max(rest, m_transition->GetRestTime());
    return rest;
}
