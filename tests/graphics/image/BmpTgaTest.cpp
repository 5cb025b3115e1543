/*
 * Builds BMP and TGA files byte by byte from one small test picture, reads them back and compares
 * each pixel with a separately written expectation. The encoders and the expectations share the
 * same colour and index functions, so a change to an encoder's layout, filler bytes or palette
 * needs the matching change in its expectation. Further tests damage headers, cut files short and
 * check the exact error code, and one covers run-length rows.
 */
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// An odd width makes rows need padding: 5 pixels of 24 bits are 15 bytes, stored as 16.
constexpr int kW = 5, kH = 3;

// The test picture: distinct colours everywhere, so a row or column mix-up shows.
uint32_t Colour(int x, int y) {
    // The largest channel values are 170, 160 and 141 at this size. A larger picture must keep
    // them below 256, or one channel would spill into the next.
    return static_cast<uint32_t>(x * 40 + 10) | static_cast<uint32_t>(y * 70 + 20) << 8 | static_cast<uint32_t>(x * 9 + y * 50 + 5) << 16;
}
// Palette index of a pixel for the palette depths (fits in 1 bit at depth 1).
int Index(int x, int y, int bits) { return (x + y * kW) % (1 << bits); }
// The channels stay within their bytes up to i = 36 (36 × 7 = 252). Higher entries do get written
// into 256-entry palettes, but the test pixels use no index above 16.
uint32_t PaletteColour(int i) { return static_cast<uint32_t>(i * 3 + 1) | static_cast<uint32_t>(255 - i) << 8 | static_cast<uint32_t>(i * 7) << 16; }

// The ASSERT macros return from this helper alone, so the calling test goes on with its next case;
// what names the case that failed.
void ExpectPixels(const CImage& picture, const std::function<uint32_t(int, int)>& want, const std::string& what) {
    ASSERT_TRUE(picture.IsCreated()) << what;
    ASSERT_EQ(picture.GetWidth(), kW) << what;
    ASSERT_EQ(picture.GetHeight(), kH) << what;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(picture.GetRow(y)[x], want(x, y)) << what << " at " << x << "," << y;
}

// Compression 3 means explicit channel masks, usedColours 0 means a full palette for the depth,
// and core selects the short 12-byte header with 3-byte palette entries.
struct CBmpCase {
    const char* name;
    int bits;
    uint32_t compression;
    uint32_t usedColours;
    bool topDown;
    bool core;
};

