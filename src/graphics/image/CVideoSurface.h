#pragma once
#include "graphics/image/CFramePresenter.h"

#include <cstdint>
#include <memory>

class CImage;

// The pixels of a surface while its owner holds them: `pitch` is in pixels.
struct CSurfacePixels {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// The off-screen surface a movie decoder writes its frames into and that is
// then copied to a picture. Pixels are 32-bit words 0x00RRGGBB in plain
// memory (the top byte is unused and kept 0 by Fill). The decoder obtains
// the pixels with GetDC and must give them back with ReleaseDC before the
// next GetDC or Release; breaking that order is a fault of the caller and
// ends in the fatal box.
class CVideoSurface {
public:
    static constexpr int kFillOk = 0;
    static constexpr int kFillBadRect = 1;  // empty, or not inside the surface
    static constexpr int kFillBusy = 2;     // the pixels are held by GetDC
    static constexpr int kFillNoSurface = 100;

    static constexpr int kCopyOk = 0;
    static constexpr int kCopyFailed = 1;   // the picture has no pixels
    static constexpr int kCopyNoPixels = 2; // the surface gave no pixels

    // The colour that stands for "no colour": MatchColor then reports the
    // surface's own first pixel.
    static constexpr uint32_t kInvalidColour = 0xFFFFFFFFu;

    CVideoSurface() = default;
    ~CVideoSurface();
    CVideoSurface(const CVideoSurface&) = delete;
    CVideoSurface& operator=(const CVideoSurface&) = delete;

    // Releases, then makes a width × height surface filled with colour 0.
    // `systemMemory` is accepted for the callers' sake; every surface lives
    // in system memory here. A size that cannot be made is fatal.
    void Create(int width, int height, bool systemMemory);
    // Frees the pixels; width and height become 0. Fatal while GetDC's
    // pixels are still held.
    void Release();
    // Sets every pixel of `rect` (none: the whole surface) to MatchColor(colour).
    int Fill(const CFrameRect* rect, uint32_t colour);
    // The pixels, or null without a surface. Fatal when already held.
    CSurfacePixels* GetDC();
    // Gives the pixels back. Fatal when they are not held.
    void ReleaseDC();
    // The surface's pixel value for a colour 0x00BBGGRR: red, green and blue
    // moved into place, the unused byte cleared. kInvalidColour gives the
    // value of pixel (0, 0). Fatal without a surface.
    uint32_t MatchColor(uint32_t colour) const;

    // Copies the whole surface to (0, 0) of `picture`, cut to the picture's
    // size: kCopyOk, kCopyFailed or kCopyNoPixels.
    static int CopySurfaceToImage(CVideoSurface& surface, CImage& picture);

    bool IsCreated() const { return m_pixels != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsHeld() const { return m_held; }

private:
    std::unique_ptr<uint32_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
    bool m_held = false;
    CSurfacePixels m_access;
};
