// Message text lines found by searching for their CR LF against the same
// lines read by the lexer a character at a time: random texts (lead bytes
// right before a CR or a "/", lone CRs, comments of both kinds, blanks,
// double-byte characters, lines that end the file without a line end) give
// the same pages and the same boxes either way.
#include "game/adventure/compiler/AdvCompileTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A text line of random pieces; a lead byte may end it, so that the CR
// after it is that byte's second one.
std::string RandomTextLine(std::mt19937& random) {
    static const char* const plain[] = {"words", " ",  "\t",     "\x83\x5C", "\x83\x83", "//",   "/",  "\x83/", "\x83//",
                                        "/*c*/", "\r", "x\ry",  "ソ",      "表",       "<BR>", "\x83", "\xE0\x40"};
    // Pieces that may stop the text or end it with a fault where they stand.
    static const char* const risky[] = {"@", "-", "*", "\\", "/*", "*/", "\x83\r"};
    std::string line;
    const int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) line += random() % 8 ? PickOf(random, plain) : PickOf(random, risky);
    return line;
}

std::string RandomTextStory(std::mt19937& random) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) {
        text += random() % 2 ? "@message id=\"hero\"\r\n" : "@text id=\"guide\"\r\n";
        const int lines = random() % 8 ? 1 + static_cast<int>(random() % 3) : 0;
        for (int l = 0; l < lines; ++l) text += RandomTextLine(random) + "\r\n";
        if (random() % 10 != 0) text += "\\\r\n";
    }
    // The file's last line may end without its line end.
    if (random() % 4 == 0) text += RandomTextLine(random);
    return text;
}
} // namespace

TEST_F(CAdvCompileTest, TextLinesFoundByTheirLineEndReadAsTheLexerReadsThem) {
    std::mt19937 random(31);
    const CCompileTally tally = CompareWays(SetAdvTextLineScan, 600, [&] { return RandomTextStory(random); });
    EXPECT_GT(tally.compiled, 100);
    EXPECT_GT(tally.failed, 30);
}
