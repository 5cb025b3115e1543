// Argument lists kept per depth of lines and refilled line after line,
// their texts handed on to the next line's values, against a list of its
// own for every line: random stories whose lines carry texts of every
// length, nested block and case lines, base arguments and constants that
// share their values into lines, user instructions that copy a line's
// arguments into their call, and faults among them give the same pages,
// sources and boxes either way.
#include "game/adventure/compiler/AdvCompileTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A text of 0 to 40 bytes, CP932 double-byte characters among them, so a
// kept block is refilled both shorter and longer than it was.
std::string RandomText(std::mt19937& random) {
    static const char* const pieces[] = {"a", "wind", " ", "\x83\x5C", "\x95\x5C", "stones ", "0", "-"};
    std::string text;
    const size_t length = random() % 41;
    while (text.size() < length) text += PickOf(random, pieces);
    return text;
}

std::string Quoted(std::mt19937& random) { return "\"" + RandomText(random) + "\""; }

std::string RandomArgumentStory(std::mt19937& random) {
    std::vector<std::string> lines;
    if (random() % 3 == 0) lines.push_back("#base_instruction @log_text text=" + Quoted(random));
    if (random() % 3 == 0) lines.push_back("#define_constant @log_text text={\"short\"=" + Quoted(random) + "}");
    if (random() % 3 == 0) lines.push_back("#base_instruction -wait name=" + Quoted(random));
    const int count = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
        switch (random() % 10) {
        case 0:
            lines.insert(lines.end(), {"@message id=\"hero\", voice=\"Auto\", voice_template=\"v/" + RandomText(random) +
                                           "[id]_[char(4)]\"",
                                       "Words.", "\\"});
            break;
        case 1: lines.push_back("@log_text id=\"hero\", text=" + Quoted(random)); break;
        case 2: lines.push_back(random() % 2 ? "@log_text id=\"guide\"" : "@log_text id=\"hero\", text=\"short\""); break;
        case 3: lines.push_back("@shake power=" + Quoted(random) + ", mark=" + Quoted(random)); break;
        case 4:
            lines.insert(lines.end(), {"@action", "-char id=\"hero\", x=\"L\", time=" + std::to_string(random() % 500),
                                       "-wait name=" + Quoted(random), random() % 2 ? "-wait" : "-glow tint=" + Quoted(random)});
            break;
        case 5:
            lines.insert(lines.end(), {"@flip time=" + std::to_string(random() % 900), "-back obj=\"Ruins\"",
                                       "-message id=\"guide\"", "Look.", "\\"});
            break;
        case 6:
            lines.insert(lines.end(), {"@select", "-case to=\"L0\", text=" + Quoted(random),
                                       "-case to=\"L0\", text=" + Quoted(random) + ", valid=\"true\""});
            break;
        case 7: lines.insert(lines.end(), {"@balloon id=\"guide\", shape=\"Auto\"", "Here!", "\\"}); break;
        case 8: lines.push_back("@bgm sound=\"Theme\", volume=" + std::to_string(random() % 100) + "%"); break;
        default: {
            // Faults: a text cut short, a text where a number goes, a name no
            // keyword takes.
            static const char* const faults[] = {"@log_text id=\"hero\", text=\"open", "@wait time=\"soon\"",
                                                 "@log_text id=\"hero\", words=\"x\"", "@wait time=5"};
            lines.push_back(random() % 4 ? "@wait time=" + std::to_string(random() % 99) : PickOf(random, faults));
            break;
        }
        }
    }
    lines.push_back("*L0");
    return JoinLines(lines);
}
} // namespace

TEST_F(CAdvCompileTest, ArgumentListsKeptFromLineToLineMatchAListPerLine) {
    WriteScript("ZELSysGame\\Script\\Instruction.txt",
                {"#define_instruction \"Effects.txt\", @shake, call, @Shake(power=1)",
                 "#define_instruction \"Effects.txt\", @action-glow, thread, @Glow(time=100)"});
    WriteScript("ZELSysGame\\Script\\Effects.txt", {});
    std::mt19937 random(29);
    const CCompileTally tally = CompareWays(SetAdvLineArgumentReuse, 300, [&] { return RandomArgumentStory(random); });
    // Both ways were met often enough for the comparison to mean much.
    EXPECT_GT(tally.compiled, 80);
    EXPECT_GT(tally.failed, 80);
}
