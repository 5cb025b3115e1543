// Small files that claim huge pictures: each must be refused with its
// reader's code before the reader spends memory or time on the claim. The
// cost is measured in a child process (resident memory at its peak and
// processor time); the limits are generous, the point is orders of
// magnitude: the readers used to spend hundreds of megabytes and seconds.
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/image/ImageFixtures.h"
#include "platform/PlatformForkChild.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {
constexpr size_t kMaxGrowthBytes = size_t{64} << 20;
constexpr double kMaxCpuSeconds = 1.0;

using Reader = int (*)(const uint8_t*, size_t, CImage&);

// Reads `file` in a child process and checks the code and the cost.
void ExpectRefusedCheaply(Reader read, const Bytes& file, int code, const std::string& name) {
    const ChildCost cost = MeasureInChildProcess([&] {
        CImage picture;
        return read(file.data(), file.size(), picture);
    });
    ASSERT_EQ(cost.outcome, ChildOutcome::kExited) << name;
    EXPECT_EQ(cost.result, code) << name;
    EXPECT_LT(cost.peakGrowthBytes, kMaxGrowthBytes) << name;
    EXPECT_LT(cost.cpuSeconds, kMaxCpuSeconds) << name;
}

// The offset of the first marker 0xFF `code` in a JPEG.
size_t FindMarker(const Bytes& file, uint8_t code) {
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == code) return i;
    return file.size();
}

// A small real JPEG whose frame header then claims width × height.
Bytes JpegClaiming(bool progressive, int width, int height) {
    Bytes file = MakeJpeg(16, 16, 3, SmoothSamples(16, 16, 3), progressive);
    const size_t frame = FindMarker(file, progressive ? 0xC2 : 0xC0);
    EXPECT_LT(frame, file.size());
    file[frame + 5] = static_cast<uint8_t>(height >> 8), file[frame + 6] = static_cast<uint8_t>(height);
    file[frame + 7] = static_cast<uint8_t>(width >> 8), file[frame + 8] = static_cast<uint8_t>(width);
    return file;
}

