#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CPath;

// The one picture type of the engine: a rectangle of 32-bit pixels, each one
// word 0xAARRGGBB (bytes blue, green, red, alpha in memory), rows top-down with
// no gap between them (pitch = width × 4). The picture owns its memory outright.
//
// Storage is a plain block aligned to kImageAlignment bytes and zero-filled
// when made. The `useDibSection` choice is kept because owners state it (the
// off-screen frame, text targets); on this platform both kinds live in plain
// memory, and only the clipboard tells them apart.
class CImage {
public:
    // Create's results. 2 to 4 belong to window-system storage, which this
    // platform never fails to make; they are kept so the numbers stay fixed.
    static constexpr int kCreateOk = 0;
    static constexpr int kCreateTooLarge = 5; // beyond what the pixel loops can address
    static constexpr int kCreateNoMemory = 6;

    // Pixel loops step in 16.16 fixed point (signed 32-bit), so a side may not
    // exceed 32767 pixels; byte offsets are computed in signed 32-bit too, so
    // a picture may not exceed 2 GiB.
    static constexpr int kMaxSide = 32767;
    static constexpr size_t kMaxBytes = 0x7FFFFFFF;
    static constexpr size_t kImageAlignment = 64;

    CImage() = default;
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    // Moving hands the pixel memory over; the source is left empty with its
    // storage choice kept.
    CImage(CImage&& other) noexcept;
    CImage& operator=(CImage&& other) noexcept;

    // True when (width, height) is a size Create accepts: both positive, no
    // side above kMaxSide and no more than kMaxBytes of pixels. Readers test
    // sizes from files with this before creating.
    static bool IsValidSize(int width, int height);

    // Frees, then allocates width × height zeroed pixels. A width or height of
    // 0 or less is a fault of the caller and ends in the fatal box; a size
    // beyond the limits returns kCreateTooLarge, a refused allocation
    // kCreateNoMemory, both leaving the picture empty.
    [[nodiscard]] int Create(int width, int height);
    // Create without the zero fill, for a caller that writes every pixel
    // before anything reads the picture (the picture readers).
    [[nodiscard]] int CreateForOverwrite(int width, int height);
    // Create, then every pixel set to `colour`; 1 when no pixels resulted.
    [[nodiscard]] int CreateFilled(int width, int height, uint32_t colour);
    // A copy of `source`'s pixels and alpha significance; Create's code on
    // failure, 1 when the source has no pixels.
    [[nodiscard]] int CopyFrom(const CImage& source);
    // Releases the pixels; size, offsets and flags return to 0, the storage
    // choice stays.
    void Free();

    // Writes `colour` into every pixel of [left, right) × [top, bottom) with no
    // blending. The rectangle is clipped to the picture. 1 when the picture
    // has no pixels, else 0.
    int FillRect(int left, int top, int right, int bottom, uint32_t colour);
    int FillRect(uint32_t colour); // the whole picture

    // Puts the picture on the clipboard. 1 for a plain picture; 2 for a
    // section picture, because this platform's clipboard holds text only.
    [[nodiscard]] int CopyToClipboard() const;

    // The size, or 0 and 0 when there are no pixels.
    void GetSize(int& width, int& height) const;

    uint32_t* GetPixels() { return m_pixels; }
    const uint32_t* GetPixels() const { return m_pixels; }
    uint32_t* GetRow(int y) { return m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width); }
    const uint32_t* GetRow(int y) const { return m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_width); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetPitch() const { return m_pitch; }
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    size_t GetPixelCount() const { return static_cast<size_t>(m_width) * static_cast<size_t>(m_height); }
    size_t GetByteSize() const { return GetPixelCount() * 4; }
    bool HasPixels() const { return m_pixels != nullptr; }

    bool IsCreated() const { return m_created; }
    bool IsAlphaSignificant() const { return m_alphaSignificant; }
    void SetAlphaSignificant(bool significant) { m_alphaSignificant = significant; }
    bool UsesDibSection() const { return m_useDibSection; }
    // Chosen before Create; takes effect at the next Create.
    void SetUseDibSection(bool use) { m_useDibSection = use; }

    // A size without pixels, as the size queries of the picture files leave
    // it: offsets 0, `created` 0. Frees first.
    void SetSizeOnly(int width, int height);

    // Picture files named by engine paths, chosen by the lower-cased extension
    // of `path` (ImageFiles.h holds the readers and writers and their codes).
    // Load: 0, 1 an extension not read, 2 the reader failed (the picture is
    // left empty). LoadSize: the same codes; on success the picture holds
    // the file's size but no pixels. Save: 1 an extension not written, else
    // the writer's code (JPEG at quality 100).
    [[nodiscard]] static int Load(const CPath& path, CImage& picture);
    [[nodiscard]] static int LoadSize(const CPath& path, CImage& picture);
    [[nodiscard]] static int Save(const CPath& path, const CImage& picture);

private:
    int Allocate(int width, int height, bool zeroFill);

    void* m_block = nullptr;      // the allocation; m_pixels is inside it, aligned
    uint32_t* m_pixels = nullptr; // top row; null exactly while there is no pixel memory
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    bool m_useDibSection = false;
    bool m_created = false;
    bool m_alphaSignificant = false;
};
