#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

// libjpeg reports errors through error_exit, which here prints the library's
// message and jumps back to the setjmp of the running call. As with PNG, the
// functions that call setjmp hold only trivially destructible locals.

namespace {
// Every 8 × 8 block costs at least one bit of its first DC scan (a one-bit
// code for "no change"), so a greyscale file holds at most 512 pixels per
// byte and a colour one fewer. A file claiming more than this many per byte
// is damaged or hostile; it is refused right after its header, before the
// library reads a single scan.
constexpr size_t kMaxPixelsPerByte = 4096;
// Real progressive files have about ten scans. Each scan is a pass over the
// whole coefficient buffer, so a file of many tiny scans would cost time out
// of all proportion to its size.
constexpr int kMaxScans = 256;
// What the library may hold beyond the picture: coefficients of a
// progressive file (two bytes a sample, four samples a pixel at most) plus
// a margin for its row buffers and tables.
constexpr size_t kLibraryBytesPerPixel = 8;
constexpr size_t kLibraryMarginBytes = size_t{16} << 20;

struct CJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void ExitByJump(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<CJpegError*>(info->err)->jump, 1);
}

// Warnings (a truncated file among them) are not failures: the memory source
// ends damaged data with an inserted end marker and decoding goes on.
void IgnoreWarnings(j_common_ptr, int) {}

void InitError(CJpegError& error) {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitByJump;
    error.manager.emit_message = IgnoreWarnings;
}

// Stops decoding once the file has started more scans than kMaxScans.
void LimitScans(j_common_ptr info) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxScans) std::longjmp(reinterpret_cast<CJpegError*>(info->err)->jump, 1);
}

// Owns the decompressor for the life of one call.
class CJpegDecompressor {
public:
    CJpegDecompressor() {
        InitError(m_error);
        m_info.err = &m_error.manager;
        m_progress.progress_monitor = LimitScans;
    }
    ~CJpegDecompressor() {
        if (m_created) jpeg_destroy_decompress(&m_info);
    }
    CJpegDecompressor(const CJpegDecompressor&) = delete;
    CJpegDecompressor& operator=(const CJpegDecompressor&) = delete;

    jpeg_decompress_struct m_info{};
    CJpegError m_error{};
    jpeg_progress_mgr m_progress{};
    bool m_created = false;
};

// Header of the file in memory; 0 or 2.
int ReadHeader(CJpegDecompressor& d, const uint8_t* data, size_t size) {
    if (setjmp(d.m_error.jump)) return 2;
    jpeg_create_decompress(&d.m_info);
    d.m_created = true;
    jpeg_mem_src(&d.m_info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.m_info, TRUE);
    return 0;
}

// Colour pictures come out of the library straight as blue, green, red and a
// filler byte (the library sets it to 255); greyscale is widened the same
// way. CMYK and YCCK come out as CMYK and are converted here.
bool IsCmyk(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Whether the header's size is one a picture can have and the file is big
// enough to hold it; nothing has been decoded yet.
bool IsPlausibleSize(const jpeg_decompress_struct& info, size_t size) {
    const int width = static_cast<int>(std::min<JDIMENSION>(info.image_width, CImage::kMaxSide + 1));
    const int height = static_cast<int>(std::min<JDIMENSION>(info.image_height, CImage::kMaxSide + 1));
    return CImage::IsValidSize(width, height) &&
           static_cast<size_t>(width) * static_cast<size_t>(height) / kMaxPixelsPerByte <= size;
}

int Start(CJpegDecompressor& d) {
    if (setjmp(d.m_error.jump)) return 2;
    const size_t pixels = static_cast<size_t>(d.m_info.image_width) * d.m_info.image_height;
    d.m_info.mem->max_memory_to_use = static_cast<long>(pixels * kLibraryBytesPerPixel + kLibraryMarginBytes);
    d.m_info.progress = &d.m_progress;
    d.m_info.out_color_space = IsCmyk(d.m_info) ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&d.m_info);
    if (d.m_info.output_components != 4) std::longjmp(d.m_error.jump, 1);
    return 0;
}

// One CMYK row into pixels. Files written with the Adobe marker store the
// inks inverted (255 = no ink), which is how nearly every CMYK file is made.
void CmykRow(const uint8_t* in, uint32_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4) {
        uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        const uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
        out[x] = b | g << 8 | r << 16 | 0xFF000000u;
    }
}

