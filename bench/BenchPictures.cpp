// Picture decoding by our readers against the bare libraries doing the same
// work with the least code (the aim: our overhead at most 10%), and the
// presentation of a full frame scaled to 1920 × 1080.
#include "graphics/image/CFramePresenter.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformVideo.h"

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
// Times PNG and JPEG decoding through ReadPng and ReadJpeg against direct libpng and libjpeg
// calls, and the scaling of a frame to a larger window. One generated picture feeds them all:
// Photo() draws it, PngFile() and JpegFile() encode it in memory, and each keeps its result for
// the rest of the run. The decoders fetch their file before the timed loop, so encoding is not
// measured.
constexpr int kWidth = 1280, kHeight = 720;

// A photo-like picture: smooth gradients with a little seeded noise.
const CImage& Photo() {
    static const CImage photo = [] {
        CImage p;
        (void)p.Create(kWidth, kHeight);
        std::mt19937 random(42);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t n = random() % 12;
                // One noise value, 0 to 11, goes to all three channels. At x = 640, y = 360 and n
                // = 5 they are 105, 95 and 125, so the pixel is 0xFF695F7D. The largest possible
                // sum is 199 + 11 = 210, so the masks cut nothing off.
                const uint32_t r = (x * 200 / kWidth + n) & 255, g = (y * 180 / kHeight + n) & 255,
                               b = ((x + y) * 120 / (kWidth + kHeight) + 60 + n) & 255;
                p.GetRow(y)[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        return p;
    }();
    return photo;
}

const std::vector<uint8_t>& PngFile() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> bytes;
        (void)EncodePng(Photo(), bytes);
        return bytes;
    }();
    return file;
}

const std::vector<uint8_t>& JpegFile() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> bytes;
        (void)EncodeJpeg(Photo(), 90, bytes);
        return bytes;
    }();
    return file;
}

// A read cursor over bytes it does not own; position never passes size.
struct CPngInput {
    const uint8_t* data;
    size_t size, position;
};
void ReadPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<CPngInput*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp of the decoder, which then destroys
    // its structures.
    if (length > in->size - in->position) png_error(png, "short");
    std::copy(in->data + in->position, in->data + in->position + length, out);
    in->position += length;
}

void BM_DecodePngOurs(benchmark::State& state) {
    const std::vector<uint8_t>& file = PngFile();
    for (auto _ : state) {
        CImage picture;
        benchmark::DoNotOptimize(ReadPng(file.data(), file.size(), picture));
    }
}

// The bare library: the same transforms into one BGRA buffer.
void BM_DecodePngLibpng(benchmark::State& state) {
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    std::vector<png_bytep> rows(kHeight);
    // The row pointers all lead into one buffer, built before the loop, so libpng writes straight
    // into the final picture.
    for (int y = 0; y < kHeight; ++y) rows[y] = reinterpret_cast<png_bytep>(&pixels[static_cast<size_t>(y) * kWidth]);
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        CPngInput input{file.data(), file.size(), 0};
        // The jump target must be set before the calls below, since an error in any of them lands
        // here with a nonzero value and skips to the cleanup.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_set_read_fn(png, &input, ReadPngBytes);
            png_read_info(png, info);
            // Blue first, then a filler byte of 0xFF after red, gives pixels of 0xFFRRGGBB on a
            // little-endian machine. png_read_update_info has to follow these settings so that
            // they take effect: a row is then 1280 × 4 = 5,120 bytes.
            png_set_bgr(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_read_update_info(png, info);
            png_read_image(png, rows.data());
        }
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_DecodeJpegOurs(benchmark::State& state) {
    const std::vector<uint8_t>& file = JpegFile();
    for (auto _ : state) {
        CImage picture;
        benchmark::DoNotOptimize(ReadJpeg(file.data(), file.size(), picture));
    }
}

void BM_DecodeJpegLibjpeg(benchmark::State& state) {
    const std::vector<uint8_t>& file = JpegFile();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header sets a default colour space, so the choice comes after it and before
        // decompression starts. The fourth byte is padding, not alpha.
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the target row is worked out again
            // on each pass.
            JSAMPROW row = reinterpret_cast<JSAMPROW>(&pixels[static_cast<size_t>(info.output_scanline) * kWidth]);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_PresentScaledOurs(benchmark::State& state) {
    CHeadlessVideo video;
    video.OpenWindow(1920, 1080, "bench");
    CPixelFrameScaler scaler;
    CFramePresenter presenter(video, scaler);
    // 1280 × 720 to 1920 × 1080 is a factor of 1.5 both ways, so the proportions are kept.
    presenter.Configure(ScreenLayout::kWindow, kWidth, kHeight, 1920, 1080);
    presenter.SetSmooth(state.range(0) != 0);
    for (auto _ : state) {
        presenter.PresentScaled(nullptr, Photo());
        video.ClearCopies();
    }
    // Items are output pixels, 2,073,600 per frame, so the rate reflects the window size and not
    // the source size.
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
} // namespace

BENCHMARK(BM_DecodePngOurs)->Name("BM_DecodePng/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngLibpng)->Name("BM_DecodePng/libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegOurs)->Name("BM_DecodeJpeg/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegLibjpeg)->Name("BM_DecodeJpeg/libjpeg")->Unit(benchmark::kMillisecond);
// Argument 0: nearest sampling; 1: bilinear ("IsSmoothScreen").
BENCHMARK(BM_PresentScaledOurs)->Name("BM_PresentScaled/ours")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
