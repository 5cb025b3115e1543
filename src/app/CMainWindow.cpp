#include "app/CMainWindow.h"

#include "app/CApplication.h"
#include "app/CMenuBar.h"
#include "app/Monitors.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "engine/CDialogModel.h"
#include "graphics/image/CDisplay.h"
#include "platform/PlatformDisplay.h"
#include "platform/PlatformWindow.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kSourceFile = 10143;

// Mouse messages whose position is turned into off-screen pixels. Double
// clicks and the wheel keep window (or screen) coordinates.
bool IsConvertedMouseMessage(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ComputeFitDestination(const CWindowRect& area, int32_t fitMode, int32_t offWidth, int32_t offHeight,
                           const CWindowRect& user, CWindowRect& destination) {
    const int64_t aw = area.width, ah = area.height;
    const int64_t ow = offWidth, oh = offHeight;
    auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // A frame without size scales to nothing rather than dividing by zero.
    auto scaled = [](int64_t value, int64_t numerator, int64_t denominator) {
        return denominator == 0 ? int64_t(0) : value * numerator / denominator;
    };
    const bool areaWider = aw * oh > ow * ah;
    int64_t x = 0, y = 0, w = 0, h = 0;
    switch (fitMode) {
    case FitMode::kInside:
    case FitMode::kCover:
        if (areaWider == (fitMode == FitMode::kInside)) {
            h = ah;
            w = scaled(ow, ah, oh);
            x = area.x + (aw - w) / 2;
            y = area.y;
        } else {
            w = aw;
            h = scaled(oh, aw, ow);
            x = area.x;
            y = area.y + (ah - h) / 2;
        }
        break;
    case FitMode::kStretch:
        w = aw;
        h = ah;
        break;
    case FitMode::kNoScale:
        w = ow;
        h = oh;
        x = area.x + (aw - ow) / 2;
        y = area.y + (ah - oh) / 2;
        break;
    case FitMode::kUser:
        destination = user;
        return true;
    default:
        return false;
    }
    destination = {clamp32(x), clamp32(y), clamp32(w), clamp32(h)};
    return true;
}

CMainWindow::CMainWindow() : m_ownListener(*this) {}

CMainWindow::~CMainWindow() {
    m_dispatcher.RemoveListener(&m_ownListener);
    if (m_handle) {
        // Listeners may already be gone; the last messages go to the default.
        m_handle->SetUserData(nullptr);
        m_handle->Destroy();
        m_handle.reset();
    }
    m_params = CWindowParams();
    if (GetMainWindow() == this) PublishMainWindow(nullptr);
    m_dispatcher.RemoveAll();
}

void CMainWindow::BeginCapture() {
    if (++m_captureCount == 1 && m_handle) m_handle->SetMouseCapture(true);
}

void CMainWindow::EndCapture() {
    if (m_captureCount <= 0) return;
    if (--m_captureCount == 0 && m_handle) m_handle->SetMouseCapture(false);
}

void CMainWindow::SetCursorVisible(bool visible) {
    if (visible == m_cursorVisible) return;
    m_cursorVisible = visible;
    CPlatformWindow::ShowCursor(visible);
}

int CMainWindow::Create(const CWindowParams& params) {
    m_params = params;
    m_offscreenWidth = params.offscreenWidth;
    m_offscreenHeight = params.offscreenHeight;
    m_fullWidth = params.offscreenWidth;
    m_fullHeight = params.offscreenHeight;
    m_userRect = {0, 0, params.offscreenWidth, params.offscreenHeight};
    // Window classes need no registration here; the class name travels
    // with the window and is what another copy looks for.
    m_hasMenuResource = params.menuId != 0;
    if (m_hasMenuResource) {
        m_menuBar = std::make_unique<CMenuBar>();
        m_menuBar->SetMenus(CMenuBar::MakeMainMenu());
    }

    CPlatformWindowDesc desc;
    desc.className = params.className;
    desc.title = params.title;
    desc.style = params.style;
    desc.arrowCursor = params.arrowCursor;
    m_handle = CPlatformWindow::Create(desc, &CMainWindow::WindowProc);
    if (!m_handle) {
        ThrowFatalError(kSourceFile, 135, static_cast<uint32_t>(errno), "System Error",
                        "ウィンドウの生成に失敗しました");
    }

    // Centre the window on the primary screen; the outer size is the client
    // size (the desktop adds its frame outside).
    int screenWidth = 0, screenHeight = 0;
    GetPrimaryScreenSize(screenWidth, screenHeight);
    const int x = std::max(0, (screenWidth - params.clientWidth) / 2);
    const int y = std::max(0, (screenHeight - params.clientHeight) / 2);
    m_savedX = x;
    m_savedY = y;
    m_centreOnMonitor = true;
    m_screenMode = WindowScreenMode::kWindow;
    m_handle->SetBounds(x, y, params.clientWidth, params.clientHeight + GetMenuBarHeight(), m_topMost);
    return 0;
}

void CMainWindow::Attach() {
    // Once: a window shown early for a start-up dialog is attached again by
    // the run.
    if (m_attached) return;
    m_attached = true;
    m_handle->SetUserData(this);
    m_dispatcher.AddListener(&m_ownListener, 0);
}

CMouseScale CMainWindow::GetMouseScale() const {
    CMouseScale scale;
    if (m_offscreenWidth <= 0 || m_offscreenHeight <= 0) {
        scale.scaleX = scale.scaleY = 0.0;
        return scale;
    }
    switch (m_screenMode) {
    case WindowScreenMode::kWindow: {
        int width = 0, height = 0;
        if (m_handle) m_handle->GetClientSize(width, height);
        const int32_t bar = GetMenuBarHeight();
        scale.scaleX = static_cast<double>(width) / m_offscreenWidth;
        scale.scaleY = static_cast<double>(std::max(height - bar, 0)) / m_offscreenHeight;
        scale.offsetY = bar;
        break;
    }
    case WindowScreenMode::kVirtual:
        scale.scaleX = static_cast<double>(m_destRect.width) / m_offscreenWidth;
        scale.scaleY = static_cast<double>(m_destRect.height) / m_offscreenHeight;
        scale.offsetX = m_destRect.x;
        scale.offsetY = m_destRect.y;
        break;
    case WindowScreenMode::kExclusive:
        scale.offsetX = m_destRect.x;
        scale.offsetY = m_destRect.y;
        break;
    }
    return scale;
}

LPARAM CMainWindow::ToOffscreenPoint(LPARAM lParam, const CMouseScale& scale) {
    int x = 0, y = 0;
    if (scale.scaleX != 0.0 && scale.scaleY != 0.0) {
        // Truncation toward zero, as a conversion of the quotient to int does.
        const double fx = (PointX(lParam) - scale.offsetX) / scale.scaleX;
        const double fy = (PointY(lParam) - scale.offsetY) / scale.scaleY;
        // Far outside the 16-bit range only when the window is absurdly small;
        // clamp before converting so the conversion stays defined.
        x = static_cast<int>(std::clamp(fx, -32768.0, 32767.0));
        y = static_cast<int>(std::clamp(fy, -32768.0, 32767.0));
    }
    return MakePointLParam(x, y);
}

LRESULT CMainWindow::WindowProc(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CMainWindow*>(window->GetUserData());
    if (!self) return DefaultWindowProcedure(window, message, wParam, lParam);
    if (message == WM_MOUSEMOVE) {
        self->m_cursorX = PointX(lParam);
        self->m_cursorY = PointY(lParam);
        self->m_cursorKnown = self->m_cursorInside = true;
    } else if (message == WM_MOUSELEAVE) {
        self->m_cursorInside = false;
    }
    // The menu bar sees mouse input first, in client pixels; while a
    // dialog is up it stays shut.
    if (self->m_menuBar && self->IsMenuBarShown() && !IsDialogRunning()) {
        if (message == WM_LBUTTONDOWN && self->m_menuBar->OnMouseDown(window, PointX(lParam), PointY(lParam))) return 0;
        if (message == WM_MOUSEMOVE && self->m_menuBar->OnMouseMove(window, PointX(lParam), PointY(lParam))) return 0;
    }
    // An open menu takes the keys (Alt alone still puts it away).
    if (self->m_menuBar && message == WM_KEYDOWN &&
        self->m_menuBar->OnKeyDown(window, static_cast<uint32_t>(wParam))) {
        return 0;
    }
    if (IsConvertedMouseMessage(message)) lParam = ToOffscreenPoint(lParam, self->GetMouseScale());
    const int32_t result = self->m_dispatcher.Dispatch(window, message, wParam, lParam);
    if ((message == WM_QUERYENDSESSION || message == WM_IME_COMPOSITION) && result == -1) return 0;
    if (result != 0) return result;
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

int32_t CMainWindow::TrackMousePosition(int32_t x, int32_t y) {
    if (x == m_lastMouseX && y == m_lastMouseY) return 1;
    m_lastMouseX = x;
    m_lastMouseY = y;
    return 0;
}

int32_t CMainWindow::HandleMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Where the latest input came from.
    const EInputSource source = InputSourceOfMessage(message, lParam, {m_lastMouseX, m_lastMouseY});
    if (source != EInputSource::kUnchanged) m_keyboardInput = source == EInputSource::kKeyboard;
    // The click that activated the window is the window's alone.
    if (IsButtonDownMessage(message) && m_clickActivated) {
        m_clickActivated = false;
        return 1;
    }

    const bool windowMode = m_screenMode == WindowScreenMode::kWindow;
    switch (message) {
    case WM_MOVE:
        if (windowMode && !m_switching && !window->IsMinimized() && !window->IsMaximized()) {
            if (m_frameUnknown) {
                int left = 0, top = 0, right = 0, bottom = 0;
                PlatformGetWindowFrame(window, left, top, right, bottom);
                if (left != 0 || top != 0 || right != 0 || bottom != 0) {
                    m_savedX = m_placedFrameX;
                    m_savedY = m_placedFrameY;
                    PlaceInWindowMode();
                    return 0;
                }
            }
            window->GetPosition(m_savedX, m_savedY);
        }
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED || wParam == SIZE_MINIMIZED) m_minimized = wParam == SIZE_MINIMIZED;
        return 0;
    case WM_ACTIVATE: {
        const uint16_t state = LowWord(wParam);
        const bool minimized = HighWord(wParam) != 0;
        m_active = !minimized && (state == WA_ACTIVE || state == WA_CLICKACTIVE);
        m_minimized = minimized;
        m_clickActivated = !minimized && state == WA_CLICKACTIVE;
        return 0;
    }
    case WM_ACTIVATEAPP:
        // Another program may have covered the full-screen window or moved
        // it; it takes the whole monitor again, above everything. The bar's
        // height depends on its font only, so it needs no new measure.
        if (wParam != 0 && !windowMode && !m_switching) PlaceOverMonitor();
        return 0;
    case WM_GETMINMAXINFO:
        // Maximizing keeps the window where it is at its own size: the
        // maximize command means full screen to this program.
        if (windowMode && !m_switching && lParam != 0) {
            auto* info = reinterpret_cast<CMinMaxInfo*>(lParam);
            // A desktop that maximizes before asking has moved the window already.
            if (window->IsMinimized() || window->IsMaximized()) {
                info->maxX = m_savedX;
                info->maxY = m_savedY;
            } else {
                window->GetPosition(info->maxX, info->maxY);
            }
            const CWindowRect outer = ParamOuterRect();
            info->maxWidth = outer.width;
            info->maxHeight = outer.height;
        }
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (GetSystemConfig().settings.IsLockWindowSize && windowMode && !m_switching && lParam != 0) {
            auto* pos = reinterpret_cast<CWindowPos*>(lParam);
            const CWindowRect outer = ParamOuterRect();
            pos->width = outer.width;
            pos->height = outer.height;
        }
        return 0;
    case WM_WINDOWPOSCHANGED:
        if (window->IsMaximized()) window->ShowNormal();
        return 0;
    case WM_DISPLAYCHANGE:
        // A full screen whose display changed under it goes back to a window.
        if (!m_switching && !windowMode) SendPlatformMessage(window, WM_BACK_TO_WINDOW, 0, 0);
        if (CDisplay* display = CDisplay::GetInstance()) display->UpdateDesktopColorDepth();
        return 0;
    case WM_MOVING:
        if (!windowMode && lParam != 0) {
            auto* rect = reinterpret_cast<CWindowEdges*>(lParam);
            *rect = {m_monitorRect.x, m_monitorRect.y, m_monitorRect.x + m_fullWidth,
                     m_monitorRect.y + m_fullHeight};
        }
        return 0;
    case WM_NCMOUSEMOVE: {
        int wx = 0, wy = 0;
        window->GetPosition(wx, wy);
        return TrackMousePosition(PointX(lParam) - wx, PointY(lParam) - wy);
    }
    case WM_MOUSEMOVE:
        return TrackMousePosition(PointX(lParam), PointY(lParam));
    case WM_SYSKEYDOWN:
        if (wParam == 0x0D) m_altEnterHeld = true; // Return
        return 0;
    case WM_SYSKEYUP:
        m_altEnterHeld = false;
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE && windowMode) window->GetPosition(m_savedX, m_savedY);
        // A close request puts an open menu away before the exit question.
        if ((wParam & 0xFFF0) == SC_CLOSE && m_menuBar && m_menuBar->IsOpen()) m_menuBar->Close(window);
        // Alt or F10 alone calls up the menu (showing the bar of a full-screen
        // mode first), or puts an open one away; Alt+Enter does neither. The
        // open menu keeps the bar until it closes.
        if ((wParam & 0xFFF0) == SC_KEYMENU && !m_altEnterHeld && m_menuBar) {
            if (m_menuBar->IsOpen()) {
                m_menuBar->Close(window);
            } else {
                ShowMenuBar();
                if (IsMenuBarShown()) m_menuBar->Open(window, 0);
            }
        }
        return 0;
    case WM_ENTERMENULOOP:
        m_inMenuLoop = true;
        return 0;
    case WM_EXITMENULOOP:
        m_inMenuLoop = false;
        AutoShowMenuBar();
        return 0;
    default:
        return 0;
    }
}

