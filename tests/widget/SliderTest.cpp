// Sliders on a real stage: a Bar click with both change events, silent
// "SetHead", snapping, the reverse flag, a slider without a Head, and the
// pitch check of CreateSlider.
#include "ControlProbes.h"

#include "core/CException.h"
#include "decor/DecorTypes.h"
#include "support/MessageBoxScript.h"
#include "widget/CDecorSlider.h"

namespace {
constexpr int32_t kPageUp = 33;
constexpr int32_t kRight = 39;

const char* const kChangeEvents =
    "    method OnSlider_Changed(string $name, int $value, int $min, int $max) {\n"
    "        Trace(text = \"Changed \" + $name + \" \" + String($value) + \" \" + String($min) + \" \" + String($max));\n"
    "    }\n"
    "    method OnSlider_ChangedByControl(string $name, int $value) {\n"
    "        Trace(text = \"ByControl \" + String($value));\n"
    "    }\n";

// A slider "s" at (100, 200), 0..100 over `length` pixels, with a 210 x 10 Bar
// and a 10 x 10 Head (unless `head` is false); `keys` adds create keys.
std::string OneSlider(const std::string& keys, bool head = true, int length = 200) {
    std::string text =
        ProbeClass("Probe", "OnSlider_", "s",
                   {"Create", "BarDown", "BarUp", "HeadDown", "HeadUp", "HeadFocus", "HeadUnFocus", "BarFocus",
                    "BarUnFocus", "PageDec", "PageInc", "LineDec", "LineInc"},
                   kChangeEvents) +
        "method Main() {\n"
        "    CreateSlider(name = \"s\", x = 100, y = 200, min = 0, max = 100, length = " +
        std::to_string(length) + ", class = @Probe(), " + keys + ");\n"
        "    CreateColor(name = \"s/Bar\", w = 210, h = 10, color = #000000FF);\n"
        "    Enter(to = \"s\");\n    Enter(to = \"s/Bar\");\n";
    if (head) {
        text += "    CreateColor(name = \"s/Head\", z = 1, w = 10, h = 10, color = #FFFFFFFF);\n"
                "    Enter(to = \"s/Head\");\n";
    }
    return text + "}\n";
}

class SliderTest : public CControlSceneTest {
protected:
    CDecorSlider* Slider() { return dynamic_cast<CDecorSlider*>(Find("s")); }
};
} // namespace

TEST_F(SliderTest, BarClickReportsBothEventsAndMovesTheHead) {
    Start(OneSlider("pitch = 10"));
    EXPECT_EQ(trace.Take(), (Lines{"s Create"}));
    ASSERT_NE(Slider(), nullptr);
    EXPECT_EQ(Slider()->GetClassId(), kClassSlider);
    // Local x 87 gives 43, rounded to the pitch: 40, the Head at 80.
    Move(187, 205);
    EXPECT_EQ(Down(187, 205), 1);
    Up(187, 205);
    EXPECT_EQ(trace.Take(), (Lines{"s BarFocus", "s BarDown", "ByControl 40", "Changed s 40 0 100", "s BarUp"}));
    EXPECT_EQ(Slider()->GetValue(), 40);
    EXPECT_EQ(Find("s/Head")->GetX(), 80);

    // "SetHead" rounds too, and tells nobody.
    CCommand setHead("SetHead");
    setHead.AddIntParam("value", 55);
    Slider()->Command(setHead);
    EXPECT_EQ(Slider()->GetValue(), 60);
    EXPECT_EQ(Find("s/Head")->GetX(), 120);
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(SliderTest, BarClicksSnapButDragsDoNot) {
    Start(OneSlider("snap = 25"));
    trace.Take();
    Move(220, 205); // local 120: the value 60
    Down(220, 205);
    EXPECT_EQ(Slider()->GetValue(), 50);
    Move(230, 205); // dragging with the Bar held: 65, not snapped
    EXPECT_EQ(Slider()->GetValue(), 65);
    Up(230, 205);
}

TEST_F(SliderTest, ReverseTurnsPagesAndTheWheelButNotTheArrows) {
    Start(OneSlider("init = 50, page = 20, reverse = true, tab = 1"));
    Key(9); // Tab: the keyboard focus on the slider
    EXPECT_EQ(trace.Take(), (Lines{"s Create", "s HeadFocus"}));
    Key(kPageUp);
    EXPECT_EQ(Slider()->GetValue(), 70);
    Key(kRight);
    EXPECT_EQ(Slider()->GetValue(), 71);
    Send(WM_MOUSEWHEEL, WPARAM(120) << 16); // away from the user
    EXPECT_EQ(Slider()->GetValue(), 72);
    EXPECT_EQ(trace.Take(), (Lines{"s PageInc", "Changed s 70 0 100", "s LineInc", "Changed s 71 0 100",
                                   "Changed s 72 0 100"}));
}

TEST_F(SliderTest, WithoutAHeadValuesAreStoredButNeverReported) {
    Start(OneSlider("pitch = 5", false));
    trace.Take();
    Slider()->Command(CCommand("Inc"));
    Slider()->Command(CCommand("Inc"));
    EXPECT_EQ(Slider()->GetValue(), 10);
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(SliderTest, NoMousePositionsOnATrackWithoutLength) {
    Start(OneSlider("pitch = 1", true, 0));
    trace.Take();
    Move(187, 205);
    Down(187, 205);
    Up(187, 205);
    EXPECT_EQ(Slider()->GetValue(), 0);
    EXPECT_EQ(trace.Take(), (Lines{"s BarFocus", "s BarDown", "s BarUp"}));
}

// A pitch of 0 would divide every rounding by zero: refused when compiled.
TEST_F(SliderTest, PitchBelowOneIsASyntaxError) {
    CMessageBoxScript boxes;
    EXPECT_THROW(Start("method Main() { CreateSlider(name = \"s\", max = 10, pitch = 0); }\n"), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sintax Error");
    EXPECT_EQ(boxes.TakeCodes().substr(0, 10), "20571-2655");
}

// The Head is made after the slider, so activation cannot place it: it goes
// to the initial value at the first step, silently.
TEST_F(SliderTest, AHeadMadeAfterTheSliderStartsAtTheValue) {
    Start(OneSlider("init = 60"));
    trace.Take();
    Pass(16);
    EXPECT_EQ(Find("s/Head")->GetX(), 120);
    EXPECT_EQ(Slider()->GetValue(), 60);
    EXPECT_TRUE(trace.Take().empty());
}
