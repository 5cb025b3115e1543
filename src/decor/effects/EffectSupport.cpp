/*
 * Shared helpers of the screen effects: fatal error boxes, picture paths, cached pictures and
 * sprite drawing. A path text is first resolved against the script's folder, then checked against
 * the data folders when the picture is acquired, and the held picture goes back to the cache under
 * that same path. Drawing helpers work on copies of the state or on local rectangles, so the
 * caller's state is left as it was.
 */
#include "decor/effects/EffectSupport.h"

#include "core/BaseFolder.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "decor/effects/CDecorEffect.h"
#include "decor/CRectList.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImageCache.h"

#include <cerrno>

void ThrowEffectInternal(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

void ThrowEffectSyntax(int line) {
    ThrowFatalError(kSourceEffectReader, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

std::string DefaultEffectPicture(const CDecorEffect& decor, const char* file) {
    if (decor.GetVersion() >= 600) return std::string();
    return GetBaseFolder() + "General\\Effect\\" + file;
}

CPath ResolveEffectPath(const CDecorEffect& decor, const std::string& text, int line) {
    if (text.empty()) ThrowEffectInternal(kSourceEffectDecor, line);
    // Without a script folder there is nothing to resolve against, so the text is taken as
    // written.
    if (decor.GetScriptFolder().empty()) return CPath(text);
    const std::string path = ResolveDataPath(decor.GetScriptFolder(), text);
    // A name leading outside the data folder is the load question of a
    // picture that cannot be had, naming it as written; the resolver has
    // said where it leads. Going on, the effect runs without its picture
    // (and says nothing more: the question was answered to go on).
    if (path.empty()) ReportLoadError(kSourceEffectDecor, line, static_cast<uint32_t>(EACCES), text);
    return CPath(path);
}

bool IsInsideDataFolders(const CPath& path) {
    const std::string& full = path.GetFullString();
    if (FullPathContains(GetBaseFolder(), full)) return true;
    // The base folder has already been tried; one matching user folder is enough, and each is made
    // a full path before the comparison.
    for (const std::string& folder : GetUserDataFolders()) {
        if (FullPathContains(MakeFullPath(folder), full)) return true;
    }
    return false;
}

// Any picture held before is released first, so each successful call is matched by one release.
// The result is borrowed: it belongs to the cache and must not be used after Release.
CImage* CEffectPicture::Acquire(int sourceFile, int line) {
    Release();
    if (m_path.IsEmpty()) {
        ReportLoadError(sourceFile, line, 0);
        return nullptr;
    }
    if (!IsInsideDataFolders(m_path)) {
        // Both failures only record their cause here and leave m_picture null, so the single
        // report below serves them both.
        SetErrorCause("the picture " + m_path.GetFullString() + " lies outside the data folders");
    } else {
        m_picture = GetImageCache().Acquire(m_path, nullptr, true, 1000);
        if (!m_picture) SetErrorCause(DescribeUnreadableFile("picture", m_path));
    }
    if (!m_picture) ReportLoadError(sourceFile, line, 0, m_path.GetText());
    return m_picture;
}

// Clearing the pointer makes a second call do nothing, which lets the destructor run after an
// explicit release without giving the picture back twice.
void CEffectPicture::Release() {
    if (!m_picture) return;
    m_picture = nullptr;
    GetImageCache().Release(m_path);
}

void DrawParticleSprite(CImage& target, const CImage& picture, const CDrawState& state, double x, double y,
                        double scaleX, double scaleY, double degrees, double opacity, const CIntRect* source,
                        int32_t mode, bool smooth, int32_t kind, const CIntRect& clip) {
    CTransformBlock block(x, y, opacity, scaleX, scaleY, degrees);
    // Composing into a copy keeps one sprite's transform from leaking into the next.
    CDrawState paint = state;
    paint.Compose(block.GetDrawState());
    DrawImage(target, picture, paint, source, mode, smooth, false, false, 0, 1, kind, &clip, nullptr);
}

CIntRect EffectArea(const CDrawState& state, int32_t width, int32_t height, const CIntRect& rect) {
    CIntRect area{0, 0, width, height};
    // The rectangle is mapped in place before the cut, since the draw rectangle is compared with
    // the transformed area.
    state.TransformRect(area);
    return IntersectRect(area, rect);
}