int32_t CMainWindow::GetMenuBarHeight() const { return m_menuBar ? m_menuBar->GetHeight() : 0; }

bool CMainWindow::IsMenuBarShown() const {
    if (!m_menuBar) return false;
    return m_screenMode == WindowScreenMode::kWindow || m_menuBarShown;
}

CWindowRect CMainWindow::FitDestination(const CWindowRect& area, int32_t fitMode) const {
    CWindowRect destination;
    if (!ComputeFitDestination(area, fitMode, m_offscreenWidth, m_offscreenHeight, m_userRect, destination)) {
        ThrowFatalError(kSourceFile, 331, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    return destination;
}

void CMainWindow::RefreshDestination() {
    if (m_screenMode != WindowScreenMode::kVirtual) return;
    m_destRect = FitDestination({0, 0, m_fullWidth, m_fullHeight}, m_fitMode);
    if (m_scaleBuffer.HasPixels()) m_scaleBuffer.FillRect(0xFF000000);
    if (m_handle) m_handle->Invalidate();
}

void CMainWindow::SetFitMode(int32_t mode) {
    if (mode == m_fitMode) return;
    m_fitMode = mode;
    RefreshDestination();
}

void CMainWindow::SetUserOrigin(int32_t x, int32_t y) {
    if (x == m_userRect.x && y == m_userRect.y) return;
    m_userRect.x = x;
    m_userRect.y = y;
    RefreshDestination();
}

void CMainWindow::SetUserSize(int32_t width, int32_t height) {
    if (width == m_userRect.width && height == m_userRect.height) return;
    m_userRect.width = width;
    m_userRect.height = height;
    RefreshDestination();
}

CWindowRect CMainWindow::GetDestination() const {
    if (m_screenMode == WindowScreenMode::kWindow) {
        return {0, GetMenuBarHeight(), m_params.clientWidth, m_params.clientHeight};
    }
    return m_destRect;
}

void CMainWindow::SavePosition() {
    // A maximized or minimized window's place is the desktop's, not the
    // player's: the last ordinary place stays.
    if (m_handle && !m_handle->IsMaximized() && !m_handle->IsMinimized()) m_handle->GetPosition(m_savedX, m_savedY);
}

int CMainWindow::ResizeScaleBuffer(int32_t width, int32_t height) {
    if (width == m_offscreenWidth && height == m_offscreenHeight) {
        m_scaleBuffer.Free();
        m_scaleWidth = width;
        m_scaleHeight = height;
        m_scaled = false;
        return 0;
    }
    if (width == m_scaleWidth && height == m_scaleHeight && (m_scaleBuffer.HasPixels() || width <= 0 || height <= 0)) {
        return 0;
    }
    m_scaleWidth = width;
    m_scaleHeight = height;
    m_scaled = true;
    m_scaleBuffer.Free();
    if (width > 0 && height > 0) {
        // A size the picture cannot hold leaves no buffer: presentation then
        // copies 1 : 1.
        if (m_scaleBuffer.Create(width, height) != CImage::kCreateOk) return 0;
        return 1;
    }
    return 0;
}

void CMainWindow::WindowRectForClient(int32_t clientWidth, int32_t clientHeight, CWindowRect& outer) const {
    outer = {0, 0, clientWidth, clientHeight + GetMenuBarHeight()};
}

CWindowRect CMainWindow::ParamOuterRect() const {
    CWindowRect outer;
    WindowRectForClient(m_params.clientWidth, m_params.clientHeight, outer);
    return outer;
}

void CMainWindow::PlaceInWindowMode() {
    CWindowRect outer = ParamOuterRect();
    outer.x = m_savedX;
    outer.y = m_savedY;
    // The whole frame the desktop draws around the window is placed, its
    // title bar and borders included. A desktop that puts the frame's
    // corner where it is told has the frame's top and left inside the place
    // given already (the offset it answered with); only the rest lies
    // outside it.
    int left = 0, top = 0, right = 0, bottom = 0;
    PlatformGetWindowFrame(m_handle.get(), left, top, right, bottom);
    int offsetX = 0, offsetY = 0;
    PlatformGetPlaceOffset(m_handle.get(), offsetX, offsetY);
    const int outsideLeft = std::clamp(left - offsetX, 0, left);
    const int outsideTop = std::clamp(top - offsetY, 0, top);
    CWindowRect frame{outer.x - outsideLeft, outer.y - outsideTop, outer.width + left + right,
                      outer.height + top + bottom};
    // Visible when it lies on a monitor; a window sticking out of it is
    // pulled inside, its top-left corner (the title bar) first. A window
    // nobody has placed yet stands in the middle of its monitor.
    std::string monitor;
    CWindowRect area;
    if (FindMonitorForRect(frame, monitor, area) != 0) {
        int screenWidth = 0, screenHeight = 0;
        GetPrimaryScreenSize(screenWidth, screenHeight);
        area = {0, 0, screenWidth, screenHeight};
        m_centreOnMonitor = true;
    }
    if (FitClientToArea(area.width - left - right, area.height - top - bottom)) {
        outer = ParamOuterRect();
        frame.width = outer.width + left + right;
        frame.height = outer.height + top + bottom;
    }
    if (m_centreOnMonitor) {
        frame.x = static_cast<int32_t>(area.x + (int64_t(area.width) - frame.width) / 2);
        frame.y = static_cast<int32_t>(area.y + (int64_t(area.height) - frame.height) / 2);
    }
    const int64_t lastX = int64_t(area.x) + area.width - frame.width;
    const int64_t lastY = int64_t(area.y) + area.height - frame.height;
    frame.x = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(frame.x, lastX), area.x));
    frame.y = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(frame.y, lastY), area.y));
    outer.x = frame.x + outsideLeft;
    outer.y = frame.y + outsideTop;
    // Until the desktop has framed the window its frame reads as none: the
    // place is given again when the frame is known (moves till then are the
    // desktop's own placement, not the player's).
    m_frameUnknown = left == 0 && top == 0 && right == 0 && bottom == 0;
    if (!m_frameUnknown) m_centreOnMonitor = false;
    m_placedFrameX = m_savedX;
    m_placedFrameY = m_savedY;
    m_handle->SetBounds(outer.x, outer.y, outer.width, outer.height, m_topMost);
    m_savedX = outer.x;
    m_savedY = outer.y;
}

