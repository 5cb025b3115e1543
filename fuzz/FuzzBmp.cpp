// Feeds arbitrary bytes to the BMP reader and its size query. Any crash,
// overflow or undefined behaviour is a finding; codes are the expected
// answer to bad input.
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CImage picture;
    int width = 0, height = 0;
    (void)ReadBmpSize(data, size, width, height);
    (void)ReadBmp(data, size, picture);
    return 0;
}
