#pragma once
#include "app/CMessageDispatcher.h"
#include "app/CWindowParams.h"

#include <memory>

class CPlatformWindow;

// Screen modes of the main window.
enum class WindowScreenMode : int32_t {
    kWindow = 1,
    kExclusive = 2, // full screen with its own display mode
    kVirtual = 3,   // full screen over the monitor, frame scaled into it
};

struct CWindowRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// How window pixels map to off-screen pixels: off = (window - offset) / scale.
struct CMouseScale {
    double scaleX = 1.0, scaleY = 1.0;
    int32_t offsetX = 0, offsetY = 0;
};

// The program's one top-level window. Its window procedure turns mouse
// positions into off-screen pixels and hands every message to its
// dispatcher; the window's own listener (subscribed first) tracks input,
// activation and placement.
class CMainWindow {
public:
    CMainWindow();
    virtual ~CMainWindow();
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    virtual CMessageDispatcher& GetDispatcher() { return m_dispatcher; }
    // Captures the mouse on the first of nested captures, releases it on the last.
    virtual void BeginCapture();
    virtual void EndCapture();
    virtual int32_t GetCaptureCount() const { return m_captureCount; }
    virtual void SetCursorVisible(bool visible);
    virtual bool IsCursorVisible() const { return m_cursorVisible; }
    virtual bool IsKeyboardInput() const { return m_keyboardInput; }
    virtual void SetKeyboardInput(bool keyboard) { m_keyboardInput = keyboard; }
    virtual CPlatformWindow* GetHandle() const { return m_handle.get(); }
    virtual bool IsMinimized() const { return m_minimized; }
    virtual bool IsActive() const { return m_active; }

    // Makes the window (hidden), centred on the primary screen. A window
    // that cannot be made is a fatal error. Returns 0.
    int Create(const CWindowParams& params);

    // Makes the window object answer its handle's messages and subscribes
    // its own listener; the application does this once the window is shown.
    void Attach();

    static LRESULT WindowProc(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);

    // The window's own listener.
    int32_t HandleMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);

    CMouseScale GetMouseScale() const;
    // Packs the point of a mouse message again in off-screen pixels.
    static LPARAM ToOffscreenPoint(LPARAM lParam, const CMouseScale& scale);

    const CWindowParams& GetParams() const { return m_params; }
    WindowScreenMode GetScreenMode() const { return m_screenMode; }
    int32_t GetOffscreenWidth() const { return m_offscreenWidth; }
    int32_t GetOffscreenHeight() const { return m_offscreenHeight; }
    void GetSavedWindowPosition(int32_t& x, int32_t& y) const { x = m_savedX; y = m_savedY; }
    bool IsSwitching() const { return m_switching; }
    void SetSwitching(bool switching) { m_switching = switching; }

private:
    class COwnListener : public CWindowListener {
    public:
        explicit COwnListener(CMainWindow& owner) : m_owner(owner) {}
        int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override {
            return m_owner.HandleMessage(window, message, wParam, lParam);
        }
    private:
        CMainWindow& m_owner;
    };

    // Drops a mouse position equal to the last one (answer 1), else records it.
    int32_t TrackMousePosition(int32_t x, int32_t y);

    CMessageDispatcher m_dispatcher;
    int32_t m_captureCount = 0;
    bool m_cursorVisible = true;

    int32_t m_lastMouseX = -1;
    int32_t m_lastMouseY = -1;
    bool m_keyboardInput = false;
    COwnListener m_ownListener;
    CWindowParams m_params;
    std::unique_ptr<CPlatformWindow> m_handle;
    bool m_active = true;
    bool m_minimized = false;
    int32_t m_offscreenWidth = 0;
    int32_t m_offscreenHeight = 0;

    // Placement; the full-screen modes fill in the monitor and destination.
    WindowScreenMode m_screenMode = WindowScreenMode::kWindow;
    CWindowRect m_monitorRect;
    int32_t m_fullWidth = 0, m_fullHeight = 0;
    CWindowRect m_destRect;
    int32_t m_savedX = 0, m_savedY = 0;
    CWindowRect m_userRect;

    bool m_inMenuLoop = false;
    bool m_altEnterHeld = false;
    bool m_topMost = false;
    bool m_hasMenuResource = false;
    bool m_clickActivated = false;
    bool m_switching = false;
};
