// Move and the timing core: pitch, easing, time 0, the reference frame,
// the words by version, relative axes and the heading.
#include "CommandTestSupport.h"

#include "core/Easing.h"
#include "decor/DecorTestSupport.h"
#include "decor/commands/CMoveCommand.h"

#include <cmath>

namespace {
using Lines = std::vector<std::string>;

// The defaults give an absolute move in time 0 with pitch 1 and no easing. The fixed false is the
// flag that measures the whole subtree, so a test of that flag has to build its command itself.
CMoveCommand MoveTo(const CVariant& x, const CVariant& y, int32_t time = 0, bool relativeX = false,
                    bool relativeY = false, int32_t pitch = 1, EasingFunction easing = nullptr) {
    return CMoveCommand(time, x, y, relativeX, relativeY, pitch, false, easing);
}

TEST(MoveCommand, PitchMovesInWholeSteps) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    // 1000 units in 1000 ms make one unit per millisecond, so the effect of pitch 100 can be read
    // straight from the clock: after 50 ms x is still 0, after 100 ms it is 100, and after 150 ms
    // it is still 100. "Intact" leaves y out of the move.
    node.ApplyCommand(MoveTo(IntValue(1000), WordValue("Intact"), 1000, false, false, 100));
    std::vector<double> seen;
    for (int i = 0; i < 20; ++i) {
        host.RunFrameSlices({50});
        seen.push_back(node.GetX());
    }
    // Ten visible jumps of 100 ms; the last lands exactly on the target.
    const std::vector<double> want = {0, 100, 100, 200, 200, 300, 300, 400, 400, 500,
                                      500, 600, 600, 700, 700, 800, 800, 900, 900, 1000};
    EXPECT_EQ(seen, want);
    // The number in a notice is the channel that ended, here 2 for the position. The intermediate
    // jumps must not report an end, so one line is all the log may hold.
    EXPECT_EQ(host.log, (Lines{"ended a 2"}));
}

TEST(MoveCommand, EasingShapesProgress) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    const EasingFunction acc2 = FindEasingByName("Acc2");
    // The function is called directly below, so a failed lookup has to end the test here instead
    // of calling through a null pointer.
    ASSERT_NE(acc2, nullptr);
    node.ApplyCommand(MoveTo(IntValue(400), IntValue(0), 1000, false, false, 1, acc2));
    host.RunFrameSlices({250});
    // The easing receives the elapsed share of the time, 250 / 1000 = 0.25, and its result scales
    // the distance of 400. Taking the expected value from the same function keeps this a test of
    // the move, not of the curve's formula.
    EXPECT_DOUBLE_EQ(node.GetX(), 400 * acc2(0.25));
    host.RunFrameSlices({750});
    // The slices add up to the full 1000 ms, where the target itself must be reached whatever the
    // curve does on the way.
    EXPECT_DOUBLE_EQ(node.GetX(), 400);
}

TEST(MoveCommand, TimeZeroPlacesAtOnceWithoutHeading) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.SetDirection(33);
    // No frame is run in this test, so the new place and the ended notice must both come from
    // within ApplyCommand. The direction of 33 is a value that this travel could not produce,
    // which shows that time 0 leaves the heading untouched.
    node.ApplyCommand(MoveTo(IntValue(10), IntValue(-10)));
    EXPECT_EQ(node.GetX(), 10);
    EXPECT_EQ(node.GetY(), -10);
    EXPECT_EQ(node.GetDirection(), 33);
    EXPECT_EQ(host.log, (Lines{"ended a 2"}));
}

TEST(MoveCommand, HeadingFollowsTheTravel) {
    struct Case {
        int32_t x, y;
        double heading;
    };
    // Counter-clockwise with y pointing down.
    const Case cases[] = {{10, 0, 0}, {0, -10, 90}, {-10, 0, 180}, {0, 10, -90}, {10, -10, 45}};
    // A new host for each case puts the node back at 0, 0, so the target is also the travel
    // vector. For {10, -10} the node goes right and up the screen, which is a heading of 45.
    for (const Case& c : cases) {
        CCommandSceneHost host;
        CDecorNode& node = host.AddNode("a");
        // The time must not be 0, because such a move sets no heading. The direction is read
        // without running a frame, so it has to be set when the move begins.
        node.ApplyCommand(MoveTo(IntValue(c.x), IntValue(c.y), 100));
        // -180 and 180 are the same heading (a travel along -x gives either,
        // by the sign of its zero y).
        EXPECT_NEAR(std::remainder(node.GetDirection() - c.heading, 360.0), 0, 1e-12) << c.x << "," << c.y;
    }
}

