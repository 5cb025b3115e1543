#include "app/CApplication.h"

#include "core/ErrorBox.h"
#include "platform/PlatformWindow.h"

namespace {

CApplication* g_application = nullptr;
CMainWindow* g_mainWindow = nullptr;

// The repaint request of the fatal error routine: the whole client area,
// without erasing what is shown.
void InvalidateMainWindowArea() {
    if (!g_application || !g_mainWindow) return;
    if (CPlatformWindow* handle = g_mainWindow->GetHandle()) handle->Invalidate();
}

} // namespace

CApplication* GetApplication() { return g_application; }
CMainWindow* GetMainWindow() { return g_mainWindow; }
void PublishMainWindow(CMainWindow* window) { g_mainWindow = window; }

CPlatformWindow* GetMainWindowHandle() {
    return g_application ? g_application->GetMainWindow().GetHandle() : nullptr;
}

void AddWindowListener(CWindowListener* listener, int32_t priority) {
    if (g_mainWindow) g_mainWindow->GetDispatcher().AddListener(listener, priority);
}

bool PointsDiffer(const CPoint& a, const CPoint& b) { return a.x != b.x || a.y != b.y; }

CApplication::~CApplication() {
    m_mainWindow.GetDispatcher().RemoveListener(this);
    if (g_application == this) g_application = nullptr;
}

int CApplication::GetWindowParams(CWindowParams& params) {
    params.title = "Application";
    params.className = "APPLICATION";
    params.clientWidth = params.offscreenWidth = kDefaultOffscreenWidth;
    params.clientHeight = params.offscreenHeight = kDefaultOffscreenHeight;
    params.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return 0;
}

int CApplication::Run() {
    m_running = true;
    CWindowParams params;
    if (GetWindowParams(params) != 0) return 1;
    m_mainWindow.Create(params);
    if (OnInit() != 0) return 3;

    CPlatformWindow* handle = m_mainWindow.GetHandle();
    if (params.clientWidth != 0 && params.clientHeight != 0) handle->Show(true);
    handle->SetFocus();
    m_mainWindow.Attach();

    g_application = this;
    g_mainWindow = &m_mainWindow;
    SetInvalidateMainWindowHook(&InvalidateMainWindowArea);
    m_mainWindow.GetDispatcher().AddListener(this, 0);

    MainLoop();
    OnExit();

    SendPlatformMessage(handle, WM_DESTROY, 0, 0);
    m_mainWindow.GetDispatcher().RemoveListener(this);
    g_application = nullptr;
    return 0;
}

bool CApplication::PumpMessages() {
    CPlatformMessage message;
    while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
    return m_running;
}

int32_t CApplication::OnMessage(CPlatformWindow*, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_DESTROY:
        PostPlatformQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // A close the system asks for (termination signal) is already
        // confirmed, like the end of a session.
        if (wParam == kCloseWithoutAsking || OnCloseQuery() == 0) m_running = false;
        return 1;
    default:
        return 0;
    }
}
