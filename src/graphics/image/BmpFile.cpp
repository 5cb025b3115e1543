#include "graphics/image/CImage.h"
#include "graphics/image/ImageBytes.h"
#include "graphics/image/ImageFiles.h"

#include <bit>
#include <cstdlib>

using namespace imagebytes;

namespace {
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

constexpr int kMissingData = 102;

// One channel of a bit-field pixel, scaled to 8 bits.
struct CChannelMask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit CChannelMask(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
    }
    uint32_t Extract(uint32_t v) const {
        if (bits == 0) return 0;
        const uint32_t value = (v & mask) >> shift;
        if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
        // Repeat the bits downwards, so that the largest value becomes 255
        // (the same widening as the 5-5-5 pixels).
        uint32_t widened = value << (8 - bits);
        for (int filled = bits; filled < 8; filled *= 2) widened |= widened >> filled;
        return widened & 0xFF;
    }
};

struct CBmpLayout {
    int width = 0;
    int height = 0; // always positive; topDown tells the row order
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kCompressionNone;
    bool coreHeader = false;
    size_t headerEnd = 0; // where the palette or the masks start
    size_t dataOffset = 0;
    uint32_t usedColours = 0;
};

// The header fields both the pixel reader and the size query need; 0 or the
// failure code.
int ParseHeader(const uint8_t* data, size_t size, CBmpLayout& layout) {
    if (data == nullptr || size < 26) return 2;
    if (data[0] != 'B' || data[1] != 'M') return 3;
    layout.dataOffset = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    if (headerSize == kCoreHeaderSize) {
        layout.coreHeader = true;
        layout.width = static_cast<int>(U16(data + 18));
        layout.height = static_cast<int>(U16(data + 20));
        layout.bitCount = U16(data + 24);
    } else {
        if (headerSize < kInfoHeaderSize || !Fits(size, kFileHeaderSize, kInfoHeaderSize)) return 2;
        layout.width = S32(data + 18);
        const int32_t height = S32(data + 22);
        layout.topDown = height < 0;
        // A top-down picture stores its height negated; INT32_MIN has no positive twin.
        layout.height = height == INT32_MIN ? 0 : std::abs(height);
        layout.bitCount = U16(data + 28);
        layout.compression = U32(data + 30);
        layout.usedColours = U32(data + 46);
    }
    layout.headerEnd = kFileHeaderSize + headerSize;
    return 0;
}

// Decodes the rows of `layout` into `picture` (already made). `pixelOf` maps
// one file row and x to a pixel.
template <class PixelOf>
void DecodeRows(const uint8_t* data, const CBmpLayout& layout, size_t rowBytes, CImage& picture, PixelOf pixelOf) {
    for (int fileRow = 0; fileRow < layout.height; ++fileRow) {
        const uint8_t* row = data + layout.dataOffset + static_cast<size_t>(fileRow) * rowBytes;
        const int y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
        uint32_t* out = picture.GetRow(y);
        for (int x = 0; x < layout.width; ++x) out[x] = pixelOf(row, x);
    }
}

size_t RowBytes(const CBmpLayout& layout) { return (static_cast<size_t>(layout.width) * layout.bitCount + 31) / 32 * 4; }

bool HasBitFields(const CBmpLayout& layout) {
    return layout.compression == kCompressionBitFields || layout.compression == kCompressionAlphaBitFields;
}

bool IsRunLength(const CBmpLayout& layout) {
    return (layout.compression == kCompressionRle8 && layout.bitCount == 8) ||
           (layout.compression == kCompressionRle4 && layout.bitCount == 4);
}

