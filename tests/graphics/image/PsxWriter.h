#pragma once
// Writes layered picture files for the tests, byte by byte from the file
// layout, sharing no code with the reader.
#include <cstdint>
#include <string>
#include <vector>

struct CPsxLayer {
    int32_t kind = 1;
    std::string name;
    int32_t rect[4] = {0, 0, 0, 0};
    uint8_t reserved[8] = {};
    uint8_t visible = 1;
    uint8_t opacity = 255;
    int32_t blendMode = 1;
    int32_t width = 0, height = 0; // picture layers only
    uint8_t alpha = 0;
    std::vector<uint32_t> pixels;
};

std::vector<uint8_t> WritePsx(const std::vector<CPsxLayer>& layers, int32_t version = 100, int32_t header1 = 0,
                              int32_t header2 = 0, const char* magic = "PSXImage");
