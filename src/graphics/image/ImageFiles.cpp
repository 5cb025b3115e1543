/*
 * Moves pictures between files and memory, choosing the format by the path's extension alone.
 * Loading reads the whole file and hands it to the reader of its kind; a size query tries a short
 * prefix first and repeats with the whole file if that fails. Saving encodes completely in memory
 * before the disk is touched. Loading folds the readers' codes into one, while saving passes the
 * writers' codes through unchanged.
 */
#include "graphics/image/ImageFiles.h"

#include "graphics/image/CImage.h"
#include "graphics/image/ImageBytes.h"

#include <algorithm>

#include "core/CBinaryStream.h"
#include "core/CFile.h"
#include "core/CPath.h"

using namespace imagebytes;

namespace {
// The writer's codes for "cannot create" and "cannot write".
int WriteEncoded(const CPath& path, std::vector<uint8_t>& bytes, int cannotCreate, int cannotWrite) {
    CBinaryStream stream(true, &bytes);
    switch (SaveFileSafely(path, stream)) {
    case 0: return 0;
    case 1: return cannotCreate;
    default: return cannotWrite; // the old file, if any, is still whole under its name
    }
}
} // namespace

int LoadImageFileBytes(const CPath& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    return LoadFileToBuffer(bytes, path, true);
}

ImageFileKind ImageFileKindFromExtension(const std::string& extension) {
    std::string lower = extension;
    // Only ASCII letters are folded, so the locale has no influence. The name is compared without
    // a dot: "PNG" matches, ".png" gives kUnknown.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "png") return ImageFileKind::kPng;
    if (lower == "bmp") return ImageFileKind::kBmp;
    if (lower == "tga") return ImageFileKind::kTga;
    if (lower == "jpg" || lower == "jpeg") return ImageFileKind::kJpeg;
    return ImageFileKind::kUnknown;
}

int ReadImage(ImageFileKind kind, const uint8_t* data, size_t size, CImage& picture) {
    switch (kind) {
    case ImageFileKind::kPng: return ReadPng(data, size, picture);
    case ImageFileKind::kBmp: return ReadBmp(data, size, picture);
    case ImageFileKind::kTga: return ReadTga(data, size, picture);
    case ImageFileKind::kJpeg: return ReadJpeg(data, size, picture);
    case ImageFileKind::kUnknown: break;
    }
    // An unknown kind also empties the picture, so no earlier content survives the failure.
    picture.Free();
    return 1;
}

int ReadImageSize(ImageFileKind kind, const uint8_t* data, size_t size, int& width, int& height) {
    switch (kind) {
    case ImageFileKind::kPng: return ReadPngSize(data, size, width, height);
    case ImageFileKind::kBmp: return ReadBmpSize(data, size, width, height);
    case ImageFileKind::kTga: return ReadTgaSize(data, size, width, height);
    case ImageFileKind::kJpeg: return ReadJpegSize(data, size, width, height);
    case ImageFileKind::kUnknown: break;
    }
    return 1;
}

int EncodeBmp(const CImage& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!picture.HasPixels()) return 5;
    const size_t width = static_cast<size_t>(picture.GetWidth());
    const size_t height = static_cast<size_t>(picture.GetHeight());
    // BMP rows are padded to a multiple of four bytes. 3 × width + width mod 4 always is one:
    // width 5 gives 15 + 1 = 16, width 2 gives 6 + 2 = 8.
    const size_t rowBytes = width * 3 + (width & 3);
    const size_t dataSize = rowBytes * height;
    // The headers hold 32-bit sizes; the picture limits keep within them.
    out.assign(54 + dataSize, 0);
    // Header fields not set below, the compression field among them, and the row padding rely on
    // the zero fill.
    uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(out.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header.
    Put32(h + 10, 54);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, which is why the loop below starts with the
    // last row.
    Put32(h + 22, static_cast<uint32_t>(height));
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, static_cast<uint32_t>(dataSize));
    uint8_t* row = h + 54;
    // The test comes before the decrement, so an unsigned y never wraps inside the body: height 3
    // visits 2, 1, 0.
    for (size_t y = height; y-- > 0; row += rowBytes) {
        const uint32_t* in = picture.GetRow(static_cast<int>(y));
        for (size_t x = 0; x < width; ++x) {
            row[x * 3] = static_cast<uint8_t>(in[x]);
            row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
    }
    return 0;
}

