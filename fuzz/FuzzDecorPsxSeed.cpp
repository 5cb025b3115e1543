// The first input of fuzz_decor_psx: two pictures, one inside a group (the file
// is read from the last record to the first).
#include "graphics/image/PsxWriter.h"

#include <filesystem>
#include <fstream>

bool WriteDecorPsxSeed(const std::filesystem::path& root) {
    std::vector<CPsxLayer> layers(4);
    for (int i : {0, 1}) {
        layers[i].name = i == 0 ? "base" : "leaf";
        layers[i].rect[2] = layers[i].rect[3] = layers[i].width = layers[i].height = 4;
        layers[i].pixels.assign(16, 0xFF336699u);
    }
    layers[2].kind = 3;
    layers[3].kind = 2;
    layers[3].name = "group";
    const std::vector<uint8_t> bytes = WritePsx({layers[0], layers[2], layers[1], layers[3]});
    std::error_code error;
    std::filesystem::create_directories(root / "decor_psx", error);
    std::ofstream out(root / "decor_psx" / "groups.psx", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