// Encodes the test picture byte by byte the way each kind of BMP stores it.
Bytes MakeBmp(const CBmpCase& c) {
    const int paletteEntries = c.bits <= 8 ? (c.usedColours ? static_cast<int>(c.usedColours) : 1 << c.bits) : 0;
    Bytes palette;
    for (int i = 0; i < paletteEntries; ++i) {
        const uint32_t p = PaletteColour(i);
        palette.insert(palette.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        if (!c.core) palette.push_back(static_cast<uint8_t>(i + 100)); // reserved byte
    }
    Bytes masks;
    if (c.compression == 3) {
        // 16 bits: 5-6-5; 32 bits: red and blue swapped places.
        const uint32_t m[3] = {c.bits == 16 ? 0xF800u : 0x000000FFu, c.bits == 16 ? 0x07E0u : 0x0000FF00u,
                               c.bits == 16 ? 0x001Fu : 0x00FF0000u};
        for (uint32_t v : m) Append32(masks, v);
    }
    // Rows are rounded up to 4 bytes: 5 pixels of 16 bits are 80 bits, (80 + 31) / 32 × 4 = 12
    // bytes. The buffer must start at zero because the palette depths OR their bits into it.
    const size_t rowBytes = (static_cast<size_t>(kW) * c.bits + 31) / 32 * 4;
    Bytes data(rowBytes * kH, 0);
    for (int fileRow = 0; fileRow < kH; ++fileRow) {
        // Bottom-up files store the last picture row first: file row 0 holds y = 2.
        const int y = c.topDown ? fileRow : kH - 1 - fileRow;
        uint8_t* row = data.data() + fileRow * rowBytes;
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = Colour(x, y);
            const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            switch (c.bits) {
            case 1: case 4: case 8:
                // The leftmost pixel takes the highest bits. At 4 bits, x = 1 goes into byte 0
                // with shift 0 and x = 2 into byte 1 with shift 4; at 1 bit, x = 4 has shift 3.
                row[x * c.bits / 8] |= static_cast<uint8_t>(Index(x, y, c.bits) << (8 - c.bits - x * c.bits % 8));
                break;
            case 16: {
                // Green has 6 bits with the masks and 5 without, which moves red up by one bit.
                const uint32_t v = c.compression == 3 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                row[x * 2] = uint8_t(v);
                row[x * 2 + 1] = uint8_t(v >> 8);
                break;
            }
            case 24: row[x * 3] = uint8_t(b); row[x * 3 + 1] = uint8_t(g); row[x * 3 + 2] = uint8_t(r); break;
            case 32:
                // The fourth byte differs on purpose: 0x33 lies outside the masks and must be
                // dropped, while the 0x44 of a plain 32-bit file must come back as alpha.
                if (c.compression == 3) row[x * 4] = uint8_t(r), row[x * 4 + 1] = uint8_t(g), row[x * 4 + 2] = uint8_t(b), row[x * 4 + 3] = 0x33;
                else row[x * 4] = uint8_t(b), row[x * 4 + 1] = uint8_t(g), row[x * 4 + 2] = uint8_t(r), row[x * 4 + 3] = 0x44;
                break;
            }
        }
    }
    Bytes file;
    if (c.core) {
        // 14 bytes of file header and 12 of core header make 26, so the pixels start at 26 plus
        // the palette. Width and height take 16 bits each here.
        file = {'B', 'M'};
        Append32(file, static_cast<uint32_t>(26 + palette.size() + data.size()));
        Append32(file, 0);
        Append32(file, static_cast<uint32_t>(26 + palette.size()));
        Append32(file, 12);
        Append16(file, kW);
        Append16(file, kH);
        Append16(file, 1);
        Append16(file, static_cast<uint32_t>(c.bits));
    } else {
        // A negative height marks a top-down file. Masks and palette both lie between header and
        // pixels, so both count towards the pixel offset.
        file = BmpHeader(kW, c.topDown ? -kH : kH, c.bits, c.compression, c.usedColours, palette.size() + masks.size(), data.size());
    }
    file.insert(file.end(), masks.begin(), masks.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

uint32_t Expected(const CBmpCase& c, int x, int y) {
    const uint32_t p = Colour(x, y);
    const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
    // Fills the lost low bits with the top ones, so that full brightness stays 255: 170 keeps 168
    // and gains 5, giving 173. The 6-bit version turns 160 into 162.
    auto widen5 = [](uint32_t v) { return (v >> 3 << 3) | (v >> 5); };
    auto widen6 = [](uint32_t v) { return (v >> 2 << 2) | (v >> 6); };
    switch (c.bits) {
    case 1: case 4: case 8: {
        const int i = Index(x, y, c.bits);
        // Only the 8-bit info-header palette without a colour count keeps its reserved byte.
        const uint32_t alpha = (!c.core && c.bits == 8 && c.usedColours == 0) ? static_cast<uint32_t>(i + 100) << 24 : 0;
        return PaletteColour(i) | alpha;
    }
    case 16:
        if (c.compression == 3) return widen5(b) | widen6(g) << 8 | widen5(r) << 16;
        return widen5(b) | widen5(g) << 8 | widen5(r) << 16;
    // Plain 32-bit pixels keep their fourth byte as alpha; with masks it is lost.
    case 32: return c.compression == 3 ? p : p | 0x44000000u;
    default: return p;
    }
}

// The first entry must stay the 24-bit bottom-up file: the damage test alters it at fixed header
// offsets and expects codes that fit it.
const CBmpCase kBmpCases[] = {
    {"24 bottom-up", 24, 0, 0, false, false}, {"24 top-down", 24, 0, 0, true, false},
    {"8 full palette", 8, 0, 0, false, false}, {"8 top-down", 8, 0, 0, true, false},
    {"8 with 16 colours", 8, 0, 16, false, false}, {"4 bits", 4, 0, 0, false, false},
    {"1 bit", 1, 0, 0, true, false},          {"16 bits 555", 16, 0, 0, false, false},
    {"16 bits 565 fields", 16, 3, 0, false, false}, {"32 bits", 32, 0, 0, false, false},
    {"32 bits fields", 32, 3, 0, true, false}, {"core 24", 24, 0, 0, false, true},
    {"core 8", 8, 0, 0, false, true},
};
} // namespace

TEST(BmpFile, DecodesEveryDepthAndRowOrder) {
    for (const CBmpCase& c : kBmpCases) {
        const Bytes file = MakeBmp(c);
        CImage picture;
        // Set beforehand to show that reading a BMP clears the flag, even for the files whose
        // fourth byte is kept.
        picture.SetAlphaSignificant(true);
        ASSERT_EQ(ReadBmp(file.data(), file.size(), picture), 0) << c.name;
        EXPECT_FALSE(picture.IsAlphaSignificant()) << c.name;
        ExpectPixels(picture, [&](int x, int y) { return Expected(c, x, y); }, c.name);
        int w = 0, h = 0;
        ASSERT_EQ(ReadBmpSize(file.data(), file.size(), w, h), 0) << c.name;
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH) << c.name; // positive for top-down files too
    }
}

