/*
 * Checks the string helpers for CP932 text, where a character takes one or two bytes and the
 * second may equal an ASCII character such as a backslash. Searching, splitting, replacing and
 * case changes must therefore step by whole characters, while positions are still counted in
 * bytes. Number parsing, rounding, formatting and conversion to wide text are covered as well. Bad
 * positions raise an internal fault, which the tests catch through a scripted message box.
 */
#include "core/CException.h"
#include "core/SjisString.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
// "表" is 0x95 0x5C in CP932: its trail byte is "\".
const std::string kSjisHyou = "\x95\x5C";
} // namespace

TEST(SjisString, TrailBytesAreNeverMatched) {
    const std::string text = kSjisHyou + "a\\b";
    // The bytes are 95 5C 61 5C 62: the 5C at 1 belongs to the first character, so the real
    // backslash is at 3.
    EXPECT_EQ(SjisFindChar(text, '\\'), 3);
    EXPECT_EQ(SjisFindChar(text, 'a'), 2);
    EXPECT_EQ(SjisFindLastChar(kSjisHyou + kSjisHyou, '\\'), kSjisNotFound);
    EXPECT_EQ(SjisFindCharFrom(text, '\\', 4), kSjisNotFound);
    EXPECT_EQ(SjisFindString(kSjisHyou + "\\x", "\\x"), 2);
    // A plain byte search would answer 1, in the middle of the double-byte character.
    EXPECT_EQ(SjisFindString("\x81\x40\x40", "\x40"), 2); // not the trail of 0x81 0x40
    // Unlike std::string::find, an empty search text is never found.
    EXPECT_EQ(SjisFindString("abc", ""), kSjisNotFound);
    EXPECT_EQ(SjisFindString("abc", "c", 3), kSjisNotFound);
    EXPECT_EQ(SjisCharCount(kSjisHyou + "ab"), 3);
}

TEST(SjisString, CharacterAccess) {
    const std::string text = "a" + kSjisHyou + "b";
    std::string c;
    // The return value is the position after the character: 1 plus its two bytes is 3, ready for
    // the next call.
    EXPECT_EQ(SjisCharAt(text, 1, c), 3);
    EXPECT_EQ(c, kSjisHyou);
    uint16_t code = 0;
    EXPECT_EQ(SjisCharCodeAt(text, 1, code), 3);
    EXPECT_EQ(code, 0x955C);
    EXPECT_EQ(SjisCharAtIndex(text, 1), kSjisHyou);
    // An index past the end gives the last character, and an empty text gives an empty result.
    EXPECT_EQ(SjisCharAtIndex(text, 9), "b");
    EXPECT_EQ(SjisCharAtIndex("", 0), "");
    EXPECT_EQ(SjisLastChar("ab" + kSjisHyou), kSjisHyou);
    // A lead byte with no trail byte after it does not count as a character.
    EXPECT_EQ(SjisLastChar("ab\x95"), "");
    EXPECT_EQ(CharCodeToString(0x8140), "\x81\x40");
    EXPECT_EQ(CharCodeToString(0x0041), "A");
}

TEST(SjisString, BadPositionIsAnInternalFault) {
    CMessageBoxScript boxes;
    std::string c;
    EXPECT_THROW(SjisCharAt("ab", 2, c), CException_Abort);
    // Position 1 is inside the text, but the lead byte there lacks its trail byte, so this is a
    // fault just like a position at the end or below zero.
    EXPECT_THROW(SjisCharAt("a\x95", 1, c), CException_Abort);
    uint16_t code = 0;
    EXPECT_THROW(SjisCharCodeAt("a", -1, code), CException_Abort);
    // One box for each of the three faults; index 1 below is the one from the cut-off character.
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_NE(boxes.Shown()[1].text.find("-10246-781 "), std::string::npos);
}

TEST(SjisString, CaseLeavesDoubleByteCharactersAlone) {
    // 0x82 0x60 is full-width "Ａ": its trail byte is "`", not a letter, but
    // 0x83 0x41 has the trail byte "A".
    std::string text = "AbZ\x83\x41";
    SjisToLower(text);
    EXPECT_EQ(text, "abz\x83\x41");
    SjisToUpper(text);
    EXPECT_EQ(text, "ABZ\x83\x41");
}