// A run-length picture leaves what it skips black, and its escapes can skip
// the rest of a row, 255 rows at a time or the rest of the picture for two
// or four bytes, so the data alone put no bound on its size. What bounds it
// is what a run can paint: two bytes make at most 255 pixels, 127.5 a byte.
// Encoders write every pixel of a picture as runs; a picture larger than
// kRunLengthFreePixels (16 MB decoded) may claim twice that, 255 pixels for
// every byte of its data, leaving room for the skips of sparse pictures. A
// short file so cannot make a vast picture.
constexpr size_t kMaxRunLengthPixelsPerByte = 255;
constexpr size_t kRunLengthFreePixels = size_t{1} << 22;

// Whether the pixel data are of a kind decoded here and all inside the file;
// checked before any picture is made.
int CheckPixelData(size_t size, const CBmpLayout& layout) {
    const uint32_t bits = layout.bitCount;
    if (IsRunLength(layout)) {
        if (layout.dataOffset >= size) return kMissingData;
        const size_t pixels = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
        if (pixels <= kRunLengthFreePixels) return 0;
        return pixels / kMaxRunLengthPixelsPerByte <= size - layout.dataOffset ? 0 : kMissingData;
    }
    if (layout.compression != kCompressionNone && !(HasBitFields(layout) && (bits == 16 || bits == 32)))
        return kMissingData;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kMissingData;
    // Rows are padded to whole 32-bit words; the last row may lack its padding.
    const size_t lastRowBytes = (static_cast<size_t>(layout.width) * bits + 7) / 8;
    if (!Fits(size, layout.dataOffset, RowBytes(layout) * static_cast<size_t>(layout.height - 1) + lastRowBytes))
        return kMissingData;
    return 0;
}

// Palette: 3-byte entries after a core header, 4-byte ones otherwise; the
// count is the used-colour count or the full range of the depth, never more
// than the depth can index. Indices past the count stay black.
int BuildPalette(const uint8_t* data, size_t size, const CBmpLayout& layout, uint32_t (&palette)[256]) {
    const uint32_t bits = layout.bitCount;
    const size_t entrySize = layout.coreHeader ? 3 : 4;
    const uint32_t depthColours = 1u << bits;
    uint32_t count = layout.usedColours == 0 ? depthColours : std::min(layout.usedColours, depthColours);
    // The uncompressed 8-bit info-header picture without a used-colour count
    // keeps the reserved byte of its entries as alpha; every other keeps alpha 0.
    const bool reservedAsAlpha =
        !layout.coreHeader && bits == 8 && layout.usedColours == 0 && layout.compression == kCompressionNone;
    if (!Fits(size, layout.headerEnd, count * entrySize)) {
        // A short palette is accepted when at least one entry is there.
        count = static_cast<uint32_t>(std::min<size_t>(count, (size - std::min(size, layout.headerEnd)) / entrySize));
        if (count == 0) return kMissingData;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + layout.headerEnd + i * entrySize;
        palette[i] = Bgr(e[0], e[1], e[2]) | (reservedAsAlpha ? static_cast<uint32_t>(e[3]) << 24 : 0);
    }
    return 0;
}

// Run-length rows (8 or 4 bits): runs of one index, absolute stretches
// padded to 16 bits, and escapes for the end of a row, the end of the
// picture and a jump. What lies outside the picture is dropped; damaged data
// end the decoding where they start, keeping what came before.
void DecodeRunLength(const uint8_t* data, size_t size, const CBmpLayout& layout, const uint32_t (&palette)[256],
                     CImage& picture) {
    const bool four = layout.compression == kCompressionRle4;
    int x = 0, row = 0; // row counts stored rows from the first
    auto put = [&](uint32_t index) {
        const int y = layout.topDown ? row : layout.height - 1 - row;
        picture.GetRow(y)[x++] = palette[index];
    };
    size_t p = layout.dataOffset;
    while (p + 1 < size && row < layout.height) {
        const uint32_t count = data[p], value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count && x < layout.width; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (p + 1 >= size) break;
            x = std::min(x + data[p], layout.width);
            row += data[p + 1];
            p += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (!Fits(size, p, bytes)) break;
            for (uint32_t i = 0; i < value && x < layout.width; ++i)
                put(four ? (i & 1 ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i]);
            p += (bytes + 1) & ~static_cast<size_t>(1);
        }
    }
}