TEST(BmpFile, WriterLayoutAndRoundTrip) {
    CImage picture;
    ASSERT_EQ(picture.Create(kW, kH), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) picture.GetRow(y)[x] = Colour(x, y) | 0x7F000000u;
    Bytes file;
    ASSERT_EQ(EncodeBmp(picture, file), 0);
    // 54 header bytes and 3 rows of 16 make 102.
    ASSERT_EQ(file.size(), 54u + 16u * kH); // 15 colour bytes and 1 padding byte per row
    EXPECT_EQ(file[54 + 15], 0);
    // The first stored row is the bottom one.
    EXPECT_EQ(file[54], Colour(0, kH - 1) & 0xFF);
    // The low byte of the bits-per-pixel field.
    EXPECT_EQ(file[28], 24);
    CImage back;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), back), 0);
    ExpectPixels(back, Colour, "round trip"); // alpha is not stored
    Bytes none;
    EXPECT_EQ(EncodeBmp(CImage(), none), 5);
}

TEST(BmpFile, DamagedFilesFailCleanly) {
    struct Case { const char* name; size_t offset; uint32_t value; int want; };
    const Bytes good = MakeBmp(kBmpCases[0]);
    // The offsets name header fields: 10 pixel offset, 14 header size, 18 width, 22 height, 28
    // depth, 30 compression. Width 40000 is refused as a size (5), whereas 30000 passes that check
    // and fails because the data is too short (102).
    const Case cases[] = {
        {"not BM", 0, 'X', 3},
        {"data offset past the end", 10, 0x7FFFFFF0u, 102},
        {"zero width", 18, 0, 5},
        {"negative width", 18, 0xFFFFFFFBu, 5},
        {"height INT_MIN", 22, 0x80000000u, 5},
        {"huge width", 18, 40000, 5},
        {"width beyond the data", 18, 30000, 102},
        {"run-length compression", 30, 1, 102},
        {"12 bits per pixel", 28, 12, 102},
        {"header size 20", 14, 20, 2},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        // The signature and depth cases change a single byte, as four would run into the
        // neighbouring fields; the others write a 32-bit little-endian value.
        if (c.offset == 0) file[0] = static_cast<uint8_t>(c.value);
        else if (c.offset == 28) file[28] = static_cast<uint8_t>(c.value);
        else for (int i = 0; i < 4; ++i) file[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        CImage picture;
        EXPECT_EQ(ReadBmp(file.data(), file.size(), picture), c.want) << c.name;
        EXPECT_FALSE(picture.IsCreated()) << c.name;
    }
    for (const CBmpCase& c : kBmpCases) {
        // The size reader runs over the same damaged bytes, but only the refusals of ReadBmp are
        // counted.
        const int refused = Mistreat(MakeBmp(c), [](const Bytes& b) {
            CImage picture;
            int w, h;
            (void)ReadBmpSize(b.data(), b.size(), w, h);
            return ReadBmp(b.data(), b.size(), picture);
        });
        EXPECT_GT(refused, 0) << c.name;
    }
    CImage picture;
    EXPECT_EQ(ReadBmp(nullptr, 0, picture), 2);
    // 25 bytes is one short of the smallest header pair, 14 + 12.
    EXPECT_EQ(ReadBmp(good.data(), 25, picture), 2);
}

namespace {
// In the descriptor, 0x20 means top row first, 0x10 right to left, and the low four bits give the
// number of alpha bits, so 0x28 is top-down with 8 of them.
struct CTgaCase {
    const char* name;
    int imageType;
    int depth;
    int descriptor;
    int idLength;
    bool alphaSignificant;
};

// The test picture as a TGA of the given kind; colour-mapped files use a
// 24-bit map starting at index 2.
Bytes MakeTga(const CTgaCase& c) {
    const bool mapped = c.imageType == 1;
    // The map holds entries 2 to 21, so its first stored colour is that of index 2. Pixels are
    // written as Index + 2, at most 16, and a reader that ignores the start index would show the
    // wrong colours.
    const int mapFirst = 2, mapLength = 20;
    Bytes file = TgaHeader(c.idLength, mapped ? 1 : 0, c.imageType, mapped ? mapFirst : 0, mapped ? mapLength : 0,
                           mapped ? 24 : 0, kW, kH, c.depth, c.descriptor);
    // The identification bytes sit between header and map or pixels; a reader that fails to skip
    // them shifts the whole picture.
    file.insert(file.end(), static_cast<size_t>(c.idLength), 'i');
    for (int i = 0; mapped && i < mapLength; ++i) {
        const uint32_t p = PaletteColour(i + mapFirst);
        file.insert(file.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    }
    const bool topDown = (c.descriptor & 0x20) != 0, rightToLeft = (c.descriptor & 0x10) != 0;
    for (int fileRow = 0; fileRow < kH; ++fileRow)
        for (int i = 0; i < kW; ++i) {
            const int y = topDown ? fileRow : kH - 1 - fileRow, x = rightToLeft ? kW - 1 - i : i;
            const uint32_t p = Colour(x, y);
            // The type is tested before the depth, because mapped and grey files both have 8-bit
            // pixels. The 16-bit form keeps the top five bits of each channel with red highest;
            // the 32-bit form adds an alpha of x × 50, from 0 to 200.
            if (mapped) file.push_back(static_cast<uint8_t>(Index(x, y, 4) + mapFirst));
            else if (c.imageType == 3) file.push_back(static_cast<uint8_t>(p));
            else if (c.depth == 16) Append16(file, ((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
            else if (c.depth == 24) file.insert(file.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
            else Append32(file, p | static_cast<uint32_t>(x * 50) << 24);
        }
    return file;
}

uint32_t ExpectedTga(const CTgaCase& c, int x, int y) {
    const uint32_t p = Colour(x, y);
    auto widen5 = [](uint32_t v) { return (v >> 3 << 3) | (v >> 5); };
    if (c.imageType == 1) return PaletteColour(Index(x, y, 4) + 2);
    // Grey files store just the blue byte of the test colour, which comes back in all three
    // channels.
    if (c.imageType == 3) return (p & 0xFF) * 0x010101u;
    if (c.depth == 16) return widen5(p & 0xFF) | widen5((p >> 8) & 0xFF) << 8 | widen5((p >> 16) & 0xFF) << 16;
    if (c.depth == 32) return p | static_cast<uint32_t>(x * 50) << 24;
    return p;
}

const CTgaCase kTgaCases[] = {
    {"24 bottom-up", 2, 24, 0, 0, false},   {"24 top-down", 2, 24, 0x20, 0, false},
    {"24 right-to-left", 2, 24, 0x10, 3, false}, {"32 with alpha", 2, 32, 0x28, 0, true},
    {"16 bits", 2, 16, 0, 0, false},        {"grey", 3, 8, 0x20, 0, false},
    {"colour-mapped", 1, 8, 0, 5, false},
};
} // namespace

TEST(TgaFile, DecodesKindsAndOrigins) {
    for (const CTgaCase& c : kTgaCases) {
        const Bytes file = MakeTga(c);
        CImage picture;
        ASSERT_EQ(ReadTga(file.data(), file.size(), picture), 0) << c.name;
        EXPECT_EQ(picture.IsAlphaSignificant(), c.alphaSignificant) << c.name;
        ExpectPixels(picture, [&](int x, int y) { return ExpectedTga(c, x, y); }, c.name);
        int w = 0, h = 0;
        ASSERT_EQ(ReadTgaSize(file.data(), file.size(), w, h), 0);
        // Both sizes in one number: 5 × 3 gives 503.
        EXPECT_EQ(w * 100 + h, kW * 100 + kH);
    }
}

TEST(TgaFile, RefusedKindsAndDamage) {
    struct Case { const char* name; int type, depth, mapType, mapBits; int want; };
    const Case cases[] = {
        {"no image data", 0, 24, 0, 0, 100},   {"mapped 16-bit indices", 1, 16, 1, 24, 101},
        {"mapped without map", 1, 8, 0, 0, 101}, {"mapped 8-bit entries", 1, 8, 1, 8, 101},
        {"true colour 8 bits", 2, 8, 0, 0, 102}, {"grey 16 bits", 3, 16, 0, 0, 103},
        {"run-length true colour", 10, 24, 0, 0, 200}, {"unknown type", 77, 24, 0, 0, 200},
    };
    for (const Case& c : cases) {
        Bytes file = TgaHeader(0, c.mapType, c.type, 0, c.mapType ? 4 : 0, c.mapBits, 2, 2, c.depth, 0);
        // The zero bytes are more than a 2 × 2 picture and its map need, so the refusal must come
        // from the kind and not from missing data.
        file.resize(file.size() + 256, 0);
        CImage picture;
        EXPECT_EQ(ReadTga(file.data(), file.size(), picture), c.want) << c.name;
    }
    // 65535 × 65535 × 4 is about 17 thousand million bytes, more than 32 bits can hold.
    const Bytes huge = TgaHeader(0, 0, 2, 0, 0, 0, 65535, 65535, 32, 0);
    CImage picture;
    EXPECT_EQ(ReadTga(huge.data(), huge.size(), picture), 2);
    const Bytes zero = TgaHeader(0, 0, 2, 0, 0, 0, 0, 4, 32, 0);
    EXPECT_EQ(ReadTga(zero.data(), zero.size(), picture), 2);
    // A plausible size, but none of the 4,000,000 pixel bytes it claims follow the header.
    const Bytes claimsMore = TgaHeader(0, 0, 2, 0, 0, 0, 1000, 1000, 32, 0);
    EXPECT_EQ(ReadTga(claimsMore.data(), claimsMore.size(), picture), 104);
    EXPECT_FALSE(picture.IsCreated());
    for (const CTgaCase& c : kTgaCases) {
        const int refused = Mistreat(MakeTga(c), [](const Bytes& b) {
            CImage p;
            int w, h;
            (void)ReadTgaSize(b.data(), b.size(), w, h);
            return ReadTga(b.data(), b.size(), p);
        });
        // A file of n bytes has n shorter lengths, 0 to n − 1, so the count must equal the size.
        // This holds because the pixels run to the very end of the file, with nothing to spare
        // behind them.
        EXPECT_EQ(static_cast<size_t>(refused), MakeTga(c).size()) << c.name; // every truncation refused
    }
}

TEST(BmpFile, RunLengthRows) {
    // 6 × 3, bottom-up. RLE8: row 0 (the bottom) = run of 3 × index 1, then
    // absolute 2, 3, 4 (padded), end of row; then a jump right 2 and up 1
    // lands at x 2 of the top row, where a run of 9 × index 5 is cut at the
    // edge. RLE4 spells the same.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 16; ++i) Append32(palette, PaletteColour(i));
    // Pairs are count and index; a leading 0 starts a command: 0 ends the row, 1 the picture, 2
    // jumps, and 3 or more copies that many pixels as they stand. Three copied bytes need a
    // padding byte to stay even.
    const Bytes rle8 = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 9, 5, 0, 1};
    // Here the three copied indices 2, 3 and 4 fill two bytes with a spare half, so no padding
    // byte follows.
    const Bytes rle4 = {3, 0x11, 0, 3, 0x23, 0x40, 0, 0, 0, 2, 2, 1, 9, 0x55, 0, 1};
    auto want = [](int x, int y) -> uint32_t {
        // The run covers x 0 to 2; after it x = 3, 4, 5 show indices 2, 3, 4.
        if (y == 2) return x < 3 ? PaletteColour(1) : PaletteColour(x - 1); // the bottom row
        if (y == 0 && x >= 2) return PaletteColour(5);
        return 0; // jumped over
    };
    for (const auto& [bits, compression, data] : {std::tuple{8, 1u, rle8}, std::tuple{4, 2u, rle4}}) {
        Bytes file = BmpHeader(6, 3, bits, compression, 16, palette.size(), data.size());
        file.insert(file.end(), palette.begin(), palette.end());
        file.insert(file.end(), data.begin(), data.end());
        CImage picture;
        ASSERT_EQ(ReadBmp(file.data(), file.size(), picture), 0) << bits;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(picture.GetRow(y)[x], want(x, y)) << bits << " at " << x << "," << y;
        // The count is not checked here; the call just drives the reader through the damaged
        // files.
        Mistreat(file, [](const Bytes& b) {
            CImage p;
            return ReadBmp(b.data(), b.size(), p);
        });
        // A short file may not claim a vast picture.
        Bytes vast = file;
        // Width and height both become 20000. That is below the 30000 accepted as a width above,
        // so the refusal comes from the short data and not from the size limit.
        for (int i = 0; i < 4; ++i) vast[18 + i] = static_cast<uint8_t>(20000 >> (8 * i)), vast[22 + i] = static_cast<uint8_t>(20000 >> (8 * i));
        EXPECT_EQ(ReadBmp(vast.data(), vast.size(), picture), 102);
    }
}
