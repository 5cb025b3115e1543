#pragma once
#include "app/CEngineDisplay.h"
#include "graphics/image/CImage.h"

#include <functional>

class CMainWindow;

// The display object over the main window: the back picture, the screen
// modes through the window and the platform's monitors, and presentation
// through the installed frame presenter.
class CWindowDisplay : public CEngineDisplay {
public:
    CWindowDisplay(CMainWindow* window, int32_t width, int32_t height);

    CImage& GetBackImage() override { return m_back; }
    void Present(const CIntRect* rect) override;
    bool HasDisplayMode(int32_t width, int32_t height, int32_t bpp) override;
    void SetScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits) override;
    void FollowWindowMonitor() override;
    void SetCooperativeNormal() override;
    void SetFullDisplay(int32_t display) override { m_fullDisplay = display; }
    void SetFullChange(int32_t change) override { m_fullChange = change; }

    int32_t GetMonitorIndex() const { return m_monitor; }
    int32_t GetPresentCount() const { return m_presents; }

private:
    // The monitor full screen uses: the configured one when it exists
    // (FullDisplay counts from 1), else the one holding the window.
    int32_t ChooseMonitor() const;

    CMainWindow* m_window;
    int32_t m_width, m_height;
    CImage m_back;
    int32_t m_fullDisplay = 1;
    int32_t m_fullChange = 1;
    int32_t m_monitor = 0;
    int32_t m_presents = 0;
};

// Shows (part of) the back picture in the main window, menu bar included;
// installed by the presentation layer. Without one, presenting only counts.
using FramePresenter = std::function<void(CMainWindow& window, const CImage& back, const CIntRect* rect)>;
void SetFramePresenter(FramePresenter presenter);