void AppendBigEndian(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

void AppendPngChunk(Bytes& b, const char* type, const Bytes& data, uint32_t declaredLength) {
    AppendBigEndian(b, declaredLength);
    const size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    AppendBigEndian(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

// The PNG signature and the header of a 1 × 1 grey picture.
Bytes PngStart() {
    Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(header, 1);
    AppendBigEndian(header, 1);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    AppendPngChunk(b, "IHDR", header, 13);
    return b;
}

void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// A picture of 8-bit samples written a row at a time by `row(y, samples)`,
// as small as deflate makes it, so the picture itself is never held.
template <class RowFn>
Bytes RowWrittenPng(int width, int height, int colorType, int channels, RowFn row) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> samples(static_cast<size_t>(width) * channels);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToBytes, FlushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        row(y, samples);
        png_write_row(png, samples.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A grey picture of one colour: about a thousand pixels to the byte.
Bytes FlatGreyPng(int width, int height) {
    return RowWrittenPng(width, height, PNG_COLOR_TYPE_GRAY, 1,
                         [](int, std::vector<uint8_t>& s) { std::fill(s.begin(), s.end(), uint8_t{0x40}); });
}

// `file` with its header's sides replaced (and its check value mended), so
// that it claims a picture its data cannot hold.
Bytes ClaimingSides(Bytes file, uint32_t width, uint32_t height) {
    Bytes sides;
    AppendBigEndian(sides, width);
    AppendBigEndian(sides, height);
    std::copy(sides.begin(), sides.end(), file.begin() + 16);
    Bytes crc;
    AppendBigEndian(crc, static_cast<uint32_t>(crc32(0, file.data() + 12, 17)));
    std::copy(crc.begin(), crc.end(), file.begin() + 29);
    return file;
}
} // namespace

TEST(HostileFiles, JpegHeadersClaimingHugePictures) {
    for (const bool progressive : {false, true})
        for (const int side : {12000, 32000, 65500}) {
            const Bytes file = JpegClaiming(progressive, side, side);
            ExpectRefusedCheaply(ReadJpeg, file, 2,
                                 (progressive ? "progressive " : "baseline ") + std::to_string(side));
            // The size query reads the header only and reports the claim.
            int width = 0, height = 0;
            EXPECT_EQ(ReadJpegSize(file.data(), file.size(), width, height), 0);
            EXPECT_EQ(width, side);
        }
    // A claim the file could hold still decodes (the rows past the data are
    // filled in by the library).
    const Bytes modest = JpegClaiming(true, 64, 64);
    CImage picture;
    EXPECT_EQ(ReadJpeg(modest.data(), modest.size(), picture), 0);
    EXPECT_EQ(picture.GetWidth(), 64);
    // An empty file is data the library refuses.
    const Bytes empty;
    EXPECT_EQ(ReadJpeg(empty.data(), 0, picture), 2);
    EXPECT_EQ(ReadJpeg(nullptr, 0, picture), 2);
}

TEST(HostileFiles, JpegWithEndlessScans) {
    // The last scan of a progressive file repeated: the library accepts the
    // repeats (a needless refinement is only a warning), each a pass over
    // the whole picture, so their number is limited.
    const Bytes file = MakeJpeg(16, 16, 3, SmoothSamples(16, 16, 3), true);
    size_t last = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) last = i;
    const size_t end = file.size() - 2; // the end-of-image marker
    const Bytes scan(file.begin() + static_cast<std::ptrdiff_t>(last), file.begin() + static_cast<std::ptrdiff_t>(end));
    auto repeated = [&](int times) {
        Bytes b(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
        for (int i = 0; i < times; ++i) b.insert(b.end(), scan.begin(), scan.end());
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    };
    CImage picture;
    const Bytes some = repeated(100);
    EXPECT_EQ(ReadJpeg(some.data(), some.size(), picture), 0);
    ExpectRefusedCheaply(ReadJpeg, repeated(400), 2, "400 repeated scans");
}

TEST(HostileFiles, PngWhoseDataInflateFarBeyondTheirSize) {
    // Real data of a modest picture under headers claiming pictures that data
    // could never inflate to, however it were packed.
    const Bytes flat = FlatGreyPng(1024, 1024);
    ASSERT_FALSE(flat.empty());
    const Bytes rgb = RowWrittenPng(256, 256, PNG_COLOR_TYPE_RGB, 3, [](int y, std::vector<uint8_t>& s) {
        std::fill(s.begin(), s.end(), static_cast<uint8_t>(y));
    });
    struct Case {
        const char* name;
        const Bytes& data;
        uint32_t width, height;
    };
    const Case cases[] = {
        {"grey claiming 8192 x 8192", flat, 8192, 8192},
        {"grey claiming 32767 x 2048", flat, 32767, 2048},
        {"RGB claiming 16384 x 16384", rgb, 16384, 16384},
        {"RGB claiming 4096 x 4096", rgb, 4096, 4096},
    };
    for (const Case& c : cases) {
        const Bytes bomb = ClaimingSides(c.data, c.width, c.height);
        ExpectRefusedCheaply(ReadPng, bomb, 4, c.name);
        int width = 0, height = 0;
        EXPECT_EQ(ReadPngSize(bomb.data(), bomb.size(), width, height), 0);
        EXPECT_EQ(width, static_cast<int>(c.width)) << c.name;
    }
    // The untouched files read.
    CImage picture;
    ASSERT_EQ(ReadPng(flat.data(), flat.size(), picture), 0);
    EXPECT_EQ(picture.GetRow(1023)[1023], 0x08404040u);
}

TEST(HostileFiles, LargeUniformPngsAreNoBombs) {
    // Real pictures as uniform as pictures get: each packs hundreds of
    // pixels into a byte, yet stays within what deflate can reach, so each
    // reads whole.
    struct Case {
        const char* name;
        int width, height, colorType, channels;
        bool gradient; // rows darkening downwards, else one colour
        uint32_t last;  // the bottom right pixel
    };
    const Case cases[] = {
        {"3840 x 2160 vertical gradient RGB", 3840, 2160, PNG_COLOR_TYPE_RGB, 3, true, 0x08000000u | 2159 / 9 * 0x010101u},
        {"2100 x 2100 solid RGB", 2100, 2100, PNG_COLOR_TYPE_RGB, 3, false, 0x08404040u},
        {"2560 x 1800 flat grey", 2560, 1800, PNG_COLOR_TYPE_GRAY, 1, false, 0x08404040u},
    };
    for (const Case& c : cases) {
        const Bytes file = RowWrittenPng(c.width, c.height, c.colorType, c.channels, [&](int y, std::vector<uint8_t>& s) {
            std::fill(s.begin(), s.end(), c.gradient ? static_cast<uint8_t>(y / 9) : uint8_t{0x40});
        });
        ASSERT_FALSE(file.empty()) << c.name;
        CImage picture;
        ASSERT_EQ(ReadPng(file.data(), file.size(), picture), 0) << c.name << ", " << file.size() << " bytes";
        EXPECT_EQ(picture.GetWidth(), c.width) << c.name;
        EXPECT_EQ(picture.GetRow(c.height - 1)[c.width - 1], c.last) << c.name;
        EXPECT_EQ(picture.GetRow(0)[0] & 0xFFFFFF, c.gradient ? 0u : 0x404040u) << c.name;
    }
}

TEST(HostileFiles, PngAncillaryChunksDeclaringAGigabyte) {
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "eXIf", "iCCP", "prIV"}) {
        Bytes file = PngStart();
        AppendBigEndian(file, uint32_t{1} << 30);
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), {'a', 'b', 'c', 0, 'x', 'y', 'z', 0, 1, 2});
        ExpectRefusedCheaply(ReadPng, file, 4, type);
    }
    // The same chunks at their real sizes are skipped, and the picture reads.
    Bytes file = PngStart();
    AppendPngChunk(file, "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}, 7);
    const Bytes row{0, 0x7F}; // filter byte, one grey sample
    uLongf packedSize = compressBound(row.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, row.data(), row.size()), Z_OK);
    packed.resize(packedSize);
    AppendPngChunk(file, "IDAT", packed, static_cast<uint32_t>(packed.size()));
    AppendPngChunk(file, "IEND", {}, 0);
    CImage picture;
    ASSERT_EQ(ReadPng(file.data(), file.size(), picture), 0);
    EXPECT_EQ(picture.GetRow(0)[0], 0x087F7F7Fu);
}

TEST(HostileFiles, RunLengthBmpsOfExtremeRatio) {
    std::vector<uint8_t> palette(16 * 4, 0x20);
    struct Case {
        const char* name;
        int side;
        Bytes data;
        int code;
    };
    Bytes runs;
    for (int i = 0; i < 131072; ++i) runs.insert(runs.end(), {255, 1}); // 256 KB of the longest runs
    const Case cases[] = {
        {"end of picture at once", 20000, {0, 1}, 102},
        {"rows of runs, far too few", 23170, runs, 102},
        {"rows skipped by jumps", 16384, Bytes(4096, 0), 102},
        // Sparse pictures of moderate size are let through.
        {"small and sparse", 2000, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        Bytes file = BmpHeader(c.side, c.side, 8, 1, 16, palette.size(), c.data.size());
        file.insert(file.end(), palette.begin(), palette.end());
        file.insert(file.end(), c.data.begin(), c.data.end());
        ExpectRefusedCheaply(ReadBmp, file, c.code, c.name);
    }
}