bool CMainWindow::FitClientToArea(int32_t areaWidth, int32_t areaHeight) {
    // A window larger than the monitor keeps the game's proportions: one
    // scale for both sides, the largest whole size that fits with its frame.
    const int32_t bar = GetMenuBarHeight();
    const int32_t width = m_params.clientWidth;
    const int32_t height = m_params.clientHeight;
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight - bar <= 0) return false;
    if (width <= areaWidth && height + bar <= areaHeight) return false;
    const double scale = std::min(static_cast<double>(areaWidth) / width,
                                  static_cast<double>(areaHeight - bar) / height);
    m_params.clientWidth = std::max(static_cast<int32_t>(width * scale), 1);
    m_params.clientHeight = std::max(static_cast<int32_t>(height * scale), 1);
    (void)ResizeScaleBuffer(m_params.clientWidth, m_params.clientHeight);
    return true;
}

void CMainWindow::PlaceOverMonitor() {
    // A desktop window is made full screen by the display; the stand-in
    // without a display is moved over the monitor here.
    if (!m_handle->GetSdlWindow()) {
        m_handle->SetBounds(m_monitorRect.x, m_monitorRect.y, m_fullWidth, m_fullHeight, true);
    }
    m_handle->RaiseAboveOthers();
}

void CMainWindow::SetFullScreen(WindowScreenMode mode, int32_t width, int32_t height) {
    if (!m_handle) return;
    if (mode == m_screenMode &&
        !(mode == WindowScreenMode::kExclusive && (width != m_fullWidth || height != m_fullHeight))) {
        return;
    }
    // The place to come back to is the one kept while in window mode (every
    // move there is recorded): a desktop window may already stand where the
    // display put it for full screen.
    m_switching = true;
    m_screenMode = mode;
    m_menuBarShown = false;
    if (m_menuBar) m_menuBar->Close(nullptr);
    switch (mode) {
    case WindowScreenMode::kExclusive: {
        m_fullWidth = width;
        m_fullHeight = height;
        m_destRect = {0, 0, width, height};
        if (m_handle->IsMinimized()) m_handle->ShowNormal();
        PlaceOverMonitor();
        m_scaleBuffer.Free();
        m_scaleWidth = m_scaleHeight = 0;
        m_scaled = false;
        break;
    }
    case WindowScreenMode::kVirtual:
        m_fullWidth = m_monitorRect.width;
        m_fullHeight = m_monitorRect.height;
        m_destRect = FitDestination({0, 0, m_fullWidth, m_fullHeight}, m_fitMode);
        if (m_handle->IsMinimized()) m_handle->ShowNormal();
        PlaceOverMonitor();
        (void)ResizeScaleBuffer(m_fullWidth, m_fullHeight);
        if (m_scaleBuffer.HasPixels()) m_scaleBuffer.FillRect(0xFF000000);
        break;
    case WindowScreenMode::kWindow:
        PlaceInWindowMode();
        (void)ResizeScaleBuffer(m_params.clientWidth, m_params.clientHeight);
        break;
    }
    m_switching = false;
    m_handle->Show(true);
    m_handle->SetFocus();
    m_handle->Invalidate();
}

