/*
 * Checks how error boxes are worded, which answers end the program and which silence later boxes,
 * and then how programs are started and the base folder is stored. CMessageBoxScript gives the
 * answers in place of a user and keeps the boxes shown. The quiet flags and IsAborting are
 * process-wide and outlive a box, so ErrorBoxTest resets them on both sides of each test.
 */
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
std::string TestProgramId() { return "QM"; }

// Clears the process-wide flags around a test, as a fresh run would have them.
class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Also removes the identifier provider: without one a code begins with "?", which the fatal
    // error test relies on.
    static void Reset() {
        IsAborting = IsSaveErrorQuiet = IsLoadErrorQuiet = IsInfiniteLoopErrorQuiet = false;
        SetProgramIdentifierProvider(nullptr);
    }
};
} // namespace

TEST_F(ErrorBoxTest, FormatErrorCode) {
    // The first two numbers are decimal; the last is padded to eight upper-case hex digits, so 255
    // becomes 000000FF.
    EXPECT_EQ(FormatErrorCode(10153, 103, 0), "?-10153-103 [00000000]");
    EXPECT_EQ(FormatErrorCode(10153, 103, 255), "?-10153-103 [000000FF]");
    SetProgramIdentifierProvider(TestProgramId);
    EXPECT_EQ(FormatErrorCode(20690, 49, 0xDEADBEEF), "QM-20690-49 [DEADBEEF]");
}

TEST_F(ErrorBoxTest, FatalErrorAlwaysThrowsAbort) {
    for (int answer : {kAnswerYes, kAnswerNo}) {
        CMessageBoxScript boxes({answer});
        EXPECT_THROW(ThrowFatalError(10159, 7, 2, "FileI/O Error", "msg"), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "FileI/O Error");
        // rfind from position 0 can only match at the start, so the message must come first in the
        // box.
        EXPECT_EQ(boxes.Shown()[0].text.rfind("msg\n", 0), 0u);
        EXPECT_NE(boxes.Shown()[0].text.find("Code: ?-10159-7 [00000002]"), std::string::npos);
        EXPECT_TRUE(IsAborting);
    }
}

TEST_F(ErrorBoxTest, SaveErrorYesSilencesLaterBoxes) {
    CMessageBoxScript boxes({kAnswerYes});
    ShowSaveError(10159, 1, 0, "\\x\\a.dat");
    ShowSaveError(10159, 2, 0, "\\x\\b.dat");
    // Yes to the first box sets IsSaveErrorQuiet, and the second call returns without asking.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(IsSaveErrorQuiet);
}

TEST_F(ErrorBoxTest, LoadErrorYesGoesOnQuietlyNoAborts) {
    {
        // The block ends this script before the one with the other answer is set up.
        CMessageBoxScript boxes({kAnswerNo});
        EXPECT_THROW(ReportLoadError(1, 2, 3), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 2u); // the question, then the forced-exit statement
        EXPECT_EQ(boxes.Shown()[1].style, MessageBoxStyle::kOkError);
    }
    CMessageBoxScript boxes({kAnswerYes});
    ReportLoadError(1, 2, 3);
    ReportLoadError(1, 2, 3);
    // One box for two reports: the Yes silenced the second.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The fatal load box still shows and throws.
    EXPECT_THROW(ThrowLoadError(1, 2, 3), CException_Abort);
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(ErrorBoxTest, InfiniteLoopQuestionUsesWarningStyle) {
    CMessageBoxScript boxes({kAnswerYes});
    ShowInfiniteLoopError(20000, 1, 0);
    ShowInfiniteLoopError(20000, 1, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].style, MessageBoxStyle::kYesNoWarning);
    EXPECT_EQ(boxes.Shown()[0].caption, "InfiniteLoop Error");
}

TEST(RunProgram, RefusesWhatCannotStart) {
    EXPECT_EQ(RunProgram("", false), 1);
    EXPECT_EQ(RunProgram("\\no\\such\\program", false), 1);
    EXPECT_EQ(RunProgram(std::string(600, 'a'), false), 1);
    // Needs a system with /bin/true; the path is written with "\" like the others.
    EXPECT_EQ(RunProgram("\\bin\\true", true), 0);
}

TEST(BaseFolder, TrailingSeparatorIsAddedOnlyWhenMissing) {
    SetBaseFolder("\\games\\q");
    EXPECT_EQ(GetBaseFolder(), "\\games\\q\\");
    SetBaseFolder("\\games\\\x95\x5C"); // ends in 表, whose trail byte is 0x5C
    // A test of the last byte alone would take this 0x5C for a separator and add none.
    EXPECT_EQ(GetBaseFolder(), "\\games\\\x95\x5C\\");
    SetBaseFolder("\\games\\");
    EXPECT_EQ(GetBaseFolder(), "\\games\\");
}