int ReadLines(CJpegDecompressor& d, CImage& picture, uint8_t* cmykRow) {
    if (setjmp(d.m_error.jump)) return 2;
    jpeg_decompress_struct& info = d.m_info;
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        if (cmykRow == nullptr) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.GetRow(y));
            jpeg_read_scanlines(&info, &row, 1);
        } else {
            JSAMPROW row = cmykRow;
            jpeg_read_scanlines(&info, &row, 1);
            CmykRow(cmykRow, picture.GetRow(y), picture.GetWidth(), info.saw_Adobe_marker != 0);
        }
    }
    jpeg_finish_decompress(&info);
    return 0;
}

// Owns the compressor for the life of one call; the library allocates the
// output buffer with malloc and leaves it to us.
class CJpegCompressor {
public:
    CJpegCompressor() {
        InitError(m_error);
        m_info.err = &m_error.manager;
    }
    ~CJpegCompressor() {
        if (m_created) jpeg_destroy_compress(&m_info);
        std::free(m_buffer);
    }
    CJpegCompressor(const CJpegCompressor&) = delete;
    CJpegCompressor& operator=(const CJpegCompressor&) = delete;

    jpeg_compress_struct m_info{};
    CJpegError m_error{};
    bool m_created = false;
    unsigned char* m_buffer = nullptr;
    unsigned long m_bufferSize = 0;
};

int Compress(CJpegCompressor& c, const CImage& picture, int quality) {
    if (setjmp(c.m_error.jump)) return 2;
    jpeg_create_compress(&c.m_info);
    c.m_created = true;
    jpeg_mem_dest(&c.m_info, &c.m_buffer, &c.m_bufferSize);
    c.m_info.image_width = static_cast<JDIMENSION>(picture.GetWidth());
    c.m_info.image_height = static_cast<JDIMENSION>(picture.GetHeight());
    // The picture's rows go in as they are: blue, green, red and an ignored byte.
    c.m_info.input_components = 4;
    c.m_info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c.m_info);
    jpeg_set_quality(&c.m_info, quality, TRUE);
    jpeg_start_compress(&c.m_info, TRUE);
    while (c.m_info.next_scanline < c.m_info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const uint8_t*>(picture.GetRow(static_cast<int>(c.m_info.next_scanline))));
        jpeg_write_scanlines(&c.m_info, &row, 1);
    }
    jpeg_finish_compress(&c.m_info);
    return 0;
}
} // namespace

int ReadJpeg(const uint8_t* data, size_t size, CImage& picture) {
    picture.Free();
    // An empty file is data the library refuses (2), not missing data.
    if (data == nullptr && size != 0) return 1;
    CJpegDecompressor d;
    if (const int result = ReadHeader(d, data, size)) return result;
    if (!IsPlausibleSize(d.m_info, size)) return 2;
    if (const int result = Start(d)) return result;
    const int width = static_cast<int>(d.m_info.output_width);
    const int height = static_cast<int>(d.m_info.output_height);
    CImage decoded;
    decoded.SetUseDibSection(picture.UsesDibSection());
    if (!CImage::IsValidSize(width, height) || decoded.CreateForOverwrite(width, height) != 0) return 2;
    std::vector<uint8_t> cmykRow;
    if (IsCmyk(d.m_info)) cmykRow.resize(static_cast<size_t>(width) * 4);
    if (const int result = ReadLines(d, decoded, cmykRow.empty() ? nullptr : cmykRow.data())) return result;
    picture = std::move(decoded);
    return 0;
}

int ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height) {
    if (data == nullptr && size != 0) return 1;
    CJpegDecompressor d;
    if (const int result = ReadHeader(d, data, size)) return result;
    width = static_cast<int>(d.m_info.image_width);
    height = static_cast<int>(d.m_info.image_height);
    return 0;
}

int EncodeJpeg(const CImage& picture, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (!picture.HasPixels()) return 2;
    CJpegCompressor c;
    if (const int result = Compress(c, picture, quality < 1 ? 1 : quality > 100 ? 100 : quality)) return result;
    out.assign(c.m_buffer, c.m_buffer + c.m_bufferSize);
    return 0;
}