int CMainWindow::UpdateClientSize() {
    if (!m_handle) return 1;
    // The size the desktop gives a maximized window is not the player's size.
    if (m_screenMode != WindowScreenMode::kWindow || m_switching || m_handle->IsMinimized() || m_minimized ||
        m_handle->IsMaximized()) {
        return 2;
    }
    int width = 0, height = 0;
    m_handle->GetClientSize(width, height);
    height -= GetMenuBarHeight();
    const CWindowParams old = m_params;
    m_params.clientWidth = std::max(width, 0);
    m_params.clientHeight = std::max(height, 0);
    (void)ResizeScaleBuffer(m_params.clientWidth, m_params.clientHeight);
    if (old.clientWidth != m_params.clientWidth || old.clientHeight != m_params.clientHeight) m_handle->Invalidate();
    return 0;
}

int CMainWindow::SetClientSize(int32_t width, int32_t height) {
    // A size the monitors or the renderer cannot take would show nothing
    // useful: the largest size that fits stands in for it.
    int maxWidth = 65535, maxHeight = 65535;
    if (m_handle) {
        PlatformGetLargestClientSize(m_handle.get(), maxWidth, maxHeight);
        maxHeight = std::max(maxHeight - GetMenuBarHeight(), 1);
    }
    m_params.clientWidth = std::clamp(width, 0, std::min(maxWidth, 65535));
    m_params.clientHeight = std::clamp(height, 0, std::min(maxHeight, 65535));
    if (!m_handle) return 1;
    if (m_screenMode != WindowScreenMode::kWindow || m_switching || m_handle->IsMinimized() || m_minimized) return 2;
    int x = 0, y = 0;
    m_handle->GetPosition(x, y);
    const CWindowRect outer = ParamOuterRect();
    m_handle->SetBounds(x, y, outer.width, outer.height, m_topMost);
    int realWidth = 0, realHeight = 0;
    m_handle->GetClientSize(realWidth, realHeight);
    m_params.clientWidth = std::max(realWidth, 0);
    m_params.clientHeight = std::max(realHeight - GetMenuBarHeight(), 0);
    (void)ResizeScaleBuffer(m_params.clientWidth, m_params.clientHeight);
    m_handle->Invalidate();
    return 0;
}