TEST(MoveCommand, RelativeAxesAndIntact) {
    struct Case {
        CVariant x, y;
        bool relativeX, relativeY;
        double wantX, wantY;
    };
    // All cases start at 100, 50. A relative axis adds to that place (100 + 10 = 110) while an
    // absolute one replaces it, and the two axes are decided separately. "Intact" keeps the start
    // value even with the relative flag set, hence the 50 in the fourth case.
    const Case cases[] = {
        {IntValue(10), IntValue(10), true, true, 110, 60},
        {IntValue(10), IntValue(10), true, false, 110, 10},
        {WordValue("Intact"), IntValue(7), false, false, 100, 7},
        {FloatValue(2.5), WordValue("Intact"), false, true, 2.5, 50},
        // A word ignores "relative".
        {WordValue("InLeft"), WordValue("InTop"), true, true, 0, 0},
    };
    for (const Case& c : cases) {
        CCommandSceneHost host;
        CDecorNode& node = host.AddNode("a", 100, 50);
        node.ApplyCommand(MoveTo(c.x, c.y, 0, c.relativeX, c.relativeY));
        EXPECT_DOUBLE_EQ(node.GetX(), c.wantX);
        EXPECT_DOUBLE_EQ(node.GetY(), c.wantY);
    }
}

TEST(MoveCommand, SecondMoveRestartsFromTheCurrentPlace) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(MoveTo(IntValue(100), IntValue(0), 100));
    host.RunFrameSlices({50});
    // The first move has reached x = 50 when this one replaces it. Half of the way from 50 back to
    // 0 gives the 25 below; a start from the first move's origin or target would give 0 or 50.
    node.ApplyCommand(MoveTo(IntValue(0), IntValue(0), 100));
    host.RunFrameSlices({50});
    EXPECT_DOUBLE_EQ(node.GetX(), 25);
    // The single notice belongs to the replaced move. The second one still has 50 ms to go and has
    // not reported yet.
    EXPECT_EQ(host.log, (Lines{"ended a 2"}));
}

// A decor of a given size and origin under a sized parent (100 x 80 with
// origin (10, 20)), placed by every word.
TEST(MoveCommand, WordsPlaceAgainstTheReference) {
    // In the parent's space its left edge is at -10 and its right edge at 100 - 10 = 90, and the
    // child's left edge lies at its x minus 4. "InRight" therefore wants 90 + 4 - 20 = 74, where
    // the child spans 70 to 90. "OutRight" puts it just beyond the edge (94), and "OnRight"
    // centres it on the edge (84).
    struct Case {
        const char* x;
        const char* y;
        int32_t version;
        double wantX, wantY;
    };
    // The child is 20 x 10 with origin (4, 2); its own offset (a, b) is the
    // origin for both version rules (its local rect starts at 0, 0).
    const Case cases[] = {
        {"OutLeft", "OutTop", 604, 4 - 20 - 10, 2 - 10 - 20},
        {"InLeft", "InTop", 604, 4 - 10, 2 - 20},
        {"Center", "Middle", 604, 50 - 10 + 4 - 10, 40 - 20 + 2 - 5},
        {"InRight", "InBottom", 604, 100 - 10 + 4 - 20, 80 - 20 + 2 - 10},
        {"OutRight", "OutBottom", 604, 100 - 10 + 4, 80 - 20 + 2},
        {"OnLeft", "OnTop", 604, 4 - 10 - 10, 2 - 5 - 20},
        {"OnRight", "OnBottom", 604, 100 - 10 + 4 - 10, 80 - 20 + 2 - 5},
        {"InRight", "InBottom", 500, 100 - 10 + 4 - 20, 80 - 20 + 2 - 10},
    };
    for (const Case& c : cases) {
        CCommandSceneHost host;
        auto* parent = AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 100, 80, 0xFF000000));
        parent->SetOrigin(10, 20);
        auto* child = AddShown(*parent, "c", new CTestPicture(0, 0, 0, 20, 10, 0xFFFFFFFF));
        // Version and origin must be set before the command is applied, because a move of time 0
        // turns its words into coordinates inside ApplyCommand.
        child->SetVersion(c.version);
        child->SetOrigin(4, 2);
        child->ApplyCommand(MoveTo(WordValue(c.x), WordValue(c.y)));
        EXPECT_DOUBLE_EQ(child->GetX(), c.wantX) << c.x << " " << c.version;
        EXPECT_DOUBLE_EQ(child->GetY(), c.wantY) << c.y << " " << c.version;
    }
}

