#include "SoundTestSupport.h"
#include "SynthWriters.h"
#include "sound/CSoundDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
// starting at 0, over the page with its checksum field zeroed.
uint32_t PageChecksum(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The stream with the granule position of its last page replaced, its
// checksum made right again so that only the claimed length is wrong.
std::string WithLastGranule(std::string ogg, uint64_t granule) {
    const size_t last = ogg.rfind("OggS");
    if (last == std::string::npos || ogg.size() < last + 27) return {};
    const size_t segments = static_cast<unsigned char>(ogg[last + 26]);
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(ogg[last + 27 + i]);
    for (int i = 0; i < 8; ++i) ogg[last + 6 + i] = static_cast<char>(granule >> (8 * i));
    for (int i = 0; i < 4; ++i) ogg[last + 22 + i] = 0;
    const uint32_t crc = PageChecksum(ogg.substr(last, size));
    for (int i = 0; i < 4; ++i) ogg[last + 22 + i] = static_cast<char>(crc >> (8 * i));
    return ogg;
}

} // namespace

class CVorbisGranuleTest : public CSoundTest {};

// A last granule claiming more than a 32-bit millisecond length holds is a
// damaged file (its byte count overflowed before); the longest honest
// claims still open.
TEST_F(CVorbisGranuleTest, ForgedLengthsAreRefused) {
    std::vector<int16_t> silence(22050 * 2);
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(silence, 1, 22050, 0.4f, ogg));
    struct CCase {
        uint64_t granule;
        int expected;
    };
    const CCase cases[] = {
        {44100, 0},
        {uint64_t{4294967} * 22050, 0},
        {uint64_t{4294968} * 22050, 501},
        {uint64_t{1} << 61, 501},
        {0x7FFFFFFFFFFFFF00ull, 501},
    };
    for (const CCase& c : cases) {
        const std::string forged = WithLastGranule(ogg, c.granule);
        ASSERT_FALSE(forged.empty());
        WriteNative("forged.ogg", forged);
        COggVorbisDecoder decoder;
        EXPECT_EQ(decoder.Open("forged.ogg"), c.expected) << c.granule;
    }
}
