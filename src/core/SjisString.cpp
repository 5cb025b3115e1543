/*
 * Walks, searches, splits and converts Shift-JIS text held in byte strings, and holds the number
 * parsing and printf-style formatting that go with it. Scans move by whole characters, so a trail
 * byte is not mistaken for an ASCII character; positions passed in must therefore lie on a
 * character boundary. SkipBlanks and ScanToken are the two steps from which the split functions
 * are built. Conversions to and from wide strings go through UTF-8.
 */
#include "core/SjisString.h"

#include "core/ErrorBox.h"
#include "platform/PlatformText.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kSjisSourceFile = 10246;

// Callers pass a fixed number instead of __LINE__, so the reported position does not shift when
// this code is edited.
[[noreturn]] void InternalFault(int line) {
    ThrowFatalError(kSjisSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Length of the character at `i`: 2 for a lead byte with a byte after it.
size_t CharLength(const std::string& text, size_t i) {
    // A lead byte that ends the text counts as one byte, which keeps a scan from running past the
    // end.
    return IsSjisLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// A blank at `i`: its length (1 or 2), or 0 when there is none.
size_t BlankLength(const std::string& text, size_t i) {
    // Answering 0 at the end of the text is what stops the loop in SkipBlanks.
    if (i >= text.size()) return 0;
    const char c = text[i];
    if (c == ' ' || c == '\t') return 1;
    // 0x0C is a blank just together with a following 0x0D; alone it is ordinary text.
    if (c == '\x0C' && i + 1 < text.size() && text[i + 1] == '\x0D') return 2;
    return 0;
}

// Calls `add` once per item, without the blanks around it but with those inside: " a b , c" split
// at "," gives "a b" and "c". "a,,b" has an empty item in the middle, while a separator that ends
// the text adds none after it. An empty text gives no item, one of blanks alone a single empty
// item.
template <class Add>
void SplitInto(const std::string& text, char separator, Add add) {
    const size_t end = text.size();
    size_t pos = 0;
    while (pos < end) {
        pos = static_cast<size_t>(SkipBlanks(text, static_cast<int>(pos)));
        const size_t start = pos;
        size_t itemEnd = pos;
        while (pos < end) {
            pos = static_cast<size_t>(ScanToken(text, static_cast<int>(pos), separator));
            // Remembered before the blanks are skipped, so blanks before a separator stay out of
            // the item. If more text follows instead, the next round moves the end on and the
            // blanks become part of the item.
            itemEnd = pos;
            pos = static_cast<size_t>(SkipBlanks(text, static_cast<int>(pos)));
            if (pos < end && text[pos] == separator) {
                ++pos;
                break;
            }
            // A byte that is neither blank nor separator (a lone 0x0C, say)
            // stops both scans; step over it so that the loop always ends.
            if (pos == itemEnd && pos < end) pos += CharLength(text, pos);
        }
        add(text.substr(start, itemEnd - start));
    }
}

} // namespace

int SjisCharCount(const std::string& text) {
    int count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
    return count;
}

// Returns the position after the character, ready for the next call. A bad position or a lead byte
// without its second byte raises the fatal error, where the counting and searching functions would
// go on.
int SjisCharAt(const std::string& text, int position, std::string& character) {
    if (position < 0 || static_cast<size_t>(position) >= text.size()) InternalFault(775);
    const size_t i = static_cast<size_t>(position);
    if (IsSjisLeadByte(text[i])) {
        if (i + 1 >= text.size()) InternalFault(781);
        character.assign(text, i, 2);
        return position + 2;
    }
    character.assign(1, text[i]);
    return position + 1;
}

int SjisCharCodeAt(const std::string& text, int position, uint16_t& code) {
    if (position < 0 || static_cast<size_t>(position) >= text.size()) InternalFault(800);
    const size_t i = static_cast<size_t>(position);
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(lead)) {
        if (i + 1 >= text.size()) InternalFault(806);
        // The lead byte goes into the high half: 0x82 0xA0 gives 0x82A0. The casts to unsigned
        // char prevent sign extension of bytes from 0x80 up.
        code = static_cast<uint16_t>(lead << 8 | static_cast<unsigned char>(text[i + 1]));
        return position + 2;
    }
    code = lead;
    return position + 1;
}

// An index past the end gives the last character, so "abc" with 9 gives "c"; a negative one does
// the same, as it matches no index. A lone lead byte met on the way gives an empty string.
std::string SjisCharAtIndex(const std::string& text, int n) {
    std::string last;
    int index = 0;
    for (size_t i = 0; i < text.size();) {
        if (IsSjisLeadByte(text[i]) && i + 1 >= text.size()) return std::string();
        const size_t length = CharLength(text, i);
        last.assign(text, i, length);
        if (index == n) return last;
        ++index;
        i += length;
    }
    return last;
}

std::string SjisLastChar(const std::string& text) {
    // No index reaches this limit in practice, so the scan runs to the end. Going forward is
    // needed to know whether the last byte is a character or a trail byte.
    return SjisCharAtIndex(text, std::numeric_limits<int>::max());
}

// Reverses SjisCharCodeAt. A high byte that is not a lead byte is dropped, leaving one character.
std::string CharCodeToString(uint16_t code) {
    const char high = static_cast<char>(code >> 8);
    const char low = static_cast<char>(code & 0xFF);
    if (IsSjisLeadByte(high)) return std::string{high, low};
    return std::string(1, low);
}

int SjisFindCharFrom(const std::string& text, char c, int start) {
    // A negative start means the beginning here, while SjisFindString answers "not found" for it.
    if (start < 0) start = 0;
    for (size_t i = static_cast<size_t>(start); i < text.size(); i += CharLength(text, i)) {
        if (text[i] == c) return static_cast<int>(i);
    }
    return kSjisNotFound;
}

int SjisFindChar(const std::string& text, char c) { return SjisFindCharFrom(text, c, 0); }

int SjisFindLastChar(const std::string& text, char c) {
    int found = kSjisNotFound;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (text[i] == c) found = static_cast<int>(i);
    }
    return found;
}

