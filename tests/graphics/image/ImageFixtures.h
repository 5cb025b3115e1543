#pragma once
// Picture files made in the tests: BMP and TGA byte by byte, PNG and JPEG
// through the bare libraries, so the readers under test are checked against
// encoders that share no code with them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

class CImage;

using Bytes = std::vector<uint8_t>;

void Append16(Bytes& b, uint32_t v);
void Append32(Bytes& b, uint32_t v);

// A 54-byte BMP header (file and 40-byte info header) for `dataSize` bytes
// of pixel data after `paletteBytes` of palette.
Bytes BmpHeader(int32_t width, int32_t height, int bitCount, uint32_t compression, uint32_t usedColours,
                size_t paletteBytes, size_t dataSize);
// An 18-byte TGA header.
Bytes TgaHeader(int idLength, int mapType, int imageType, int mapFirst, int mapLength, int mapBits, int width,
                int height, int depth, int descriptor);

// A PNG made by libpng from 8- or 16-bit samples (`channels` per pixel,
// row-major), colour type and depth as given.
Bytes MakePng(int width, int height, int colorType, int bitDepth, const std::vector<uint16_t>& samples,
              bool interlaced = false, const std::vector<uint8_t>& palette = {});
// A JPEG made by libjpeg from `components` samples per pixel.
Bytes MakeJpeg(int width, int height, int components, const Bytes& samples, bool progressive, int quality = 90,
               bool adobeCmyk = false);
// Decodes a JPEG with the bare library into `components`-sample rows.
bool DecodeJpegBare(const Bytes& file, int& width, int& height, int& components, Bytes& samples);
// Decodes a PNG with libpng's simplified reader into BGRA words.
bool DecodePngBare(const Bytes& file, int& width, int& height, std::vector<uint32_t>& pixels);

// A smooth, photo-like test picture (so that lossy coding stays close).
Bytes SmoothSamples(int width, int height, int components);

// Feeds `read` every truncation of `file` (all lengths when small, a spread
// otherwise) and seeded single- and multi-byte corruptions; `read` must
// return a code without crashing. Returns how many of the truncated files
// were refused.
template <class Read>
int Mistreat(const Bytes& file, Read read) {
    int refused = 0;
    const size_t step = file.size() <= 512 ? 1 : file.size() / 256;
    for (size_t length = 0; length < file.size(); length += step) {
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        cut.shrink_to_fit();
        if (read(cut) != 0) ++refused;
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = file;
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        (void)read(damaged);
    }
    return refused;
}
