/*
 * Checks the PNG and JPEG readers and writers against images built in memory. Reading tests make a
 * file with the fixture helpers, decode it and compare the pixels with the known samples (PNG) or
 * with what a bare library decoder gives for the same bytes (JPEG). Writing tests run the other
 * way, from a filled picture through the encoder to the bare decoder. Damage tests feed broken,
 * cut or oversized files and pin the result codes and whether a picture is left behind. Each test
 * builds its own data, so none depends on another.
 */
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/image/ImageFixtures.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
constexpr int kW = 7, kH = 5; // odd sizes so every interlace pass and row end is exercised

// Samples of `channels` values per pixel; 16-bit ones use both bytes.
std::vector<uint16_t> Samples(int channels, int maxValue) {
    std::vector<uint16_t> s;
    // 7919 is odd, so with these power-of-two ranges neighbouring samples differ: for maxValue 255
    // the sequence starts 13, 252, 235, and for maxValue 1 it alternates 1, 0.
    for (int i = 0; i < kW * kH * channels; ++i) s.push_back(static_cast<uint16_t>((i * 7919 + 13) % (maxValue + 1)));
    return s;
}

// The arguments are not masked, so each must already be 0..255 or it spills into the next channel.
// Bgra(1, 2, 3, 4) gives 0x04010203.
uint32_t Bgra(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// Bytes are widened to int before subtracting so that a negative difference survives until abs; n
// must not exceed either buffer, and n of 0 gives 0.
int MaxDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}
} // namespace

TEST(PngFile, ColourTypesAndDepths) {
    struct Case {
        const char* name;
        int colorType, depth, channels;
        bool interlaced, alphaSignificant;
    };
    const Case cases[] = {
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, false, true},
        {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, 3, true, false},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, 3, false, false},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, true, true},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, 1, false, false},
        {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, 1, false, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, 1, false, false},
        {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, false, true},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, true, true},
        {"palette 4 bits", PNG_COLOR_TYPE_PALETTE, 4, 1, false, false},
    };
    // Sixteen R, G, B triples, enough for every 4-bit index; entry 3 is 48, 252, 15. The three
    // channels follow different rules so that swapped channels show up.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 16; ++i) palette.insert(palette.end(), {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 5)});
    for (const Case& c : cases) {
        // Palette samples are indexes and must stay within the 16 entries; other samples use the
        // full range of their depth, such as 65535 for 16 bits.
        const int maxValue = c.colorType == PNG_COLOR_TYPE_PALETTE ? 15 : (1 << c.depth) - 1;
        const std::vector<uint16_t> s = Samples(c.channels, maxValue);
        const Bytes file = MakePng(kW, kH, c.colorType, c.depth, s, c.interlaced, palette);
        ASSERT_FALSE(file.empty()) << c.name;
        CImage picture;
        ASSERT_EQ(ReadPng(file.data(), file.size(), picture), 0) << c.name;
        ASSERT_EQ(picture.GetWidth(), kW);
        ASSERT_EQ(picture.GetHeight(), kH);
        EXPECT_EQ(picture.IsAlphaSignificant(), c.alphaSignificant) << c.name;
        for (int i = 0; i < kW * kH; ++i) {
            // 16-bit samples keep their high byte; 1-bit grey widens to 0 or 255.
            auto v = [&](int k) -> uint32_t {
                // Samples are interleaved, so channel k of pixel i sits at i * channels + k; in a
                // three-channel image pixel 2 starts at sample 6.
                const uint32_t raw = s[static_cast<size_t>(i * c.channels + k)];
                return c.depth == 16 ? raw >> 8 : c.depth == 1 ? raw * 255 : raw;
            };
            uint32_t want = 0;
            switch (c.colorType) {
            case PNG_COLOR_TYPE_RGB_ALPHA: want = Bgra(v(0), v(1), v(2), v(3)); break;
            // A picture without significant alpha is expected to carry 8 in its top byte, not 255,
            // so code that uses that byte must first ask IsAlphaSignificant.
            case PNG_COLOR_TYPE_RGB: want = Bgra(v(0), v(1), v(2), 8); break; // the filler byte
            case PNG_COLOR_TYPE_GRAY: want = Bgra(v(0), v(0), v(0), 8); break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: want = Bgra(v(0), v(0), v(0), v(1)); break;
            default: {
                const uint8_t* e = &palette[v(0) * 3];
                want = Bgra(e[0], e[1], e[2], 8);
            }
            }
            ASSERT_EQ(picture.GetPixels()[i], want) << c.name << " pixel " << i;
        }
        int w = 0, h = 0;
        ASSERT_EQ(ReadPngSize(file.data(), file.size(), w, h), 0);
        // Folds both sides into one number, 705 here, so that a single comparison checks width and
        // height and also catches them being swapped.
        EXPECT_EQ(w * 100 + h, kW * 100 + kH);
    }
}

