// Choices: the layout of a select of any size, and their numbers.
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/ControlFlowNodes.h"

#include <gtest/gtest.h>

namespace {
// Collects the nodes of type T, or of a type derived from it, in instruction order, each with its
// index on the page. The pointers are borrowed from the page's nodes, so use the result before the
// next Compile.
template <class T>
std::vector<std::pair<int32_t, const T*>> Find(const CCodeBlock& page) {
    std::vector<std::pair<int32_t, const T*>> out;
    for (int32_t i = 0; i < page.GetInstructionCount(); ++i)
        if (const auto* node = dynamic_cast<const T*>(page.GetInstruction(i)->GetNode())) out.emplace_back(i, node);
    return out;
}
} // namespace

// Every choice's branch begins with its "SelectEnd" hook and select item, and
// every jump after a branch lands just past the last one.
TEST_F(CAdvCompileTest, SelectLayoutForOneToFiftyCases) {
    // One case is the smallest layout, with no jump past other branches. Larger sizes show that
    // the distances grow evenly with the number of cases.
    for (int n = 1; n <= 50; ++n) {
        std::vector<std::string> lines = {"@select"};
        for (int i = 0; i < n; ++i) lines.push_back("-case to=\"L" + std::to_string(i) + "\", text=\"Choice\"");
        for (int i = 0; i < n; ++i) lines.push_back("*L" + std::to_string(i));
        Compile(lines);
        const CCodeBlock& main = Page("Main");
        const auto selects = Find<CAdvSelect>(main);
        const auto waits = Find<CSelectWait>(main);
        ASSERT_EQ(selects.size(), 1u);
        ASSERT_EQ(waits.size(), 1u);
        const int32_t waitIndex = waits[0].first;
        // The wait must directly follow the select, since the offset checks below count on the two
        // being one instruction apart.
        ASSERT_EQ(waitIndex, selects[0].first + 1);
        const auto& choices = selects[0].second->GetChoices();
        const auto& offsets = waits[0].second->GetChoices();
        ASSERT_EQ(choices.size(), static_cast<size_t>(n));
        ASSERT_EQ(offsets.size(), static_cast<size_t>(n));
        const auto items = Find<CAdvSelectItem>(main);
        ASSERT_EQ(items.size(), static_cast<size_t>(n));
        // The last branch has no jump past the rest, so three steps on from its item is the first
        // instruction after the whole select.
        const int32_t end = items.back().first + 3; // item, end marker, jump
        for (int i = 0; i < n; ++i) {
            // The wait's offsets count from the instruction after the wait. With the wait at index
            // 10 and an offset of 6, the branch starts at 17.
            const int32_t branch = waitIndex + 1 + offsets[static_cast<size_t>(i)].second;
            // The select stands one instruction before the wait, so its distance to the same
            // branch is one greater: 1 where the wait holds 0, 7 where it holds 6.
            EXPECT_EQ(choices[static_cast<size_t>(i)].branchOffset, offsets[static_cast<size_t>(i)].second + 1);
            // Item paths count from 1 while cases count from 0, so case 0 uses Item1.
            EXPECT_EQ(choices[static_cast<size_t>(i)].path, "System/Select/Item" + std::to_string(i + 1));
            EXPECT_EQ(NodeName(*main.GetInstruction(branch)->GetNode()), "CAdvPageStart") << n << " " << i;
            EXPECT_EQ(NodeName(*main.GetInstruction(branch + 1)->GetNode()), "CAdvCallHook") << n << " " << i;
            EXPECT_EQ(items[static_cast<size_t>(i)].first, branch + 2) << n << " " << i;
            // The label jump of the branch, then (not last) a jump past the rest.
            const int32_t jump = branch + 4;
            EXPECT_EQ(NodeName(*main.GetInstruction(jump)->GetNode()), "CLabelJumpStep");
            if (i + 1 < n) {
                const auto* skip = dynamic_cast<const CBlockNode*>(main.GetInstruction(jump + 1)->GetNode());
                ASSERT_NE(skip, nullptr) << n << " " << i;
                // Target adds the jump's distance to the index it is given, here that of the
                // instruction after the jump. Every branch must land on the same end, whatever its
                // own distance.
                EXPECT_EQ(skip->Target(jump + 2), end) << n << " " << i;
            }
        }
        // The landing place opens a new segment. This is checked for a single case too, where no
        // jump leads there.
        EXPECT_EQ(NodeName(*main.GetInstruction(end)->GetNode()), "CAdvPageStart");
    }
}

TEST_F(CAdvCompileTest, SelectOfThreeMatchesTheWrittenLayout) {
    Compile({"@select", "-case to=\"a\"", "-case to=\"b\", valid=\"true\"", "-case to=\"c\"", "*a", "*b", "*c"});
    const auto waits = Find<CSelectWait>(Page("Main"));
    ASSERT_EQ(waits.size(), 1u);
    std::vector<int32_t> offsets;
    for (const auto& choice : waits[0].second->GetChoices()) offsets.push_back(choice.second);
    // A branch takes six instructions: start marker, hook, item, end marker, label jump and the
    // jump past the rest. Hence the steps of 6; the last branch takes five.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 6, 12}));
    // A column of cases: up and down only, wrapping at the ends.
    const CSelectWait::CNavigation& way = waits[0].second->GetNavigation();
    EXPECT_EQ((std::vector<bool>{way.up, way.down, way.left, way.right, way.wrap}),
              (std::vector<bool>{true, true, false, false, true}));
    const auto jumps = Find<CBlockNode>(Page("Main"));
    // Three cases need only two of these jumps, as the last branch already ends where the others
    // land.
    ASSERT_EQ(jumps.size(), 2u);
    // Passing 0 gives the bare distance. After the first jump come a branch of six and one of
    // five, so 11; after the second only the last five remain.
    EXPECT_EQ(jumps[0].second->Target(0), 11);
    EXPECT_EQ(jumps[1].second->Target(0), 5);
    const auto selects = Find<CAdvSelect>(Page("Main"));
    // A case without valid keeps an empty condition. Writing valid="true" still stores one, even
    // though it is constant.
    EXPECT_TRUE(selects[0].second->GetChoices()[0].condition.IsEmpty());
    EXPECT_FALSE(selects[0].second->GetChoices()[1].condition.IsEmpty());
}

// Choice records key on (script, number): selects of different pages, the
// embedded ones included, never share a number.
TEST_F(CAdvCompileTest, ChoiceNumbersRunThroughTheScript) {
    // The embedded page stands between the selects of Main and that of Two, so its select must
    // take number 2 and push the one on Two to 3.
    Compile({"@select", "-case to=\"a\"", "*a", "@select", "-case to=\"b\"", "*b", ":embed_page_begin \"E\"", "@select",
             "-case to=\"c\"", "*c", ":embed_page_end", ":page \"Two\"", "@select", "-case to=\"d\"", "*d"});
    std::vector<int32_t> numbers;
    for (const char* page : {"Main", "E", "Two"})
        for (const auto& [index, item] : Find<CAdvSelectItem>(Page(page))) {
            (void)index;
            // The number is read from the select items, one for each case. Every select here has a
            // single case, so four selects give four entries; a second case would repeat its
            // select's number.
            numbers.push_back(std::stoi(Field(*item, "select")));
        }
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 3}));
}
