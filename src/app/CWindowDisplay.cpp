#include "app/CWindowDisplay.h"

#include "app/CMainWindow.h"
#include "core/ErrorBox.h"
#include "platform/PlatformDisplay.h"

#include <cerrno>

namespace {
FramePresenter g_presenter;
} // namespace

void SetFramePresenter(FramePresenter presenter) { g_presenter = std::move(presenter); }

CWindowDisplay::CWindowDisplay(CMainWindow* window, int32_t width, int32_t height)
    : m_window(window), m_width(width), m_height(height) {
    m_back.SetUseDibSection(true);
}

void CWindowDisplay::SetCooperativeNormal() {
    if (m_back.HasPixels()) return;
    if (m_width <= 0 || m_height <= 0 || m_back.Create(m_width, m_height) != CImage::kCreateOk) {
        ThrowFatalError(10141, 120, static_cast<uint32_t>(ENOMEM), "Internal Error", "内部で不正な処理を行いました");
    }
    m_back.FillRect(0xFF000000);
}

void CWindowDisplay::Present(const CIntRect* rect) {
    if (IsAborting || !m_window) return;
    ++m_presents;
    if (g_presenter) g_presenter(*m_window, m_back, rect);
}

int32_t CWindowDisplay::ChooseMonitor() const {
    const auto monitors = PlatformListMonitors();
    if (m_fullDisplay >= 1 && m_fullDisplay <= static_cast<int32_t>(monitors.size())) return m_fullDisplay - 1;
    const int index = m_window ? PlatformGetWindowMonitor(m_window->GetHandle()) : -1;
    return index >= 0 ? index : 0;
}

bool CWindowDisplay::HasDisplayMode(int32_t width, int32_t height, int32_t bpp) {
    const int32_t monitor = ChooseMonitor();
    CPlatformDisplayMode current;
    const int32_t currentBits = PlatformGetCurrentDisplayMode(monitor, current) ? current.bits : 32;
    std::vector<int32_t> depths;
    if (bpp == -1) depths = {currentBits};
    else if (bpp == 0) depths = {currentBits, 32, 24, 16};
    else depths = {bpp};
    const auto modes = PlatformListDisplayModes(monitor);
    for (int32_t depth : depths) {
        for (const CPlatformDisplayMode& mode : modes) {
            if (mode.width == width && mode.height == height && mode.bits == depth) return true;
        }
    }
    return false;
}

void CWindowDisplay::SetScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits) {
    if (!m_window) return;
    if (mode == 1) {
        m_window->SetFullScreen(WindowScreenMode::kWindow, 0, 0);
        return;
    }
    m_monitor = ChooseMonitor();
    const auto monitors = PlatformListMonitors();
    if (m_monitor < static_cast<int32_t>(monitors.size())) {
        const CPlatformMonitor& m = monitors[static_cast<size_t>(m_monitor)];
        m_window->SetMonitorRect({m.x, m.y, m.width, m.height});
    }
    if (mode == 3) {
        m_window->SetFullScreen(WindowScreenMode::kVirtual, 0, 0);
    } else if (mode == 2) {
        (void)bits;
        m_window->SetFullScreen(WindowScreenMode::kExclusive, width, height);
    }
}

void CWindowDisplay::FollowWindowMonitor() {
    if (!m_window) return;
    const int index = PlatformGetWindowMonitor(m_window->GetHandle());
    if (index >= 0) m_monitor = index;
}