TEST(PngFile, WriterOutputReadsBackThroughTheBareLibrary) {
    CImage picture;
    ASSERT_EQ(picture.Create(kW, kH), 0);
    // The top byte runs from 0x10 to 0x32 and never reaches 255, so the opaque pass below can tell
    // a dropped alpha from one that was written.
    for (int i = 0; i < kW * kH; ++i) picture.GetPixels()[i] = static_cast<uint32_t>(i) * 0x01030507u + 0x10203040u;
    for (bool alpha : {true, false}) {
        picture.SetAlphaSignificant(alpha);
        Bytes file;
        ASSERT_EQ(EncodePng(picture, file), 0);
        // Offset 25 follows from the PNG layout: 8 signature bytes, 4 of chunk length, 4 of chunk
        // type, 4 of width, 4 of height and 1 of bit depth.
        EXPECT_EQ(file[25], alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB); // IHDR colour type
        int w = 0, h = 0;
        std::vector<uint32_t> bare;
        ASSERT_TRUE(DecodePngBare(file, w, h, bare));
        ASSERT_EQ(w * 100 + h, kW * 100 + kH);
        for (int i = 0; i < kW * kH; ++i) {
            const uint32_t p = picture.GetPixels()[i];
            ASSERT_EQ(bare[static_cast<size_t>(i)], alpha ? p : (p | 0xFF000000u)) << i;
        }
    }
    Bytes none;
    EXPECT_EQ(EncodePng(CImage(), none), 3);
}

TEST(PngFile, DamagedFilesFailCleanly) {
    const Bytes good = MakePng(kW, kH, PNG_COLOR_TYPE_RGB_ALPHA, 8, Samples(4, 255), true);
    const int refused = Mistreat(good, [](const Bytes& b) {
        CImage picture;
        int w, h;
        (void)ReadPngSize(b.data(), b.size(), w, h);
        const int result = ReadPng(b.data(), b.size(), picture);
        // Success and a created picture must go together for each buffer tried: a failed read may
        // not leave a half-filled picture. The 12 bytes allowed for below are the end chunk's
        // length, type and checksum.
        EXPECT_EQ(result == 0, picture.IsCreated());
        return result;
    });
    // Only a file cut inside its end chunk still holds the whole picture.
    EXPECT_GE(refused, static_cast<int>(good.size()) - 12);

    CImage picture;
    Bytes bad = good;
    // Byte 1 is the 'P' of the PNG signature. A wrong signature and a file shorter than the
    // signature share code 5, while an oversized header gives 4.
    bad[1] = 'Q';
    EXPECT_EQ(ReadPng(bad.data(), bad.size(), picture), 5);
    EXPECT_EQ(ReadPng(good.data(), 3, picture), 5);
    // Sides beyond what a picture may have are refused by the header check.
    const Bytes wide = MakePng(40000, 1, PNG_COLOR_TYPE_GRAY, 1, std::vector<uint16_t>(40000, 1));
    EXPECT_EQ(ReadPng(wide.data(), wide.size(), picture), 4);
    EXPECT_FALSE(picture.IsCreated());
}

TEST(JpegFile, DecodesLikeTheBareLibrary) {
    struct Case { const char* name; int components; bool progressive; };
    const Case cases[] = {{"colour baseline", 3, false}, {"colour progressive", 3, true},
                          {"grey", 1, false}, {"grey progressive", 1, true}};
    for (const Case& c : cases) {
        // 33 x 17 is one column and one row more than a multiple of 16, so the decoder has to drop
        // the padding of partly used blocks at both edges.
        const Bytes file = MakeJpeg(33, 17, c.components, SmoothSamples(33, 17, c.components), c.progressive);
        ASSERT_FALSE(file.empty());
        CImage picture;
        ASSERT_EQ(ReadJpeg(file.data(), file.size(), picture), 0) << c.name;
        EXPECT_FALSE(picture.IsAlphaSignificant());
        int w = 0, h = 0, n = 0;
        Bytes bare;
        ASSERT_TRUE(DecodeJpegBare(file, w, h, n, bare));
        ASSERT_EQ(picture.GetWidth(), w);
        ASSERT_EQ(picture.GetHeight(), h);
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            const uint8_t* s = &bare[i * n];
            // Both decoders read the same lossy file, so equality is exact. Grey is repeated over
            // three channels, and the top byte is 255 here even though alpha is not significant.
            const uint32_t want = n == 1 ? Bgra(s[0], s[0], s[0], 255) : Bgra(s[0], s[1], s[2], 255);
            ASSERT_EQ(picture.GetPixels()[i], want) << c.name << " pixel " << i;
        }
        ASSERT_EQ(ReadJpegSize(file.data(), file.size(), w, h), 0);
        EXPECT_EQ(w * 100 + h, 33 * 100 + 17);
    }
}

