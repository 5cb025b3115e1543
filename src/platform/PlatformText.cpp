#include "platform/PlatformText.h"

#include <cerrno>
#include <iconv.h>

namespace {

// One conversion through iconv. `replacement` stands in for every input
// sequence the target cannot represent or the source does not form.
// `failed`, when given, is set when any sequence needed the replacement.
std::string Convert(std::string_view in, const char* to, const char* from,
                    std::string_view replacement, bool* failed = nullptr) {
    const bool utf8Source = std::string_view(from) == "UTF-8";
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (failed) *failed = true;
        return std::string(in);
    }

    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a lead byte at the end): skip one input byte.
        if (failed) *failed = true;
        out.append(replacement);
        ++src;
        --srcLeft;
        // A UTF-8 character counts once, not once per byte.
        while (utf8Source && srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
            ++src;
            --srcLeft;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dstLeft = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    iconv_close(cd);
    return out;
}

} // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    return Convert(cp932, "UTF-8", "CP932", "\xEF\xBF\xBD");
}

std::string Utf8ToCp932(std::string_view utf8) {
    return Convert(utf8, "CP932", "UTF-8", "?");
}

bool TryUtf8ToCp932(std::string_view utf8, std::string& cp932) {
    bool failed = false;
    cp932 = Convert(utf8, "CP932", "UTF-8", "?", &failed);
    return !failed;
}
