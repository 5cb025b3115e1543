/*
 * Draws the decor's children into a picture the size of the mask, then reshapes that picture's
 * alpha row by row from the mask. The mask is either a file held from the image cache or the live
 * picture of another decor, which is observed so that the pointer is dropped when that decor goes.
 * PrepareDraw readies the source and the children, then decides between a full render, a render of
 * the changed rectangles, or none. The version number and the mask's own alpha select how the
 * picture is filled, composed and masked.
 */
#include "decor/kinds/CDecorMask.h"

#include "core/ErrorBox.h"
#include "script/runtime/CDecorAction.h"
#include "decor/DecorErrors.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/KindErrors.h"
#include "decor/kinds/MaskRows.h"
#include "graphics/image/CImageCache.h"
#include "graphics/pixel/BlitLoops.h"

#include <cmath>

namespace {
// The kinds whose picture can be read as a mask. PrepareMaskSource checks this before it stores a
// source, and the casts to CDecorSurface elsewhere rely on it.
bool IsPictureKind(int32_t classId) {
    return classId == kClassImage || classId == kClassMovie || classId == kClassBuffer || classId == kClassMask ||
           classId == kClassSnapshot;
}
} // namespace

CDecorMask::CDecorMask(int32_t x, int32_t y, int32_t depth, const CPath& path, const CDecorRef& source,
                       int32_t maskMode, int32_t blendMode, bool smooth)
    : CDecorSubtreeSurface(x, y, depth, blendMode, smooth), m_path(path), m_sourceRef(source), m_maskMode(maskMode) {}

// Copies the settings and the handle but no source pointer, file picture or rendered picture. The
// copy registers itself as an observer and takes its own cache hold when it prepares its mask.
CDecorMask::CDecorMask(const CDecorMask& other)
    : CDecorSubtreeSurface(other), CDecorObserver(), m_path(other.m_path), m_sourceRef(other.m_sourceRef),
      m_compositionMode(other.m_compositionMode), m_maskMode(other.m_maskMode) {}

CDecorMask::~CDecorMask() {
    // Leaving the source's observer list must come first, or the source could later notify a
    // destroyed mask.
    ForgetSource();
    ForgetMask();
    m_picture.Free();
}

CDecor* CDecorMask::Clone() const { return new CDecorMask(*this); }

void CDecorMask::ForgetSource() {
    if (!m_source) return;
    CDecor* source = m_source;
    // Cleared before the call, so a notification arriving during the removal finds no matching
    // source and returns.
    m_source = nullptr;
    source->RemoveObserver(this);
}

void CDecorMask::ForgetMask() {
    if (m_filePicture) {
        // Gives back the hold with the same path and null argument that took it in
        // PrepareMaskSource.
        GetImageCache().Release(m_path, nullptr);
        m_filePicture = nullptr;
    }
    m_hasMask = false;
}

// Keeps the picture rendered so far and asks for a full render, since what was masked by the lost
// source no longer holds.
void CDecorMask::OnDecorDestroyed(CDecor* decor) {
    if (decor != m_source) return;
    ForgetSource();
    m_hasMask = false;
    m_fullRender = true;
    m_dirty = true;
}

// A file picture wins over a source. A source picture without pixels counts as no mask.
CImage* CDecorMask::SourcePicture() const {
    if (m_filePicture) return m_filePicture;
    if (!m_source) return nullptr;
    CImage* picture = static_cast<CDecorSurface*>(m_source)->GetPicture();
    return picture && picture->HasPixels() ? picture : nullptr;
}

bool CDecorMask::SourceChanged() const {
    return m_source && IsPictureKind(m_source->GetClassId()) &&
           static_cast<CDecorSurface*>(m_source)->HasPictureChanged();
}

// Auto reads alpha for a source decor, even one whose picture is not there yet, and for a file
// whose alpha is significant. Other files are read by their blue channel.
int32_t CDecorMask::ResolvedMode() const {
    if (m_maskMode != kMaskAuto) return m_maskMode;
    if (m_source || m_sourceRef.IsValid()) return kMaskAlpha;
    const CImage* mask = m_filePicture;
    return mask && mask->IsAlphaSignificant() ? kMaskAlpha : kMaskBlue;
}

// False just for an alpha mask below version 603 that is absent or has no significant alpha.
// RenderMask then composes with the plain kind, and ApplyMask uses the opaque row.
bool CDecorMask::Combines() const {
    if (ResolvedMode() != kMaskAlpha || m_version >= 603) return true;
    const CImage* mask = SourcePicture();
    return mask && mask->IsAlphaSignificant();
}

