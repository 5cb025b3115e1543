/*
 * Plays frame-by-frame animations as decors. Visible time adds up in m_ownTime; SelectFrame,
 * called by Activate and before each draw, turns it into a frame index and swaps the held picture
 * when the frame needs another. CDecorFramePicture owns that single picture and draws and
 * hit-tests it around its origin. CDecorAnimation plays the named action that Command picks,
 * CDecorAnimationEx the action "Main" at its own interval. Both hold a cached definition from
 * Activate to Release, and the waiting queries work out the time left from frame count, interval
 * and m_ownTime.
 */
#include "decor/kinds/CDecorAnimation.h"

#include "core/ErrorBox.h"
#include "script/runtime/CDecorAction.h"
#include "decor/kinds/KindErrors.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "script/value/CCommand.h"
#include "script/defs/CAnimationCache.h"
#include "script/defs/CAnimationDefinition.h"

#include <algorithm>
#include <cmath>

namespace {
// A double of milliseconds or frames as a whole count in 0..2^32 - 1.
uint64_t WholeCount(double value) {
    // Written as a negation so that NaN gives 0 too, along with zero and negative values.
    if (!(value > 0)) return 0;
    // Clamped before the cast, because converting a double that is out of range to an integer is
    // undefined; infinity ends up at the upper limit.
    return static_cast<uint64_t>(std::min(std::trunc(value), 4294967295.0));
}
} // namespace

// ---- The frame picture ---------------------------------------------------------

CDecorFramePicture::CDecorFramePicture(const CDecorFramePicture& other) : CDecorSurface(other) {}

// The derived destructors have already run their Release by now; the null check in
// ReleaseFramePicture makes this second call do nothing.
CDecorFramePicture::~CDecorFramePicture() { ReleaseFramePicture(); }

// Gives the picture back to the image cache once and forgets it, so it may be called at any time,
// with or without a picture.
void CDecorFramePicture::ReleaseFramePicture() {
    if (!m_picture) return;
    GetImageCache().ReleaseImage(m_picture);
    m_picture = nullptr;
}

// Overwrites m_picture without giving it back, so the caller must hold none: SelectFrame releases
// first, Resume tests for null. A failed load is reported and leaves m_picture null, which the
// drawing, size and hit functions take as an empty frame.
bool CDecorFramePicture::AcquireFramePicture(const CPath& path, bool keep, int file, int line) {
    m_picture = GetImageCache().Acquire(path, nullptr, keep, 1000);
    if (m_picture) return true;
    ReportLoadError(file, line, 0);
    return false;
}

// m_pictureChanged covers one frame: cleared here, raised by SelectFrame when the shown picture or
// its mirroring changes.
void CDecorFramePicture::BeginFrame() {
    m_pictureChanged = false;
    CDecorSurface::BeginFrame();
}

// Reports 0 x 0 even while a picture is held; the current frame's extent comes from GetPictureSize
// or GetDrawRect.
void CDecorFramePicture::GetSize(int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
}

void CDecorFramePicture::GetPictureSize(int32_t& width, int32_t& height) const {
    width = m_picture ? m_picture->GetWidth() : 0;
    height = m_picture ? m_picture->GetHeight() : 0;
}

// The origin is mirrored together with the picture, so the same picture point stays on the decor's
// position. With a width of 100 and an origin of 30, the flipped origin is 70.
void CDecorFramePicture::FrameOrigin(int32_t& ox, int32_t& oy) const {
    const int32_t w = m_picture ? m_picture->GetWidth() : 0, h = m_picture ? m_picture->GetHeight() : 0;
    ox = m_frameFlipX ? w - m_originX : m_originX;
    oy = m_frameFlipY ? h - m_originY : m_originY;
}

void CDecorFramePicture::GetDrawRect(CIntRect& rect) const {
    if (!m_picture) {
        rect = CIntRect();
        return;
    }
    int32_t ox = 0, oy = 0;
    FrameOrigin(ox, oy);
    // Local box with the origin at (0, 0): a picture 100 wide with its origin at 30 spans -30 to
    // 70, or -70 to 30 when flipped.
    rect = CIntRect{-ox, -oy, m_picture->GetWidth() - ox, m_picture->GetHeight() - oy};
}

