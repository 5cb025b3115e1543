#pragma once
#include <string>
#include <string_view>

// Text crosses the platform boundary here: the engine keeps CP932 bytes,
// the operating system and SDL speak UTF-8.

// True for the first byte of a Shift-JIS (CP932) double-byte character;
// the byte after it belongs to the character, even when it is 0x5C ("\\").
// The program's only such test: every scan of engine text uses it.
constexpr bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool IsSjisLeadByte(char c) { return IsSjisLeadByte(static_cast<unsigned char>(c)); }

// Converts CP932 bytes to UTF-8. Bytes that have no mapping become U+FFFD,
// so a damaged name still yields a usable (if odd) text.
std::string Cp932ToUtf8(std::string_view cp932);

// Converts UTF-8 to CP932. Characters without a CP932 form become "?".
std::string Utf8ToCp932(std::string_view utf8);
// The same, but false when `utf8` is not valid UTF-8 or holds a character
// without a CP932 form (`cp932` then holds the "?" spelling).
bool TryUtf8ToCp932(std::string_view utf8, std::string& cp932);
