// Voice names joined to a plain voice folder as they stand, against the
// same names resolved, checked and made relative one by one: random voice
// folders and names (climbs, roots, drives, empty and dot components, "/"
// and "\", double-byte characters whose trail byte is "\") under a plain
// and an unnormalized base compile to the same pages and the same boxes.
#include "game/adventure/compiler/AdvCompileTestSupport.h"

#include "core/BaseFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// A name of one to three pieces, plain most of the time.
std::string RandomVoiceName(std::mt19937& random) {
    static const char* const pieces[] = {"a",  "v01", "\x83\x5C", "\x95\x5C\x94\x5C", "x.ogg", "a/b", "a\\\\b",
                                         "..", ".",   "",         "c:x",              "/x",    "\\\\x", "a//b",
                                         "x/", "_9",  "\xB1",     "[id]"};
    static const char* const plain[] = {"a", "v01", "\x83\x5C", "x.ogg", "a/b", "_9", "\xB1"};
    std::string name;
    const int count = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < count; ++i) {
        if (i > 0) name += random() % 2 ? "/" : "\\\\";
        name += random() % 3 ? PickOf(random, plain) : PickOf(random, pieces);
    }
    return name;
}

std::vector<std::string> RandomVoiceStory(std::mt19937& random) {
    static const char* const folders[] = {"Voice", "Voice/", "v/w", "\x83\x5C", "a/../Voice", "./v", "..", "",
                                          "/abs",  "c:/x",   "v//w", "Voice\\\\", "\x83\x5C/\x95\x5C"};
    std::vector<std::string> lines;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
        switch (random() % 6) {
        case 0: lines.push_back(std::string("#base_path_voice \"") + PickOf(random, folders) + "\""); break;
        case 1:
            lines.insert(lines.end(), {"@message id=\"hero\", voice=\"" + RandomVoiceName(random) + "\"", "Hi", "\\"});
            break;
        case 2:
            lines.insert(lines.end(), {"@message id=\"hero,guide\", voice=\"Auto," + RandomVoiceName(random) +
                                           "\", voice_template=\"" + RandomVoiceName(random) + "_[char(3)]\"",
                                       "Hi", "\\"});
            break;
        case 3:
            lines.insert(lines.end(),
                         {"@text id=\"guide\", voice=\"Auto\", voice_template=\"" + RandomVoiceName(random) + "\"", "Hi", "\\"});
            break;
        case 4:
            lines.insert(lines.end(), {"@balloon id=\"hero\", voice=\"" + RandomVoiceName(random) + "\"", "Hi", "\\"});
            break;
        default: lines.push_back("@wait time=1"); break;
        }
    }
    return lines;
}
} // namespace

TEST_F(CAdvCompileTest, VoiceNamesJoinAsTheFullResolutionGivesThem) {
    std::mt19937 random(23);
    const std::string base = GetBaseFolder();
    ASSERT_FALSE(base.empty());
    // The same folder written with a "." component: not normalized, so
    // every name takes the long way there.
    const std::string unnormalized = base + ".\\";
    CCompileTally tally;
    for (int round = 0; round < 400; ++round) {
        SetBaseFolder(round % 4 == 3 ? unnormalized : base);
        const std::string text = JoinLines(RandomVoiceStory(random));
        const std::string joined = OutcomeWith(SetAdvVoiceNameJoin, true, text);
        const std::string resolved = OutcomeWith(SetAdvVoiceNameJoin, false, text);
        SetBaseFolder(base);
        ASSERT_EQ(joined, resolved) << round;
        tally.Count(joined);
    }
    // Both the pages and the boxes were compared often enough to mean much.
    EXPECT_GT(tally.compiled, 100);
    EXPECT_GT(tally.failed, 20);
}
