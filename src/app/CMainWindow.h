#pragma once
#include "core/CMessageDispatcher.h"
#include "core/MainWindowLink.h"
#include "app/CWindowParams.h"
#include "graphics/image/CImage.h"

#include <memory>

class CPlatformWindow;
class CMenuBar;

// Screen modes of the main window.
enum class WindowScreenMode : int32_t {
    kWindow = 1,
    kExclusive = 2, // full screen with its own display mode
    kVirtual = 3,   // full screen over the monitor, frame scaled into it
};

struct CWindowRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Fit modes of the virtual full screen.
namespace FitMode {
constexpr int32_t kInside = 1;  // whole frame visible, bars on two sides
constexpr int32_t kCover = 2;   // area covered, frame cut on two sides
constexpr int32_t kStretch = 3; // area filled, aspect ignored
constexpr int32_t kNoScale = 4; // 1 : 1, centred
constexpr int32_t kUser = 5;    // the user rectangle
} // namespace FitMode

// Where a frame of off-screen size goes inside `area` under a fit mode.
// Aspects are compared by cross products in 64 bits; halves truncate
// toward zero. False for an unknown fit mode (the rectangle is left as is).
bool ComputeFitDestination(const CWindowRect& area, int32_t fitMode, int32_t offWidth, int32_t offHeight,
                           const CWindowRect& user, CWindowRect& destination);

// How window pixels map to off-screen pixels: off = (window - offset) / scale.
struct CMouseScale {
    double scaleX = 1.0, scaleY = 1.0;
    int32_t offsetX = 0, offsetY = 0;
};

// The program's one top-level window. Its window procedure turns mouse
// positions into off-screen pixels and hands every message to its
// dispatcher; the window's own listener (subscribed first) tracks input,
// activation and placement.
class CMainWindow : public CMainWindowInput {
public:
    CMainWindow();
    ~CMainWindow() override;
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    CMessageDispatcher& GetDispatcher() override { return m_dispatcher; }
    // Captures the mouse on the first of nested captures, releases it on the last.
    void BeginCapture() override;
    void EndCapture() override;
    int32_t GetCaptureCount() const override { return m_captureCount; }
    virtual void SetCursorVisible(bool visible);
    virtual bool IsCursorVisible() const { return m_cursorVisible; }
    virtual bool IsKeyboardInput() const { return m_keyboardInput; }
    virtual void SetKeyboardInput(bool keyboard) { m_keyboardInput = keyboard; }
    virtual CPlatformWindow* GetHandle() const { return m_handle.get(); }
    virtual bool IsMinimized() const { return m_minimized; }
    bool IsActive() const override { return m_active; }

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

    // Screen modes. The display object switches the window with
    // SetFullScreen after giving it the monitor's rectangle.
    void SetMonitorRect(const CWindowRect& rect) { m_monitorRect = rect; }
    const CWindowRect& GetMonitorRect() const { return m_monitorRect; }
    void SetFullScreen(WindowScreenMode mode, int32_t width, int32_t height);
    // The destination for the fit mode over `area`; an unknown fit mode is
    // a fatal error.
    CWindowRect FitDestination(const CWindowRect& area, int32_t fitMode) const;
    // Virtual full screen: recompute the destination and clear the scale
    // buffer; other modes: nothing.
    void RefreshDestination();
    void SetFitMode(int32_t mode);
    void SetUserOrigin(int32_t x, int32_t y);
    void SetUserSize(int32_t width, int32_t height);
    int32_t GetFitMode() const { return m_fitMode; }
    // Where the frame is shown in the client area: in window mode the
    // client size below the menu bar, else the destination rectangle.
    CWindowRect GetDestination() const;
    void SavePosition();
    int32_t GetFullWidth() const { return m_fullWidth; }
    int32_t GetFullHeight() const { return m_fullHeight; }

    // The scale buffer: present only while the target size differs from the
    // off-screen size. 1 when it was (re)made and the window must repaint.
    int ResizeScaleBuffer(int32_t width, int32_t height);
    CImage* GetScaleBuffer() { return m_scaleBuffer.HasPixels() ? &m_scaleBuffer : nullptr; }
    bool IsScaled() const { return m_scaled; }

    // Window-mode sizing. SetClientSize: 0, 2 when not in window mode, 1
    // without a window. UpdateClientSize: the same codes.
    int SetClientSize(int32_t width, int32_t height);
    int UpdateClientSize();
    void SetLockSize(bool locked);
    void SetTopMost(bool topMost);
    bool MoveTo(int32_t x, int32_t y);
    // Window mode: moves there, or centres on the primary screen when that
    // place lies on no monitor.
    void MoveToVisible(int32_t x, int32_t y);
    // The desktop draws its frame only once the window is shown: window
    // mode places the whole frame on the monitor again then.
    void KeepFrameOnMonitor();
    void GetOuterSize(int32_t& width, int32_t& height) const;
    // The client size the window needs for a frame area of that size (the
    // menu bar is drawn above the frame in window mode).
    void WindowRectForClient(int32_t clientWidth, int32_t clientHeight, CWindowRect& outer) const;

    // The menu bar drawn at the top of the client area: always in window
    // mode, in full screen only while the cursor is in the top band.
    CMenuBar* GetMenuBar() { return m_menuBar.get(); }
    void AutoShowMenuBar();
    void ShowMenuBar();
    void HideMenuBar();
    bool IsMenuBarShown() const;
    int32_t GetMenuBarHeight() const;
    bool IsInMenuLoop() const { return m_inMenuLoop; }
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

    // Places the window for window mode at the saved position, centred on
    // the primary screen when that lies on no monitor.
    void PlaceInWindowMode();
    // Shrinks the client, keeping its proportions, when it and its frame do
    // not fit the area; true when it changed.
    bool FitClientToArea(int32_t areaWidth, int32_t areaHeight);
    bool m_frameUnknown = false;
    // No position was given (none saved): the window is centred on its
    // monitor until the desktop has framed it.
    bool m_centreOnMonitor = false;
    int32_t m_placedFrameX = 0, m_placedFrameY = 0;
    // The outer rectangle (at 0, 0) for the parameter client size.
    CWindowRect ParamOuterRect() const;
    void PlaceOverMonitor();
    // Drops a mouse position equal to the last one (answer 1), else records it.
    int32_t TrackMousePosition(int32_t x, int32_t y);

    CMessageDispatcher m_dispatcher;
    int32_t m_captureCount = 0;
    bool m_cursorVisible = true;

    int32_t m_lastMouseX = -1;
    int32_t m_lastMouseY = -1;
    // The cursor in client pixels as the latest mouse message put it; the
    // full-screen menu band follows it. Unknown before the first message.
    int32_t m_cursorX = 0, m_cursorY = 0;
    bool m_cursorKnown = false;
    bool m_cursorInside = false;
    bool m_keyboardInput = false;
    COwnListener m_ownListener;
    bool m_attached = false;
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
    int32_t m_fitMode = FitMode::kInside;
    CImage m_scaleBuffer;
    int32_t m_scaleWidth = 0, m_scaleHeight = 0;
    bool m_scaled = false;
    bool m_menuBarShown = false; // in the full-screen modes
    std::unique_ptr<CMenuBar> m_menuBar;

    bool m_inMenuLoop = false;
    bool m_altEnterHeld = false;
    bool m_topMost = false;
    bool m_hasMenuResource = false;
    bool m_clickActivated = false;
    bool m_switching = false;
};
