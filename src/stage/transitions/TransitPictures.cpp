/*
 * Supplies transitions with their source pictures, and with the rectangle arithmetic for drawing
 * around them. Resolve turns a script value into either a cached file picture or an observed
 * decor. For a decor, Prepare fetches the current picture, which GetPicture then hands out.
 * Release gives back what Resolve took, while Forget drops a single decor. A decor whose own
 * transition leads back to the target is refused, since the two would draw each other without end.
 */
#include "stage/transitions/TransitPictures.h"

#include "core/ErrorBox.h"
#include "decor/CDecor.h"
#include "decor/CDecorSurface.h"
#include "decor/CRectList.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "platform/PlatformText.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CDecorRef.h"
#include "stage/transitions/CTransitionCommand.h"
#include "stage/transitions/TransitionErrors.h"

#include <algorithm>
#include <set>

// Appends up to four pieces that do not overlap: full-width bands below and above b, then the
// sides between them. Taking {2,3,6,8} from {0,0,10,10} gives {0,8,10,10}, {0,0,10,3}, {0,3,2,8}
// and {6,3,10,8}.
void SubtractRect(const CIntRect& a, const CIntRect& b, CRectPieces& out) {
    if (a.IsEmpty()) return;
    const CIntRect common = IntersectRect(a, b);
    if (common.IsEmpty()) {
        out.push_back(a);
        return;
    }
    if (a.bottom > b.bottom) out.push_back(CIntRect{a.left, b.bottom, a.right, a.bottom});
    if (a.top < b.top) out.push_back(CIntRect{a.left, a.top, a.right, b.top});
    if (a.left < b.left) out.push_back(CIntRect{a.left, common.top, b.left, common.bottom});
    if (a.right > b.right) out.push_back(CIntRect{b.right, common.top, a.right, common.bottom});
}

// Adds to out without clearing it; in and out must be different lists, as out grows while in is
// walked.
void SubtractRects(const CRectPieces& in, const CIntRect& b, CRectPieces& out) {
    for (const CIntRect& rect : in) SubtractRect(rect, b, out);
}

// Each edge is limited on its own, so a rectangle pushed past the int range comes out narrower or
// empty instead of wrapping round.
CIntRect MoveRect(const CIntRect& rect, int64_t dx, int64_t dy) {
    // Offsets from scripts may lie anywhere: the sums stop at the int range.
    const auto add = [](int32_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); };
    return CIntRect{add(rect.left, dx), add(rect.top, dy), add(rect.right, dx), add(rect.bottom, dy)};
}

// One dot outside a double-byte character is enough: "a.png" names a file, "back" a decor path.
bool NamesPictureFile(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsSjisLeadByte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] == '.') return true;
    }
    return false;
}

namespace {
constexpr int kMaxLeadDepth = 64;

// `seen` holds the decors already searched without finding the target: a
// source shared by several paths is searched once, not once per path.
bool LeadsBack(CDecor* source, const CDecor* target, int depth, std::set<const CDecor*>& seen) {
    if (!source) return false;
    // A chain deeper than the limit counts as leading back, which also ends the walk in a loop
    // that never meets the target.
    if (source == target || depth > kMaxLeadDepth) return true;
    if (seen.count(source)) return false;
    auto* surface = dynamic_cast<CDecorSurface*>(source);
    if (!surface) return false;
    auto* transit = dynamic_cast<const CTransitSources*>(surface->GetTransition());
    if (!transit) return false;
    std::vector<CDecor*> decors;
    transit->GetSourceDecors(decors);
    for (CDecor* decor : decors) {
        if (LeadsBack(decor, target, depth + 1, seen)) return true;
    }
    seen.insert(source);
    return false;
}

CDecor* FindFromRoot(CDecor& target, const std::string& path) {
    CScriptHost* host = target.GetRootHost();
    CDecor* root = host ? host->GetRootDecor() : nullptr;
    return root ? root->FindByPath(path) : nullptr;
}
} // namespace

bool LeadsBackTo(CDecor* source, const CDecor* target) {
    std::set<const CDecor*> seen;
    return LeadsBack(source, target, 0, seen);
}

void CTransitPicture::Resolve(CDecor& target, CDecorObserver* observer, const CPictureSourceLines& lines) {
    CDecor* decor = nullptr;
    if (m_source.GetCode() == kTypeString) {
        const std::string& text = m_source.GetString();
        if (text.empty()) return;
        if (NamesPictureFile(text)) {
            m_path = CPath(text);
            m_picture = GetImageCache().Acquire(m_path);
            // Remembers that the cache gave a picture, so Release returns just what was acquired.
            m_cached = m_picture != nullptr;
            if (!m_picture) ReportLoadError(lines.sourceFile, lines.loadFailed, 0);
            return;
        }
        decor = FindFromRoot(target, text);
        if (!decor) ThrowTransitionInternal(lines.sourceFile, lines.notFound);
    } else if (const CDecorRef* handle = m_source.GetDecor()) {
        decor = handle->GetDecor();
        if (!decor) return; // a handle whose decor is gone names nothing
    } else {
        ThrowTransitionInternal(lines.sourceFile, lines.wrongType);
    }
    // Tested before the decor is stored or observed, so a refused source leaves no registration
    // behind.
    if (!IsPictureSourceKind(decor->GetClassId()) || !dynamic_cast<CDecorSurface*>(decor) ||
        LeadsBackTo(decor, &target)) {
        ThrowTransitionInternal(lines.sourceFile, lines.wrongKind);
    }
    m_decor = decor;
    // Stays null until Prepare has the decor make its picture ready.
    m_picture = nullptr;
    decor->AddObserver(observer);
}

// Clears each field it has dealt with, so a second call finds nothing to give back.
void CTransitPicture::Release(CDecorObserver* observer) {
    if (m_decor) m_decor->RemoveObserver(observer);
    m_decor = nullptr;
    if (m_cached) GetImageCache().Release(m_path);
    m_cached = false;
    m_picture = nullptr;
}

// Returns true only if the decor was this source; a file picture is left alone, as m_decor is null
// then.
bool CTransitPicture::Forget(CDecor* decor, CDecorObserver* observer) {
    if (!decor || decor != m_decor) return false;
    decor->RemoveObserver(observer);
    m_decor = nullptr;
    m_picture = nullptr;
    return true;
}

// Tells whether the source decor's picture changed. The pointer is read anew after PrepareDraw,
// because the decor owns the picture and may have replaced it; a file picture gives false and is
// kept.
bool CTransitPicture::Prepare(const CDrawState& state) {
    auto* surface = dynamic_cast<CDecorSurface*>(m_decor);
    if (!surface) return false;
    surface->PrepareDraw(state);
    m_picture = surface->GetPicture();
    return surface->HasPictureChanged();
}

const CImage* CTransitPicture::GetPicture() const {
    return m_picture && m_picture->HasPixels() ? m_picture : nullptr;
}

// A decor's area comes from its size, not its picture, and is cut to its clip: 200 x 100 with clip
// {50,0,300,80} gives {50,0,200,80}. Without a decor or a picture with pixels the area is empty.
CIntRect CTransitPicture::GetArea() const {
    if (auto* surface = dynamic_cast<CDecorSurface*>(m_decor)) {
        int32_t w = 0, h = 0;
        surface->GetSize(w, h);
        CIntRect area{0, 0, w, h};
        if (const CIntRect* clip = surface->GetClipRect()) area = IntersectRect(area, *clip);
        return area;
    }
    if (const CImage* picture = GetPicture()) return CIntRect{0, 0, picture->GetWidth(), picture->GetHeight()};
    return CIntRect{};
}
