// Feeds arbitrary bytes to the layered picture parser. A corpus seed starts
// with "PSXImage" and the version 100 so the fuzzer reaches the records.
#include "graphics/image/CLayeredImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLayeredImage layered;
    (void)layered.Parse(std::vector<uint8_t>(data, data + size));
    return 0;
}
