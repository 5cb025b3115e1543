// Random scripts of the grammar: segments, labels and jumps hold their rules,
// and a compile gives the same pages every time.
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "decor/steps/LabelSteps.h"

#include <gtest/gtest.h>

#include <random>

namespace {
std::vector<std::string> RandomScript(std::mt19937& random) {
    std::vector<std::string> lines;
    int pages = 0, labels = 0;
    std::vector<std::string> pageLabels;
    auto closeJumps = [&] {
        // Jumps only to labels of the page in hand.
        if (!pageLabels.empty() && random() % 2) lines.push_back("@jump to=\"" + pageLabels[random() % pageLabels.size()] + "\"");
    };
    const int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
        switch (random() % 9) {
        case 0:
            pageLabels.push_back("L" + std::to_string(labels++));
            lines.push_back("*" + pageLabels.back());
            break;
        case 1: lines.push_back("@wait time=" + std::to_string(random() % 100)); break;
        case 2: lines.insert(lines.end(), {"@text id=\"hero\"", "words ソ表能", "\\"}); break;
        case 3:
            closeJumps();
            lines.push_back(":page \"P" + std::to_string(pages++) + "\"");
            pageLabels.clear();
            break;
        case 4:
            // Cases go to labels of the page in hand, as jumps do.
            if (pageLabels.empty()) break;
            lines.insert(lines.end(), {"@select", "-case to=\"" + pageLabels[random() % pageLabels.size()] + "\", text=\"a\"",
                                       "-case to=\"" + pageLabels[random() % pageLabels.size()] + "\", text=\"b\""});
            break;
        case 5: lines.insert(lines.end(), {"@flip", "-back obj=\"Sky\"", "-message id=\"guide\"", "hi", "\\"}); break;
        case 6: lines.insert(lines.end(), {"@action", "-move name=\"a\", x=4", "-wait name=\"a\""}); break;
        case 7: lines.push_back("@finish"); break;
        default: lines.push_back("// a comment line"); break;
        }
    }
    closeJumps();
    return lines;
}

// The page's markers pair up, start then end, each pair carrying the page
// and one number, the numbers 0, 1, … each once (a select's branches are
// numbered before the segment that leads to them, so the order of numbers
// is not the order of the page); jumps stay in the page.
::testing::AssertionResult SegmentsHold(const CCodeBlock& page, const std::string& name) {
    std::vector<bool> seen;
    int32_t open = -1;
    for (int32_t i = 0; i < page.GetInstructionCount(); ++i) {
        const CCodeNode* node = page.GetInstruction(i)->GetNode();
        if (const auto* start = dynamic_cast<const CAdvPageStart*>(node)) {
            if (open >= 0 || start->GetPage() != name || start->GetSegment() < 0)
                return ::testing::AssertionFailure() << "start at " << i << " of " << name;
            open = start->GetSegment();
        } else if (const auto* end = dynamic_cast<const CAdvPageEnd*>(node)) {
            if (end->GetSegment() != open || end->GetPage() != name)
                return ::testing::AssertionFailure() << "end at " << i << " of " << name;
            if (seen.size() <= static_cast<size_t>(open)) seen.resize(static_cast<size_t>(open) + 1);
            if (seen[static_cast<size_t>(open)]) return ::testing::AssertionFailure() << "segment " << open << " twice in " << name;
            seen[static_cast<size_t>(open)] = true;
            open = -1;
        } else if (const auto* jump = dynamic_cast<const CLabelJumpStep*>(node)) {
            if (!jump->GetLabel().empty() && page.FindLabel(jump->GetLabel()) < 0)
                return ::testing::AssertionFailure() << "jump to " << jump->GetLabel() << " outside " << name;
        }
    }
    if (open >= 0) return ::testing::AssertionFailure() << name << " ends inside a segment";
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i]) return ::testing::AssertionFailure() << "segment " << i << " missing in " << name;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(CAdvCompileTest, RandomScriptsKeepSegmentsAndRecompileAlike) {
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        const std::vector<std::string> lines = RandomScript(random);
        Compile(lines);
        const std::string first = DumpAdvProgram(*m_program);
        for (const auto& [name, page] : m_program->GlobalClass().Methods()) {
            EXPECT_TRUE(SegmentsHold(*page, name)) << round;
            // A label stands right after its segment's end marker.
            const CCodeBlock& block = *page;
            for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
                if (dynamic_cast<const CAdvLabel*>(block.GetInstruction(i)->GetNode())) {
                    EXPECT_NE(dynamic_cast<const CAdvPageEnd*>(block.GetInstruction(i - 1)->GetNode()), nullptr);
                }
            }
        }
        Compile(lines);
        EXPECT_EQ(DumpAdvProgram(*m_program), first) << round;
    }
}
