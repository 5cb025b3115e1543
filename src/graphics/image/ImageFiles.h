#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CImage;
class CPath;

// Picture files. Every reader works on the whole file held in memory and
// treats it as untrusted: each offset is checked against the length, sizes
// are checked before a picture is made, and a damaged file returns the
// reader's code, never a read past the buffer. 0 is success everywhere.
//
// Codes shared by the pixel readers and the size queries:
//   BMP  1 no data, 2 shorter than a header, 3 not "BM", 4 core-header picture
//        not made, 5 picture not made, 102 pixel data missing, damaged or of a
//        kind not decoded. Decoded: 1, 4, 8, 16, 24 and 32 bits, bit fields,
//        run-length 8 and 4 bits, rows bottom-up or top-down.
//   TGA  1 shorter than its header, 2 picture not made, 100 no image data,
//        101 colour-mapped but not 8 bits or a bad colour map, 102 other true-
//        colour depth, 103 grey but not 8 bits, 104 pixel data missing,
//        200 run-length encoded or unknown type
//   PNG  1 no data, 2/3 library structures not made, 4 the library reported an
//        error (damaged data) or the picture is far larger than its compressed
//        data could plausibly hold, 5 not a PNG signature, 6 pixels not
//        transferred
//   JPEG 1 no data, 2 the library reported an error (an empty file among
//        them; a cut file still decodes: its end marker is supplied), or the
//        header claims more pixels than the file could hold
// Every reader bounds the work a file can cause before doing it: the pixels
// a file may claim are limited by its length in proportion to what its
// encoding can pack into a byte at most.
// A width or height the picture type refuses (0 or less, beyond its limits)
// counts as "picture not made" rather than reaching Create's fatal check.
// Alpha: 32-bit TGA and PNG with alpha carry it (alpha significant); PNG
// without alpha gets the filler byte 8, JPEG 255, the uncompressed 8-bit BMP
// with a full palette its entries' reserved byte, the 32-bit BMP its fourth
// byte (or its alpha mask), the other kinds 0.

[[nodiscard]] int ReadBmp(const uint8_t* data, size_t size, CImage& picture);
[[nodiscard]] int ReadBmpSize(const uint8_t* data, size_t size, int& width, int& height);
[[nodiscard]] int ReadTga(const uint8_t* data, size_t size, CImage& picture);
[[nodiscard]] int ReadTgaSize(const uint8_t* data, size_t size, int& width, int& height);
[[nodiscard]] int ReadPng(const uint8_t* data, size_t size, CImage& picture);
[[nodiscard]] int ReadPngSize(const uint8_t* data, size_t size, int& width, int& height);
[[nodiscard]] int ReadJpeg(const uint8_t* data, size_t size, CImage& picture);
[[nodiscard]] int ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height);

// Reads the whole file named by the engine path `path` into `bytes`, from the
// disk first, else from its folder's packed archive: 0, or the open's code.
// Every picture read by path goes through it.
[[nodiscard]] int LoadImageFileBytes(const CPath& path, std::vector<uint8_t>& bytes);

// The file kinds, chosen by the lower-cased extension.
enum class ImageFileKind { kUnknown, kBmp, kPng, kJpeg, kTga };
ImageFileKind ImageFileKindFromExtension(const std::string& extension);

// Pixel reader / size query of `kind` (kUnknown gives 1).
[[nodiscard]] int ReadImage(ImageFileKind kind, const uint8_t* data, size_t size, CImage& picture);
[[nodiscard]] int ReadImageSize(ImageFileKind kind, const uint8_t* data, size_t size, int& width, int& height);

// Encoders into memory; the file writers below use them.
//   BMP: 24 bits, uncompressed, rows bottom-up. 5 when the picture has no pixels.
//   PNG: 8-bit RGBA when the alpha is significant, else RGB; level 9.
//        3 no pixels, 4 the library reported an error, 6/7 structures not made.
//   JPEG: quality 1..100, baseline. 2 the library reported an error (an empty
//        picture among them).
[[nodiscard]] int EncodeBmp(const CImage& picture, std::vector<uint8_t>& out);
[[nodiscard]] int EncodePng(const CImage& picture, std::vector<uint8_t>& out);
[[nodiscard]] int EncodeJpeg(const CImage& picture, int quality, std::vector<uint8_t>& out);

// Writers to a disk file named by an engine path inside a user-data folder,
// through the engine's safe saving: the bytes go to "path.tmp" first, which
// replaces the file by renaming once complete, so a failed write never leaves
// a partial file under the name. Failures show the saving's own boxes.
//   WriteBmp  1 cannot create, 4 cannot write, 5 no pixels
//   WritePng  2 empty path, 3 no pixels, 4 library error, 5 cannot create,
//             6/7 structures not made, 8 cannot write
//   WriteJpeg 1 cannot create, 2 library error, 3 cannot write
[[nodiscard]] int WriteBmp(const CPath& path, const CImage& picture);
[[nodiscard]] int WritePng(const CPath& path, const CImage& picture);
[[nodiscard]] int WriteJpeg(const CPath& path, const CImage& picture, int quality);
