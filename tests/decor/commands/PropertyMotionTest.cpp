// Zoom, Rotate, Opaque, Tempo, Color and RotateDirective.
#include "CommandTestSupport.h"

#include "decor/DecorTestSupport.h"
#include "decor/commands/PropertyMotions.h"

#include <algorithm>

namespace {
using Lines = std::vector<std::string>;

TEST(PropertyMotion, ZoomTargets) {
    struct Case {
        CVariant sx;
        bool relative;
        int32_t width;
        double want;
    };
    // The scale starts at 1.5. A plain number is a size to reach, so 200 over a width of 100 gives
    // 2.0. A percentage is the scale itself, and a relative one is added: 1.5 + 0.5 = 2.0.
    const Case cases[] = {
        {IntValue(200), false, 100, 2.0},             // pixels of the width
        {IntValue(200), false, 0, 1.5},               // no width: the scale stays
        {MakePercentVariant(50), false, 100, 0.5},
        {MakePercentVariant(50), true, 100, 2.0}, // added to the current 1.5
        {WordValue("Intact"), false, 100, 1.5},
    };
    for (const Case& c : cases) {
        CCommandSceneHost host;
        // A Node has no size; a picture the width of the case.
        CDecor* picture = c.width == 0 ? static_cast<CDecor*>(&host.AddNode("p"))
                                       : AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, c.width, 10, 0xFF000000));
        picture->SetScale(1.5, 1.0);
        picture->ApplyCommand(CZoomCommand(0, c.sx, WordValue("Intact"), c.relative, false, nullptr));
        EXPECT_DOUBLE_EQ(picture->GetScaleX(), c.want) << c.width;
        EXPECT_DOUBLE_EQ(picture->GetScaleY(), 1.0);
    }
}

TEST(PropertyMotion, RotateAndOpaqueTargets) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    // A percentage of an angle is a share of the full turn, so 50% is 180 degrees. The relative
    // one below adds another 180 and the angle stays at 360 instead of wrapping to 0.
    node.ApplyCommand(CRotateCommand(0, MakePercentVariant(50), false, nullptr));
    EXPECT_DOUBLE_EQ(node.GetAngle(), 180);
    node.ApplyCommand(CRotateCommand(0, MakePercentVariant(50), true, nullptr));
    EXPECT_DOUBLE_EQ(node.GetAngle(), 360);
    // The turn goes from 360 to 320. After half of its 100 ms the angle is 360 - 20 = 340.
    node.ApplyCommand(CRotateCommand(100, IntValue(-40), true, nullptr));
    host.RunFrameSlices({50});
    EXPECT_DOUBLE_EQ(node.GetAngle(), 340);

    node.SetOpacity(0.8);
    // 0.8 + 0.5 would be 1.3, so the result must be held at full opacity. The next fade then
    // starts from 1.0 and has lost a quarter after 50 of its 200 ms.
    node.ApplyCommand(COpaqueCommand(0, nullptr, MakePercentVariant(50), true));
    EXPECT_DOUBLE_EQ(node.GetOpacity(), 1.0); // clamped
    node.ApplyCommand(COpaqueCommand(200, nullptr, 0.0, false));
    host.RunFrameSlices({50});
    EXPECT_DOUBLE_EQ(node.GetOpacity(), 0.75);
    // The log also holds notices of the rotations, so the opacity ones are counted by their
    // channel, 5. The fade of time 0 has ended and the second is still running.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "ended a 5"), 1);
}

TEST(PropertyMotion, BadTargetsStopWhenBegun) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    CMessageBoxScript script;
    EXPECT_THROW(node.ApplyCommand(CZoomCommand(0, WordValue("Big"), WordValue("Intact"), false, false, nullptr)), CException_Abort);
    EXPECT_THROW(node.ApplyCommand(CZoomCommand(0, WordValue("Intact"), CVariant(), false, false, nullptr)), CException_Abort);
    EXPECT_THROW(node.ApplyCommand(CRotateCommand(0, WordValue("Left"), false, nullptr)), CException_Abort);
    // A plain 50 is refused although 50% is accepted above. Its type is reported as 94, while the
    // unknown word in the next statement reports 90.
    EXPECT_THROW(node.ApplyCommand(COpaqueCommand(0, nullptr, IntValue(50), false)), CException_Abort);
    EXPECT_THROW(node.ApplyCommand(COpaqueCommand(0, nullptr, WordValue("Half"), false)), CException_Abort);
    EXPECT_EQ(script.TakeCodes(), "20274-91 20274-109 20256-74 20248-94 20248-90");
}