TEST(MoveCommand, AllMeasuresTheSubtree) {
    CCommandSceneHost host;
    auto* frame = AddShown(host.Root(), "f", new CTestPicture(0, 0, 0, 200, 100, 0xFF000000));
    auto* group = AddShown(*frame, "g", new CTestPicture(50, 0, 0, 20, 10, 0xFFFFFFFF));
    AddShown(*group, "tail", new CTestPicture(30, 0, 0, 10, 10, 0xFFFFFFFF));
    // Alone the group is 20 wide; with its child it spans 40.
    group->ApplyCommand(CMoveCommand(0, WordValue("InRight"), WordValue("Intact"), false, false, 1, false, nullptr));
    EXPECT_DOUBLE_EQ(group->GetX(), 180);
    // The tail covers 30 to 40 in the group's space, so the group and its child together span 0 to
    // 40 and 200 - 40 = 160. The previous move left the group at 180, which has no influence on
    // where the word puts it.
    group->ApplyCommand(CMoveCommand(0, WordValue("InRight"), WordValue("Intact"), false, false, 1, true, nullptr));
    EXPECT_DOUBLE_EQ(group->GetX(), 160);
}

TEST(MoveCommand, PercentsByVersion) {
    CCommandSceneHost host;
    auto* parent = AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 200, 100, 0xFF000000));
    parent->SetOrigin(10, 0);
    auto* child = AddShown(*parent, "c", new CTestPicture(30, 0, 0, 20, 10, 0xFFFFFFFF));
    child->ApplyCommand(MoveTo(MakePercentVariant(50), WordValue("Intact")));
    // Half of the parent's width of 200 is 100, counted from the parent's left edge, which its
    // origin puts at -10. The result is 90.
    EXPECT_DOUBLE_EQ(child->GetX(), -10 + 100);
    child->ApplyCommand(MoveTo(MakePercentVariant(50), WordValue("Intact"), 0, true));
    // A relative percentage is a distance, not a place: the 100 is added to the current 90, and
    // the edge at -10 is not applied a second time.
    EXPECT_DOUBLE_EQ(child->GetX(), 90 + 100);
    child->SetVersion(500);
    child->SetPosition(30, 0);
    child->ApplyCommand(MoveTo(MakePercentVariant(50), WordValue("Intact")));
    // Under version 500 the same 50% counts from the parent's origin instead of its left edge, so
    // the -10 drops out and the result is 100, not 90.
    EXPECT_DOUBLE_EQ(child->GetX(), 100);
}

TEST(MoveCommand, WithoutReferenceTheScreenCounts) {
    // The nearest ancestor that passes its transform on is the reference;
    // with none (here a parent that stops it, and no further ancestor) the
    // stage's off-screen frame counts.
    CTestPicture blocker(0, 0, 0, 50, 50, 0xFF000000);
    blocker.Activate();
    blocker.SetPropagation(true, false, true, true);
    auto* child = new CTestPicture(0, 0, 0, 20, 10, 0xFFFFFFFF);
    blocker.AddChild("c", child);
    child->Activate();
    child->ApplyCommand(MoveTo(WordValue("InRight"), WordValue("InBottom")));
    // The off-screen frame is 1280 by 720 and the child's origin is 0, 0, so its far corner
    // touches the frame's corner at 1260, 710. Measured against the blocker, x would be 30.
    EXPECT_DOUBLE_EQ(child->GetX(), 1280 - 20);
    EXPECT_DOUBLE_EQ(child->GetY(), 720 - 10);
    // Version 100 measures against the parent whatever it passes on.
    child->SetVersion(100);
    child->ApplyCommand(MoveTo(WordValue("InRight"), WordValue("InBottom")));
    EXPECT_DOUBLE_EQ(child->GetX(), 50 - 20);
}

TEST(MoveCommand, BadWordsStopWhenTheMoveBegins) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    // This object gathers the codes of the message boxes, so it has to exist before the first
    // failing move. Its codes come back in the order of the failures.
    CMessageBoxScript script;
    EXPECT_THROW(node.ApplyCommand(MoveTo(WordValue("Left"), IntValue(0))), CException_Abort);
    // The x value is valid here, so the report must come from the check of the y axis. "Top" is
    // refused although "InTop", "OnTop" and "OutTop" are known words.
    EXPECT_THROW(node.ApplyCommand(MoveTo(IntValue(0), WordValue("Top"))), CException_Abort);
    CVariant color;
    // A colour is neither a number, a percentage nor a word. It is refused by its type and reports
    // 228, not the 224 of an unknown word on the same axis.
    color.SetColor(1);
    EXPECT_THROW(node.ApplyCommand(MoveTo(color, IntValue(0))), CException_Abort);
    EXPECT_EQ(script.TakeCodes(), "20240-224 20240-259 20240-228");
}
} // namespace
