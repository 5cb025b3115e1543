#include "platform/PlatformGlyphs.h"
#include "platform/PlatformText.h"

#include <iconv.h>

#include <vector>

namespace {

// One pass through iconv over every single-byte and double-byte code, so
// that glyph lookups are a table read. CP932 (not plain Shift-JIS) is the
// source: its mappings differ for a few characters (0x8160 is U+FF5E).
std::vector<char32_t> BuildTable() {
    std::vector<char32_t> table(0x10000, 0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (int c = 0; c < 0x80; ++c) table[c] = static_cast<char32_t>(c);
        return table;
    }
    auto convert = [&](const char* bytes, size_t count) -> char32_t {
        char in[2] = {bytes[0], count > 1 ? bytes[1] : '\0'};
        unsigned char out[8] = {};
        char* src = in;
        size_t srcLeft = count;
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Exactly one character must come out of the whole input.
        if (rc == static_cast<size_t>(-1) || srcLeft != 0 || sizeof(out) - dstLeft != 4) return 0;
        return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24));
    };
    for (int c = 0; c < 0x100; ++c) {
        if (IsSjisLeadByte(static_cast<unsigned char>(c))) continue;
        const char byte = static_cast<char>(c);
        table[c] = convert(&byte, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsSjisLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            table[(lead << 8) | trail] = convert(bytes, 2);
        }
    }
    iconv_close(cd);
    return table;
}

} // namespace

char32_t PlatformCp932ToUnicode(uint16_t code) {
    static const std::vector<char32_t> table = BuildTable();
    return table[code];
}
