/*
 * Keeps a window's picture in memory instead of on a display, reports one fixed display, and
 * supplies the clipping that the SDL video also uses. Opening or resizing sets up a zeroed pixel
 * buffer; each copy is clipped, written into it row by row and noted in a list. Full screen
 * changes only recorded state, so the buffer keeps its size.
 */
#include "platform/PlatformVideo.h"

#include <algorithm>
#include <cstring>

// False means nothing is left to copy; the reference arguments may by then be partly changed, so
// callers must drop them.
bool ClipVideoCopy(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int& sourceX, int& sourceY,
                   int& x, int& y, int& width, int& height) {
    // Negative positions on either side cut the same amount from both.
    auto clipAxis = [](int sourceSize, int targetSize, int& s, int& t, int& n) {
        // The size shrinks before the start is zeroed: s=-3, t=10, n=20 becomes s=0, t=13, n=17.
        if (s < 0) n += s, t -= s, s = 0;
        // This can only raise s, so the source start stays non-negative after the step above.
        if (t < 0) n += t, s -= t, t = 0;
        // A start beyond either end makes n negative here, which counts as empty.
        n = std::min({n, sourceSize - s, targetSize - t});
        return n > 0;
    };
    return clipAxis(sourceWidth, targetWidth, sourceX, x, width) && clipAxis(sourceHeight, targetHeight, sourceY, y, height);
}

CHeadlessVideo::CHeadlessVideo() {
    CDisplay display;
    display.name = "Headless";
    display.bounds = {0, 0, 1920, 1080};
    display.desktop = {1920, 1080, 32, 60};
    display.modes = {{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1280, 720, 16, 60}, {640, 480, 16, 60}};
    m_displays.push_back(display);
}

bool CHeadlessVideo::OpenWindow(int width, int height, const std::string& title) {
    m_open = true;
    m_title = title;
    SetClientSize(width, height);
    return true;
}

void CHeadlessVideo::CloseWindow() {
    m_open = false;
    m_pixels.clear();
    m_width = m_height = 0;
}

void CHeadlessVideo::GetClientSize(int& width, int& height) const {
    width = m_width;
    height = m_height;
}

void CHeadlessVideo::SetClientSize(int width, int height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Even an unchanged size wipes the picture; the cast widens the product before it can overflow
    // int.
    m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
}

void CHeadlessVideo::CopyToWindow(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) {
    if (!m_open || source.pixels == nullptr) return;
    if (!ClipVideoCopy(source.width, source.height, m_width, m_height, sourceX, sourceY, x, y, width, height)) return;
    for (int row = 0; row < height; ++row) {
        // The source pitch counts bytes, while m_pixels is indexed in whole pixels.
        const auto* in = reinterpret_cast<const uint8_t*>(source.pixels) + static_cast<size_t>(sourceY + row) * source.pitch;
        std::memcpy(&m_pixels[static_cast<size_t>(y + row) * m_width + x], in + static_cast<size_t>(sourceX) * 4,
                    static_cast<size_t>(width) * 4);
    }
    // The clipped rectangle is noted, so a copy wholly outside leaves no entry.
    m_copies.push_back({x, y, width, height});
}

std::string CHeadlessVideo::GetDisplayName(int display) const {
    return display >= 0 && display < GetDisplayCount() ? m_displays[display].name : std::string();
}

bool CHeadlessVideo::GetDisplayBounds(int display, CVideoBounds& bounds) const {
    if (display < 0 || display >= GetDisplayCount()) return false;
    bounds = m_displays[display].bounds;
    return true;
}

bool CHeadlessVideo::GetDesktopMode(int display, CVideoMode& mode) const {
    if (display < 0 || display >= GetDisplayCount()) return false;
    mode = m_displays[display].desktop;
    return true;
}

std::vector<CVideoMode> CHeadlessVideo::ListModes(int display) const {
    return display >= 0 && display < GetDisplayCount() ? m_displays[display].modes : std::vector<CVideoMode>();
}

bool CHeadlessVideo::EnterFullScreen(int display, const CVideoMode* mode) {
    // A refusal leaves the earlier full-screen state as it was.
    if (m_refuseFullScreen || display < 0 || display >= GetDisplayCount()) return false;
    m_fullScreen = true;
    m_windowDisplay = display;
    // Null is recorded as an empty mode, not as the display's desktop mode.
    m_currentMode = mode != nullptr ? *mode : CVideoMode{};
    return true;
}

bool CHeadlessVideo::LeaveFullScreen() {
    m_fullScreen = false;
    m_currentMode = {};
    return true;
}

std::unique_ptr<CPlatformVideo> CreateHeadlessVideo() { return std::make_unique<CHeadlessVideo>(); }
