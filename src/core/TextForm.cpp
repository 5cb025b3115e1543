/*
 * Judges a whole text by its bytes in two independent scans, each counting lines by LF. One stops
 * at the first LF without a CR before it; the other steps over UTF-8 sequences whole, so a
 * continuation byte is never tested as a lead byte.
 */
#include "core/TextForm.h"

namespace {

// The length of the UTF-8 sequence starting at `at` (2 to 4), or 0 when
// none starts there.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    // 0x80..0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms, so
    // neither counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

} // namespace

int FindBareLineFeed(const std::string& text) {
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        if (i == 0 || text[i - 1] != '\r') return line;
        ++line;
    }
    return 0;
}

bool IsUtf8Text(const std::string& text, int& firstLine) {
    bool any = false;
    int line = 1;
    firstLine = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') ++line;
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceAt(text, i);
        // A fault after a good sequence still gives false, but `firstLine` then keeps that
        // sequence's line.
        if (length == 0) return false;
        if (!any) firstLine = line;
        any = true;
        i += length;
    }
    return any;
}
