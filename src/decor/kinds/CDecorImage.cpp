/*
 * Gives a decor its pixels in one of three ways: shared from the image cache, owned by the decor
 * itself, or, for a "psx" path, spread over child decors built from the file's layers and groups.
 * m_fromCache tells how m_picture must be given up: released to the cache under its path and tint,
 * or deleted. A load may stop at the picture's size, and GetPicture then takes the pixels on the
 * first request. Pausing returns cached pixels and resuming takes them again, while the stored
 * size stays.
 */
#include "decor/kinds/CDecorImage.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "decor/DecorErrors.h"
#include "decor/kinds/KindErrors.h"
#include "graphics/draw/BlendModes.h"
#include "graphics/draw/FillColor.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/image/CLayeredImage.h"
#include "graphics/pixel/BlitLoops.h"
#include "script/runtime/CScriptHost.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

// While true, loading reads just the size of a picture, unless it is a "bmp" or already in the
// cache.
bool DeferPictureLoading = false;

CDecorImage::CDecorImage(int32_t x, int32_t y, int32_t depth, const CPath& path, int32_t blendMode, bool smooth)
    : CDecorSurface(x, y, depth, blendMode, smooth), m_path(path) {}

// m_picture is left out on purpose of ownership: two decors holding one pointer would delete it,
// or release its cache entry, twice.
CDecorImage::CDecorImage(const CDecorImage& other)
    : CDecorSurface(other), m_path(other.m_path), m_priority(other.m_priority), m_staticColor(other.m_staticColor),
      m_staticBlend(other.m_staticBlend) {}

CDecorImage::~CDecorImage() { ReleasePicture(); }

CDecor* CDecorImage::Clone() const { return new CDecorImage(*this); }

// The tint is part of the cache key, and releasing rebuilds that key from these two fields, so set
// it before a picture is taken from the cache.
void CDecorImage::SetStaticTint(int32_t blendMode, uint32_t colour) {
    m_staticBlend = blendMode;
    m_staticColor = colour;
}

// The cache key's tint: none when it would not change the picture, so
// untinted pictures share one entry whether or not a painter is installed.
const CImageTint* CDecorImage::CacheTint(CImageTint& store) const {
    // The returned pointer refers to `store`, so the caller's variable must outlive the cache
    // call.
    store = CImageTint{m_staticBlend, m_staticColor};
    return BlendColorHasEffect(m_staticBlend, m_staticColor) ? &store : nullptr;
}

bool CDecorImage::AcquireCached(int line) {
    CImageTint tint;
    m_picture = GetImageCache().Acquire(m_path, CacheTint(tint), true, m_priority);
    if (m_picture) {
        m_failed = false;
        return true;
    }
    // Remembered so that GetPicture does not try and report the same unreadable file on every
    // request; a new load or Resume tries again.
    m_failed = true;
    SetErrorCause(DescribeUnreadableFile("picture", m_path));
    ReportLoadError(kSourceImage, line, 0);
    return false;
}

void CDecorImage::LoadResources() {
    // Set before any work, so a load that fails still counts as done and Activate does not repeat
    // it.
    m_loaded = true;
    m_failed = false;
    if (m_path.IsEmpty()) ThrowDecorInternal(kSourceImage, 232);
    const std::string extension = m_path.GetExtension();
    if (extension == "psx") {
        ReleasePicture();
        // ReleasePicture returns early when no picture is held, which can leave this true after a
        // deferred load; GetPicture would then ask the cache for the layered file.
        m_fromCache = false;
        m_pictureWidth = 0;
        m_pictureHeight = 0;
        LoadLayered();
        UpdateSourceRect();
        return;
    }
    CImageTint tint;
    // The cache is asked before ReleasePicture below, while a picture this decor already holds
    // still counts as present. With deferral on, a cached picture is taken at once and an uncached
    // one that is no "bmp" only has its size read.
    const bool now =
        (!m_defer && !DeferPictureLoading) || GetImageCache().Find(m_path, CacheTint(tint)) || extension == "bmp";
    ReleasePicture();
    // Must follow ReleasePicture, which clears it. True with a null m_picture is the deferred
    // state that GetPicture acts on.
    m_fromCache = true;
    if (now) {
        if (!AcquireCached(278)) {
            m_pictureWidth = 0;
            m_pictureHeight = 0;
            return;
        }
        m_pictureWidth = m_picture->GetWidth();
        m_pictureHeight = m_picture->GetHeight();
    } else {
        CImage probe;
        if (CImage::LoadSize(m_path, probe) != 0) {
            SetErrorCause(DescribeUnreadableFile("picture", m_path));
            ReportLoadError(kSourceImage, 296, 0);
            m_pictureWidth = 0;
            m_pictureHeight = 0;
        } else {
            m_pictureWidth = probe.GetWidth();
            m_pictureHeight = probe.GetHeight();
        }
    }
    UpdateSourceRect();
}

