#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// libpng reports errors by longjmp to the point set by setjmp. The functions
// that call setjmp hold only trivially destructible locals, and every object
// with a destructor (row pointers, pictures, output) lives in their callers,
// so the jump skips no destructor. The callbacks below likewise hold none.

namespace {
constexpr size_t kSignatureBytes = 4;
// The filler written after the colour bytes of pictures without alpha.
constexpr png_uint_32 kFillerValue = 8;
// Deflate packs at most 258 bytes into two bits, 1032 bytes into one, so the
// inflated rows (filter bytes and samples in the file's own format) can never
// exceed this many times the compressed data. A header claiming more than
// its data could hold is refused before a byte of the picture is allocated;
// no real picture, however uniform, comes near the limit.
constexpr size_t kMaxInflatedPerByte = 1032;
// No chunk the reader keeps (the palette and its transparency) is anywhere
// near this long.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;
constexpr png_uint_32 kMaxKeptChunks = 64;

struct CMemoryInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<CMemoryInput*>(png_get_io_ptr(png));
    if (length > input->size - input->position) png_error(png, "read past the end of the data");
    std::memcpy(out, input->data + input->position, length);
    input->position += length;
}

// libpng's messages go to the standard error stream only.
void WarnQuietly(png_structp, png_const_charp) {}

// Owns the read structures for the life of one call.
class CPngReadHandle {
public:
    CPngReadHandle() {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, WarnQuietly);
        if (m_png != nullptr) m_info = png_create_info_struct(m_png);
    }
    ~CPngReadHandle() { png_destroy_read_struct(&m_png, m_info != nullptr ? &m_info : nullptr, nullptr); }
    CPngReadHandle(const CPngReadHandle&) = delete;
    CPngReadHandle& operator=(const CPngReadHandle&) = delete;
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// The bytes of compressed pixel data: the lengths of the IDAT chunks, read
// from the chunk headers in memory (a damaged chain ends the count).
size_t CompressedBytes(const uint8_t* data, size_t size) {
    size_t total = 0;
    for (size_t p = 8; p <= size && size - p >= 12;) {
        const size_t length = size_t{data[p]} << 24 | size_t{data[p + 1]} << 16 | size_t{data[p + 2]} << 8 | data[p + 3];
        if (std::memcmp(data + p + 4, "IDAT", 4) == 0) total += std::min(length, size - p - 12);
        if (std::memcmp(data + p + 4, "IEND", 4) == 0 || length > size - p - 12) break;
        p += length + 12;
    }
    return total;
}

// The bytes the inflated data of the header's picture must hold: each row
// of each interlace pass is a filter byte and its samples packed in the
// file's bit depth. Sides of at most 32767 keep it far from overflow.
size_t InflatedBytes(png_structp png, png_infop info) {
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const size_t bitsPerPixel = size_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
    auto passBytes = [&](size_t width, size_t height) {
        if (width == 0 || height == 0) return size_t{0};
        return height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_ADAM7) return passBytes(w, h);
    size_t total = 0;
    for (int pass = 0; pass < 7; ++pass) total += passBytes(PNG_PASS_COLS(w, pass), PNG_PASS_ROWS(h, pass));
    return total;
}

// Signature check and header; 0, 4 (library error) or 5 (not a PNG).
int ReadHeader(png_structp png, png_infop info, CMemoryInput& input) {
    if (setjmp(png_jmpbuf(png))) return 4;
    png_set_read_fn(png, &input, ReadFromMemory);
    png_set_user_limits(png, CImage::kMaxSide, CImage::kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    // Every chunk but the header, palette, transparency, data and end is
    // skipped unread: texts, profiles and the like are never used, and a
    // file could declare gigabytes of them.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (input.size < kSignatureBytes || png_sig_cmp(input.data, 0, kSignatureBytes) != 0) return 5;
    input.position = kSignatureBytes;
    png_set_sig_bytes(png, kSignatureBytes);
    png_read_info(png, info);
    return 0;
}

// Sets up the transforms that make every kind of PNG four bytes per pixel in
// blue, green, red, alpha order; whether the alpha is significant through
// `alpha`. 0, 4 or 6 (rows would not be four bytes per pixel).
int SetTransforms(png_structp png, png_infop info, bool& alpha) {
    if (setjmp(png_jmpbuf(png))) return 4;
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    switch (type) {
    case PNG_COLOR_TYPE_PALETTE:
        png_set_expand(png); // a transparency chunk becomes alpha, though it is not significant
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_GRAY:
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        break;
    default:
        png_set_bgr(png);
        break;
    }
    if (type != PNG_COLOR_TYPE_RGB_ALPHA) png_set_filler(png, kFillerValue, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(png_get_image_width(png, info)) * 4) return 6;
    alpha = type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_GRAY_ALPHA;
    return 0;
}

int ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return 4;
    png_read_image(png, rows);
    return 0;
}