TEST(SjisString, Split) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    // Items are trimmed at both ends. Empty items at the start or in the middle are kept, but one
    // after a final comma is dropped. The pair 0x0C 0x0D is trimmed as an end. One literal is
    // written in two parts because "\x0Cb" would be read as a single hex escape.
    const Case cases[] = {
        {" a b , , c ", {"a b", "", "c"}},
        {"", {}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {"\ta\x0C\x0D,b", {"a", "b"}},
        {"a\x0C" "b,c", {"a\x0C" "b", "c"}}, // a lone 0x0C is part of the item
        {kSjisHyou + "," + kSjisHyou, {kSjisHyou, kSjisHyou}},
        {"x\x0C", {"x\x0C"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SjisSplit(c.text, ','), c.want) << c.text;
    // The set merges the repeated "b" and the list keeps it, hence 2 against 3.
    EXPECT_EQ(SjisSplitToSet("b,a,b", ',').size(), 2u);
    EXPECT_EQ(SjisSplitToList("b,a,b", ',').size(), 3u);
    std::set<std::string> chars;
    SjisSplitChars("a" + kSjisHyou + "a", chars);
    EXPECT_EQ(chars, (std::set<std::string>{"a", kSjisHyou}));
    EXPECT_EQ(JoinStrings(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(JoinStrings(std::vector<std::string>{}, ","), "");
}

TEST(SjisString, ReplaceAll) {
    struct Case {
        std::string text, from, to, want;
    };
    // The scan runs from the left and goes on after the inserted text: "aaa" gives "b" plus the
    // leftover "a", and replacing "abc" by itself ends. An empty search text changes nothing.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"abc", "abc", "abc", "abc"},
        {"abc", "abc", "", ""},
        {"abc", "", "x", "abc"},
        {"ab", "abc", "x", "ab"},
        {kSjisHyou + "\\", "\\", "/", kSjisHyou + "/"}, // the trail byte stays
        {"a.b.c", ".", "::", "a::b::c"},
    };
    // Taken by value, because SjisReplaceAll changes its text in place.
    for (Case c : cases) {
        SjisReplaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.want) << c.from;
    }
    EXPECT_EQ(SjisTrim(" \t a b \r\n"), "a b");
}

TEST(SjisString, ParseDecimal) {
    int32_t v = -1;
    // A leading zero is refused unless the number is just "0".
    EXPECT_FALSE(ParseDecimal("007", v));
    EXPECT_FALSE(ParseDecimal("", v));
    EXPECT_TRUE(ParseDecimal("0", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(ParseDecimal("2147483647", v));
    EXPECT_EQ(v, INT32_MAX);
    // Long runs wrap modulo 2^32 instead of overflowing.
    EXPECT_TRUE(ParseDecimal("2147483648", v));
    // 2147483648 is 2^31, which as a signed 32-bit value is the minimum; 4294967296 is 2^32 and
    // wraps to 0.
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(ParseDecimal("4294967296", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(ParseDecimal("99999999999999999999", v));
    EXPECT_EQ(static_cast<uint32_t>(v), 0x630FFFFFu); // 99999999999999999999 mod 2^32
    int64_t v64 = 0;
    EXPECT_TRUE(ParseDecimal64("9223372036854775808", v64));
    EXPECT_EQ(v64, INT64_MIN);
    EXPECT_FALSE(ParseDecimalChecked("12a", v));
    EXPECT_TRUE(ParseDecimalChecked("12", v));
    EXPECT_EQ(v, 12);

    // Zeros alone are accepted here, but a zero before another digit is not.
    EXPECT_TRUE(ParseDecimalCString("00", v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(ParseDecimalCString("07", v));
    EXPECT_FALSE(ParseDecimalCString("", v));
    EXPECT_FALSE(ParseDecimalCString("1-", v));

    double f = 0;
    EXPECT_FALSE(ParseFraction("", f));
    EXPECT_TRUE(ParseFraction("25", f));
    // The digits are read as those after a decimal point: "25" is 25 / 100.
    EXPECT_DOUBLE_EQ(f, 0.25);
}

TEST(SjisString, NumbersAndFormatting) {
    EXPECT_EQ(RoundToInt(2.5), 3);
    // Halves go up, not away from zero, so -2.5 becomes -2. Values beyond the int range are
    // clamped.
    EXPECT_EQ(RoundToInt(-2.5), -2);
    EXPECT_EQ(RoundToInt(1e300), INT_MAX);
    EXPECT_EQ(IntToString(-42), "-42");

    // No fixed-size cut: a long result comes back whole.
    const std::string longText(10000, 'x');
    EXPECT_EQ(FormatString("%s!", longText.c_str()).size(), 10001u);
    EXPECT_EQ(FormatString("%d-%s", 7, "a"), "7-a");

    char small[4];
    // Four bytes hold three characters and the terminator. The return value is the uncut length 6,
    // so a result not below the buffer size means the text was cut.
    EXPECT_EQ(FormatToBuffer(small, sizeof(small), "%s", "abcdef"), 6);
    EXPECT_STREQ(small, "abc");

    EXPECT_TRUE(StringEqualsChars(".dat", {'.', 'd', 'a', 't'}));
    EXPECT_FALSE(StringEqualsChars(".da", {'.', 'd', 'a', 't'}));
    EXPECT_EQ(StringFromChars({'a', 'b'}), "ab");
    EXPECT_EQ(PrependCString("x", "y"), "xy");
}

TEST(SjisString, WideConversionRoundTrips) {
    const std::string text = "A" + kSjisHyou + "\x82\xA0"; // A, 表, あ
    // Five bytes become three code points, and converting back must restore the same bytes.
    EXPECT_EQ(ToWideString(text), U"A\u8868\u3042");
    EXPECT_EQ(ToNarrowString(ToWideString(text)), text);
}
