#pragma once
#include "app/CMainWindow.h"
#include "core/CMessageDispatcher.h"
#include "app/CWindowParams.h"

class CPlatformWindow;

// The run of the program: window parameters, the main window, the
// subclass's initialisation, its main loop and its end. The application is
// itself a listener of its window (close requests, the window's end).
class CApplication : public CWindowListener {
public:
    CApplication() = default;
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // WM_CLOSE: asks OnCloseQuery (unless the system asks to close without
    // asking) and ends the run when it agrees; always handled, so the
    // window is never destroyed by the close itself. WM_DESTROY posts the
    // quit message.
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void MainLoop() = 0;
    // Nonzero ends the run before the window is made.
    virtual int GetWindowParams(CWindowParams& params);
    // After the window exists; nonzero ends the run.
    virtual int OnInit() { return 0; }
    // Nonzero refuses a close request of the user.
    virtual int OnCloseQuery() { return 0; }
    virtual int OnExit() { return 0; }

    // 0 after a complete run, 1 when GetWindowParams failed, 3 when OnInit failed.
    int Run();

    // Handles every queued message, never waits; returns the running flag.
    bool PumpMessages();

    bool IsRunning() const { return m_running; }
    void SetRunning(bool running) { m_running = running; }
    CMainWindow& GetMainWindow() { return m_mainWindow; }

    // Off-screen frame size used unless the product configures another.
    static constexpr int32_t kDefaultOffscreenWidth = 1280;
    static constexpr int32_t kDefaultOffscreenHeight = 720;

protected:
    CMainWindow m_mainWindow;
    bool m_running = false;
};

// The running application and its main window; null when none runs. The
// window pointer stays set until the window object itself is gone.
CApplication* GetApplication();
CMainWindow* GetMainWindow();
void PublishMainWindow(CMainWindow* window);
// The window of the application being started, while its OnInit runs (the
// dialogs of the start show in it); null otherwise.
CMainWindow* GetStartingMainWindow();
// The main window's handle, null when no application runs.
CPlatformWindow* GetMainWindowHandle();

// Subscribes a listener to the main window.
void AddWindowListener(CWindowListener* listener, int32_t priority);

struct CPoint {
    int32_t x = 0, y = 0;
};
bool PointsDiffer(const CPoint& a, const CPoint& b);
