/*
 * Captures a rectangle of a decor tree into a picture of its own and then draws that picture like
 * any other surface. A "Snapshot" command reaches TakeSnapshot, which sizes the picture, finds the
 * target, collects its draws in a CRenderList and paints them. DrawSelf and GetDrawRect then work
 * from the stored picture, through the transition while one runs and otherwise within the optional
 * view rectangle.
 */
#include "decor/kinds/CDecorSnapshot.h"

#include "engine/EngineServices.h"
#include "core/SjisString.h"
#include "script/runtime/CDecorAction.h"
#include "decor/CRenderList.h"
#include "decor/DecorErrors.h"
#include "decor/kinds/KindErrors.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"

#include <algorithm>
#include <set>

CDecorSnapshot::CDecorSnapshot(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth)
    : CDecorSurface(x, y, depth, blendMode, smooth) {
    SetSourcePixels(0, 0, 0, 0);
}

// The view rectangle carries over, but the source area starts empty, so the copy needs a capture
// of its own before it has something to show.
CDecorSnapshot::CDecorSnapshot(const CDecorSnapshot& other) : CDecorSurface(other), m_viewRect(other.m_viewRect) {
    SetSourcePixels(0, 0, 0, 0);
}

CDecorSnapshot::~CDecorSnapshot() { m_picture.reset(); }

CDecor* CDecorSnapshot::Clone() const { return new CDecorSnapshot(*this); }

void CDecorSnapshot::Activate() {
    m_pictureChanged = false;
    ActivateDecor();
}

void CDecorSnapshot::Release() {
    m_picture.reset();
    CDecorSurface::Release();
}

// The changed flag set by a capture lasts until the next frame begins.
void CDecorSnapshot::BeginFrame() {
    m_pictureChanged = false;
    CDecorSurface::BeginFrame();
}

void CDecorSnapshot::GetPictureSize(int32_t& width, int32_t& height) const {
    width = m_picture ? m_picture->GetWidth() : 0;
    height = m_picture ? m_picture->GetHeight() : 0;
}

// An empty rectangle means no limit, both here and in drawing.
void CDecorSnapshot::SetViewRect(const CIntRect& rect) {
    if (rect == m_viewRect) return;
    m_viewRect = rect;
    m_dirty = true;
}

void CDecorSnapshot::GetDrawRect(CIntRect& rect) const {
    if (!m_picture) {
        rect = CIntRect();
        return;
    }
    // A running transition decides its own area, and the view rectangle is not applied to it.
    if (m_transition) {
        m_transition->GetPictureDrawRect(rect, *m_picture, GetSourceRect());
        return;
    }
    int32_t width = 0, height = 0;
    GetSize(width, height);
    rect = CIntRect{0, 0, width, height};
    if (rect.IsEmpty()) rect = CIntRect();
    if (!m_viewRect.IsEmpty()) rect = IntersectRect(rect, m_viewRect);
}

void CDecorSnapshot::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    const CDrawState paint = PaintState(state);
    if (!m_picture) return;
    if (m_transition) {
        m_transition->Paint(target, *m_picture, paint, GetSourceRect(), clip, m_blendMode, m_smooth, m_tintColor,
                            m_tintMode, composition);
        return;
    }
    DrawImage(target, *m_picture, paint, GetSourceRect(), m_blendMode, m_smooth, false, false, m_tintColor,
              m_tintMode, composition, &clip, m_viewRect.IsEmpty() ? nullptr : &m_viewRect);
}

void CDecorSnapshot::Command(const CCommand& command) {
    if (command.GetName() != "Snapshot") return;
    CVariant target = MakeStringVariant("");
    std::string select;
    const COffScreenSetting& screen = GetOffScreenSetting();
    // Without parameters the capture covers the whole off-screen area of the root decor.
    int32_t x = 0, y = 0, w = screen.OffScreenWidth, h = screen.OffScreenHeight;
    GetParams(command, {ParamValue("target", target), ParamString("select", select), ParamInt("x", x),
                        ParamInt("y", y), ParamInt("w", w), ParamInt("h", h)});
    // The transition paints from the picture that is about to be replaced or overwritten, so it
    // has to end first.
    EndTransition();
    // Summed in 64 bits: x = 2000000000 with w = 1000000000 would overflow 32 bits.
    const int64_t right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
    // A rectangle whose far edge leaves the coordinate range cannot be a
    // picture either: the size check below refuses it.
    const CIntRect rect{x, y, static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX))};
    TakeSnapshot(rect, target, select);
}