void CDecorImage::Activate() {
    if (!m_loaded) LoadResources();
    ActivateDecor();
}

void CDecorImage::Release() {
    ReleasePicture();
    CDecorSurface::Release();
}

void CDecorImage::ReleasePicture() {
    if (!m_picture) return;
    if (m_fromCache) {
        CImageTint tint;
        GetImageCache().Release(m_path, CacheTint(tint));
    } else {
        delete m_picture;
    }
    m_picture = nullptr;
    m_fromCache = false;
}

void CDecorImage::Pause() {
    // Only cached pixels are given back, since an owned picture could not be fetched again.
    // m_fromCache stays true, which is how Resume knows there is something to take.
    if (!m_paused && m_fromCache && m_picture) {
        CImageTint tint;
        GetImageCache().Release(m_path, CacheTint(tint));
        m_picture = nullptr;
    }
    CDecor::Pause();
}

void CDecorImage::Resume() {
    // This also takes a deferred picture that nobody had asked for yet, because the test does not
    // tell the two cases apart.
    if (m_paused && m_fromCache && !m_picture) {
        // A picture that cannot be taken again leaves the decor showing
        // nothing; its subtree still runs on.
        (void)AcquireCached(129);
    }
    CDecor::Resume();
}

void CDecorImage::OnEnterBegin(uint32_t milliseconds) {
    (void)milliseconds;
    // Layer children are built with an empty path, so they report nothing to the host.
    if (!m_path.IsEmpty() && m_host) m_host->OnPictureShown(m_path);
}

// Returns null while paused, after a failed attempt, or when nothing was loaded. Without the pause
// test a request would take back the pixels that Pause just released.
CImage* CDecorImage::GetPicture() {
    if (!m_picture && m_fromCache && !m_failed && !m_paused) (void)AcquireCached(194);
    return m_picture;
}

void CDecorImage::GetPictureSize(int32_t& width, int32_t& height) const {
    width = m_pictureWidth;
    height = m_pictureHeight;
}

bool CDecorImage::IsAtRest() const {
    // The exact dynamic type is compared, so a derived class such as CDecorFrame gets false even
    // when its surface is at rest.
    const std::type_info& type = typeid(*this);
    return (type == typeid(CDecorImage) || type == typeid(CDecorImageEx)) && IsSurfaceAtRest();
}

void CDecorImage::AttachImage(std::unique_ptr<CImage> picture) {
    Release();
    m_picture = picture.release();
    m_fromCache = false;
    m_failed = false;
    m_pictureWidth = m_picture ? m_picture->GetWidth() : 0;
    m_pictureHeight = m_picture ? m_picture->GetHeight() : 0;
    // Must precede Activate, which would otherwise run LoadResources and replace the attached
    // picture, or throw on an empty path.
    m_loaded = true;
    Activate();
    UpdateSourceRect();
}