void CMainWindow::SetLockSize(bool locked) {
    if (locked) {
        m_params.style &= ~WS_THICKFRAME;
    } else {
        m_params.style |= WS_THICKFRAME;
    }
    if (m_handle && m_screenMode == WindowScreenMode::kWindow) {
        PlatformSetWindowResizable(m_handle.get(), !locked);
        (void)SetClientSize(m_params.clientWidth, m_params.clientHeight);
    }
}

void CMainWindow::SetTopMost(bool topMost) {
    m_topMost = topMost;
    if (m_handle && m_screenMode == WindowScreenMode::kWindow) {
        int x = 0, y = 0, width = 0, height = 0;
        m_handle->GetPosition(x, y);
        m_handle->GetClientSize(width, height);
        m_handle->SetBounds(x, y, width, height, m_topMost);
    }
}

bool CMainWindow::MoveTo(int32_t x, int32_t y) {
    if (!m_handle || m_screenMode != WindowScreenMode::kWindow) return false;
    m_savedX = x;
    m_savedY = y;
    int width = 0, height = 0;
    m_handle->GetClientSize(width, height);
    m_handle->SetBounds(x, y, width, height, m_topMost);
    return false;
}

void CMainWindow::MoveToVisible(int32_t x, int32_t y) {
    if (!m_handle || m_screenMode != WindowScreenMode::kWindow) return;
    m_centreOnMonitor = false;
    m_savedX = x;
    m_savedY = y;
    PlaceInWindowMode();
}

