/*
 * Builds picture files in memory and decodes PNG and JPEG without the readers under test. The
 * header builders write little-endian fields and leave the palette and pixel data for the caller
 * to append. The two encoders take interleaved samples in row order, and the two decoders give
 * such rows back, as words for PNG. Library errors arrive as a longjmp or a zero result and become
 * an empty file or false.
 */
#include "graphics/image/ImageFixtures.h"

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

void Append16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Append32(Bytes& b, uint32_t v) {
    // Append16 keeps only the low 16 bits, so v goes in whole: 0x12345678 is stored as 78 56 34
    // 12.
    Append16(b, v);
    Append16(b, v >> 16);
}

// No field is checked against another, so a header may claim sides its data cannot fill. A
// negative height is kept as two's complement: -4 becomes FC FF FF FF.
Bytes BmpHeader(int32_t width, int32_t height, int bitCount, uint32_t compression, uint32_t usedColours,
                size_t paletteBytes, size_t dataSize) {
    Bytes b{'B', 'M'};
    Append32(b, static_cast<uint32_t>(54 + paletteBytes + dataSize));
    Append32(b, 0);
    // Where the pixels start: a 64-byte palette puts them at 118.
    Append32(b, static_cast<uint32_t>(54 + paletteBytes));
    Append32(b, 40);
    Append32(b, static_cast<uint32_t>(width));
    Append32(b, static_cast<uint32_t>(height));
    Append16(b, 1);
    Append16(b, static_cast<uint32_t>(bitCount));
    Append32(b, compression);
    Append32(b, static_cast<uint32_t>(dataSize));
    Append32(b, 2835);
    Append32(b, 2835);
    Append32(b, usedColours);
    Append32(b, 0);
    return b;
}

Bytes TgaHeader(int idLength, int mapType, int imageType, int mapFirst, int mapLength, int mapBits, int width,
                int height, int depth, int descriptor) {
    Bytes b{static_cast<uint8_t>(idLength), static_cast<uint8_t>(mapType), static_cast<uint8_t>(imageType)};
    Append16(b, static_cast<uint32_t>(mapFirst));
    Append16(b, static_cast<uint32_t>(mapLength));
    b.push_back(static_cast<uint8_t>(mapBits));
    // The picture's x and y origin, both zero.
    Append16(b, 0);
    Append16(b, 0);
    Append16(b, static_cast<uint32_t>(width));
    Append16(b, static_cast<uint32_t>(height));
    b.push_back(static_cast<uint8_t>(depth));
    b.push_back(static_cast<uint8_t>(descriptor));
    return b;
}

namespace {
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Must be passed even though it does nothing: given a null flush function, libpng falls back to
// one that treats the io pointer as a FILE.
void NoFlush(png_structp) {}

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1; // palette indices
    }
}
} // namespace

// Needs width * height * channels samples. The palette is RGB triples and is used for the palette
// colour type alone.
Bytes MakePng(int width, int height, int colorType, int bitDepth, const std::vector<uint16_t>& samples,
              bool interlaced, const std::vector<uint8_t>& palette) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = Channels(colorType);
    // Rows packed as libpng wants them: big-endian 16-bit, or bits packed from the left.
    const size_t rowBytes = (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
    // Rows are rounded up to whole bytes: 5 grey pixels of 4 bits take (20 + 7) / 8 = 3. The zero
    // fill matters because samples below 8 bits are ORed in.
    Bytes rows(rowBytes * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * channels; ++i) {
            const uint16_t v = samples[static_cast<size_t>(y * width * channels + i)];
            uint8_t* row = rows.data() + static_cast<size_t>(y) * rowBytes;
            if (bitDepth == 16) {
                row[i * 2] = static_cast<uint8_t>(v >> 8);
                row[i * 2 + 1] = static_cast<uint8_t>(v);
            } else if (bitDepth == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                const int bit = i * bitDepth;
                // At depth 2, sample 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4, into bits
                // 5 and 4. A value too big for the depth would spill into its left neighbour.
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - bitDepth - bit % 8));
            }
        }
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) pointers.push_back(rows.data() + static_cast<size_t>(y) * rowBytes);
    // The vectors are built before this point, so a jump back from libpng skips none of their
    // destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPng, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Has to precede png_write_info, which refuses a palette picture that has no palette.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(palette.data()), static_cast<int>(palette.size() / 3));
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool DecodePngBare(const Bytes& file, int& width, int& height, std::vector<uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_BGRA;
    // PNG_IMAGE_SIZE counts bytes, four to a pixel, hence the division. The sides are handed out
    // only on success, but pixels may already be resized when the read fails.
    pixels.assign(PNG_IMAGE_SIZE(image) / 4, 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

namespace {
// The manager must stay the first member: BareExit casts libjpeg's pointer to it back to the whole
// struct.
struct CBareJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
// Replaces libjpeg's default handler, which ends the process. It must not return, so it jumps to
// the setjmp of the running encoder or decoder.
void BareExit(j_common_ptr info) { std::longjmp(reinterpret_cast<CBareJpegError*>(info->err)->jump, 1); }
} // namespace

Bytes MakeJpeg(int width, int height, int components, const Bytes& samples, bool progressive, int quality,
               bool adobeCmyk) {
    jpeg_compress_struct info{};
    CBareJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = BareExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, and they reset quality and scan layout, so those are
    // set afterwards.
    jpeg_set_defaults(&info);
    if (components == 4) {
        jpeg_set_colorspace(&info, JCS_CMYK);
        // Set after jpeg_set_colorspace, which turns the marker on for CMYK.
        info.write_Adobe_marker = adobeCmyk ? TRUE : FALSE;
    }
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The finished buffer was allocated by the memory destination and outlives the compressor, so
    // it is copied and then freed here.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Damage that libjpeg only warns about, such as data ending early, still returns true with the
// missing rows filled in by the library.
bool DecodeJpegBare(const Bytes& file, int& width, int& height, int& components, Bytes& samples) {
    jpeg_decompress_struct info{};
    CBareJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = BareExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output sizes and component count are settled by jpeg_start_decompress, so they are read
    // after it.
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    components = info.output_components;
    samples.assign(static_cast<size_t>(width) * height * components, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + static_cast<size_t>(info.output_scanline) * width * components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Bytes SmoothSamples(int width, int height, int components) {
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(static_cast<uint8_t>(40 + x * (60 + 20 * c) / width + y * (80 - 20 * c) / height));
    return samples;
}