int DecodePixels(const uint8_t* data, size_t size, const CBmpLayout& layout, CImage& picture) {
    const uint32_t bits = layout.bitCount;
    const bool bitFields = HasBitFields(layout);
    const size_t rowBytes = RowBytes(layout);

    uint32_t palette[256] = {};
    if (bits <= 8) {
        if (const int result = BuildPalette(data, size, layout, palette)) return result;
    }
    if (IsRunLength(layout)) {
        DecodeRunLength(data, size, layout, palette, picture);
        return 0;
    }

    switch (bits) {
    case 1:
    case 4:
    case 8: {
        const uint32_t perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        DecodeRows(data, layout, rowBytes, picture, [&](const uint8_t* row, int x) {
            const uint32_t byte = row[static_cast<uint32_t>(x) / perByte];
            const uint32_t shift = 8 - bits * (static_cast<uint32_t>(x) % perByte + 1);
            return palette[(byte >> shift) & mask];
        });
        break;
    }
    case 24:
        DecodeRows(data, layout, rowBytes, picture, [](const uint8_t* row, int x) {
            const uint8_t* p = row + static_cast<size_t>(x) * 3;
            return Bgr(p[0], p[1], p[2]);
        });
        break;
    case 16:
    case 32: {
        if (!bitFields) {
            if (bits == 16)
                DecodeRows(data, layout, rowBytes, picture, [](const uint8_t* row, int x) { return From555(U16(row + x * 2)); });
            else
                DecodeRows(data, layout, rowBytes, picture, [](const uint8_t* row, int x) { return U32(row + x * 4); });
            break;
        }
        // Masks follow a 40-byte header, or sit inside a longer one.
        const size_t maskCount = layout.compression == kCompressionAlphaBitFields ? 4 : 3;
        const size_t maskOffset = kFileHeaderSize + kInfoHeaderSize;
        if (!Fits(size, maskOffset, maskCount * 4)) return kMissingData;
        const CChannelMask r(U32(data + maskOffset)), g(U32(data + maskOffset + 4)), b(U32(data + maskOffset + 8));
        const CChannelMask a(maskCount == 4 ? U32(data + maskOffset + 12) : 0);
        DecodeRows(data, layout, rowBytes, picture, [&](const uint8_t* row, int x) {
            const uint32_t v = bits == 16 ? U16(row + x * 2) : U32(row + x * 4);
            return Bgr(b.Extract(v), g.Extract(v), r.Extract(v)) | a.Extract(v) << 24;
        });
        break;
    }
    default:
        return kMissingData;
    }
    return 0;
}
} // namespace

int ReadBmp(const uint8_t* data, size_t size, CImage& picture) {
    picture.Free();
    CBmpLayout layout;
    if (const int result = ParseHeader(data, size, layout)) return result;
    const int createFailure = layout.coreHeader ? 4 : 5;
    if (!CImage::IsValidSize(layout.width, layout.height)) return createFailure;

    // Nothing is allocated for a file too short to hold the rows it declares.
    if (const int result = CheckPixelData(size, layout)) return result;
    CImage decoded;
    decoded.SetUseDibSection(picture.UsesDibSection());
    // Run-length data need not touch every pixel; the rest is black.
    const int made = IsRunLength(layout) ? decoded.Create(layout.width, layout.height)
                                         : decoded.CreateForOverwrite(layout.width, layout.height);
    if (made != 0) return createFailure;
    if (const int result = DecodePixels(data, size, layout, decoded)) return result;
    picture = std::move(decoded);
    return 0;
}

int ReadBmpSize(const uint8_t* data, size_t size, int& width, int& height) {
    CBmpLayout layout;
    if (const int result = ParseHeader(data, size, layout)) return result;
    width = layout.width;
    height = layout.height;
    return 0;
}