// Finds the mask, by handle first and by path otherwise, and makes an own picture of the same
// size, already filled. Throws when the source is of the wrong kind, the file does not load or the
// picture cannot be made.
void CDecorMask::PrepareMaskSource() {
    CImage* mask = nullptr;
    if (CDecor* decor = m_sourceRef.GetDecor()) {
        if (!IsPictureKind(decor->GetClassId())) ThrowDecorInternal(kSourceMask, 546);
        if (m_source != decor) {
            ForgetSource();
            m_source = decor;
            m_source->AddObserver(this);
        }
        // The source must be prepared before its picture is read, because kinds such as a Mask
        // render in PrepareDraw.
        m_source->PrepareDraw(CDrawState());
        mask = SourcePicture();
    } else if (!m_path.IsEmpty()) {
        // The earlier hold is given back first, so repeated calls do not pile up holds on the
        // cache.
        ForgetMask();
        m_filePicture = GetImageCache().Acquire(m_path, nullptr, true, 1000);
        if (!m_filePicture) ThrowLoadError(kSourceMask, 561, 0);
        mask = m_filePicture;
    }
    // A source without a picture (or a handle whose decor is gone) leaves
    // nothing to mask with and no size to render at.
    m_hasMask = mask != nullptr;
    m_maskWidth = mask ? mask->GetWidth() : 0;
    m_maskHeight = mask ? mask->GetHeight() : 0;
    if (!mask) {
        m_picture.Free();
        return;
    }
    if (m_picture.Create(m_maskWidth, m_maskHeight) != CImage::kCreateOk) ThrowGraphicError(kSourceMask, 569);
    m_picture.SetAlphaSignificant(true);
    InitialFill(CIntRect{0, 0, m_maskWidth, m_maskHeight});
    // Tells RenderMask that the whole picture is filled, so it need not fill the rectangles again.
    m_fresh = true;
}

// Below version 603 an alpha mask's own pixels are the ground the children are drawn on; otherwise
// the ground is fully transparent.
void CDecorMask::InitialFill(const CIntRect& rect) {
    const CImage* mask = SourcePicture();
    if (ResolvedMode() == kMaskAlpha && m_version < 603 && mask) {
        const IntRect source{rect.left, rect.top, rect.right, rect.bottom};
        BlitCopy(PixelSurface(*mask), &source, PixelSurface(m_picture), rect.left, rect.top, nullptr);
        return;
    }
    m_picture.FillRect(rect.left, rect.top, rect.right, rect.bottom, 0);
}

void CDecorMask::ApplyMask(const CIntRect& rect) {
    const CImage* mask = SourcePicture();
    if (!mask) return;
    const bool maskAlpha = mask->IsAlphaSignificant();
    EMaskRow row;
    if (ResolvedMode() == kMaskAlpha) {
        if (!Combines()) {
            row = EMaskRow::kOpaque;
        } else if (maskAlpha) {
            row = EMaskRow::kAlpha;
        } else {
            return; // the children's alpha stays as drawn
        }
    } else {
        row = maskAlpha ? EMaskRow::kBlueAlpha : EMaskRow::kBlue;
    }
    const MaskRowFn apply = GetMaskRow(row);
    // Rows are cut to the area both pictures share: a 100 by 50 mask over an 80 by 60 picture is
    // applied to 80 by 50 at most.
    const CIntRect cut = IntersectRect(rect, CIntRect{0, 0, std::min(mask->GetWidth(), m_picture.GetWidth()),
                                                      std::min(mask->GetHeight(), m_picture.GetHeight())});
    for (int32_t y = cut.top; y < cut.bottom; ++y)
        apply(m_picture.GetRow(y) + cut.left, mask->GetRow(y) + cut.left, cut.right - cut.left);
    m_picture.SetAlphaSignificant(true);
}

void CDecorMask::LoadResources() {
    m_loaded = true;
    // Deferring covers file masks other than bmp. It reads the size alone, leaving the own picture
    // without pixels, which makes GetPicture or RenderMask prepare the mask later. A size that
    // cannot be read is reported and becomes 0 by 0, whereas a failed full load throws.
    if (DeferPictureLoading && !m_sourceRef.IsValid() && m_path.GetExtension() != "bmp") {
        CImage probe;
        if (CImage::LoadSize(m_path, probe) != 0) {
            ReportLoadError(kSourceMask, 469, 0);
            m_maskWidth = 0;
            m_maskHeight = 0;
        } else {
            m_maskWidth = probe.GetWidth();
            m_maskHeight = probe.GetHeight();
        }
    } else {
        PrepareMaskSource();
    }
    UpdateSourceRect();
}

void CDecorMask::Activate() {
    m_prepared = false;
    m_pictureChanged = false;
    m_fullRender = false;
    if (!m_loaded) LoadResources();
    ActivateDecor();
}

void CDecorMask::Release() {
    ForgetSource();
    ForgetMask();
    m_picture.Free();
    CDecorSurface::Release();
}

// Prepares the mask on demand but does not render: a picture asked for before the first
// PrepareDraw holds just its initial fill. Null means there is no mask.
CImage* CDecorMask::GetPicture() {
    if (!m_picture.HasPixels()) PrepareMaskSource();
    return m_picture.HasPixels() ? &m_picture : nullptr;
}

