// Feeds arbitrary bytes to the raster font reader, then asks every size and
// a spread of characters for metrics and a drawing at odd positions.
#include "graphics/image/CImage.h"
#include "graphics/text/CRasterFont.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRasterFont font;
    if (font.Parse(std::vector<uint8_t>(data, data + size)) != 0) return 0;
    CImage dest;
    if (dest.Create(96, 96) != 0) return 0;
    const int codes[] = {0x20, 0x41, 0x61, 0xB1, 0x8140, 0x82A0, 0x889F, 0xE040, 0xFC4B, 0xFFFF};
    const int targets[] = {1, 12, 16, 24, 33, 64};
    for (int target : targets) {
        for (int code : codes) {
            int w = 0, a = 0, d = 0;
            (void)font.GetMetrics(target, code, w, a, d);
            (void)font.Draw(dest, -3, 2, 0x80FFFFFFu, target, code);
        }
    }
    return 0;
}
