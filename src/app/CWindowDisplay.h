#pragma once
#include "engine/CEngineDisplay.h"
#include "app/CMainWindow.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CFramePresenter.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "platform/PlatformVideo.h"

#include <memory>

// A part of the window's drawing area seen as a drawing area of its own:
// copies are moved by the part's origin. The frame is presented into the
// part the main window's screen mode gives it (below the menu bar in a
// window, the fit-mode destination in virtual full screen).
class CVideoPart : public CPlatformVideo {
public:
    explicit CVideoPart(CPlatformVideo& video) : m_video(video) {}
    void SetPart(const CWindowRect& part) { m_part = part; }
    const CWindowRect& GetPart() const { return m_part; }

    bool OpenWindow(int width, int height, const std::string& title) override {
        return m_video.OpenWindow(width, height, title);
    }
    void CloseWindow() override { m_video.CloseWindow(); }
    bool IsWindowOpen() const override { return m_video.IsWindowOpen(); }
    void GetClientSize(int& width, int& height) const override {
        width = m_part.width;
        height = m_part.height;
    }
    void SetClientSize(int width, int height) override { m_video.SetClientSize(width, height); }
    void CopyToWindow(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) override;
    void ShowFrame() override { m_video.ShowFrame(); }
    void SetVerticalSync(bool on) override { m_video.SetVerticalSync(on); }
    int GetDisplayCount() const override { return m_video.GetDisplayCount(); }
    int GetWindowDisplay() const override { return m_video.GetWindowDisplay(); }
    std::string GetDisplayName(int display) const override { return m_video.GetDisplayName(display); }
    bool GetDisplayBounds(int display, CVideoBounds& bounds) const override {
        return m_video.GetDisplayBounds(display, bounds);
    }
    bool GetDesktopMode(int display, CVideoMode& mode) const override { return m_video.GetDesktopMode(display, mode); }
    std::vector<CVideoMode> ListModes(int display) const override { return m_video.ListModes(display); }
    bool EnterFullScreen(int display, const CVideoMode* mode) override { return m_video.EnterFullScreen(display, mode); }
    bool LeaveFullScreen() override { return m_video.LeaveFullScreen(); }
    bool IsFullScreen() const override { return m_video.IsFullScreen(); }

private:
    CPlatformVideo& m_video;
    CWindowRect m_part;
};

// The engine's display over the main window: the display object with its
// back picture and screen modes, the frame presenter, and the menu bar
// drawn over the presented frame.
class CWindowDisplay : public CEngineDisplay {
public:
    // A null window presents nowhere (a headless drawing area of the frame's
    // size stands in).
    CWindowDisplay(CMainWindow* window, int32_t width, int32_t height);
    ~CWindowDisplay() override;

    CImage& GetBackImage() override;
    void Present(const CIntRect* rect) override;
    void PresentRects(const std::vector<CIntRect>& rects) override;
    bool HasDisplayMode(int32_t width, int32_t height, int32_t bpp) override;
    void SetScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits) override;
    bool IsFullScreen() const override { return m_display->IsFullScreen(); }
    void FollowWindowMonitor() override { m_display->FollowWindowMonitor(); }
    void SetCooperativeNormal() override;
    void SetFullDisplay(int32_t display) override { m_display->SetMonitorMode(display); }
    void SetFullChange(int32_t change) override { m_display->SetFullScreenMethod(change); }
    void FillBlack() override;
    void SetSyncRefresh(bool on) override { m_display->SetSyncRefresh(on); }
    void SetSmooth(bool smooth) override { m_presenter->SetSmooth(smooth); }

    CPlatformVideo& GetVideo() { return *m_video; }
    CDisplay& GetDisplayObject() { return *m_display; }
    int32_t GetPresentCount() const { return m_presents; }

private:
    // Points the presenter at the part of the window the screen mode gives
    // the frame; clears the drawing area when the part moved.
    void Configure();
    // Every pixel of the drawing area black (not shown yet).
    void ClearArea(int32_t width, int32_t height);
    void DrawMenuBar();
    void ShowParts(const CIntRect* rects, size_t count);

    CMainWindow* m_window;
    int32_t m_width, m_height;
    std::unique_ptr<CPlatformVideo> m_video;
    std::unique_ptr<CVideoPart> m_part;
    CPixelFrameScaler m_scaler; // scales the frame on the processor's vector instructions
    std::unique_ptr<CFramePresenter> m_presenter;
    std::unique_ptr<CDisplay> m_display;
    CImage m_menuImage;
    CWindowRect m_configured{-1, -1, -1, -1};
    int32_t m_areaWidth = -1, m_areaHeight = -1;
    int32_t m_requestedMode = 1;
    int32_t m_presents = 0;
};