int WriteBmp(const CPath& path, const CImage& picture) {
    std::vector<uint8_t> bytes;
    if (const int result = EncodeBmp(picture, bytes)) return result;
    return WriteEncoded(path, bytes, 1, 4);
}

int WritePng(const CPath& path, const CImage& picture) {
    // Checked before encoding, so an empty path gives 2 even when the picture has no pixels.
    if (path.IsEmpty()) return 2;
    std::vector<uint8_t> bytes;
    if (const int result = EncodePng(picture, bytes)) return result;
    // 5 and 8 are codes EncodePng does not return. The numbers differ by writer: 5 from WriteBmp
    // means no pixels.
    return WriteEncoded(path, bytes, 5, 8);
}

int WriteJpeg(const CPath& path, const CImage& picture, int quality) {
    std::vector<uint8_t> bytes;
    if (const int result = EncodeJpeg(picture, quality, bytes)) return result;
    return WriteEncoded(path, bytes, 1, 3);
}

namespace {
ImageFileKind KindOfPath(const CPath& path) { return ImageFileKindFromExtension(path.GetExtension()); }

// How much of a file its size query needs: the headers of BMP, TGA and PNG
// (whose first chunk holds the size) are short; a JPEG's frame header may
// follow large metadata.
size_t SizeQueryPrefix(ImageFileKind kind) { return kind == ImageFileKind::kJpeg ? 65536 : 64; }

// The first `count` bytes of the file read sequentially; `whole` tells
// whether they are the whole file. Falls back to reading the whole file
// when it cannot be read sequentially (a packed archive member).
int LoadImageFilePrefix(const CPath& path, size_t count, std::vector<uint8_t>& bytes, bool& whole) {
    CFile file;
    if (file.OpenStdio(path, "rb", true) == 0) {
        // A 40-byte file asked for 64 bytes is read as 40 and counts as whole.
        whole = count >= file.GetSize();
        bytes.resize(std::min<size_t>(count, file.GetSize()));
        // An empty file succeeds without a read; a short read falls through to the full load.
        if (bytes.empty() || file.ReadStdio(bytes.data(), bytes.size()) == bytes.size()) return 0;
    }
    // Set again because a failed prefix read may have left it false.
    whole = true;
    return LoadImageFileBytes(path, bytes);
}
} // namespace

int CImage::Load(const CPath& path, CImage& picture) {
    picture.Free();
    const ImageFileKind kind = KindOfPath(path);
    if (kind == ImageFileKind::kUnknown) return 1;
    std::vector<uint8_t> bytes;
    if (LoadImageFileBytes(path, bytes) != 0) return 2;
    // Every reader code becomes 2, the same as a file that could not be read; 1 is kept for an
    // unknown extension.
    return ReadImage(kind, bytes.data(), bytes.size(), picture) == 0 ? 0 : 2;
}

int CImage::LoadSize(const CPath& path, CImage& picture) {
    picture.Free();
    const ImageFileKind kind = KindOfPath(path);
    if (kind == ImageFileKind::kUnknown) return 1;
    std::vector<uint8_t> bytes;
    bool whole = false;
    if (LoadImageFilePrefix(path, SizeQueryPrefix(kind), bytes, whole) != 0) return 2;
    int width = 0, height = 0;
    // A JPEG with 100000 bytes of metadata before its frame header fails here on its first 65536
    // bytes, then succeeds on the full file. If the prefix already was the whole file, a second
    // read could not help.
    if (ReadImageSize(kind, bytes.data(), bytes.size(), width, height) != 0) {
        // The header may lie further in than the prefix.
        if (whole || LoadImageFileBytes(path, bytes) != 0) return 2;
        if (ReadImageSize(kind, bytes.data(), bytes.size(), width, height) != 0) return 2;
    }
    picture.SetSizeOnly(width, height);
    return 0;
}

int CImage::Save(const CPath& path, const CImage& picture) {
    switch (KindOfPath(path)) {
    case ImageFileKind::kBmp: return WriteBmp(path, picture);
    case ImageFileKind::kPng: return WritePng(path, picture);
    case ImageFileKind::kJpeg: return WriteJpeg(path, picture, 100);
    // TGA ends here too: it can be loaded but not saved. WriteBmp and WriteJpeg also return 1, for
    // a file they cannot create, so 1 alone does not prove an unsupported extension.
    default: return 1;
    }
}
