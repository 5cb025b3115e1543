// Choices whose cases are read first and appended where they stay, against
// the same choices built case by case in blocks of their own: random pages
// of choices (none to many cases, held faces, conditions, blank and comment
// lines among the cases, bad case lines, labels missing, segments numbered
// from a declared version on) give the same pages, the same sources for
// every instruction and the same boxes either way.
#include "game/adventure/compiler/AdvCompileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
std::string RandomCaseLine(std::mt19937& random) {
    static const char* const labels[] = {"L0", "L1", "L2", ""};
    static const char* const conditions[] = {"true", "false", "1 == 1", "1", "(", "1 +"};
    static const char* const faults[] = {"-case to=\"L0\", text=\"a\" x", "-cases to=\"L0\"", "-case to=L0",
                                         "-case colour=\"red\"", "- case to=\"L1\"", "-", "@wait time=1"};
    if (random() % 25 == 0) return PickOf(random, faults);
    std::string line = "-case";
    const char* const separator[] = {" ", "\t", "  "};
    line += PickOf(random, separator);
    std::vector<std::string> arguments;
    if (random() % 8) arguments.push_back(std::string("to=\"") + (random() % 40 ? PickOf(random, labels) : "Nowhere") + "\"");
    if (random() % 4) arguments.push_back("text=\"choice " + std::to_string(random() % 100) + " ソ表\"");
    if (random() % 8 == 0) arguments.push_back(std::string("valid=\"") + PickOf(random, conditions) + "\"");
    std::shuffle(arguments.begin(), arguments.end(), random);
    for (size_t i = 0; i < arguments.size(); ++i) line += (i ? ", " : "") + arguments[i];
    return line;
}

std::string RandomSelectStory(std::mt19937& random) {
    std::vector<std::string> lines;
    if (random() % 4 == 0) lines.push_back("#script_version " + std::to_string(100 + random() % 30));
    const int count = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
        switch (random() % 6) {
        case 0: lines.insert(lines.end(), {"@message id=\"hero\", face=\"Smile\"", "Which?", "\\"}); break;
        case 1: lines.insert(lines.end(), {"@text id=\"guide\"", "So.", "\\"}); break;
        case 2:
            // Each page ends with the labels its cases go to.
            lines.insert(lines.end(), {"*L0", "*L1", "*L2", ":page \"P" + std::to_string(i) + "\""});
            break;
        case 3: lines.push_back("@wait time=" + std::to_string(random() % 50)); break;
        default: {
            lines.push_back(random() % 10 ? "@select" : "@select x=1");
            const int cases = static_cast<int>(random() % 7);
            for (int c = 0; c < cases; ++c) {
                if (random() % 6 == 0) lines.push_back(random() % 2 ? "" : "// between the cases");
                lines.push_back(RandomCaseLine(random));
            }
            break;
        }
        }
    }
    lines.insert(lines.end(), {"*L0", "*L1", "*L2"});
    return JoinLines(lines);
}
} // namespace

TEST_F(CAdvCompileTest, ChoicesAppendedInPlaceMatchChoicesBuiltInBlocks) {
    std::mt19937 random(47);
    const CCompileTally tally = CompareWays(SetAdvDirectSelect, 500, [&] { return RandomSelectStory(random); });
    EXPECT_GT(tally.compiled, 180);
    EXPECT_GT(tally.failed, 150);
}