int SjisFindString(const std::string& text, const std::string& pattern, int start) {
    if (pattern.empty() || start < 0 || static_cast<size_t>(start) >= text.size()) {
        return kSjisNotFound;
    }
    for (size_t i = static_cast<size_t>(start); i < text.size(); i += CharLength(text, i)) {
        // Compares just at character starts, so a match cannot begin on a trail byte. Near the end
        // the compared piece is shorter than the pattern and thus unequal.
        if (text[i] == pattern[0] && text.compare(i, pattern.size(), pattern) == 0) return static_cast<int>(i);
    }
    return kSjisNotFound;
}

void SjisToLower(std::string& text) {
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        // Only single-byte letters change; a trail byte in the range A to Z belongs to another
        // character and is stepped over.
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
}

std::string SjisToLowerCopy(std::string text) {
    SjisToLower(text);
    return text;
}

void SjisToUpper(std::string& text) {
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
}

int SkipBlanks(const std::string& text, int position) {
    size_t i = position < 0 ? 0 : static_cast<size_t>(position);
    while (size_t length = BlankLength(text, i)) i += length;
    // A position beyond the text is brought back to its end, so the result can be used as an index
    // limit.
    return static_cast<int>(std::min(i, text.size()));
}

int ScanToken(const std::string& text, int position, char separator) {
    size_t i = position < 0 ? 0 : static_cast<size_t>(position);
    // Stops on the separator or blank without consuming it; the caller steps over it.
    while (i < text.size() && text[i] != separator && BlankLength(text, i) == 0) {
        i += CharLength(text, i);
    }
    return static_cast<int>(std::min(i, text.size()));
}

std::vector<std::string> SjisSplit(const std::string& text, char separator) {
    std::vector<std::string> items;
    SplitInto(text, separator, [&](std::string item) { items.push_back(std::move(item)); });
    return items;
}

std::list<std::string> SjisSplitToList(const std::string& text, char separator) {
    std::list<std::string> items;
    SplitInto(text, separator, [&](std::string item) { items.push_back(std::move(item)); });
    return items;
}

std::set<std::string> SjisSplitToSet(const std::string& text, char separator) {
    std::set<std::string> items;
    // Repeated items merge and the order of the text is lost, unlike in the vector and list forms.
    SplitInto(text, separator, [&](std::string item) { items.insert(std::move(item)); });
    return items;
}

// Adds to what the set holds already, so several texts can be gathered in one set.
void SjisSplitChars(const std::string& text, std::set<std::string>& characters) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        characters.insert(text.substr(i, length));
        i += length;
    }
}

// Searches `text` but writes to `out`, so inserted text is not searched again: replacing "a" by
// "aa" ends after one pass.
void SjisReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || from.size() > text.size()) return;
    if (from == text) {
        text = to;
        return;
    }
    std::string out;
    bool replaced = false;
    size_t i = 0;
    while (i < text.size()) {
        if (i + from.size() <= text.size() && text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
            replaced = true;
        } else {
            // Copies a whole character, so the next comparison starts at a character and not at a
            // trail byte.
            const size_t length = CharLength(text, i);
            out.append(text, i, length);
            i += length;
        }
    }
    if (replaced) text = std::move(out);
}