void CDecorImage::CreateOwnPicture(int32_t width, int32_t height) {
    // An owned picture of the right size is kept, with its pixels untouched.
    if (m_picture && !m_fromCache && m_picture->GetWidth() == width && m_picture->GetHeight() == height) return;
    ReleasePicture();
    m_pictureWidth = width;
    m_pictureHeight = height;
    m_fromCache = false;
    if (!CImage::IsValidSize(width, height)) ThrowGraphicError(kSourceImage, 564);
    auto picture = std::make_unique<CImage>();
    if (picture->Create(width, height) != CImage::kCreateOk) ThrowGraphicError(kSourceImage, 564);
    // The member takes the picture only after Create succeeded; on a throw the unique_ptr frees it
    // and m_picture stays null.
    m_picture = picture.release();
}

// ---- Layered pictures --------------------------------------------------------

void CDecorImage::LoadLayered() {
    CLayeredImage layers;
    // The decor then gets no children and keeps the size 0 by 0.
    if (layers.Load(m_path) != 0 || layers.GetCount() == 0) return;
    BuildLayers(layers);
}

namespace {
// Layer names become child names inside paths: a name that would address
// another decor (".", "..", a separator, a wildcard, a list) or none is
// refused.
bool IsSafeLayerName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/*,") == std::string::npos;
}

struct CGroupEntry {
    std::string name;
    bool skipped;
};

// Open groups "a" and "b" give "a/b/", ready for a layer name to be appended; an empty stack gives
// an empty prefix.
std::string JoinPrefix(const std::vector<CGroupEntry>& stack) {
    std::string prefix;
    for (const CGroupEntry& entry : stack) prefix += entry.name + "/";
    return prefix;
}

constexpr int kUnsafeLayerLine = 515;
constexpr int kBadLayerSizeLine = 520;
// Each group level becomes a level of the decor tree, which drawing and
// path lookups walk recursively: a file nesting deeper than any real
// picture would is refused from that level down, like an unsafe name.
constexpr size_t kMaxGroupDepth = 256;
} // namespace

// Layer pictures are owned rather than cached, so the tint is painted into their pixels instead of
// going through the cache key.
void CDecorImage::TintLayerPicture(CImage& picture) const {
    if (!BlendColorHasEffect(m_staticBlend, m_staticColor)) return;
    FillColor(picture, CDrawState(), picture.GetWidth(), picture.GetHeight(), m_staticColor, m_staticBlend, 2,
              nullptr);
}

void CDecorImage::BuildLayers(const CLayeredImage& layers) {
    std::vector<CGroupEntry> stack;
    std::string prefix;
    // Inside a skipped group every layer is skipped too: its path would
    // lead through a name that was refused.
    const auto insideSkipped = [&stack] {
        for (const CGroupEntry& entry : stack) {
            if (entry.skipped) return true;
        }
        return false;
    };
    // Records are walked from last to first, so a group's start must have a higher index than its
    // contents and its end a lower one. With 0 = end, 1 = picture "b", 2 = start "g", the walk
    // adds "g" at depth 2, then "g/b" at depth 1, then closes the group.
    for (size_t index = layers.GetCount(); index-- > 0;) {
        const CLayerRecord& record = layers.GetRecord(index);
        const int32_t depth = static_cast<int32_t>(std::min<size_t>(index, INT32_MAX));
        switch (record.kind) {
        case CLayerRecord::kPicture: {
            if (insideSkipped()) break;
            if (!IsSafeLayerName(record.name)) {
                ReportLoadError(kSourceImage, kUnsafeLayerLine, 0);
                break;
            }
            if (!record.picture || !record.picture->HasPixels()) ThrowDecorInternal(kSourceImage, 510);
            // The layer's picture never outgrows the pixels the file holds
            // for it: a damaged rectangle far larger than its picture would
            // otherwise cost gigabytes of blank pixels from a few bytes.
            const int64_t w = std::min<int64_t>(static_cast<int64_t>(record.right) - record.left,
                                                record.picture->GetWidth());
            const int64_t h = std::min<int64_t>(static_cast<int64_t>(record.bottom) - record.top,
                                                record.picture->GetHeight());
            if (w <= 0 || h <= 0 || w > CImage::kMaxSide || h > CImage::kMaxSide ||
                static_cast<size_t>(w) * static_cast<size_t>(h) * 4 > CImage::kMaxBytes) {
                ReportLoadError(kSourceImage, kBadLayerSizeLine, 0);
                break;
            }
            auto owned = std::make_unique<CDecorImage>(record.left, record.top, depth, CPath(), 1, false);
            AddChild(prefix + record.name, owned.get());
            // The unique_ptr lets go only once AddChild has returned, so until then a throw still
            // frees the child.
            CDecorImage* child = owned.release();
            child->Release();
            child->CreateOwnPicture(static_cast<int32_t>(w), static_cast<int32_t>(h));
            // The child's path is empty, so without this Activate would call LoadResources and
            // throw.
            child->m_loaded = true;
            child->Activate();
            child->UpdateSourceRect();
            CImage& own = *child->m_picture;
            BlitCopy(PixelSurface(*record.picture), nullptr, PixelSurface(own), 0, 0, nullptr);
            if (record.picture->IsAlphaSignificant()) own.SetAlphaSignificant(true);
            // Comes after the copy, which would overwrite the tint.
            TintLayerPicture(own);
            // A hidden layer still becomes a child that can be found by its path; it is just not
            // shown.
            if (record.visible) child->Show();
            child->SetOpacity(record.opacity / 255.0);
            child->GetBlendSetting()->Set(record.blendMode);
            break;
        }
        case CLayerRecord::kGroupStart: {
            // With 256 groups open, the next one is refused. Only the outermost refused group is
            // reported, not those nested in it.
            if (insideSkipped() || !IsSafeLayerName(record.name) || stack.size() >= kMaxGroupDepth) {
                if (!insideSkipped()) ReportLoadError(kSourceImage, kUnsafeLayerLine, 0);
                // Pushed even though no decor is made, so that the matching end record pops this
                // entry and not an accepted parent.
                stack.push_back({record.name, true});
                break;
            }
            stack.push_back({record.name, false});
            auto owned = std::make_unique<CDecorNode>(0, 0, depth);
            AddChild(prefix + record.name, owned.get());
            CDecorNode* group = owned.release();
            group->Activate();
            if (record.visible) group->Show();
            group->SetOpacity(record.opacity / 255.0);
            prefix = JoinPrefix(stack);
            break;
        }
        case CLayerRecord::kGroupEnd:
            // A close without an open group is ignored.
            if (stack.empty()) break;
            stack.pop_back();
            prefix = JoinPrefix(stack);
            break;
        default: break;
        }
    }
}

// ---- Adaptive --------------------------------------------------------------------

CDecorImageEx::CDecorImageEx(int32_t x, int32_t y, int32_t depth, const CPath& path, int32_t blendMode, bool smooth,
                             bool adaptiveH, bool adaptiveV, int32_t baseWidth, int32_t baseHeight)
    : CDecorImage(x, y, depth, path, blendMode, smooth), m_axes{adaptiveH, adaptiveV, baseWidth, baseHeight} {}

CDecor* CDecorImageEx::Clone() const { return new CDecorImageEx(*this); }

void CDecorImageEx::Activate() {
    CDecorImage::Activate();
    // A base of -1 means "take it from the picture". The first activation settles it, fetching a
    // deferred picture if need be, and later ones keep it; without a picture the base becomes 1.
    if (m_axes.baseWidth != -1 && m_axes.baseHeight != -1) return;
    CImage* picture = GetPicture();
    if (m_axes.baseWidth == -1) m_axes.baseWidth = picture ? picture->GetWidth() : 1;
    if (m_axes.baseHeight == -1) m_axes.baseHeight = picture ? picture->GetHeight() : 1;
}

// Uses m_axes as it stands, so a base given as -1 has to be settled by Activate first.
void CDecorImageEx::GetLocalTransformWithOrigin(CDrawState& state) const {
    int32_t width = 0, height = 0;
    GetSize(width, height);
    AdaptiveLocalTransform(*this, m_axes, width, height, state);
}
