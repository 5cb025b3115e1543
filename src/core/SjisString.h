#pragma once
#include "platform/PlatformText.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

// Shift-JIS text in standard strings. A byte 0x81..0x9F or 0xE0..0xFC leads a
// two-byte character; every other byte is a character by itself. Positions
// are byte offsets, -1 meaning "not found"; scans never stop inside a
// double-byte character, so a trail byte such as 0x5C is never taken for "\".

constexpr int kSjisNotFound = -1;

// IsSjisLeadByte (platform/PlatformText.h) tells the lead bytes.

// Number of characters; a lone lead byte at the end counts as one.
int SjisCharCount(const std::string& text);

// Copies the character at `position` (one or two bytes) into `character` and
// returns the position after it. A position at or beyond the end, or a lead
// byte as the last byte, is an internal fault (fatal box).
int SjisCharAt(const std::string& text, int position, std::string& character);

// As SjisCharAt, giving the 16-bit character code (lead * 256 + trail).
int SjisCharCodeAt(const std::string& text, int position, uint16_t& code);

// The n-th character (from 0); past the end the last one. Empty for an empty
// text or when the scan meets a lone lead byte at the end.
std::string SjisCharAtIndex(const std::string& text, int n);

// The last character; empty for an empty text or a lone lead byte at the end.
std::string SjisLastChar(const std::string& text);

// Two bytes (high, low) when the high byte leads a character, else the low byte.
std::string CharCodeToString(uint16_t code);

// Positions of the single-byte character `c`; trail bytes never match.
int SjisFindChar(const std::string& text, char c);
int SjisFindCharFrom(const std::string& text, char c, int start);
int SjisFindLastChar(const std::string& text, char c);

// First character boundary at or after `start` where `pattern` follows; -1
// for an empty pattern or a start at or beyond the end.
int SjisFindString(const std::string& text, const std::string& pattern, int start = 0);

// Lower-cases A..Z in place; double-byte characters are left alone.
void SjisToLower(std::string& text);
std::string SjisToLowerCopy(std::string text);
// Upper-cases a..z in place; double-byte characters are left alone.
void SjisToUpper(std::string& text);

// Blanks are space, tab and the pair 0x0C 0x0D (one blank).
int SkipBlanks(const std::string& text, int position);
// First position at or after `position` holding a blank or the separator.
int ScanToken(const std::string& text, int position, char separator);

// Items between separators, trimmed of blanks; blanks inside an item stay.
// An empty item before a separator is kept; a separator at the very end adds
// no empty item after it. An empty text gives no items.
std::vector<std::string> SjisSplit(const std::string& text, char separator);
std::list<std::string> SjisSplitToList(const std::string& text, char separator);
std::set<std::string> SjisSplitToSet(const std::string& text, char separator);

// Inserts every character (one or two bytes) of the text into the set.
void SjisSplitChars(const std::string& text, std::set<std::string>& characters);

template <class Container>
std::string JoinStrings(const Container& items, const std::string& separator) {
    std::string out;
    bool first = true;
    for (const std::string& item : items) {
        if (!first) out += separator;
        out += item;
        first = false;
    }
    return out;
}

// Replaces every occurrence of `from` (found on character boundaries, left
// to right, not overlapping) by `to`, in place.
void SjisReplaceAll(std::string& text, const std::string& from, const std::string& to);

// Removes blanks (space, tab, CR, LF) from both ends.
std::string SjisTrim(const std::string& text);

// floor(x + 0.5), saturated to the int range (NaN gives 0).
int RoundToInt(double x);
std::string IntToString(int n);

// Decimal parsing of digit runs the tokenizer already recognised. False for
// an empty text or a text of two or more characters starting with "0". Long
// runs wrap modulo 2^32 (2^64 for the 64-bit form): the value is computed in
// unsigned arithmetic, so no signed overflow can occur, and the 32-bit result
// is the same two's-complement value the engine has always produced.
bool ParseDecimal(const std::string& text, int32_t& value);
bool ParseDecimal64(const std::string& text, int64_t& value);
// As ParseDecimal, but false as soon as a byte is not 0..9.
bool ParseDecimalChecked(const std::string& text, int32_t& value);
// Zero-terminated text: false when empty or not all digits, or when a leading
// "0" is followed by digits giving a value above 0 ("00" is 0 and true).
bool ParseDecimalCString(const char* text, int32_t& value);
// The digits after a decimal point: sum of digit_i / 10^i.
bool ParseFraction(const std::string& digits, double& value);

// Bounded formatting: the buffer always ends up terminated (possibly cut).
// Returns what vsnprintf returned.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// printf-style formatting into a string of whatever length the result has.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// True when the text consists exactly of the given characters.
bool StringEqualsChars(const std::string& text, std::initializer_list<char> characters);
std::string StringFromChars(std::initializer_list<char> characters);
std::string PrependCString(const char* prefix, const std::string& text);

// CP932 text as UTF-32 code points and back (through the platform's CP932
// tables). Characters without a form become U+FFFD or "?".
std::u32string ToWideString(const std::string& text);
std::string ToNarrowString(const std::u32string& wide);
