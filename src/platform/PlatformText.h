#pragma once
#include <string>
#include <string_view>

// Text crosses the platform boundary here: the engine keeps CP932 bytes,
// the operating system and SDL speak UTF-8.

// Converts CP932 bytes to UTF-8. Bytes that have no mapping become U+FFFD,
// so a damaged name still yields a usable (if odd) text.
std::string Cp932ToUtf8(std::string_view cp932);

// Converts UTF-8 to CP932. Characters without a CP932 form become "?".
std::string Utf8ToCp932(std::string_view utf8);