TEST(JpegFile, CmykBothInkConventions) {
    const Bytes inks = SmoothSamples(16, 8, 4);
    for (bool adobe : {true, false}) {
        const Bytes file = MakeJpeg(16, 8, 4, inks, false, 95, adobe);
        CImage picture;
        ASSERT_EQ(ReadJpeg(file.data(), file.size(), picture), 0) << adobe;
        int w = 0, h = 0, n = 0;
        Bytes bare;
        ASSERT_TRUE(DecodeJpegBare(file, w, h, n, bare));
        ASSERT_EQ(n, 4);
        for (size_t i = 0; i < 16 * 8; ++i) {
            uint32_t c[4];
            // Without the Adobe convention the decoded bytes are inverted first, so 55 and 127
            // become 200 and 128; from there both conventions share one formula, 200 * 128 / 255 =
            // 100.
            for (int k = 0; k < 4; ++k) c[k] = adobe ? bare[i * 4 + k] : 255u - bare[i * 4 + k];
            ASSERT_EQ(picture.GetPixels()[i], Bgra(c[0] * c[3] / 255, c[1] * c[3] / 255, c[2] * c[3] / 255, 255)) << i;
        }
    }
}

TEST(JpegFile, WriterRoundTripAndDamage) {
    CImage picture;
    ASSERT_EQ(picture.Create(40, 24), 0);
    const Bytes rgb = SmoothSamples(40, 24, 3);
    for (int i = 0; i < 40 * 24; ++i) picture.GetPixels()[i] = Bgra(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 0);
    Bytes file;
    ASSERT_EQ(EncodeJpeg(picture, 100, file), 0);
    int w = 0, h = 0, n = 0;
    Bytes bare;
    ASSERT_TRUE(DecodeJpegBare(file, w, h, n, bare));
    ASSERT_EQ(n, 3);
    // Even quality 100 is lossy, so up to 4 levels per byte are accepted. The check of n above
    // matters because both buffers are walked as three bytes per pixel.
    EXPECT_LE(MaxDifference(bare.data(), rgb.data(), rgb.size()), 4);

    CImage picture2;
    EXPECT_EQ(ReadJpeg(file.data(), 0, picture2), 2);
    Bytes none;
    EXPECT_EQ(EncodeJpeg(CImage(), 100, none), 2);
    // A cut file still decodes (its end is supplied); damage never crashes.
    EXPECT_EQ(ReadJpeg(file.data(), file.size() * 2 / 3, picture2), 0);
    EXPECT_EQ(picture2.GetWidth(), 40);
    Mistreat(file, [](const Bytes& b) {
        CImage p;
        int w2, h2;
        (void)ReadJpegSize(b.data(), b.size(), w2, h2);
        return ReadJpeg(b.data(), b.size(), p);
    });
    const Bytes wide = MakeJpeg(40000, 1, 1, Bytes(40000, 128), false);
    EXPECT_EQ(ReadJpeg(wide.data(), wide.size(), picture2), 2);
    // picture2 still held the 40-pixel-wide picture from the cut file, so this also proves that a
    // refused read drops the earlier contents.
    EXPECT_FALSE(picture2.IsCreated());
    // A small file whose frame header claims 20000 × 20000 pixels is refused
    // before a picture is made.
    Bytes claims = file;
    // In a baseline frame header the marker is followed by two length bytes and a precision byte,
    // then height at i + 5 and width at i + 7, high byte first. 20000 is written as 78 and 32,
    // since 78 * 256 + 32 = 20000. The bound keeps i + 8 inside the file.
    for (size_t i = 0; i + 8 < claims.size(); ++i)
        if (claims[i] == 0xFF && claims[i + 1] == 0xC0) {
            claims[i + 5] = claims[i + 7] = 20000 >> 8;
            claims[i + 6] = claims[i + 8] = 20000 & 255;
            break;
        }
    int cw = 0, ch = 0;
    ASSERT_EQ(ReadJpegSize(claims.data(), claims.size(), cw, ch), 0);
    // Proves the header was really patched: if no marker had matched, the size would still be the
    // old one and the refusal below would test nothing.
    ASSERT_EQ(cw, 20000);
    EXPECT_EQ(ReadJpeg(claims.data(), claims.size(), picture2), 2);
}
