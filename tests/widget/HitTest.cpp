// Hit areas on a real stage: the half-open edges, `hold` over a Button,
// pausing, an area without a class, and the size check of CreateHit.
#include "ControlProbes.h"

#include "core/CException.h"
#include "decor/DecorTypes.h"
#include "support/MessageBoxScript.h"
#include "widget/CDecorHit.h"

namespace {
const std::string kHitProbe = ProbeClass("HitProbe", "OnHit_", "h", {"Focus", "UnFocus", "Enable", "Disable"});

// Button "b" with a 100 x 50 face at (200, 200), covered by a Hit area "h"
// of the same size above it.
std::string ButtonUnderHit(bool hold) {
    return kHitProbe + ProbeClass("ButtonProbe", "OnButton_", "b", {"Focus", "UnFocus", "Down", "Up"}) +
           "method Main() {\n"
           "    CreateButton(name = \"b\", x = 200, y = 200, class = @ButtonProbe());\n"
           "    CreateColor(name = \"b/face\", w = 100, h = 50, color = #000000FF);\n"
           "    CreateHit(name = \"h\", x = 200, y = 200, z = 10, w = 100, h = 50, hold = " +
           (hold ? "true" : "false") +
           ", class = @HitProbe());\n"
           "    Enter(to = \"b\");\n    Enter(to = \"b/face\");\n    Enter(to = \"h\");\n"
           "}\n";
}

class HitTest : public CControlSceneTest {
protected:
    CDecorHit* Hit() { return dynamic_cast<CDecorHit*>(Find("h")); }
};
} // namespace

TEST_F(HitTest, RightAndBottomEdgesAreOutside) {
    Start(kHitProbe + "method Main() {\n"
                      "    CreateHit(name = \"h\", x = 200, y = 200, w = 100, h = 50, hit = \"Rect\", class = @HitProbe());\n"
                      "    Enter(to = \"h\");\n"
                      "}\n");
    ASSERT_NE(Hit(), nullptr);
    EXPECT_EQ(Hit()->GetClassId(), kClassHit);
    Move(299, 249);
    Move(300, 210);
    Move(250, 249);
    Move(250, 250);
    EXPECT_EQ(trace.Take(), (Lines{"h Focus", "h UnFocus", "h Focus", "h UnFocus"}));
    // "Focus" and "UnFocus" as commands, each once.
    Hit()->Command(CCommand("Focus"));
    Hit()->Command(CCommand("Focus"));
    Hit()->Command(CCommand("Disable"));
    Hit()->Command(CCommand("UnFocus"));
    EXPECT_EQ(trace.Take(), (Lines{"h Focus", "h Disable", "h UnFocus"}));
}

TEST_F(HitTest, HoldCoversTheButtonBeneath) {
    Start(ButtonUnderHit(true));
    Move(250, 220);
    EXPECT_EQ(Down(250, 220), 0);
    Up(250, 220);
    EXPECT_EQ(trace.Take(), (Lines{"h Focus"}));
}

TEST_F(HitTest, WithoutHoldTheButtonBeneathReacts) {
    Start(ButtonUnderHit(false));
    Move(250, 220);
    EXPECT_EQ(Down(250, 220), 1);
    Up(250, 220);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "h Focus", "b Down", "b Up"}));
}

TEST_F(HitTest, PausingAHighlightedAreaRaisesUnFocus) {
    Start(ButtonUnderHit(true));
    Move(250, 220);
    trace.Take();
    Hit()->Pause();
    EXPECT_EQ(trace.Take(), (Lines{"h UnFocus"}));
    Move(251, 221); // paused: no longer listening
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(HitTest, AnAreaWithoutAClassNeverLightsUp) {
    Start("method Main() { CreateHit(name = \"h\", x = 0, y = 0, w = 100, h = 100); Enter(to = \"h\"); }\n");
    Move(10, 10);
    Pass(16);
    EXPECT_FALSE(Hit()->IsHighlighted());
}

TEST_F(HitTest, SizeMustBeGivenAsInts) {
    CMessageBoxScript boxes;
    EXPECT_THROW(Start("method Main() { CreateHit(name = \"h\", h = 10); }\n"), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes().substr(0, 10), "20571-1943");
}