int Decode(const uint8_t* data, size_t size, CImage* picture, int* width, int* height) {
    CPngReadHandle handle;
    if (handle.Png() == nullptr) return 2;
    if (handle.Info() == nullptr) return 3;
    CMemoryInput input{data, size, 0};
    if (const int result = ReadHeader(handle.Png(), handle.Info(), input)) return result;
    const png_uint_32 w = png_get_image_width(handle.Png(), handle.Info());
    const png_uint_32 h = png_get_image_height(handle.Png(), handle.Info());
    if (picture == nullptr) {
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        return 0;
    }

    if (!CImage::IsValidSize(static_cast<int>(w), static_cast<int>(h))) return 6;
    // The stream's own header and check value only make the bound looser.
    if (InflatedBytes(handle.Png(), handle.Info()) / kMaxInflatedPerByte > CompressedBytes(data, size)) return 4;
    bool alpha = false;
    if (const int result = SetTransforms(handle.Png(), handle.Info(), alpha)) return result;
    CImage decoded;
    decoded.SetUseDibSection(picture->UsesDibSection());
    if (decoded.CreateForOverwrite(static_cast<int>(w), static_cast<int>(h)) != 0) return 6;
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(decoded.GetRow(static_cast<int>(y)));
    if (const int result = ReadRows(handle.Png(), rows.data())) return result;
    decoded.SetAlphaSignificant(alpha);
    *picture = std::move(decoded);
    return 0;
}

// Owns the write structures for the life of one call.
class CPngWriteHandle {
public:
    CPngWriteHandle() {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, WarnQuietly);
        if (m_png != nullptr) m_info = png_create_info_struct(m_png);
    }
    ~CPngWriteHandle() { png_destroy_write_struct(&m_png, m_info != nullptr ? &m_info : nullptr); }
    CPngWriteHandle(const CPngWriteHandle&) = delete;
    CPngWriteHandle& operator=(const CPngWriteHandle&) = delete;
    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

void WriteToVector(png_structp png, png_bytep bytes, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}
void FlushNothing(png_structp) {}

int WriteAll(png_structp png, png_infop info, const CImage& picture, png_bytepp rows, std::vector<uint8_t>* out) {
    if (setjmp(png_jmpbuf(png))) return 4;
    png_set_write_fn(png, out, WriteToVector, FlushNothing);
    png_set_compression_level(png, 9);
    const bool alpha = picture.IsAlphaSignificant();
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.GetWidth()), static_cast<png_uint_32>(picture.GetHeight()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (alpha) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    else png_set_filler(png, 0, PNG_FILLER_AFTER); // each input pixel's fourth byte is dropped
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return 0;
}
} // namespace

int ReadPng(const uint8_t* data, size_t size, CImage& picture) {
    picture.Free();
    if (data == nullptr) return 1;
    return Decode(data, size, &picture, nullptr, nullptr);
}

int ReadPngSize(const uint8_t* data, size_t size, int& width, int& height) {
    if (data == nullptr) return 1;
    return Decode(data, size, nullptr, &width, &height);
}

int EncodePng(const CImage& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!picture.HasPixels() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return 3;
    CPngWriteHandle handle;
    if (handle.Png() == nullptr) return 6;
    if (handle.Info() == nullptr) return 7;
    std::vector<png_bytep> rows(static_cast<size_t>(picture.GetHeight()));
    for (int y = 0; y < picture.GetHeight(); ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(reinterpret_cast<const uint8_t*>(picture.GetRow(y)));
    const int result = WriteAll(handle.Png(), handle.Info(), picture, rows.data(), &out);
    if (result != 0) out.clear();
    return result;
}
