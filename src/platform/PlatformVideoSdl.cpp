#include "platform/PlatformText.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Two ways to the display. Without vertical sync the drawing area is the
// window's own surface: the dirty rectangles are copied into it and only
// they are sent to the display at ShowFrame (no texture upload, no redraw of
// the whole window, nothing at all for a frame without changes). Vertical
// sync needs the renderer: a streaming texture of the window's size in the
// engine's own pixel layout (0xAARRGGBB words), copied by dirty rectangles
// and drawn whole, its present waiting for the blank. A window whose surface
// does not hold 32-bit words takes the renderer either way.
class CSdlVideo : public CPlatformVideo {
public:
    CSdlVideo() = default;
    // Borrows a window made elsewhere (SDL's video is running already).
    explicit CSdlVideo(SDL_Window* window) : m_window(window), m_ownsWindow(false) {}

    ~CSdlVideo() override {
        CloseWindow();
        if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool AttachRenderer() { return UsesSurface() || m_renderer != nullptr || MakeRenderer(); }

    bool OpenWindow(int width, int height, const std::string& title) override {
        if (m_window != nullptr) {
            SDL_SetWindowTitle(m_window, Cp932ToUtf8(title).c_str());
            SetClientSize(width, height);
            return true;
        }
        if (!StartVideo()) return false;
        m_window = SDL_CreateWindow(Cp932ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, SDL_WINDOW_SHOWN);
        if (m_window == nullptr) return Fail("SDL_CreateWindow");
        if (!AttachRenderer()) {
            CloseWindow();
            return false;
        }
        return true;
    }

    void CloseWindow() override {
        if (m_texture != nullptr) SDL_DestroyTexture(m_texture);
        if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
        if (m_window != nullptr && m_ownsWindow) SDL_DestroyWindow(m_window);
        m_texture = nullptr;
        m_renderer = nullptr;
        m_window = nullptr;
        m_textureWidth = m_textureHeight = 0;
        m_surface = nullptr;
        m_pending.clear();
    }

    bool IsWindowOpen() const override { return m_window != nullptr; }

    void GetClientSize(int& width, int& height) const override {
        width = height = 0;
        if (m_window != nullptr) SDL_GetWindowSize(m_window, &width, &height);
    }

    void SetClientSize(int width, int height) override {
        if (m_window != nullptr && !m_fullScreen) SDL_SetWindowSize(m_window, width, height);
    }

    void CopyToWindow(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) override {
        if (source.pixels == nullptr) return;
        if (UsesSurface()) {
            CopyToSurface(source, sourceX, sourceY, x, y, width, height);
            return;
        }
        if (m_renderer == nullptr || !MatchTexture()) return;
        if (!ClipVideoCopy(source.width, source.height, m_textureWidth, m_textureHeight, sourceX, sourceY, x, y, width, height))
            return;
        const SDL_Rect area{x, y, width, height};
        const auto* first = reinterpret_cast<const uint8_t*>(source.pixels) + static_cast<size_t>(sourceY) * source.pitch +
                            static_cast<size_t>(sourceX) * 4;
        if (SDL_UpdateTexture(m_texture, &area, first, source.pitch) != 0) Fail("SDL_UpdateTexture");
    }

    void ShowFrame() override {
        if (UsesSurface()) {
            ShowSurface();
            return;
        }
        if (m_renderer == nullptr || m_texture == nullptr) return;
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    void SetVerticalSync(bool on) override {
        m_verticalSync = on;
        if (m_window == nullptr) return;
        if (on && m_renderer == nullptr) {
            // The surface's pixels do not carry over: the new texture starts
            // black, as after any change of size.
            m_surface = nullptr;
            m_pending.clear();
            (void)MakeRenderer();
            return;
        }
        if (!on && m_renderer != nullptr && !m_surfaceRefused) {
            DropRenderer();
            if (UsesSurface()) return;
        }
        if (m_renderer != nullptr) SDL_RenderSetVSync(m_renderer, on ? 1 : 0);
    }

    int GetDisplayCount() const override {
        const int count = StartVideo() ? SDL_GetNumVideoDisplays() : 0;
        return count > 0 ? count : 0;
    }

    int GetWindowDisplay() const override {
        const int display = m_window != nullptr ? SDL_GetWindowDisplayIndex(m_window) : 0;
        return display >= 0 ? display : 0;
    }

    std::string GetDisplayName(int display) const override {
        const char* name = StartVideo() ? SDL_GetDisplayName(display) : nullptr;
        return name != nullptr ? Utf8ToCp932(name) : std::string();
    }

    bool GetDisplayBounds(int display, CVideoBounds& bounds) const override {
        SDL_Rect rect;
        if (!StartVideo() || SDL_GetDisplayBounds(display, &rect) != 0) return false;
        bounds = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    bool GetDesktopMode(int display, CVideoMode& mode) const override {
        SDL_DisplayMode sdlMode;
        if (!StartVideo() || SDL_GetDesktopDisplayMode(display, &sdlMode) != 0) return false;
        mode = ToMode(sdlMode);
        return true;
    }

    std::vector<CVideoMode> ListModes(int display) const override {
        std::vector<CVideoMode> modes;
        const int count = StartVideo() ? SDL_GetNumDisplayModes(display) : 0;
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode sdlMode;
            if (SDL_GetDisplayMode(display, i, &sdlMode) == 0) modes.push_back(ToMode(sdlMode));
        }
        return modes;
    }

    bool EnterFullScreen(int display, const CVideoMode* mode) override {
        if (m_window == nullptr) return false;
        if (!PlatformWindowManagerRuns(m_window)) return CoverDisplay(display, mode);
        SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (mode != nullptr) {
            SDL_DisplayMode wanted{}, closest{};
            wanted.w = mode->width;
            wanted.h = mode->height;
            wanted.refresh_rate = mode->refreshRate;
            if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr) return Fail("SDL_GetClosestDisplayMode");
            if (SDL_SetWindowDisplayMode(m_window, &closest) != 0) return Fail("SDL_SetWindowDisplayMode");
            flags = SDL_WINDOW_FULLSCREEN;
        }
        if (SDL_SetWindowFullscreen(m_window, flags) != 0) return Fail("SDL_SetWindowFullscreen");
        m_fullScreen = true;
        return true;
    }

    bool LeaveFullScreen() override {
        if (m_window == nullptr) return false;
        if (m_covering) {
            // The window code puts the window back in its place and size.
            SDL_SetWindowBordered(m_window, SDL_TRUE);
            m_covering = false;
            m_fullScreen = false;
            return true;
        }
        if (SDL_SetWindowFullscreen(m_window, 0) != 0) return Fail("SDL_SetWindowFullscreen");
        m_fullScreen = false;
        return true;
    }

    bool IsFullScreen() const override { return m_fullScreen; }

private:
    // Without a window manager nobody answers a request for full screen (the
    // window would keep its size while SDL drew for the display's): the
    // desktop's own mode is had by a borderless window over the display.
    // Another mode cannot be, and fails, so the caller goes back to a window.
    bool CoverDisplay(int display, const CVideoMode* mode) {
        if (mode != nullptr) {
            std::fprintf(stderr, "video: full screen at %dx%d needs a window manager, and none runs\n", mode->width,
                         mode->height);
            return false;
        }
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) != 0) return Fail("SDL_GetDisplayBounds");
        SDL_SetWindowBordered(m_window, SDL_FALSE);
        SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
        SDL_SetWindowSize(m_window, bounds.w, bounds.h);
        SDL_RaiseWindow(m_window);
        m_covering = true;
        m_fullScreen = true;
        return true;
    }

    static CVideoMode ToMode(const SDL_DisplayMode& m) {
        // Four-byte formats count as 32 bits, as the engine names depths.
        return {m.w, m.h, static_cast<int>(SDL_BYTESPERPIXEL(m.format)) * 8, m.refresh_rate};
    }

    static bool Fail(const char* what) {
        std::fprintf(stderr, "video: %s failed: %s\n", what, SDL_GetError());
        return false;
    }

    // Display queries may come before the window; the video subsystem starts
    // at the first need.
    bool StartVideo() const {
        if (m_videoStarted) return true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("SDL_InitSubSystem");
        UseNativeWindowSurfaces();
        m_videoStarted = true;
        return true;
    }

    // The surface path is taken while vertical sync is off and the window's
    // surface holds the engine's words; the renderer otherwise.
    bool UsesSurface() {
        if (m_window == nullptr || m_verticalSync || m_renderer != nullptr || m_surfaceRefused) return false;
        const SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (surface != nullptr && HoldsWords(surface)) return true;
        m_surfaceRefused = true;
        (void)MakeRenderer();
        return false;
    }

    static bool HoldsWords(const SDL_Surface* surface) {
        const Uint32 format = surface->format->format;
        return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    }

    void DropRenderer() {
        if (m_texture != nullptr) SDL_DestroyTexture(m_texture);
        if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
        m_texture = nullptr;
        m_renderer = nullptr;
        m_textureWidth = m_textureHeight = 0;
    }

    void CopyToSurface(const CPixelView& source, int sourceX, int sourceY, int x, int y, int width, int height) {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (surface == nullptr) return;
        if (surface != m_surface || surface->w != m_surfaceWidth || surface->h != m_surfaceHeight) {
            // A new surface (first use, or the window's size changed) starts
            // black, all of it to be shown.
            m_surface = surface;
            m_surfaceWidth = surface->w;
            m_surfaceHeight = surface->h;
            SDL_FillRect(surface, nullptr, 0);
            m_pending.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
        }
        if (!ClipVideoCopy(source.width, source.height, surface->w, surface->h, sourceX, sourceY, x, y, width, height))
            return;
        const bool locked = SDL_MUSTLOCK(surface);
        if (locked && SDL_LockSurface(surface) != 0) return;
        const auto* from = reinterpret_cast<const uint8_t*>(source.pixels) + static_cast<size_t>(sourceY) * source.pitch +
                           static_cast<size_t>(sourceX) * 4;
        auto* to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                   static_cast<size_t>(x) * 4;
        for (int row = 0; row < height; ++row) {
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
            from += source.pitch;
            to += surface->pitch;
        }
        if (locked) SDL_UnlockSurface(surface);
        m_pending.push_back(SDL_Rect{x, y, width, height});
    }

    void ShowSurface() {
        if (m_pending.empty()) return;
        // Many small rectangles go as the one that holds them all.
        if (m_pending.size() > kMostRects) {
            SDL_Rect all = m_pending.front();
            for (const SDL_Rect& rect : m_pending) SDL_UnionRect(&all, &rect, &all);
            m_pending.assign(1, all);
        }
        if (SDL_UpdateWindowSurfaceRects(m_window, m_pending.data(), static_cast<int>(m_pending.size())) != 0)
            Fail("SDL_UpdateWindowSurfaceRects");
        m_pending.clear();
    }

    bool MakeRenderer() {
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (m_renderer == nullptr) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (m_renderer == nullptr) return Fail("SDL_CreateRenderer");
        SDL_RenderSetVSync(m_renderer, m_verticalSync ? 1 : 0);
        return MatchTexture();
    }

    // Keeps the texture the size of the drawing area; a new one starts black.
    bool MatchTexture() {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(m_renderer, &width, &height);
        if (m_texture != nullptr && width == m_textureWidth && height == m_textureHeight) return true;
        if (m_texture != nullptr) SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        m_textureWidth = m_textureHeight = 0;
        if (m_texture == nullptr) return Fail("SDL_CreateTexture");
        m_textureWidth = width;
        m_textureHeight = height;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitch) == 0) {
            std::memset(pixels, 0, static_cast<size_t>(pitch) * static_cast<size_t>(height));
            SDL_UnlockTexture(m_texture);
        }
        return true;
    }

    SDL_Window* m_window = nullptr;
    bool m_ownsWindow = true;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    mutable bool m_videoStarted = false;
    bool m_verticalSync = false;
    bool m_fullScreen = false;
    bool m_covering = false; // full screen by a borderless window (no window manager)
    // The surface path: the surface last drawn on and its size, and the
    // rectangles copied since the last ShowFrame.
    static constexpr size_t kMostRects = 32;
    SDL_Surface* m_surface = nullptr;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    bool m_surfaceRefused = false;
    std::vector<SDL_Rect> m_pending;
};
} // namespace

