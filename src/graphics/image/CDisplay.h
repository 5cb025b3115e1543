#pragma once
#include "graphics/image/CFramePresenter.h"
#include "platform/PlatformVideo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImage;

// Connects the off-screen frame to the screen: owns the back image every
// stage draws into, switches between window mode and full screen on the
// chosen monitor through the platform video layer, and hands finished frames
// to the presenter. One exists per run, registered for the code that needs it.
class CDisplay {
public:
    // Which monitor full screen uses (configuration key "FullDisplay").
    static constexpr int kMonitorOfWindow = 1;
    static constexpr int kMonitorDefault = 2;
    static constexpr int kMonitorNamed = 3;
    // Screen modes of SetScreenMode.
    static constexpr int kModeWindow = 1;
    static constexpr int kModeFullScreen = 2;        // at the given size
    static constexpr int kModeFullScreenDesktop = 3; // at the desktop's size
    // Switch states.
    static constexpr int kSwitchIdle = 0, kSwitchRequested = 1, kSwitchChanging = 2, kSwitchChanged = 3;

    explicit CDisplay(CPlatformVideo* video);
    ~CDisplay();
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // The registered display, or null.
    static CDisplay* GetInstance();

    // Configuration, read before SetCooperativeNormal.
    void SetOffscreenSize(int width, int height);
    void SetMonitorMode(int mode, const std::string& name = std::string());
    void SetFullScreenMethod(int method); // 1..4; the backend enters full screen the same way for each
    // "IsSyncReflesh": frames wait for the display's vertical blank.
    void SetSyncRefresh(bool on);
    // (Re)creates the back image: offscreenWidth × offscreenHeight, black.
    // Without a video layer, or when the picture cannot be made, the fatal box.
    void SetCooperativeNormal();

    // The main window attaches once it exists: frames then go through the
    // presenter, and destruction returns to window mode.
    void Attach(CFramePresenter* presenter);
    bool IsAttached() const { return m_presenter != nullptr; }

    // Whether the display offers w × h at bpp bits; bpp −1 means the current
    // depth, 0 the current depth or 32, 24 or 16. Other negatives are fatal.
    bool HasDisplayMode(int width, int height, int bpp);
    void ListDisplayModes(std::vector<CVideoMode>& modes) const;
    // 0 done, −1 without a video layer. A full-screen mode the display
    // refuses shows the "エラー" box and calls the failure handler (which puts
    // the configuration back to window mode); it is not fatal.
    int SetScreenMode(int mode, int width, int height, int bpp);
    void FollowWindowMonitor();
    void SwitchMonitor(const std::string& name);
    void LeaveFullScreen();
    void UpdateDesktopColorDepth();

    // The whole frame, clipped to `rect` when given (in window coordinates
    // when attached), shown at once.
    void Present(const CFrameRect* rect);
    // Part of the frame (frame coordinates; none: all of it). Copies only:
    // FinishFrame shows the copies, once per pass.
    void PresentRect(const CFrameRect* rect);
    void FinishFrame();

    // What the shell does in reaction (posted messages in other systems).
    void SetFullScreenFailedHandler(std::function<void()> handler) { m_fullScreenFailed = std::move(handler); }
    void SetMonitorChangedHandler(std::function<void()> handler) { m_monitorChanged = std::move(handler); }
    // Told the new screen mode: full screen or not, and the full-screen size.
    void SetScreenModeHandler(std::function<void(bool fullScreen, int width, int height)> handler) {
        m_screenModeChanged = std::move(handler);
    }

    CImage* GetBackImage() { return m_backImage.get(); }
    bool IsFullScreen() const { return m_fullScreen; }
    int GetActiveMethod() const { return m_activeMethod; }
    int GetSwitchState() const { return m_switchState; }
    const CVideoMode& GetFullMode() const { return m_full; }
    const CVideoMode& GetDesktopMode() const { return m_desktop; }
    int GetDesktopColorDepth() const { return m_desktopDepth; }
    const std::string& GetCurrentDevice() const { return m_currentDevice; }
    const CVideoBounds& GetMonitorRect() const { return m_monitorRect; }

private:
    int CurrentDisplay() const;
    bool CurrentDepth(int& depth);
    bool EnterFullScreen();

    CPlatformVideo* m_video;
    CFramePresenter* m_presenter = nullptr;
    std::unique_ptr<CImage> m_backImage;
    int m_monitorMode = kMonitorOfWindow;
    std::string m_monitorName;
    int m_fullScreenMethod = 1;
    int m_offscreenWidth = 1280;
    int m_offscreenHeight = 720;
    bool m_switchPending = false;
    int m_switchState = kSwitchIdle;
    bool m_fullScreen = false;
    CVideoMode m_full;
    CVideoMode m_desktop;
    int m_activeMethod = 0;
    int m_desktopDepth = 0;
    std::string m_currentDevice; // empty: the default display
    CVideoBounds m_monitorRect;
    std::function<void()> m_fullScreenFailed;
    std::function<void()> m_monitorChanged;
    std::function<void(bool, int, int)> m_screenModeChanged;
};
