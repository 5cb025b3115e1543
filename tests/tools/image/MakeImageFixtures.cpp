// Writes the tool test's input files into the folder given: the same 5 × 3
// picture as a 24-bit BMP and as a bottom-up 24-bit TGA, a TGA of a kind
// that is not read (run-length encoded) and a cut PNG.
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> Tga(const CImage& picture, uint8_t type) {
    std::vector<uint8_t> b(18, 0);
    b[2] = type;
    b[12] = static_cast<uint8_t>(picture.GetWidth());
    b[14] = static_cast<uint8_t>(picture.GetHeight());
    b[16] = 24;
    for (int y = picture.GetHeight(); y-- > 0;)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const uint32_t p = picture.GetRow(y)[x];
            b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
    return b;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = std::string(argv[1]) + "/";
    CImage picture;
    if (picture.Create(5, 3) != 0) return 1;
    for (int i = 0; i < 15; ++i) picture.GetPixels()[i] = static_cast<uint32_t>(i) * 0x00110D07u + 0x00203040u;
    std::vector<uint8_t> bmp, png;
    if (EncodeBmp(picture, bmp) != 0 || EncodePng(picture, png) != 0) return 1;
    png.resize(png.size() / 2);
    const bool ok = Write(folder + "picture.bmp", bmp) && Write(folder + "picture.tga", Tga(picture, 2)) &&
                    Write(folder + "packed.tga", Tga(picture, 10)) && Write(folder + "cut.png", png);
    return ok ? 0 : 1;
}
