// Feeds arbitrary bytes to the JPEG reader and its size query. Any crash,
// sanitizer report or allocation beyond the run's -malloc_limit_mb is a
// finding (a small file must not make the reader spend memory it could not
// justify); codes are the expected answer to bad input.
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CImage picture;
    int width = 0, height = 0;
    (void)ReadJpegSize(data, size, width, height);
    (void)ReadJpeg(data, size, picture);
    return 0;
}
