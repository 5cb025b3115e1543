#include "app/CMainWindow.h"

#include "app/CApplication.h"
#include "core/ErrorBox.h"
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

bool IsButtonDown(UINT message) {
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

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
    m_hasMenuResource = false;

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
    m_screenMode = WindowScreenMode::kWindow;
    m_handle->SetBounds(x, y, params.clientWidth, params.clientHeight, m_topMost);
    return 0;
}

void CMainWindow::Attach() {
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
        scale.scaleX = static_cast<double>(width) / m_offscreenWidth;
        scale.scaleY = static_cast<double>(height) / m_offscreenHeight;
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
    if (IsButtonDown(message) || message == WM_NCMOUSEMOVE || message == WM_MOUSEWHEEL) {
        m_keyboardInput = false;
    } else if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
               message == WM_SYSKEYUP) {
        m_keyboardInput = true;
    } else if (message == WM_MOUSEMOVE &&
               (PointX(lParam) != m_lastMouseX || PointY(lParam) != m_lastMouseY)) {
        m_keyboardInput = false;
    }
    // The click that activated the window is the window's alone.
    if (IsButtonDown(message) && m_clickActivated) {
        m_clickActivated = false;
        return 1;
    }

    const bool windowMode = m_screenMode == WindowScreenMode::kWindow;
    switch (message) {
    case WM_MOVE:
        if (windowMode && !m_switching && !window->IsMinimized()) window->GetPosition(m_savedX, m_savedY);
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
        return 0;
    case WM_ENTERMENULOOP:
        m_inMenuLoop = true;
        return 0;
    case WM_EXITMENULOOP:
        m_inMenuLoop = false;
        return 0;
    default:
        return 0;
    }
}
