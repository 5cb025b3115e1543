#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The window's drawing area and the displays. The engine draws each frame
// into a picture of its own and copies the changed parts here; the backend
// keeps the drawing area's pixels between frames, so only dirty rectangles
// need copying.

struct CVideoMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0; // Hz, 0 when unknown
    bool operator==(const CVideoMode&) const = default;
};

struct CVideoBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// 32-bit pixels 0xAARRGGBB, rows top-down `pitch` bytes apart, owned by the caller.
struct CPixelView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

class CPlatformVideo {
public:
    virtual ~CPlatformVideo() = default;

    // Opens the main window with a drawing area of width × height (or
    // resizes it when open). The title is CP932.
    virtual bool OpenWindow(int width, int height, const std::string& title) = 0;
    virtual void CloseWindow() = 0;
    virtual bool IsWindowOpen() const = 0;
    virtual void GetClientSize(int& width, int& height) const = 0;
    virtual void SetClientSize(int width, int height) = 0;

    // Copies width × height pixels from (sourceX, sourceY) of `source` to the
    // drawing area at (x, y), clipped to both.
    virtual void CopyToWindow(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) = 0;
    // Shows what was copied so far; with vertical sync on, the display's
    // refresh paces it.
    virtual void ShowFrame() = 0;
    virtual void SetVerticalSync(bool on) { (void)on; }

    // Displays, numbered from 0.
    virtual int GetDisplayCount() const = 0;
    virtual int GetWindowDisplay() const { return 0; } // the display holding the window
    virtual std::string GetDisplayName(int display) const = 0; // CP932
    virtual bool GetDisplayBounds(int display, CVideoBounds& bounds) const = 0;
    virtual bool GetDesktopMode(int display, CVideoMode& mode) const = 0;
    virtual std::vector<CVideoMode> ListModes(int display) const = 0;

    // Full screen on `display`: with a mode, that display mode is set (the
    // nearest the display offers); without, the desktop's own resolution.
    virtual bool EnterFullScreen(int display, const CVideoMode* mode) = 0;
    // Back to a window; the desktop's mode returns.
    virtual bool LeaveFullScreen() = 0;
    virtual bool IsFullScreen() const = 0;
};

class CPlatformWindow;

// SDL's window and renderer; the drawing area is a streaming texture.
std::unique_ptr<CPlatformVideo> CreateSdlVideo();
// Presents into an existing window's drawing area; the window stays with its
// owner, who must outlive the video object and must not paint the window
// itself. A window without a display (headless) gets the headless backend at
// the window's size.
std::unique_ptr<CPlatformVideo> CreateWindowVideo(CPlatformWindow& window);

// No display: the drawing area is a pixel array kept for inspection, the
// displays a list the test sets. Never blocks.
class CHeadlessVideo : public CPlatformVideo {
public:
    struct CDisplay {
        std::string name;
        CVideoBounds bounds;
        CVideoMode desktop;
        std::vector<CVideoMode> modes;
    };

    CHeadlessVideo();

    bool OpenWindow(int width, int height, const std::string& title) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override { return m_open; }
    void GetClientSize(int& width, int& height) const override;
    void SetClientSize(int width, int height) override;
    void CopyToWindow(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) override;
    void ShowFrame() override { ++m_shownFrames; }
    void SetVerticalSync(bool on) override { m_verticalSync = on; }
    int GetDisplayCount() const override { return static_cast<int>(m_displays.size()); }
    int GetWindowDisplay() const override { return m_windowDisplay; }
    std::string GetDisplayName(int display) const override;
    bool GetDisplayBounds(int display, CVideoBounds& bounds) const override;
    bool GetDesktopMode(int display, CVideoMode& mode) const override;
    std::vector<CVideoMode> ListModes(int display) const override;
    bool EnterFullScreen(int display, const CVideoMode* mode) override;
    bool LeaveFullScreen() override;
    bool IsFullScreen() const override { return m_fullScreen; }

    // Inspection and set-up for tests.
    const std::vector<uint32_t>& GetWindowPixels() const { return m_pixels; }
    uint32_t GetWindowPixel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    int GetShownFrames() const { return m_shownFrames; }
    // Every copy since the last ClearCopies, as (x, y, width, height) after clipping.
    const std::vector<CVideoBounds>& GetCopies() const { return m_copies; }
    void ClearCopies() { m_copies.clear(); }
    bool IsVerticalSync() const { return m_verticalSync; }
    const std::string& GetTitle() const { return m_title; }
    void SetDisplays(std::vector<CDisplay> displays) { m_displays = std::move(displays); }
    void SetWindowDisplay(int display) { m_windowDisplay = display; }
    // The mode set by the last EnterFullScreen with a mode (zero otherwise).
    const CVideoMode& GetCurrentMode() const { return m_currentMode; }
    // Makes the next full-screen attempts fail, as a display may refuse a mode.
    void SetFullScreenRefused(bool refused) { m_refuseFullScreen = refused; }

private:
    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    std::string m_title;
    std::vector<uint32_t> m_pixels;
    std::vector<CVideoBounds> m_copies;
    int m_shownFrames = 0;
    bool m_verticalSync = false;
    bool m_fullScreen = false;
    bool m_refuseFullScreen = false;
    int m_windowDisplay = 0;
    CVideoMode m_currentMode;
    std::vector<CDisplay> m_displays;
};

std::unique_ptr<CPlatformVideo> CreateHeadlessVideo();

// Clips a copy of width × height from (sourceX, sourceY) in a source of
// sourceWidth × sourceHeight to (x, y) in a target of targetWidth ×
// targetHeight; false when nothing is left.
bool ClipVideoCopy(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int& sourceX, int& sourceY,
                   int& x, int& y, int& width, int& height);
