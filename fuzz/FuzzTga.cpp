// Feeds arbitrary bytes to the TGA reader and its size query.
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CImage picture;
    int width = 0, height = 0;
    (void)ReadTgaSize(data, size, width, height);
    (void)ReadTga(data, size, picture);
    return 0;
}
