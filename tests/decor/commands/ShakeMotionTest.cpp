// Shake, MoveShake and MoveHoming.
#include "CommandTestSupport.h"

#include "core/ProcessRand.h"
#include "decor/CDecorNode.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/ShakeMotions.h"

#include <cmath>
#include <set>

namespace {
using Lines = std::vector<std::string>;

// Drives the position motions of a decor through a scene host: a command is applied to a node,
// frames are run in slices of milliseconds, and the node's place is compared with the path it
// should follow. The tests with random offsets seed the process generator first, so that each run
// draws the same values. They also check what a motion leaves behind when it ends, is stopped or
// is replaced by another.
TEST(ShakeMotion, RangesAreRefusedWhenBuilt) {
    CMessageBoxScript script;
    EXPECT_THROW(CShakeCommand(4, 4, 0), CException_Abort);
    EXPECT_THROW(CShakeCommand(-1, 4, 50), CException_Abort);
    EXPECT_THROW(CShakeCommand(4, -1, 50), CException_Abort);
    const CVariant x = IntValue(0);
    EXPECT_THROW(CMoveShakeCommand(100, x, x, 0, 0, 0, 0, 0, false, nullptr, false, false), CException_Abort);
    EXPECT_THROW(CMoveShakeCommand(100, x, x, -1, 0, 0, 0, 50, false, nullptr, false, false), CException_Abort);
    EXPECT_THROW(CMoveShakeCommand(100, x, x, 0, 0, 0, -1, 50, false, nullptr, false, false), CException_Abort);
    // The codes are gathered in the order of the statements above, so each refusal is tied to its
    // own argument.
    EXPECT_EQ(script.TakeCodes(), "20244-16 20244-17 20244-18 20242-16 20242-17 20242-20");
}

TEST(ShakeMotion, ShakeJittersAroundItsStartAndPutsItBack) {
    SeedProcessRand(7);
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a", 100, 100);
    node.ApplyCommand(CShakeCommand(10, 4, 20));
    std::set<double> xs;
    for (int i = 0; i < 200; ++i) {
        host.RunFrameSlices({20});
        // The range is the full width of the jitter: 10 allows 5 to either side of 100, and 4
        // allows 2.
        EXPECT_GE(node.GetX(), 95);
        EXPECT_LE(node.GetX(), 105);
        EXPECT_GE(node.GetY(), 98);
        EXPECT_LE(node.GetY(), 102);
        xs.insert(node.GetX());
    }
    // Whole offsets from -5 to 5 make eleven values, so both ends must have been drawn.
    EXPECT_EQ(xs.size(), 11u);
    EXPECT_TRUE(node.IsActing(kChannelPosition));
    EXPECT_EQ(node.GetRestActionTime(kChannelPosition), kEndlessActionTime);
    // A Move replaces it: the decor is first put back where the shake began.
    const CVariant intact = MakeStringVariant("Intact");
    CMoveCommand move(100, IntValue(200), intact, false, false, 1, false, nullptr);
    node.ApplyCommand(move);
    EXPECT_DOUBLE_EQ(node.GetY(), 100);
    host.RunFrameSlices({50});
    // Half of the 100 ms from 100 to 200 gives 150; a start at a jittered place would miss it.
    EXPECT_DOUBLE_EQ(node.GetX(), 150);
}

TEST(ShakeMotion, MoveShakeJittersAlongTheWayAndLandsOnTheTarget) {
    SeedProcessRand(11);
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(CMoveShakeCommand(1000, IntValue(1000), IntValue(0), 10, 10, 0, 0, 10, false, nullptr, false, false));
    bool jittered = false;
    for (int i = 1; i < 100; ++i) {
        host.RunFrameSlices({10});
        const double base = i * 10.0;
        // Here the range counts to each side: at 300 ms the base is 300 and x may lie from 290 to
        // 310.
        EXPECT_LE(std::fabs(node.GetX() - base), 10.0) << i;
        EXPECT_EQ(node.GetY(), 0);
        jittered = jittered || node.GetX() != base;
    }
    EXPECT_TRUE(jittered);
    // The hundredth slice completes the 1000 ms, and the last position must carry no jitter.
    host.RunFrameSlices({10});
    EXPECT_DOUBLE_EQ(node.GetX(), 1000);
    EXPECT_EQ(host.log, (Lines{"ended a 2"}));
}

TEST(ShakeMotion, MoveShakeSaveLeavesTheDecorOnItsPath) {
    SeedProcessRand(3);
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(CMoveShakeCommand(1000, IntValue(1000), IntValue(0), 30, 30, 30, 30, 1, true, nullptr, false, false));
    host.RunFrameSlices({500});
    node.StopAction(CDecorNode::ESlot::kPosition);
    // Halfway along the path the plain point is 500, 0, though both axes were jittering by up to
    // 30.
    EXPECT_DOUBLE_EQ(node.GetX(), 500);
    EXPECT_DOUBLE_EQ(node.GetY(), 0);
}

TEST(ShakeMotion, HomingFliesTowardsItsTarget) {
    CCommandSceneHost host;
    CDecorNode& hunter = host.AddNode("hunter", 0, 0);
    CDecorNode& prey = host.AddNode("prey", 300, 0);
    // angle_speed 0: straight at the start angle, faster when farther.
    hunter.ApplyCommand(CMoveHomingCommand(MakeStringVariant("prey"), 60 / 60.0, 90, 0));
    host.RunFrameSlices({17});
    EXPECT_NEAR(hunter.GetX(), 0, 1e-9);
    // One step at 90 degrees goes straight down: 1 of base speed plus 0.02 of the distance 300
    // makes 7.
    EXPECT_NEAR(hunter.GetY(), 1 + 0.02 * 300, 1e-9);
    // Turning: it ends up heading for the prey.
    hunter.SetPosition(0, 0);
    hunter.ApplyCommand(CMoveHomingCommand(MakeStringVariant("prey"), 0.1, 90, 10));
    for (int i = 0; i < 100; ++i) host.RunFrameSlices({16});
    host.RunFrameSlices({17 * 20});
    EXPECT_GT(hunter.GetX(), 50);
    EXPECT_LT(std::fabs(hunter.GetY()), 40);
    // A vanished target pauses the flight but the action keeps running.
    host.Root().DestroyChild(&prey);
    const double x = hunter.GetX();
    host.RunFrameSlices({100});
    EXPECT_EQ(hunter.GetX(), x);
    EXPECT_TRUE(hunter.IsActing(kChannelPosition));
}
} // namespace
