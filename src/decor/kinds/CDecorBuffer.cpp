/*
 * Draws a group of child decors into one picture, which the base surface then shows as a single
 * image. PrepareDraw prepares the children first, then picks a full render, a partial one or none
 * from the dirty state, and RenderBuffer repaints the chosen rectangles. The picture may be
 * missing at any time before that, so both RenderBuffer and GetPicture create it on demand.
 */
#include "decor/kinds/CDecorBuffer.h"

#include "script/runtime/CDecorAction.h"
#include "decor/DecorErrors.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/KindErrors.h"
#include "graphics/pixel/ColorFills.h"

#include <cmath>

CDecorBuffer::CDecorBuffer(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, int32_t mode,
                           uint32_t background, int32_t blendMode, bool smooth)
    : CDecorSubtreeSurface(x, y, depth, blendMode, smooth), m_width(width), m_height(height), m_mode(mode),
      m_background(background) {}

// The picture, the fresh flag and the loaded flag are not copied, so a clone loads and renders for
// itself.
CDecorBuffer::CDecorBuffer(const CDecorBuffer& other)
    : CDecorSubtreeSurface(other), m_width(other.m_width), m_height(other.m_height), m_mode(other.m_mode),
      m_background(other.m_background) {}

CDecorBuffer::~CDecorBuffer() { m_picture.Free(); }

CDecor* CDecorBuffer::Clone() const { return new CDecorBuffer(*this); }

void CDecorBuffer::CreateBufferPicture() {
    if (!CImage::IsValidSize(m_width, m_height) || m_picture.Create(m_width, m_height) != CImage::kCreateOk)
        ThrowGraphicError(kSourceBuffer, 535);
    if (m_mode == kModeNormal) {
        m_picture.SetAlphaSignificant(false);
        const uint32_t alpha = m_background >> 24;
        // Alpha 0 needs no fill and 255 overwrites directly. A value between, such as 0x80FF0000
        // with alpha 128, is blended over the new picture.
        if (alpha == 255) {
            m_picture.FillRect(m_background);
        } else if (alpha != 0) {
            const IntRect whole{0, 0, m_width, m_height};
            FillRectAlpha(whole, nullptr, PixelSurface(m_picture), m_background);
        }
    } else {
        m_picture.SetAlphaSignificant(true);
    }
    // Tells RenderBuffer that nothing has been drawn yet, so its clearing step can be skipped.
    m_fresh = true;
}

void CDecorBuffer::LoadResources() {
    m_loaded = true;
    if (!DeferPictureLoading) CreateBufferPicture();
    UpdateSourceRect();
}

void CDecorBuffer::Activate() {
    m_prepared = false;
    m_pictureChanged = false;
    if (!m_loaded) LoadResources();
    ActivateDecor();
}

// The loaded flag stays set, so a later Activate skips LoadResources and the picture comes back on
// first use.
void CDecorBuffer::Release() {
    m_picture.Free();
    CDecorSurface::Release();
}

CImage* CDecorBuffer::GetPicture() {
    if (!m_picture.HasPixels()) CreateBufferPicture();
    return &m_picture;
}

void CDecorBuffer::GetPictureSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecorBuffer::PrepareDraw(const CDrawState& state) {
    if (m_prepared) return;
    m_prepared = true;
    // Children are placed relative to the buffer, not to the passed state, so that state plays no
    // part in their rendering.
    const CDrawState root = GetChildRootState();
    ForEachChild([&root](CDecor* child) { child->PrepareDraw(root); });
    if (m_dirty && !IsPropagating()) {
        RenderBuffer(true);
    } else if (HasDirtySubtree()) {
        RenderBuffer(false);
    }
    if (m_changed) TellChildrenChanged();
    if (m_transition) m_transition->Prepare(OwnState(state));
}

void CDecorBuffer::RenderBuffer(bool full) {
    if (!m_picture.HasPixels()) CreateBufferPicture();
    const CDrawState root = GetChildRootState();
    int32_t kind;
    switch (m_mode) {
    case kModeNormal: kind = 1; break;
    case kModeOver: kind = 3; break;
    case kModeLayer: kind = 4; break;
    default: ThrowDecorInternal(kSourceBuffer, 582);
    }
    const CIntRect whole{0, 0, m_width, m_height};
    // Cleared first so that GetClipRect returns null until a new content rectangle is known; in
    // Normal mode it stays null.
    m_contentValid = false;
    bool empty = false;
    if (kind != 1) {
        m_list.Clear();
        m_list.AddOpenRect(whole);
        for (size_t i = m_drawList.size(); i-- > 0;) {
            // CollectDraws may shorten the list, so the index is checked again: if the call at 4
            // leaves 3 entries, 3 is skipped and 2 is next.
            if (i < m_drawList.size()) m_drawList[i]->CollectDraws(root, m_list, nullptr);
        }
        empty = m_list.GetDraws().empty();
        m_list.Clear();
        CIntRect content;
        if (!empty) ForEachChild([&](CDecor* child) { child->UnionDrawBounds(content, root, true); });
        // A layer whose children show nothing shows nothing either: its
        // content is empty and its picture stays transparent (drawn as a
        // plain picture it would show its old pixels, or black).
        m_content = content;
        m_contentValid = true;
    }
    if (kind != 1 && !m_picture.IsAlphaSignificant()) full = true;
    CollectClipRects(m_picture, root, full, m_rects);
    // Wipes just the rectangles about to be redrawn, even when no child draws, so that vanished
    // children leave no pixels behind.
    if (!m_fresh && kind != 1) {
        for (const CIntRect& r : m_rects) m_picture.FillRect(r.left, r.top, r.right, r.bottom, 0);
    }
    if (!empty) DrawChildren(m_picture, root, m_rects, kind);
    m_picture.SetAlphaSignificant(kind != 1);
    m_fresh = false;
    m_pictureChanged = true;
    ++m_renders;
}

bool CDecorBuffer::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if (m_mode != kModeOver) return false;
    if (!(force || m_hitMode != kHitNone) || !m_visible) return false;
    const CDrawState paint = OwnState(state);
    if (!paint.IsVisible() || (m_transition && !m_transition->Accepts(paint))) return false;
    // Turns x and y into buffer coordinates in place; the area below starts at 0, 0 for that
    // reason.
    InverseMapPoint(paint, paint.translateOnly, x, y);
    const CRealRect area{0, 0, static_cast<double>(m_width), static_cast<double>(m_height)};
    if (!force && m_hitMode == kHitEllipse) return EllipseContainsPoint(area, x, y);
    return RectContainsPoint(area, x, y);
}

bool CDecorBuffer::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    const CDrawState paint = OwnState(state);
    double lx = x, ly = y;
    InverseMapPoint(paint, paint.translateOnly, lx, ly);
    CIntRect rect;
    GetDrawRect(rect);
    // Children reaching beyond the buffer's rectangle cannot be hit there, even with force.
    if (!RectContainsPoint(CRealRect{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
                           lx, ly))
        return false;
    return CDecorSurface::HitTestNamed(x, y, state, force, name);
}