void CDecorMask::GetPictureSize(int32_t& width, int32_t& height) const {
    width = m_maskWidth;
    height = m_maskHeight;
}

void CDecorMask::PrepareDraw(const CDrawState& state) {
    // Does its work once until the flag is cleared, so a mask reached both as a child and as
    // another mask's source is not rendered twice.
    if (m_prepared) return;
    m_prepared = true;
    bool force = false;
    if (m_source) {
        m_source->PrepareDraw(state);
        // A source may replace its picture without telling (an Image given
        // a new picture): a new picture or a new size renders in full.
        const CImage* mask = SourcePicture();
        const bool replaced = mask && (mask != m_lastMask || mask->GetWidth() != m_picture.GetWidth() ||
                                       mask->GetHeight() != m_picture.GetHeight());
        if (SourceChanged() || replaced) {
            m_dirty = true;
            force = true;
        }
    }
    const CDrawState root = GetChildRootState();
    ForEachChild([&root](CDecor* child) { child->PrepareDraw(root); });
    // While propagating, a dirty flag alone does not force a full render; the changed part of the
    // subtree is then rendered below.
    const bool full = force || m_fullRender || (m_dirty && !IsPropagating());
    m_fullRender = false;
    if (full) {
        RenderMask(true);
    } else if (HasDirtySubtree()) {
        RenderMask(false);
    }
    if (m_changed) TellChildrenChanged();
    if (m_transition) m_transition->Prepare(OwnState(state));
}

void CDecorMask::RenderMask(bool full) {
    if (!m_picture.HasPixels()) {
        PrepareMaskSource();
        if (!m_picture.HasPixels()) return;
    }
    // The source's picture may have been replaced by one of another size.
    if (m_source) {
        const CImage* mask = SourcePicture();
        if (mask && (mask->GetWidth() != m_picture.GetWidth() || mask->GetHeight() != m_picture.GetHeight())) {
            m_maskWidth = mask->GetWidth();
            m_maskHeight = mask->GetHeight();
            if (m_picture.Create(m_maskWidth, m_maskHeight) != CImage::kCreateOk) ThrowGraphicError(kSourceMask, 569);
            m_picture.SetAlphaSignificant(true);
            InitialFill(CIntRect{0, 0, m_maskWidth, m_maskHeight});
            m_fresh = true;
            full = true;
            UpdateSourceRect();
        }
    }
    const CDrawState root = GetChildRootState();
    // A full render and a partial one differ in the rectangles collected here; the filling,
    // drawing and masking below work on the same list.
    CollectClipRects(m_picture, root, full, m_rects);
    if (!m_fresh) {
        for (const CIntRect& r : m_rects) InitialFill(r);
    }
    const bool combines = Combines();
    int32_t kind;
    // Modes 2 and 3 need a combining mask. Mode 3 with an opaque alpha mask at version 602 falls
    // back to kind 1, and at 603 it uses kind 4.
    switch (m_compositionMode) {
    case 1: kind = 1; break;
    case 2: kind = combines ? 3 : 1; break;
    case 3: kind = combines ? 4 : 1; break;
    default: ThrowDecorInternal(kSourceMask, 736);
    }
    DrawChildren(m_picture, root, m_rects, kind);
    // Masking follows the children because it works on the alpha they have just drawn.
    for (const CIntRect& r : m_rects) ApplyMask(r);
    // PrepareDraw compares this pointer to notice a source that swapped its picture for one of
    // equal size.
    m_lastMask = SourcePicture();
    m_fresh = false;
    m_pictureChanged = true;
    ++m_renders;
}

bool CDecorMask::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    const CDrawState paint = OwnState(state);
    double lx = x, ly = y;
    InverseMapPoint(paint, paint.translateOnly, lx, ly);
    int32_t width = 0, height = 0;
    GetSize(width, height);
    if (!RectContainsPoint(CRealRect{0, 0, double(width), double(height)}, lx, ly)) return false;
    if (SourcePicture() && m_picture.HasPixels()) {
        const int64_t column = static_cast<int64_t>(std::floor(lx)), row = static_cast<int64_t>(std::floor(ly));
        if (column < 0 || row < 0 || column >= m_picture.GetWidth() || row >= m_picture.GetHeight()) return false;
        const uint32_t alpha = m_picture.GetRow(static_cast<int>(row))[column] >> 24;
        // A point needs a rounded alpha of at least 65 after opacity. Alpha 128 at opacity 0.5
        // gives 64 and misses; alpha 130 gives 65 and goes on to the surface's test. Without a
        // mask or picture this check is skipped.
        if (std::floor(alpha * paint.opacity + 0.5) < 65) return false;
    }
    return CDecorSurface::HitTestNamed(x, y, state, force, name);
}
