/*
 * Decodes uncompressed TGA data held in memory into a CImage, and can report a picture's size from
 * the header alone. ReadTga parses the fixed header, lets CheckType refuse kinds it cannot decode,
 * then locates the colour map and pixels behind the optional id field. Pixels are converted into a
 * separate image that replaces the caller's only at the end, so a failed read leaves no
 * half-decoded picture. Results are 0 for success and a nonzero code for each kind of refusal.
 */
#include "graphics/image/CImage.h"
#include "graphics/image/ImageBytes.h"
#include "graphics/image/ImageFiles.h"

using namespace imagebytes;

namespace {
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTypeNone = 0;
constexpr uint8_t kTypeColourMapped = 1;
constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeGrey = 3;
constexpr uint8_t kDescriptorRightToLeft = 0x10;
constexpr uint8_t kDescriptorTopDown = 0x20;

struct CTgaHeader {
    size_t idLength;
    uint8_t colourMapType;
    uint8_t imageType;
    uint32_t mapFirst;
    uint32_t mapLength;
    uint32_t mapEntryBits;
    int width;
    int height;
    uint32_t depth;
    uint8_t descriptor;

    explicit CTgaHeader(const uint8_t* p)
        : idLength(p[0]), colourMapType(p[1]), imageType(p[2]), mapFirst(U16(p + 3)), mapLength(U16(p + 5)),
          mapEntryBits(p[7]), width(static_cast<int>(U16(p + 12))), height(static_cast<int>(U16(p + 14))), depth(p[16]),
          descriptor(p[17]) {}

    // Rounds up to whole bytes, so a 15-bit entry takes (15 + 7) / 8 = 2 bytes.
    size_t MapEntryBytes() const { return (mapEntryBits + 7) / 8; }
    // Counted for true-colour and grey pictures too: a map they carry but do not use still has to
    // be skipped to reach the pixels.
    size_t MapBytes() const { return colourMapType == 1 ? static_cast<size_t>(mapLength) * MapEntryBytes() : 0; }
};

uint32_t MapEntry(const uint8_t* e, size_t bytes) {
    // Colour-mapped pictures keep alpha 0, whatever depth their map entries have.
    return bytes >= 3 ? Bgr(e[0], e[1], e[2]) : From555(U16(e));
}

// The reason a header cannot be decoded, or 0.
int CheckType(const CTgaHeader& h) {
    switch (h.imageType) {
    case kTypeNone:
        return 100;
    case kTypeColourMapped:
        if (h.depth != 8 || h.colourMapType != 1) return 101;
        if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32) return 101;
        return 0;
    case kTypeTrueColour:
        return h.depth == 16 || h.depth == 24 || h.depth == 32 ? 0 : 102;
    case kTypeGrey:
        return h.depth == 8 ? 0 : 103;
    default:
        return 200; // run-length encoded kinds and unknown types
    }
}
} // namespace

int ReadTga(const uint8_t* data, size_t size, CImage& picture) {
    picture.Free();
    if (data == nullptr || size < kHeaderSize) return 1;
    const CTgaHeader h(data);
    if (const int result = CheckType(h)) return result;
    if (!CImage::IsValidSize(h.width, h.height)) return 2;

    const size_t mapOffset = kHeaderSize + h.idLength;
    const size_t pixelOffset = mapOffset + h.MapBytes();
    // CheckType has left only depths 8, 16, 24 and 32, so this divides exactly into 1 to 4 bytes.
    const size_t pixelBytes = h.depth / 8;
    const size_t rowBytes = static_cast<size_t>(h.width) * pixelBytes;
    if (!Fits(size, pixelOffset, rowBytes * static_cast<size_t>(h.height))) return 104;

    uint32_t palette[256] = {};
    if (h.imageType == kTypeColourMapped) {
        // Entries before the map's first index, or past its end, stay black.
        const size_t entryBytes = h.MapEntryBytes();
        // The second bound keeps writes inside the table: a map of 10 entries starting at 250
        // fills 250 to 255 and drops the rest.
        for (uint32_t i = 0; i < h.mapLength && h.mapFirst + i < 256; ++i)
            palette[h.mapFirst + i] = MapEntry(data + mapOffset + i * entryBytes, entryBytes);
    }

    CImage decoded;
    decoded.SetUseDibSection(picture.UsesDibSection());
    if (decoded.CreateForOverwrite(h.width, h.height) != 0) return 2;
    const bool topDown = (h.descriptor & kDescriptorTopDown) != 0;
    const bool rightToLeft = (h.descriptor & kDescriptorRightToLeft) != 0;
    for (int fileRow = 0; fileRow < h.height; ++fileRow) {
        const uint8_t* row = data + pixelOffset + static_cast<size_t>(fileRow) * rowBytes;
        // Without the top-down bit the file starts at the bottom row: at height 4, file row 0 goes
        // to picture row 3.
        uint32_t* out = decoded.GetRow(topDown ? fileRow : h.height - 1 - fileRow);
        for (int i = 0; i < h.width; ++i) {
            const uint8_t* p = row + static_cast<size_t>(i) * pixelBytes;
            uint32_t pixel;
            if (h.imageType == kTypeColourMapped) pixel = palette[p[0]];
            else if (h.imageType == kTypeGrey) pixel = Bgr(p[0], p[0], p[0]);
            else if (pixelBytes == 2) pixel = From555(U16(p));
            else if (pixelBytes == 3) pixel = Bgr(p[0], p[1], p[2]);
            else pixel = U32(p);
            out[rightToLeft ? h.width - 1 - i : i] = pixel;
        }
    }
    decoded.SetAlphaSignificant(h.imageType == kTypeTrueColour && h.depth == 32);
    picture = std::move(decoded);
    return 0;
}

// Applies neither CheckType nor the size check, so success does not mean ReadTga will accept the
// data. On failure width and height keep their old values.
int ReadTgaSize(const uint8_t* data, size_t size, int& width, int& height) {
    if (data == nullptr || size < kHeaderSize) return 1;
    const CTgaHeader h(data);
    width = h.width;
    height = h.height;
    return 0;
}
