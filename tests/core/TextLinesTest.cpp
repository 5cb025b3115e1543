#include "core/SjisString.h"
#include "core/TextLines.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {
// "表" and "ソ" end in the trail byte 0x5C in CP932.
const std::string kLinesHyou = "\x95\x5C";
const std::string kSo = "\x83\x5C";
} // namespace

TEST(TextLines, SplitLines) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\n", {"a", ""}},
        {"\n", {"", ""}},
        {"\n\na", {"", "", "a"}},
        {"a\r\nb", {"a\r", "b"}}, // CR stays with its line
        {kLinesHyou + "\n" + kSo, {kLinesHyou, kSo}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.want) << c.text;
}

TEST(TextLines, RandomTextsJoinBack) {
    // Letters, LF, CR and double-byte characters at random: no line holds a
    // LF, and the lines joined with LF give the text back.
    std::mt19937 random(46);
    const std::string pieces[] = {"a", "\n", "\r", kLinesHyou, kSo, " "};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        const std::vector<std::string> lines = SplitLines(text);
        size_t breaks = 0;
        for (char c : text) breaks += c == '\n';
        EXPECT_EQ(lines.size(), breaks + 1) << text;
        for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(JoinStrings(lines, "\n"), text);
    }
}