void UseNativeWindowSurfaces() {
    // On X a window's surface goes to the display by the server's own image
    // calls; SDL would otherwise route it through a renderer of its own,
    // which on a desktop without a graphics processor redraws the whole
    // window for every change. Other desktops keep SDL's choice (some have
    // no surfaces of their own), and the environment may still ask
    // otherwise. SDL reads the setting at the first window surface.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

std::unique_ptr<CPlatformVideo> CreateSdlVideo() { return std::make_unique<CSdlVideo>(); }

std::unique_ptr<CPlatformVideo> CreateWindowVideo(CPlatformWindow& window) {
    // On the tests' dummy desktop the frames go to the headless video,
    // where they are kept for inspection.
    if (SDL_Window* sdl = window.GetSdlWindow(); sdl && !IsSdlDummyDesktop()) {
        // A renderer for another graphics interface builds the desktop
        // window anew, and the desktop may then place it where it likes:
        // the window goes back to where the program had put it.
        int x = 0, y = 0;
        window.GetPosition(x, y);
        auto video = std::make_unique<CSdlVideo>(sdl);
        if (video->AttachRenderer()) {
            window.MoveRaw(x, y);
            return video;
        }
    }
    int width = 0, height = 0;
    window.GetClientSize(width, height);
    auto headless = std::make_unique<CHeadlessVideo>();
    headless->OpenWindow(width, height, window.GetTitle());
    return headless;
}
