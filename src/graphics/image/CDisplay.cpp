/*
 * Shows the off-screen picture in the window and moves that window between window mode and full
 * screen. The size, monitor and method setters only store values: SetCooperativeNormal builds the
 * back image from the size, and SetScreenMode acts on the monitor and method. A switch to full
 * screen first settles m_currentDevice, then records the desktop mode, then changes the screen and
 * reports to the handlers. Desktop, mode-list and full-screen queries find their display through
 * CurrentDisplay, so they follow m_currentDevice. Frames go through the presenter when one is
 * attached, otherwise straight to the video layer.
 */
#include "graphics/image/CDisplay.h"

#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"

#include <cstdio>

namespace {
constexpr int kSourceFile = 10110;
CDisplay* g_display = nullptr;

// Each caller passes its own number, which tells the failed checks apart. HasDisplayMode ends on
// this call without returning a value, so it must stay [[noreturn]].
[[noreturn]] void InternalError(int line) {
    ThrowFatalError(kSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

// A newly built display replaces the registered one; the destructor therefore clears g_display
// only if it still points to itself.
CDisplay::CDisplay(CPlatformVideo* video) : m_video(video) { g_display = this; }

CDisplay::~CDisplay() {
    // Calls the video layer directly because the member LeaveFullScreen raises a fatal error when
    // the restore fails.
    if (IsAttached() && m_fullScreen && m_video != nullptr) {
        // Leaving full screen here must not throw out of a destructor.
        m_video->LeaveFullScreen();
        m_fullScreen = false;
    }
    m_backImage.reset();
    if (g_display == this) g_display = nullptr;
}

CDisplay* CDisplay::GetInstance() { return g_display; }

// Takes effect at the next SetCooperativeNormal; an existing back image keeps its size.
void CDisplay::SetOffscreenSize(int width, int height) {
    m_offscreenWidth = width;
    m_offscreenHeight = height;
}

void CDisplay::SetMonitorMode(int mode, const std::string& name) {
    m_monitorMode = mode;
    m_monitorName = name;
}

void CDisplay::SetFullScreenMethod(int method) { m_fullScreenMethod = method; }

void CDisplay::SetSyncRefresh(bool on) {
    if (m_video != nullptr) m_video->SetVerticalSync(on);
}

// Replaces the CImage object itself, so a pointer taken earlier from GetBackImage is no longer
// valid after this call.
void CDisplay::SetCooperativeNormal() {
    if (m_video == nullptr) InternalError(114);
    m_backImage = std::make_unique<CImage>();
    m_backImage->SetUseDibSection(true);
    // The size is checked first because CreateFilled raises its own fatal error for a side of zero
    // or less.
    if (!CImage::IsValidSize(m_offscreenWidth, m_offscreenHeight) ||
        m_backImage->CreateFilled(m_offscreenWidth, m_offscreenHeight, 0) != 0)
        InternalError(137);
}

void CDisplay::Attach(CFramePresenter* presenter) { m_presenter = presenter; }

// Looks the index up by name on each call, so a stored index cannot go stale when displays are
// renumbered. An empty name, or one no longer present, gives display 0.
int CDisplay::CurrentDisplay() const {
    if (m_video == nullptr || m_currentDevice.empty()) return 0;
    for (int i = 0; i < m_video->GetDisplayCount(); ++i)
        if (m_video->GetDisplayName(i) == m_currentDevice) return i;
    return 0;
}

// In full screen the answer is the desktop depth recorded before the switch, not the depth of the
// running mode.
bool CDisplay::CurrentDepth(int& depth) {
    if (m_fullScreen) {
        depth = m_desktop.bitsPerPixel;
        return true;
    }
    CVideoMode mode;
    if (m_video == nullptr || !m_video->GetDesktopMode(CurrentDisplay(), mode)) return false;
    depth = mode.bitsPerPixel;
    return true;
}

bool CDisplay::HasDisplayMode(int width, int height, int bpp) {
    if (m_video == nullptr) return false;
    const std::vector<CVideoMode> modes = m_video->ListModes(CurrentDisplay());
    auto offered = [&](int depth) {
        for (const CVideoMode& m : modes)
            if (m.width == width && m.height == height && m.bitsPerPixel == depth) return true;
        return false;
    };
    // An explicit depth is answered before CurrentDepth is asked, so it cannot end in the fatal
    // error below. SetScreenMode's depth search passes explicit depths.
    if (bpp > 0) return offered(bpp);
    int depth = 0;
    if (!CurrentDepth(depth)) InternalError(169);
    if (bpp == -1) return offered(depth);
    if (bpp == 0) return offered(depth) || offered(32) || offered(24) || offered(16);
    InternalError(185);
}

void CDisplay::ListDisplayModes(std::vector<CVideoMode>& modes) const {
    modes.clear();
    if (m_video != nullptr) modes = m_video->ListModes(CurrentDisplay());
}

// Needs m_full and m_desktop filled in and m_video set, which SetScreenMode sees to. The failure
// handler runs while m_fullScreen is still true; SetScreenMode clears it after the false return.
bool CDisplay::EnterFullScreen() {
    const int display = CurrentDisplay();
    // The desktop's own size needs no mode change.
    const bool desktopSize = m_full.width == m_desktop.width && m_full.height == m_desktop.height &&
                             m_full.bitsPerPixel == m_desktop.bitsPerPixel;
    if (m_video->EnterFullScreen(display, desktopSize ? nullptr : &m_full)) return true;

    char text[512];
    // Both texts take the same three numbers in the same order, since one snprintf call serves
    // either.
    const char* format = m_fullScreenMethod == 4
                             ? "デスクトップの画面設定による解像度の変更に失敗しました\nw:%d h:%d bpp:%d\n\nウィンドウモードに戻します"
                             : "ディスプレイモードの設定に失敗しました\nw:%d h:%d bpp:%d\n\nウィンドウモードに戻します";
    std::snprintf(text, sizeof text, format, m_full.width, m_full.height, m_full.bitsPerPixel);
    ShowPlatformMessageBox("エラー", text, MessageBoxStyle::kOkError);
    if (m_fullScreenFailed) m_fullScreenFailed();
    return false;
}

int CDisplay::SetScreenMode(int mode, int width, int height, int bpp) {
    if (m_video == nullptr) return -1;
    // A method changed while full screen: leave with the old one first.
    if (m_fullScreen && m_activeMethod != m_fullScreenMethod) LeaveFullScreen();
    // Must come before m_switchPending is set, as FollowWindowMonitor does nothing during a
    // switch. It also has to precede the desktop query, which asks the display chosen here.
    if (!m_fullScreen && mode != kModeWindow) FollowWindowMonitor();
    m_switchPending = true;
    m_switchState = kSwitchRequested;

    const bool wasFull = m_fullScreen;
    // Recorded only when coming from a window, so going from one full-screen mode to another keeps
    // the desktop mode from before the first.
    if ((mode == kModeFullScreen || mode == kModeFullScreenDesktop) && !m_fullScreen) {
        if (!m_video->GetDesktopMode(CurrentDisplay(), m_desktop)) InternalError(268);
    }
    if (mode == kModeFullScreenDesktop) {
        m_fullScreen = true;
        m_full = m_desktop;
    } else if (mode == kModeFullScreen) {
        m_fullScreen = true;
        m_full = {width, height, bpp, 0};
        if (bpp == -1) {
            m_full.bitsPerPixel = m_desktop.bitsPerPixel;
        } else if (bpp < -1) {
            InternalError(313);
        } else if (bpp == 0) {
            // Takes the first offered depth, the desktop's own first. With a 32-bit desktop and a
            // size offered only at 16 bits, 32 and 24 miss and 16 is chosen. If none is offered
            // the desktop depth stays, and EnterFullScreen deals with a refusal.
            m_full.bitsPerPixel = m_desktop.bitsPerPixel;
            for (int depth : {m_desktop.bitsPerPixel, 32, 24, 16})
                if (HasDisplayMode(width, height, depth)) {
                    m_full.bitsPerPixel = depth;
                    break;
                }
        }
    } else {
        m_fullScreen = false;
        m_full = {};
    }

    if (m_fullScreen) {
        m_switchState = kSwitchChanging;
        if (!EnterFullScreen()) {
            // Nothing changed on the screen; the handler returns the settings to a window.
            m_fullScreen = false;
            m_full = {};
        }
        m_activeMethod = m_fullScreen ? m_fullScreenMethod : 0;
        m_switchState = kSwitchChanged;
        CVideoBounds bounds;
        if (m_fullScreen && m_video->GetDisplayBounds(CurrentDisplay(), bounds)) m_monitorRect = bounds;
    }
    // Not an else branch: a failed entry has just cleared m_fullScreen and comes here too. If
    // another full-screen mode was running before, wasFull makes sure it is left.
    if (!m_fullScreen) {
        m_switchState = kSwitchChanging;
        if (wasFull) LeaveFullScreen();
        m_switchState = kSwitchChanged;
        m_activeMethod = 0;
    }
    // Runs with m_switchPending still set, so a handler that calls FollowWindowMonitor cannot
    // change the monitor in mid-switch.
    if (m_screenModeChanged) m_screenModeChanged(m_fullScreen, m_full.width, m_full.height);
    m_switchPending = false;
    m_switchState = kSwitchIdle;
    UpdateDesktopColorDepth();
    return 0;
}

void CDisplay::LeaveFullScreen() {
    if (m_video == nullptr) return;
    // The flags below change only after the restore succeeded; a failure is fatal.
    if (!m_video->LeaveFullScreen())
        ThrowFatalError(kSourceFile, 752, 0, "DirectDraw Error", "ディスプレイモードの修復に失敗しました");
    m_fullScreen = false;
    m_activeMethod = 0;
}

void CDisplay::FollowWindowMonitor() {
    if (m_video == nullptr || m_fullScreen || m_switchPending) return;
    switch (m_monitorMode) {
    case kMonitorOfWindow:
        // With a single display the empty name, meaning the default, is enough and the window's
        // position is not asked for.
        SwitchMonitor(m_video->GetDisplayCount() <= 1 ? std::string() : m_video->GetDisplayName(m_video->GetWindowDisplay()));
        break;
    case kMonitorDefault:
        SwitchMonitor(std::string());
        break;
    case kMonitorNamed:
        SwitchMonitor(m_monitorName);
        break;
    default:
        break;
    }
}

void CDisplay::SwitchMonitor(const std::string& name) {
    if (name == m_currentDevice) return;
    // Cleared first, so a name that matches no display falls back to the default one.
    m_currentDevice.clear();
    if (!name.empty() && m_video != nullptr)
        for (int i = 0; i < m_video->GetDisplayCount(); ++i)
            if (m_video->GetDisplayName(i) == name) m_currentDevice = name;
    // Called last, so the handler already sees the new device.
    if (m_monitorChanged) m_monitorChanged();
}

// Leaves 0 when there is no video layer or both attempts give no depth.
void CDisplay::UpdateDesktopColorDepth() {
    int depth = 0;
    CVideoMode mode;
    // A display in the middle of a change may report no depth; ask once more.
    for (int attempt = 0; attempt < 2 && depth == 0; ++attempt)
        if (m_video != nullptr && m_video->GetDesktopMode(CurrentDisplay(), mode)) depth = mode.bitsPerPixel;
    m_desktopDepth = depth;
}

void CDisplay::Present(const CFrameRect* rect) {
    if (!m_backImage || m_video == nullptr) return;
    if (m_presenter != nullptr) {
        m_presenter->PresentScaled(rect, *m_backImage);
    } else {
        const CFrameRect r = rect != nullptr ? *rect : CFrameRect{0, 0, m_backImage->GetWidth(), m_backImage->GetHeight()};
        const CPixelView view{m_backImage->GetPixels(), m_backImage->GetWidth(), m_backImage->GetHeight(), m_backImage->GetPitch()};
        m_video->CopyToWindow(view, 0, 0, 0, 0, r.Width(), r.Height());
    }
    FinishFrame();
}

void CDisplay::PresentRect(const CFrameRect* rect) {
    if (!m_backImage || m_video == nullptr) return;
    const CFrameRect whole{0, 0, m_backImage->GetWidth(), m_backImage->GetHeight()};
    if (m_presenter == nullptr) {
        const CFrameRect r = rect != nullptr ? *rect : whole;
        const CPixelView view{m_backImage->GetPixels(), m_backImage->GetWidth(), m_backImage->GetHeight(), m_backImage->GetPitch()};
        m_video->CopyToWindow(view, r.left, r.top, r.left, r.top, r.Width(), r.Height());
        return;
    }
    // Clipping keeps the copied area inside the back image: with a 1280×720 frame, {1200, 700,
    // 1400, 800} becomes {1200, 700, 1280, 720}, or 80×20 pixels. A rectangle wholly outside
    // becomes empty and copies nothing.
    const CFrameRect r = rect != nullptr ? rect->Intersect(whole) : whole;
    if (r.IsEmpty()) return;
    m_presenter->PresentRects(r.left, r.top, r.Width(), r.Height(), *m_backImage, r.left, r.top);
}

void CDisplay::FinishFrame() {
    if (m_video != nullptr && !IsAborting) m_video->ShowFrame();
}
