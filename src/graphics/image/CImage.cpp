/*
 * Owns one block of 32-bit pixels, stored row after row without padding. Create,
 * CreateForOverwrite, CreateFilled and CopyFrom get their memory through Allocate, which frees the
 * old picture first, so a failed call leaves the image empty instead of keeping the old content.
 * Results are codes, zero for success, but a side of zero or less is a fatal error. m_block is the
 * address to free, and m_pixels is the aligned start inside it.
 */
#include "graphics/image/CImage.h"

#include "core/ErrorBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

CImage::~CImage() { Free(); }

// Move assignment frees the target first, so m_block must be null by default.
CImage::CImage(CImage&& other) noexcept { *this = std::move(other); }

CImage& CImage::operator=(CImage&& other) noexcept {
    // Without this check, Free would destroy the picture that is about to be moved.
    if (this == &other) return *this;
    Free();
    m_block = std::exchange(other.m_block, nullptr);
    m_pixels = std::exchange(other.m_pixels, nullptr);
    m_offsetX = std::exchange(other.m_offsetX, 0);
    m_offsetY = std::exchange(other.m_offsetY, 0);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_pitch = std::exchange(other.m_pitch, 0);
    // Copied, not reset: the setting stays with the source, which is otherwise left empty and can
    // be used again.
    m_useDibSection = other.m_useDibSection;
    m_created = std::exchange(other.m_created, false);
    m_alphaSignificant = std::exchange(other.m_alphaSignificant, false);
    return *this;
}

bool CImage::IsValidSize(int width, int height) {
    // Rejecting negative sides first keeps them away from the size_t casts, where they would turn
    // into huge values.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4 <= kMaxBytes;
}

int CImage::Create(int width, int height) { return Allocate(width, height, true); }

// The pixels start out undefined, so the caller must write all of them before any is read.
int CImage::CreateForOverwrite(int width, int height) { return Allocate(width, height, false); }

int CImage::Allocate(int width, int height, bool zeroFill) {
    Free();
    if (width <= 0 || height <= 0)
        ThrowFatalError(10011, 96, 0, "Internal Error", "内部で不正な処理を行いました");
    if (!IsValidSize(width, height)) return kCreateTooLarge;

    // calloc gives zeroed memory without touching fresh pages; the spare
    // bytes let the pixels start on an alignment boundary inside the block.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    void* block = zeroFill ? std::calloc(bytes + kImageAlignment - 1, 1) : std::malloc(bytes + kImageAlignment - 1);
    if (block == nullptr) return kCreateNoMemory;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // Rounds up to the next boundary, which needs a power of two. With an alignment of 16, address
    // 1000 gives (1000 + 15) & ~15 = 1008, so the pixels start 8 bytes into the block.
    const uintptr_t aligned = (address + kImageAlignment - 1) & ~static_cast<uintptr_t>(kImageAlignment - 1);

    m_block = block;
    m_pixels = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(block) + (aligned - address));
    m_offsetX = m_offsetY = 0;
    m_width = width;
    m_height = height;
    m_pitch = width * 4;
    m_created = true;
    return kCreateOk;
}

int CImage::CreateFilled(int width, int height, uint32_t colour) {
    // Every pixel is written by the fill: zeroing them first would only
    // write the picture twice.
    const int result = CreateForOverwrite(width, height);
    if (result != kCreateOk) return result;
    if (m_pixels == nullptr) return 1;
    FillRect(colour);
    return 0;
}

int CImage::CopyFrom(const CImage& source) {
    // Copying onto itself must stop here, since the allocation below would free the source.
    if (&source == this) return 0;
    if (source.m_pixels == nullptr) {
        Free();
        return 1;
    }
    // Every byte is copied over: no need to clear them first.
    const int result = CreateForOverwrite(source.m_width, source.m_height);
    if (result != kCreateOk) return result;
    std::memcpy(m_pixels, source.m_pixels, GetByteSize());
    // Has to follow the allocation, which resets the flag through Free.
    m_alphaSignificant = source.m_alphaSignificant;
    return 0;
}

// Leaves m_useDibSection alone, so it can be set before the picture is created. Calling it on an
// empty image is harmless, as std::free accepts null.
void CImage::Free() {
    std::free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_alphaSignificant = false;
    m_created = false;
    m_offsetX = m_offsetY = 0;
    m_width = m_height = m_pitch = 0;
}

int CImage::FillRect(int left, int top, int right, int bottom, uint32_t colour) {
    if (m_pixels == nullptr) return 1;
    // Clips to the picture: a left edge of -5 starts at 0. A rectangle that ends up empty counts
    // as success; only an image without pixels returns 1.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom) return 0;
    for (int y = top; y < bottom; ++y) std::fill(GetRow(y) + left, GetRow(y) + right, colour);
    return 0;
}

int CImage::FillRect(uint32_t colour) {
    if (m_pixels == nullptr) return 1;
    // One run over all pixels works because the rows have no gaps between them.
    std::fill(m_pixels, m_pixels + GetPixelCount(), colour);
    return 0;
}

int CImage::CopyToClipboard() const { return m_useDibSection ? 2 : 1; }

void CImage::GetSize(int& width, int& height) const {
    // Reports 0×0 without pixels, even when SetSizeOnly has stored a size.
    if (m_pixels == nullptr) {
        width = height = 0;
        return;
    }
    width = m_width;
    height = m_height;
}

// Drops any picture and keeps only the numbers, so there are no pixels to read or fill afterwards.
void CImage::SetSizeOnly(int width, int height) {
    Free();
    m_width = width;
    m_height = height;
    // A size query may report what no picture could hold; keep the pitch defined.
    m_pitch = (width > 0 && width <= kMaxSide) ? width * 4 : 0;
}