void CDecorFramePicture::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip,
                                  int32_t composition) {
    if (!m_picture) return;
    int32_t ox = 0, oy = 0;
    FrameOrigin(ox, oy);
    CDrawState paint = PaintState(state);
    CDrawState shift;
    shift.m[2][0] = -ox;
    shift.m[2][1] = -oy;
    // Compose applies its argument first, so the picture is moved onto its origin before the
    // decor's own scale, rotation and placement act on it.
    paint.Compose(shift);
    DrawImage(target, *m_picture, paint, nullptr, m_blendMode, m_smooth, m_frameFlipX, m_frameFlipY, m_tintColor,
              m_tintMode, composition, &clip, nullptr);
}

// Tests a point against the ellipse, the box or the picture's own pixels, depending on m_hitMode.
// `force` overrides the mode, even kHitNone, and goes straight to the pixel test, but an invisible
// decor is still not hit.
bool CDecorFramePicture::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if (!(force || m_hitMode != kHitNone) || !m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (!paint.IsVisible()) return false;
    // Rewrites x and y in place: from here on they are in the decor's local space, the same as
    // GetDrawRect.
    InverseMapPoint(paint, paint.translateOnly, x, y);
    CIntRect rect;
    GetDrawRect(rect);
    const CRealRect area{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    if (!force && m_hitMode == kHitEllipse) return EllipseContainsPoint(area, x, y);
    if (!force && m_hitMode == kHitRect) return RectContainsPoint(area, x, y);
    if (!force && m_hitMode != kHitDetail) return false;
    x = std::trunc(x);
    y = std::trunc(y);
    if (!m_picture || !RectContainsPoint(area, x, y)) return false;
    if (!m_picture->IsAlphaSignificant()) return true;
    int64_t column = static_cast<int64_t>(x) - rect.left, row = static_cast<int64_t>(y) - rect.top;
    // The stored pixels are not mirrored, only their drawing is, so the column is mirrored back:
    // in a picture 100 wide, shown column 0 reads stored column 99.
    if (m_frameFlipX) column = m_picture->GetWidth() - 1 - column;
    if (m_frameFlipY) row = m_picture->GetHeight() - 1 - row;
    if (column < 0 || row < 0 || column >= m_picture->GetWidth() || row >= m_picture->GetHeight()) return false;
    // The pixel's alpha is the top byte; after the paint state's scaling it must exceed 64, so a
    // faint pixel lets the point through.
    return paint.ScaleAlpha(static_cast<int32_t>(m_picture->GetRow(static_cast<int>(row))[column] >> 24)) > 64;
}

// ---- CDecorAnimation -------------------------------------------------------------

CDecorAnimation::CDecorAnimation(int32_t x, int32_t y, int32_t depth, const CPath& path, bool cache, int32_t sync,
                                 int32_t blendMode, bool smooth)
    : CDecorFramePicture(x, y, depth, blendMode, smooth), m_path(path), m_cache(cache), m_sync(sync) {}

// Copies the settings but neither the definition nor the picture; the copy acquires its own on
// Activate, so each decor gives back just what it took itself.
CDecorAnimation::CDecorAnimation(const CDecorAnimation& other)
    : CDecorFramePicture(other), m_path(other.m_path), m_cache(other.m_cache), m_sync(other.m_sync) {}

CDecorAnimation::~CDecorAnimation() { CDecorAnimation::Release(); }

CDecor* CDecorAnimation::Clone() const { return new CDecorAnimation(*this); }

void CDecorAnimation::Activate() {
    m_stopped = false;
    m_pictureChanged = false;
    // Taken once however often Activate runs, since Release gives back a single reference.
    if (!m_definition) m_definition = GetAnimationCache().Acquire(m_path, m_version);
    // Needs the definition, and comes after m_pictureChanged is cleared so that the first frame's
    // change is not lost.
    SelectFrame();
    ActivateDecor();
}

void CDecorAnimation::Release() {
    ReleaseFramePicture();
    // m_entry points to an image found in the definition, so it is dropped before the definition
    // goes back to the cache.
    m_entry = nullptr;
    if (m_definition) {
        m_definition = nullptr;
        GetAnimationCache().Release(m_path);
    }
    CDecorSurface::Release();
}

// Below version 500 the fraction of the interval is dropped: 33.5 counts as 33, and 0.5 becomes 0,
// which holds the first frame.
double CDecorAnimation::GetInterval(const CAnimationAction& action) const {
    return m_version < 500 ? std::trunc(action.interval) : action.interval;
}

// Picks the frame for m_ownTime and loads its picture if it differs from the one held. m_lastIndex
// counts frames without wrapping, while m_shownIndex is the position within the action.
void CDecorAnimation::SelectFrame() {
    if (m_stopped || !m_definition) return;
    const CAnimationAction* action = m_definition->FindAction(m_actionName);
    // An action without frames has nothing to show.
    if (!action || action->items.empty()) {
        m_stopped = true;
        return;
    }
    const double interval = GetInterval(*action);
    uint64_t index = 0;
    // An interval of 0 or less (or not a number) shows the first frame.
    if (interval > 0) {
        const double rate = 1.0 / interval;
        const double pos = m_ownTime * rate;
        index = WholeCount(pos);
        // Smooth sync may step to the next frame early when the time still gives the previous
        // index. With an interval of 100 and frame 1 shown since 100, a draw at 180 has pos 1.8
        // and b 25: n = trunc(1.05) = 1, and 1 + 1.8 - 0.5 = 2.3 selects frame 2. After a repeated
        // draw b is 50, so the step comes sooner.
        if (m_sync == kSyncSmooth && index == m_lastIndex) {
            int64_t b = static_cast<int64_t>(WholeCount(interval));
            b = m_repeatCount == 0 ? b / 4 : b / 2;
            const double n = std::trunc((static_cast<double>(m_ownTime) - m_frameStart + b) * rate);
            index = std::max(index, WholeCount(n + pos - 0.5));
        }
    }
    // Keeps an early step from being undone: if frame 2 was chosen at 180, the time alone would
    // give 1 again at 190.
    index = std::max(index, m_lastIndex);
    m_repeatCount = index == m_lastIndex ? m_repeatCount + 1 : 0;
    m_lastIndex = index;
    const uint64_t count = action->items.size();
    if (index >= count) {
        if (action->repeat) {
            // Wraps the running count, so index 7 of a 3-frame action shows frame 1.
            index %= count;
        } else {
            // The last frame stays on show; later calls return at the top until Command or
            // Activate clears m_stopped.
            m_stopped = true;
            index = count - 1;
        }
    }
    if (static_cast<int64_t>(index) == m_shownIndex && m_actionName == m_shownAction) return;
    m_frameStart = m_ownTime;
    m_shownAction = m_actionName;
    m_shownIndex = static_cast<int64_t>(index);
    const CAnimationItem& item = *action->items[index];
    const CAnimationImage* entry = nullptr;
    bool flipX = false, flipY = false;
    if (item.GetKind() == 1) {
        const auto& frame = static_cast<const CAnimationImageItem&>(item);
        entry = m_definition->FindImage(frame.image);
        flipX = frame.flipH;
        flipY = frame.flipV;
    }
    // Items of another kind and images the definition does not know show an empty frame.
    if (!entry) {
        ReleaseFramePicture();
        if (m_entry) {
            m_dirty = true;
            m_pictureChanged = true;
            m_entry = nullptr;
        }
        return;
    }
    // Frames that share an image keep the loaded picture; a different mirroring alone just needs a
    // redraw.
    if (entry != m_entry) {
        m_dirty = true;
        m_pictureChanged = true;
        m_entry = entry;
        m_frameFlipX = flipX;
        m_frameFlipY = flipY;
        m_originX = entry->originX;
        m_originY = entry->originY;
        ReleaseFramePicture();
        (void)AcquireFramePicture(entry->path, m_cache, kSourceAnimation, 675);
    } else if (flipX != m_frameFlipX || flipY != m_frameFlipY) {
        m_dirty = true;
        m_pictureChanged = true;
        m_frameFlipX = flipX;
        m_frameFlipY = flipY;
    }
}

void CDecorAnimation::Update(uint32_t milliseconds) {
    // Before version 600 the time advances here, from 600 on in StepActions; the two version tests
    // exclude each other, so no step counts twice. Hidden time does not count.
    if (m_version < 600 && m_visible) m_ownTime += milliseconds;
    CDecorNode::Update(milliseconds);
}

void CDecorAnimation::StepActions(uint32_t milliseconds) {
    if (m_version >= 600 && m_visible) m_ownTime += milliseconds;
    CDecorSurface::StepActions(milliseconds);
}

void CDecorAnimation::PrepareDraw(const CDrawState& state) {
    SelectFrame();
    CDecorSurface::PrepareDraw(state);
}

// Starts the named action from its beginning, even if it is already playing. An unknown name, or a
// command while no definition is held, leaves the current action running.
void CDecorAnimation::Command(const CCommand& command) {
    if (!m_definition || !m_definition->FindAction(command.GetName())) return;
    m_actionName = command.GetName();
    m_stopped = false;
    m_ownTime = 0;
    m_lastIndex = 0;
    m_frameStart = 0;
    m_repeatCount = 0;
    // Matches no frame, so the next SelectFrame cannot take the restarted action's first frame for
    // the one already shown.
    m_shownIndex = -1;
}

void CDecorAnimation::Pause() {
    // The picture is given back while paused; m_entry stays behind to tell Resume which one to
    // take again.
    if (!m_paused && m_picture && m_entry) ReleaseFramePicture();
    CDecor::Pause();
}

void CDecorAnimation::Resume() {
    // A picture that cannot be taken again leaves the frame empty until the
    // next one; the subtree runs on.
    if (m_paused && !m_picture && m_entry) (void)AcquireFramePicture(m_entry->path, true, kSourceAnimation, 480);
    CDecor::Resume();
}

// Length of the current action in milliseconds, -1 when it repeats without end, -2 when there is
// nothing to wait for. Five frames at 40 give 200.
int64_t CDecorAnimation::ActionSpan() const {
    if (!m_entered || !m_definition) return -2;
    const CAnimationAction* action = m_definition->FindAction(m_actionName);
    if (!action) return -2;
    if (action->repeat) return -1;
    if (m_stopped) return -2;
    const double span = static_cast<double>(action->items.size()) * GetInterval(*action);
    return static_cast<int64_t>(WholeCount(span));
}

bool CDecorAnimation::IsActing(int32_t channel) const {
    if (CDecorSurface::IsActing(channel)) return true;
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    const int64_t span = ActionSpan();
    // The time is compared as well because m_stopped changes in SelectFrame, which may not have
    // run since the action's time was up.
    return span == -1 || (span >= 0 && m_ownTime < span);
}

bool CDecorAnimation::IsActionStarted(int32_t channel) const {
    if (CDecorSurface::IsActionStarted(channel)) return true;
    return IsActing(channel);
}

uint32_t CDecorAnimation::GetRestActionTime(int32_t channel) const {
    const uint32_t rest = CDecorSurface::GetRestActionTime(channel);
    if (channel != kChannelAny && channel != kChannelEnterExit) return rest;
    const int64_t span = ActionSpan();
    if (span == -1) return kEndlessActionTime;
    // The longer wait wins: with a span of 200, 150 elapsed and 20 left in the base class, the
    // answer is 50.
    if (span >= 0 && span - m_ownTime > rest) return static_cast<uint32_t>(span - m_ownTime);
    return rest;
}

// ---- CDecorAnimationEx -------------------------------------------------------------

CDecorAnimationEx::CDecorAnimationEx(int32_t x, int32_t y, int32_t depth, const CPath& path, double interval,
                                     bool loop, bool cache, int32_t blendMode, bool smooth)
    : CDecorFramePicture(x, y, depth, blendMode, smooth), m_path(path), m_interval(interval), m_loop(loop),
      m_cache(cache) {}

CDecorAnimationEx::CDecorAnimationEx(const CDecorAnimationEx& other)
    : CDecorFramePicture(other), m_path(other.m_path), m_interval(other.m_interval), m_loop(other.m_loop),
      m_cache(other.m_cache) {}

CDecorAnimationEx::~CDecorAnimationEx() { CDecorAnimationEx::Release(); }

CDecor* CDecorAnimationEx::Clone() const { return new CDecorAnimationEx(*this); }

void CDecorAnimationEx::Activate() {
    m_finished = false;
    m_pictureChanged = false;
    if (!m_definition) m_definition = GetAnimationCache().Acquire(m_path, m_version);
    SelectFrame();
    ActivateDecor();
}

void CDecorAnimationEx::Release() {
    ReleaseFramePicture();
    if (m_definition) {
        m_definition = nullptr;
        GetAnimationCache().Release(m_path);
    }
    CDecorSurface::Release();
}

// Plays "Main" at the decor's own interval, ignoring the interval and repeat flag of the action
// and the mirroring of its items. An interval of 0 or less holds the first frame.
void CDecorAnimationEx::SelectFrame() {
    if (m_finished || !m_definition) return;
    const CAnimationAction* main = m_definition->FindAction("Main");
    if (!main || main->items.empty()) return;
    uint64_t index = m_interval > 0 ? WholeCount(m_ownTime / m_interval) : 0;
    const uint64_t count = main->items.size();
    if (index >= count) {
        if (m_loop) {
            index %= count;
        } else {
            m_finished = true;
            index = count - 1;
        }
    }
    if (static_cast<int64_t>(index) == m_currentIndex) return;
    m_currentIndex = static_cast<int32_t>(index);
    m_dirty = true;
    m_pictureChanged = true;
    ReleaseFramePicture();
    const CAnimationItem& item = *main->items[index];
    const CAnimationImage* entry =
        item.GetKind() == 1 ? m_definition->FindImage(static_cast<const CAnimationImageItem&>(item).image) : nullptr;
    if (!entry) {
        // An empty path marks a frame without a picture, so Pause and Resume leave it alone.
        m_picturePath = CPath();
        return;
    }
    m_picturePath = entry->path;
    m_originX = entry->originX;
    m_originY = entry->originY;
    (void)AcquireFramePicture(m_picturePath, m_cache, kSourceAnimationEx, 515);
}

void CDecorAnimationEx::Update(uint32_t milliseconds) {
    if (m_visible) m_ownTime += milliseconds;
    CDecorNode::Update(milliseconds);
}

void CDecorAnimationEx::PrepareDraw(const CDrawState& state) {
    // Runs before the base class prepares, so that a frame change has already set m_dirty.
    SelectFrame();
    CDecorSurface::PrepareDraw(state);
}

void CDecorAnimationEx::Pause() {
    if (!m_paused && m_picture && !m_picturePath.IsEmpty()) ReleaseFramePicture();
    CDecor::Pause();
}

void CDecorAnimationEx::Resume() {
    if (m_paused && !m_picture && !m_picturePath.IsEmpty())
        (void)AcquireFramePicture(m_picturePath, true, kSourceAnimationEx, 384);
    CDecor::Resume();
}

// Whole milliseconds of one pass through "Main", or -2 without a definition or that action. Three
// frames at 33.5 make 100.5, cut to 100.
int64_t CDecorAnimationEx::Span() const {
    const CAnimationAction* main = m_definition ? m_definition->FindAction("Main") : nullptr;
    if (!main) return -2;
    return static_cast<int64_t>(WholeCount(static_cast<double>(main->items.size()) * m_interval));
}

// A looping animation counts as running without a look at the definition; otherwise it runs until
// its last frame is passed or its span is over.
bool CDecorAnimationEx::Running() const {
    if (m_loop) return true;
    const int64_t span = Span();
    return span >= 0 && !m_finished && m_ownTime < span;
}

bool CDecorAnimationEx::IsActing(int32_t channel) const { return CDecorSurface::IsActing(channel) || Running(); }

bool CDecorAnimationEx::IsActionStarted(int32_t channel) const {
    return CDecorSurface::IsActionStarted(channel) || Running();
}

uint32_t CDecorAnimationEx::GetRestActionTime(int32_t channel) const {
    const uint32_t rest = CDecorSurface::GetRestActionTime(channel);
    if (channel != kChannelAny && channel != kChannelEnterExit) return rest;
    if (m_loop) return kEndlessActionTime;
    const int64_t span = Span();
    if (m_finished || span < 0) return rest;
    // As in CDecorAnimation, the larger of this remainder and the base class's rest is returned; a
    // remainder below zero falls back to the latter.
    const double left = span - m_ownTime;
    return left > rest ? static_cast<uint32_t>(left) : rest;
}