std::string SjisTrim(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    // Trailing blanks are single-byte and never trail bytes (those are >= 0x40).
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

int RoundToInt(double x) {
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(x + 0.5);
    // Just NaN differs from itself. It has to be caught here because both range tests below are
    // false for it and the cast would be undefined.
    if (!(r == r)) return 0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(r);
}

std::string IntToString(int n) { return std::to_string(n); }

namespace {
template <class Unsigned>
bool ParseDigits(const std::string& text, Unsigned& value, bool checked) {
    // "0" alone is accepted, but a longer text starting with "0", such as "007", is refused.
    if (text.empty() || (text.size() >= 2 && text[0] == '0')) return false;
    Unsigned v = 0;
    for (char c : text) {
        if (checked && (c < '0' || c > '9')) return false;
        // Without `checked` each byte counts as its value minus 0x30, so "1A" gives 10 + 17 = 27.
        // The type is unsigned, so a number too large wraps around instead of overflowing.
        v = static_cast<Unsigned>(v * 10u + static_cast<Unsigned>(static_cast<unsigned char>(c) - 0x30u));
    }
    value = v;
    return true;
}
} // namespace

bool ParseDecimal(const std::string& text, int32_t& value) {
    uint32_t v = 0;
    if (!ParseDigits(text, v, false)) return false;
    // Values from 2^31 up come out negative: "4294967295" gives -1.
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseDecimal64(const std::string& text, int64_t& value) {
    uint64_t v = 0;
    if (!ParseDigits(text, v, false)) return false;
    value = static_cast<int64_t>(v);
    return true;
}

bool ParseDecimalChecked(const std::string& text, int32_t& value) {
    uint32_t v = 0;
    if (!ParseDigits(text, v, true)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseDecimalCString(const char* text, int32_t& value) {
    if (!text || !*text) return false;
    uint32_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10u + static_cast<uint32_t>(*p - '0');
    }
    // Leading zeros are refused just for a value other than 0, so "00" gives 0 here although
    // ParseDecimal refuses it.
    if (text[0] == '0' && text[1] != 0 && v != 0) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Takes the digits after the decimal point: "25" gives 2/10 + 5/100 = 0.25. The bytes are not
// checked, so the caller must pass digits alone.
bool ParseFraction(const std::string& digits, double& value) {
    if (digits.empty()) return false;
    double v = 0.0;
    double power = 1.0;
    for (char c : digits) {
        power *= 10.0;
        v += (static_cast<unsigned char>(c) - 0x30) / power;
    }
    value = v;
    return true;
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
    if (size == 0) return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0) buffer[0] = 0;
    // The text ends with 0 even when cut. The result is the length the whole text would have had,
    // so a value of `size` or more tells that it was cut.
    buffer[size - 1] = 0;
    return n;
}

std::string FormatStringV(const char* format, va_list args) {
    char small[512];
    va_list copy;
    // Formatting uses up an argument list, and a long text needs a second pass, so the first one
    // works on a copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof(small)) return std::string(small, static_cast<size_t>(n));
    // One byte more than the text, for the 0 that vsnprintf writes; the resize below takes it off
    // again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatStringV(format, args);
    va_end(args);
    return out;
}

bool StringEqualsChars(const std::string& text, std::initializer_list<char> characters) {
    // The length comes from the list, so a 0 byte in it is compared like any other character.
    return text == std::string(characters);
}

std::string StringFromChars(std::initializer_list<char> characters) { return std::string(characters); }

std::string PrependCString(const char* prefix, const std::string& text) {
    // A null prefix counts as empty, since building a std::string from a null pointer is
    // undefined.
    return std::string(prefix ? prefix : "") + text;
}

std::u32string ToWideString(const std::string& text) {
    const std::string utf8 = Cp932ToUtf8(text);
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The first byte tells the length of the UTF-8 sequence. A stray continuation byte (0x80
        // to 0xBF) counts as one, so the loop still advances.
        const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the text becomes one U+FFFD, and the bytes beyond the
        // end are not read.
        if (i + length > utf8.size()) {
            out += U'\xFFFD';
            break;
        }
        // The shift leaves the payload bits of the first byte, four for a length of 3. E3 81 82
        // gives 3, then 3 << 6 | 1, then that << 6 | 2, which is 0x3042.
        char32_t c = length == 1 ? b : (b & (0x7F >> length));
        for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

std::string ToNarrowString(const std::u32string& wide) {
    std::string utf8;
    for (char32_t c : wide) {
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form. With them replaced, four
        // bytes are enough for the last branch.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'?';
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return Utf8ToCp932(utf8);
}
