/*
 * Plays short strips of flat-coloured pictures through the animation decors and checks which frame
 * is picked, where it is drawn and when the action counts as over. The fixture writes four
 * pictures and one definition file with a repeating, a single-pass and a flipped action. The tests
 * then push time through the scene host in slices, have the decor select its frame from its own
 * clock, and read the index, draw rectangle or pixels.
 */
#include "decor/kinds/CDecorAnimation.h"
#include "decor/kinds/KindsTestSupport.h"
#include "script/value/CCommand.h"
#include "script/defs/CAnimationCache.h"

namespace {
class AnimationTest : public CKindsTest {
protected:
    void SetUp() override {
        CKindsTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            // Each picture gets its own colour: blue 0x40, 0x80 and 0xC0, while the fourth carries
            // over to 0x100, which is green 1 with blue 0 and still differs from the black
            // background.
            const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(0x40 * (i + 1));
            WritePicture("f" + std::to_string(i) + ".png", 64, 8, [colour](int32_t, int32_t) { return colour; });
        }
        // CR LF line ends, as every definition file has.
        WriteFile("anim.def", "image \"a\", \"f0.png\", 10, 0\r\nimage \"b\", \"f1.png\", 0, 0\r\n"
                              "image \"c\", \"f2.png\", 0, 0\r\nimage \"d\", \"f3.png\", 0, 0\r\n"
                              "action Main, interval = 100, repeat = true {\r\n"
                              "    image \"a\"\r\n    image \"b\"\r\n    image \"c\"\r\n    image \"d\"\r\n}\r\n"
                              "action Once, interval = 100 {\r\n"
                              "    image \"a\"\r\n    image \"b\"\r\n    image \"c\"\r\n    image \"d\"\r\n}\r\n"
                              "action Flip, interval = 100, repeat = true {\r\n    image \"a\", flip_h = true\r\n}\r\n");
    }
    void TearDown() override {
        GetAnimationCache().PurgeUnused();
        CKindsTest::TearDown();
    }
};

TEST_F(AnimationTest, FramesFollowTheOwnClock) {
    CSceneTestHost host(200, 100, 0xFF000000u);
    auto* anim = AddShown(host.Root(), "a", new CDecorAnimation(50, 50, 0, CPath("save\\anim.def"), true, 1, 1, false));
    // Runs the decor's own clock forward to ms in slices of at most 10, the last one cut to land
    // exactly. It cannot go back: a target already passed runs no slice and only selects the frame
    // again.
    const auto frameAt = [&](uint32_t ms) {
        while (anim->GetOwnTime() < ms) host.RunFrameSlices({std::min<uint32_t>(10, ms - anim->GetOwnTime())});
        anim->SelectFrame();
        return anim->GetShownIndex();
    };
    EXPECT_EQ(frameAt(150), 1);
    // Four frames of 100 ms make a 400 ms round, so 420 wraps to 20 ms, frame 0.
    EXPECT_EQ(frameAt(420), 0);
    EXPECT_TRUE(anim->IsActing(kChannelAny));
    EXPECT_EQ(anim->GetRestActionTime(kChannelEnterExit), kEndlessActionTime);

    CCommand once("Once");
    anim->Command(once);
    // The new action restarts the clock, so the times below count from the command.
    EXPECT_EQ(anim->GetOwnTime(), 0u);
    EXPECT_EQ(frameAt(300), 3);
    EXPECT_TRUE(anim->IsActing(kChannelEnterExit));
    EXPECT_EQ(anim->GetRestActionTime(kChannelAny), 100u);
    EXPECT_EQ(frameAt(390), 3);
    EXPECT_TRUE(anim->IsActing(kChannelAny));
    // The single pass ends at exactly 4 x 100 ms; the last frame stays shown.
    EXPECT_EQ(frameAt(400), 3);
    EXPECT_FALSE(anim->IsActing(kChannelAny));
    EXPECT_TRUE(anim->IsStopped());
    // An unknown action name is ignored.
    CCommand unknown("Nothing");
    anim->Command(unknown);
    EXPECT_EQ(anim->GetActionName(), "Once");
}

TEST_F(AnimationTest, FlippedFrameOriginAndHiddenClock) {
    CSceneTestHost host(200, 100, 0xFF000000u);
    auto* anim = AddShown(host.Root(), "a", new CDecorAnimation(100, 20, 0, CPath("save\\anim.def"), true, 1, 1, false));
    anim->Command(CCommand("Flip"));
    anim->SelectFrame();
    CIntRect rect;
    anim->GetDrawRect(rect);
    EXPECT_EQ(rect, (CIntRect{-54, 0, 10, 8})); // origin 10 mirrored on a 64-pixel picture
    host.RunFrame(16);
    // The left edge falls at 100 - 54 = 46, so column 46 is painted and 45 is background.
    EXPECT_EQ(PixelAt(host, 100 - 54, 21), 0xFF000040u);
    EXPECT_EQ(PixelAt(host, 100 - 55, 21), 0xFF000000u);
    // Hidden, the animation does not advance.
    auto* hidden = new CDecorAnimation(0, 0, 0, CPath("save\\anim.def"), true, 1, 1, false);
    host.Root().AddChild("h", hidden);
    hidden->Activate();
    host.RunFrameSlices({100, 100});
    EXPECT_EQ(hidden->GetOwnTime(), 0u);
    EXPECT_FALSE(hidden->IsActing(kChannelAny)); // not entered
    // Tempo doubles the speed from version 600 on, not before.
    anim->SetTempo(2);
    const uint32_t before = anim->GetOwnTime();
    host.RunFrameSlices({50});
    EXPECT_EQ(anim->GetOwnTime() - before, 100u);
    anim->SetVersion(599);
    host.RunFrameSlices({50});
    // Counted from the same start: 100 at double speed plus a plain 50, though the tempo is still
    // 2.
    EXPECT_EQ(anim->GetOwnTime() - before, 150u);
}

TEST_F(AnimationTest, OlderKindKeepsFractionalIntervals) {
    CSceneTestHost host(200, 100, 0xFF000000u);
    auto* anim = AddShown(host.Root(), "a",
                          new CDecorAnimationEx(0, 0, 0, CPath("save\\anim.def"), 33.3, false, true, 1, false));
    host.RunFrameSlices({66});
    anim->SelectFrame();
    EXPECT_EQ(anim->GetCurrentIndex(), 1); // 66 / 33.3 = 1.98
    host.RunFrameSlices({1});
    anim->SelectFrame();
    EXPECT_EQ(anim->GetCurrentIndex(), 2);
    EXPECT_TRUE(anim->IsActing(kChannelAny));
    host.RunFrameSlices({200});
    // 267 ms lies past 4 x 33.3 = 133.2, so the index holds at the last frame.
    anim->SelectFrame();
    EXPECT_EQ(anim->GetCurrentIndex(), 3);
    EXPECT_FALSE(anim->IsActing(kChannelAny));
}
} // namespace