namespace {
constexpr int kTooLargeLine = 240;
} // namespace

void CDecorSnapshot::TakeSnapshot(const CIntRect& rect, const CVariant& target, const std::string& select) {
    // A view rectangle set for the previous capture would crop the new one.
    m_viewRect = CIntRect();
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    // A picture of the same size is reused and painted over. Otherwise the old one is freed before
    // the new one is allocated, and the new one is stored only once Create has succeeded.
    if (!m_picture || m_picture->GetWidth() != width || m_picture->GetHeight() != height) {
        m_picture.reset();
        auto picture = std::make_unique<CImage>();
        if (width > 0 && height > 0 &&
            (width > CImage::kMaxSide || height > CImage::kMaxSide ||
             static_cast<size_t>(width) * static_cast<size_t>(height) * 4 > CImage::kMaxBytes))
            ThrowGraphicError(kSourceSnapshot, kTooLargeLine);
        // Sides of 0 or less end in the picture's own fatal error.
        if (picture->Create(static_cast<int>(width), static_cast<int>(height)) != CImage::kCreateOk)
            ThrowGraphicError(kSourceSnapshot, kTooLargeLine);
        m_picture = std::move(picture);
    }
    SetSourcePixels(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));

    CDecor* decor = nullptr;
    if (target.GetCode() == kTypeString) {
        if (target.GetString().empty()) {
            // This is the one case where a missing decor is no error: the capture goes on with an
            // empty draw list. A path or reference that leads nowhere throws.
            decor = m_host ? m_host->GetRootDecor() : nullptr;
        } else {
            CDecor* base = GetBaseDecor(2);
            decor = base ? base->FindByPath(target.GetString()) : nullptr;
            if (!decor) ThrowDecorInternal(kSourceSnapshot, 269);
        }
    } else if (target.GetCode() == kTypeDecor) {
        decor = target.GetDecor()->GetDecor();
        if (!decor) ThrowDecorInternal(kSourceSnapshot, 281);
    } else {
        ThrowDecorInternal(kSourceSnapshot, 286);
    }

    CRenderList list;
    list.AddOpenRect(CIntRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
    // A Snapshot inside its own target is left out of the capture: it would
    // be source and destination of the same picture.
    const bool wasVisible = m_visible;
    m_visible = false;
    if (decor) {
        decor->PrepareDraw(CDrawState());
        // Shifts the requested corner to the picture's origin: with left = 100 and top = 50, the
        // point 100, 50 lands on 0, 0.
        CTransformBlock placement(-rect.left, -rect.top, 1.0, 1.0, 1.0, 0.0);
        CDrawState capture = placement.GetDrawState();
        if (select.empty()) {
            // From version 600 on, the target's own transform is cancelled by its inverse, so the
            // rectangle counts from the target itself. Older versions keep its placement.
            if (m_version >= 600) {
                CDrawState local;
                decor->GetLocalTransform(local);
                capture.Compose(InvertDrawState(local));
            }
            decor->CollectDraws(capture, list, nullptr);
        } else {
            const std::vector<std::string> patterns = SjisSplit(select, ',');
            const std::vector<CDecor*>& children = decor->GetDrawList();
            for (size_t i = children.size(); i-- > 0;) {
                // Collecting a child may shorten the list, which is held by reference, so the
                // index is checked again.
                if (i >= children.size()) continue;
                CDecor* child = children[i];
                const std::string name = decor->GetChildName(child);
                for (const std::string& pattern : patterns) {
                    if (MatchWildcard(pattern, name)) {
                        child->CollectDraws(capture, list, nullptr);
                        // A child that matches several patterns is collected once.
                        break;
                    }
                }
            }
        }
    }
    m_visible = wasVisible;
    // Open rectangles mean that part of the area is not covered, so old pixels must be wiped and
    // alpha kept. A fully covered picture needs neither.
    if (list.HasOpenRects()) {
        m_picture->FillRect(0);
        m_picture->SetAlphaSignificant(true);
        list.DrawAll(*m_picture, 3);
    } else {
        m_picture->SetAlphaSignificant(false);
        list.DrawAll(*m_picture, 1);
    }
    m_dirty = true;
    m_pictureChanged = true;
}