void CMainWindow::KeepFrameOnMonitor() {
    if (!m_handle || m_screenMode != WindowScreenMode::kWindow) return;
    PlaceInWindowMode();
}

void CMainWindow::GetOuterSize(int32_t& width, int32_t& height) const {
    const CWindowRect outer = ParamOuterRect();
    width = outer.width;
    height = outer.height;
    if (m_handle && m_screenMode == WindowScreenMode::kWindow && !m_switching && !m_minimized) {
        int w = 0, h = 0;
        m_handle->GetClientSize(w, h);
        width = w;
        height = h;
    }
}

void CMainWindow::AutoShowMenuBar() {
    if (!m_menuBar || !m_handle || m_minimized || m_screenMode == WindowScreenMode::kWindow || !m_active ||
        m_inMenuLoop) {
        return;
    }
    bool inBand = false;
    if (m_cursorKnown) {
        // The full-screen window's client area is the monitor: the latest
        // mouse message tells where the cursor is now.
        inBand = m_cursorInside && m_cursorX >= 0 && m_cursorX < m_fullWidth && m_cursorY >= 0 &&
                 m_cursorY < GetMenuBarHeight();
    } else {
        int x = 0, y = 0;
        if (!PlatformGetCursorPosition(x, y)) return;
        inBand = x >= m_monitorRect.x && x < m_monitorRect.x + m_fullWidth && y >= m_monitorRect.y &&
                 y < m_monitorRect.y + GetMenuBarHeight();
    }
    if (inBand) {
        ShowMenuBar();
    } else {
        HideMenuBar();
    }
}

void CMainWindow::ShowMenuBar() {
    if (m_screenMode == WindowScreenMode::kWindow || m_menuBarShown || m_captureCount > 0 || !m_menuBar) return;
    m_menuBarShown = true;
    if (m_handle) m_handle->Invalidate();
}

void CMainWindow::HideMenuBar() {
    if (m_screenMode == WindowScreenMode::kWindow || !m_menuBarShown) return;
    // An open menu keeps the bar.
    if (m_menuBar && m_menuBar->IsOpen()) return;
    m_menuBarShown = false;
    if (m_handle) m_handle->Invalidate();
}
