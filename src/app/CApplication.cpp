/*
 * Runs the program from window creation to shutdown and gives the rest of the code access to the
 * running application and its window. Run creates the window, lets the subclass initialise,
 * publishes the global pointers and the window link, then hands control to the subclass's main
 * loop. PumpMessages feeds queued messages to the window, and a close that is agreed to comes back
 * through OnMessage, which clears the running flag. Core code reaches the window only through the
 * link, which lives on Run's stack, so it is withdrawn before Run returns.
 */
#include "app/CApplication.h"

#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "platform/PlatformDisplay.h"
#include "platform/PlatformWindow.h"

namespace {

CApplication* g_application = nullptr;
CMainWindow* g_mainWindow = nullptr;
CMainWindow* g_startingWindow = nullptr;

// The repaint request of the fatal error routine: the whole client area,
// without erasing what is shown.
void InvalidateMainWindowArea() {
    // Both pointers are tested because they have different lifetimes: the window stays published
    // after Run has cleared the application.
    if (!g_application || !g_mainWindow) return;
    if (CPlatformWindow* handle = g_mainWindow->GetHandle()) handle->Invalidate();
}

// What the runtime core reaches of the main window.
class CWindowLink : public CMainWindowLink {
public:
    explicit CWindowLink(CMainWindow& window) : m_window(window) {}
    bool IsActive() const override { return m_window.IsActive(); }
    bool IsKeyboardInput() const override { return m_window.IsKeyboardInput(); }
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        return static_cast<intptr_t>(SendPlatformMessage(m_window.GetHandle(), message, wParam, lParam));
    }
    void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        PostPlatformMessage(m_window.GetHandle(), message, wParam, lParam);
    }
    void SetCursorVisible(bool visible) override { m_window.SetCursorVisible(visible); }
    void GetMouseScale(double& scaleX, double& scaleY, double& offsetX, double& offsetY) const override {
        const CMouseScale scale = m_window.GetMouseScale();
        scaleX = scale.scaleX;
        scaleY = scale.scaleY;
        offsetX = scale.offsetX;
        offsetY = scale.offsetY;
    }
    CIntPoint ScreenToClient(CIntPoint screen) const override {
        int x = 0, y = 0;
        // GetPosition gives the window's place on the desktop. With the window at (100, 50),
        // screen point (130, 70) becomes (30, 20). Without a handle the origin stays (0, 0) and
        // the point comes back unchanged.
        if (m_window.GetHandle()) m_window.GetHandle()->GetPosition(x, y);
        return {screen.x - x, screen.y - y};
    }
    CIntPoint ClientToScreen(CIntPoint client) const override {
        int x = 0, y = 0;
        if (m_window.GetHandle()) m_window.GetHandle()->GetPosition(x, y);
        return {client.x + x, client.y + y};
    }
    // Over the window, the position its mouse events give, placed where
    // ScreenToClient takes it back to exactly that: under a window manager
    // the desktop's position of the window differs from the one the window
    // keeps by the frame, and the cursor would be off by the title bar.
    CIntPoint GetCursorPos() const override {
        int x = 0, y = 0;
        CPlatformWindow* handle = m_window.GetHandle();
        if (handle && PlatformGetCursorInWindow(handle, x, y)) {
            int left = 0, top = 0;
            handle->GetPosition(left, top);
            return {left + x, top + y};
        }
        (void)PlatformGetCursorPosition(x, y);
        // Reached when the cursor is not over the window or there is no handle; this is the
        // desktop position as the platform reports it.
        return {x, y};
    }
    CIntRect GetWindowRect() const override {
        int x = 0, y = 0, width = 0, height = 0;
        if (CPlatformWindow* handle = m_window.GetHandle()) {
            handle->GetPosition(x, y);
            handle->GetClientSize(width, height);
        }
        // Covers the client area without the frame, and right and bottom are exclusive. Without a
        // handle all four values are 0, an empty rectangle.
        return {x, y, x + width, y + height};
    }
    bool IsUnderCursor() const override { return PlatformHasMouseFocus(m_window.GetHandle()); }
    bool WarpCursor(CIntPoint client) override {
        return PlatformWarpCursorInWindow(m_window.GetHandle(), client.x, client.y);
    }

private:
    CMainWindow& m_window;
};

} // namespace

CApplication* GetApplication() { return g_application; }
CMainWindow* GetMainWindow() { return g_mainWindow; }
CMainWindow* GetStartingMainWindow() { return g_startingWindow; }

// Sets the published pointer and the input source together so that both name the same window;
// passing null withdraws both.
void PublishMainWindow(CMainWindow* window) {
    g_mainWindow = window;
    SetMainWindowInput(window);
}

// Goes through the application, not the published window, so it turns null as soon as Run ends,
// even while GetMainWindow still answers.
CPlatformWindow* GetMainWindowHandle() {
    return g_application ? g_application->GetMainWindow().GetHandle() : nullptr;
}

void AddWindowListener(CWindowListener* listener, int32_t priority) {
    if (g_mainWindow) g_mainWindow->GetDispatcher().AddListener(listener, priority);
}

bool PointsDiffer(const CPoint& a, const CPoint& b) { return a.x != b.x || a.y != b.y; }

// After a complete run the listener and the global are already withdrawn. This matters when an
// exception leaves Run early and both still refer to this object. The comparison keeps one
// application from clearing the pointer of another.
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

// The order is fixed: parameters, window, OnInit, showing, publishing, loop, end. During OnInit
// GetApplication does not yet return this object, so start-up code has to use
// GetStartingMainWindow.
int CApplication::Run() {
    m_running = true;
    CWindowParams params;
    if (GetWindowParams(params) != 0) return 1;
    m_mainWindow.Create(params);
    g_startingWindow = &m_mainWindow;
    const int init = OnInit();
    g_startingWindow = nullptr;
    if (init != 0) return 3;

    CPlatformWindow* handle = m_mainWindow.GetHandle();
    // A client size of 0 in either direction leaves the window hidden; the loop still runs.
    if (params.clientWidth != 0 && params.clientHeight != 0) {
        handle->Show(true);
        m_mainWindow.KeepFrameOnMonitor();
    }
    handle->SetFocus();
    m_mainWindow.Attach();

    g_application = this;
    PublishMainWindow(&m_mainWindow);
    SetInvalidateMainWindowHook(&InvalidateMainWindowArea);
    m_mainWindow.GetDispatcher().AddListener(this, 0);
    CWindowLink link(m_mainWindow);
    SetMainWindowLink(&link);

    // The link must not outlive this frame, whatever leaves it.
    struct CLinkGuard {
        ~CLinkGuard() { SetMainWindowLink(nullptr); }
    } guard;
    MainLoop();
    OnExit();

    // Sent while this object is still a listener, so that OnMessage sees WM_DESTROY and posts the
    // quit message. Removing the listener first would lose it.
    SendPlatformMessage(handle, WM_DESTROY, 0, 0);
    m_mainWindow.GetDispatcher().RemoveListener(this);
    g_application = nullptr;
    return 0;
}

bool CApplication::PumpMessages() {
    CPlatformMessage message;
    while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
    // The queue is emptied completely even if a close clears the flag halfway; the caller learns
    // of it only here.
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
