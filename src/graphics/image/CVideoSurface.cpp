/*
 * Holds a plain block of pixels that is lent out for writing and then copied to a picture. Create
 * allocates and clears it, GetDC and ReleaseDC bracket each loan, and m_held blocks Release, Fill
 * and a second GetDC in between. CopySurfaceToImage takes such a loan itself, so the surface must
 * not be held when it is called.
 */
#include "graphics/image/CVideoSurface.h"

#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr int kSourceFile = 10009;
constexpr uint32_t kRgbMask = 0x00FFFFFFu;

[[noreturn]] void ThrowInternalError(int line) {
    ThrowFatalError(kSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

// No fatal box from the destructor, held or not: the pixels simply go.
CVideoSurface::~CVideoSurface() = default;

void CVideoSurface::Create(int width, int height, bool systemMemory) {
    Release();
    // The same limits as a picture, so the surface can always be copied to one.
    if (!CImage::IsValidSize(width, height))
        ThrowFatalError(kSourceFile, 201, 0, "DirectDraw Error", "サーフェイスの作成に失敗しました");
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Without nothrow a refused allocation would throw bad_alloc instead of reaching the fatal box
    // below.
    m_pixels.reset(new (std::nothrow) uint32_t[count]);
    if (!m_pixels) ThrowFatalError(kSourceFile, 201, 0, "DirectDraw Error", "サーフェイスの作成に失敗しました");
    m_width = width;
    m_height = height;
    (void)systemMemory;
    // The new pixels are still unset, and Fill needs the size stored above to cover them.
    Fill(nullptr, 0);
}

void CVideoSurface::Release() {
    // The pixels stay while the caller still holds them, so its pointer never
    // dangles on the way to the fatal box.
    if (m_held) ThrowInternalError(38);
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
}

int CVideoSurface::Fill(const CFrameRect* rect, uint32_t colour) {
    if (!m_pixels) return kFillNoSurface;
    if (m_held) return kFillBusy;
    const CFrameRect whole{0, 0, m_width, m_height};
    const CFrameRect area = rect != nullptr ? *rect : whole;
    // Refused, not clipped: on a 640-wide surface a right edge of 641 gives kFillBadRect, while
    // 640 still fits because right is exclusive.
    if (area.IsEmpty() || area.Intersect(whole) != area) return kFillBadRect;
    const uint32_t value = MatchColor(colour);
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = m_pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        std::fill(row + area.left, row + area.right, value);
    }
    return kFillOk;
}

CSurfacePixels* CVideoSurface::GetDC() {
    if (m_held) ThrowInternalError(241);
    if (!m_pixels) return nullptr;
    m_access = {m_pixels.get(), m_width, m_height, m_width};
    m_held = true;
    return &m_access;
}

void CVideoSurface::ReleaseDC() {
    if (!m_held) ThrowInternalError(249);
    m_held = false;
    // Clears the view that the pointer from GetDC still refers to, so it no longer leads to the
    // pixels.
    m_access = {};
}

uint32_t CVideoSurface::MatchColor(uint32_t colour) const {
    if (!m_pixels)
        ThrowFatalError(kSourceFile, 275, 0, "DirectDraw Error", "サーフェイスのロックに失敗しました");
    if (colour == kInvalidColour) return m_pixels[0] & kRgbMask;
    // 0x00112233 splits into red 0x33, green 0x22 and blue 0x11 and becomes 0x00332211.
    const uint32_t red = colour & 0xFFu, green = (colour >> 8) & 0xFFu, blue = (colour >> 16) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
}

int CVideoSurface::CopySurfaceToImage(CVideoSurface& surface, CImage& picture) {
    const CSurfacePixels* source = surface.GetDC();
    if (source == nullptr) return kCopyNoPixels;
    int result = kCopyFailed;
    if (picture.HasPixels()) {
        const int width = std::min(source->width, picture.GetWidth());
        const int height = std::min(source->height, picture.GetHeight());
        // Row by row, because the widths may differ: 640 × 480 into 320 × 240 copies the first
        // 1280 bytes of each of the top 240 rows.
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.GetRow(y), source->pixels + static_cast<size_t>(y) * static_cast<size_t>(source->pitch),
                        static_cast<size_t>(width) * 4);
        result = kCopyOk;
    }
    surface.ReleaseDC();
    return result;
}