TEST(PropertyMotion, TempoNeverRunsBackwards) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(CTempoCommand(100, nullptr, false, 0.5));
    host.RunFrameSlices({50});
    // The tempo starts at 1, so halfway to 0.5 it is 0.75.
    EXPECT_DOUBLE_EQ(node.GetTempo(), 0.75);
    // This relative command replaces the running one: 0.75 - 2.0 = -1.25 is held at 0. Both
    // notices below follow from this call, first that of the replaced command and then its own, as
    // its time is 0.
    node.ApplyCommand(CTempoCommand(0, nullptr, true, -2.0));
    EXPECT_DOUBLE_EQ(node.GetTempo(), 0.0);
    EXPECT_EQ(host.log, (Lines{"ended a 7", "ended a 7"}));
}

TEST(PropertyMotion, ColorEasesEachChannel) {
    CCommandSceneHost host;
    auto* picture = AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 4, 4, 0xFF000000));
    const uint32_t black = 0xFF000000;
    picture->GetTintSetting()->Set(&black);
    // Alpha falls from 255 to 0 while red, green and blue rise from 0 to 255. The four bytes cross
    // at the middle, so one shared value there proves that they are eased separately and not as a
    // single number.
    picture->ApplyCommand(CColorCommand(1000, nullptr, 0x00FFFFFF));
    host.RunFrameSlices({500});
    // Each channel at 127.5, rounded up.
    EXPECT_EQ(picture->GetTintColor(), 0x80808080u);
    host.RunFrameSlices({500});
    EXPECT_EQ(picture->GetTintColor(), 0x00FFFFFFu);
    EXPECT_EQ(host.log, (Lines{"ended p 6"}));
    // A Node has no colour: the command runs out its time and changes nothing.
    CDecorNode& node = host.AddNode("n");
    node.ApplyCommand(CColorCommand(0, nullptr, 0xFFFF0000));
    // The log still holds nothing but the picture's notice, so the command on the node reports no
    // end.
    EXPECT_EQ(host.log.size(), 1u);
}

TEST(PropertyMotion, RotateDirectiveTurnsTheShortWay) {
    struct Case {
        double angle, heading, speed;
        int ticks;
        double want;
    };
    // The speed is in degrees per tick of 10 ms, so 3 ticks at 10 give 30. From 350 to a heading
    // of 10 the short way is +20, and two ticks of 5 lead to 360, which is not wrapped to 0.
    const Case cases[] = {
        {0, 90, 10, 3, 30},     // left turn
        {0, -90, 10, 3, -30},   // right turn, never the long way
        {350, 10, 5, 2, 360},   // across 0
        {0, 90, 10, 20, 90},    // arrives and stays
        {0, 2, 3.6, 1, 2},      // snaps within one tick's turn
    };
    for (const Case& c : cases) {
        CCommandSceneHost host;
        CDecorNode& node = host.AddNode("a");
        node.SetAngle(c.angle);
        node.SetDirection(c.heading);
        node.ApplyCommand(CRotateDirectiveCommand(false, 0, c.speed));
        // Ticks of 10 ms count once more than 10 ms have gathered.
        host.RunFrameSlices({static_cast<uint32_t>(10 * c.ticks + 1)});
        EXPECT_DOUBLE_EQ(node.GetAngle(), c.want) << c.heading;
        // The directive stays active even after the angle has arrived, since it goes on following
        // the heading. It has no end to count down to, so its rest time is 0.
        EXPECT_TRUE(node.IsActing(kChannelRotation));
        EXPECT_EQ(node.GetRestActionTime(kChannelRotation), 0u);
    }
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.SetDirection(45);
    // With the first flag set the angle takes the heading plus the offset at once, 45 + 10 = 55.
    // That needs neither a speed nor a frame.
    node.ApplyCommand(CRotateDirectiveCommand(true, 10, 0));
    EXPECT_DOUBLE_EQ(node.GetAngle(), 55);
}
} // namespace
