// The 3-D controls on a real stage, drawn frame by frame on a fixed clock:
// a 3DObject's constructor, events, own 3-D motions and threads; 3DButtons
// found by picking (the 750-ms click, the wheel, the front button), moved
// between by Tab and the arrows together with 2-D controls; and dirty
// frames against full redraws while the buttons turn and light up.
#include "../../stage/StageFrameSupport.h"
#include "../../widget/ControlProbes.h"

#include "core/EngineMessages.h"
#include "decor/DecorTypes.h"
#include "decor/focus/CFocusManager.h"
#include "scene3d/CModel3D.h"
#include "scene3d/control/CDecor3DButton.h"
#include "scene3d/control/CDecor3DObject.h"
#include "scene3d/decor/CDecor3DKinds.h"
#include "scene3d/decor/CDecor3DStage.h"
#include "support/MessageBoxScript.h"

#include <numbers>
#include <random>

namespace {
constexpr int32_t kTab = 9;
constexpr int32_t kReturn = 13;
constexpr int32_t kLeft = 37, kUp = 38, kRight = 39;

const std::initializer_list<const char*> kButtonEvents = {
    "Create", "Destroy", "Enable", "Disable", "Focus", "UnFocus", "Down", "Up", "Press", "PressLock",
    "PressRelease", "WheelUp", "WheelDown"};

// A probe class of a button that also traces the control events a 3-D
// button must (setting changes) and must not (a key going down) raise.
std::string ButtonProbe(const std::string& name, const std::string& label) {
    return ProbeClass(name, "OnButton_", label, kButtonEvents,
                      "    method OnConfig_Changed() { Trace(text = \"" + label + " Config\"); }\n"
                      "    method OnControl_KeyDown(string $key) { Trace(text = \"" + label + " Key\"); }\n");
}

// An orthographic stage over the whole 1280 x 720 screen: a node at
// (x, y, z) projects to (640 + x, 360 - y) whatever its z.
const char* const kStage = "    Create3DStage(name = \"st\", projection = \"Ortho\");\n";

// A 3-D button `name` at (x, y, z) with an 80 x 40 face that picking finds.
std::string Button3D(const std::string& name, const std::string& probe, double x, double y, double z,
                     const std::string& extra = "") {
    return "    Create3DButton(name = \"st/" + name + "\", x = " + std::to_string(x) + ", y = " + std::to_string(y) +
           ", z = " + std::to_string(z) + ", class = @" + probe + "()" + extra + ");\n" +
           "    Create3DColor(name = \"st/" + name +
           "/face\", w = 80.0, h = 40.0, color = #4080C0FF, hit = \"Normal\");\n";
}

class Control3DTest : public CControlSceneTest {
protected:
    // One frame drawn as the engine draws it, the clock moved first.
    void Step(uint32_t milliseconds) {
        SleepMs(milliseconds);
        display.RunFrame(*stage, milliseconds);
    }
    // Runs the scene (of version 604 unless it says otherwise) and draws
    // its first frame, so the stage can pick.
    void StartScene(const std::string& text) {
        Start(text.rfind("#version", 0) == 0 ? text : "#version 604\n" + text);
        Step(16);
    }
    template <class Decor>
    Decor* As(const std::string& path) {
        return dynamic_cast<Decor*>(Find(path));
    }
    CFocusManager& Focus() { return *stage->GetFocusKeyDispatcher(); }
    std::string Focused() {
        CFocusTarget* focused = Focus().GetFocused();
        return focused ? focused->GetFullName() : "";
    }

    CRecordingDisplay display{1280, 720};
};
} // namespace

// The constructor runs with the scene object made, so what it creates
// hangs below the object's; "OnEnter" follows when it is shown, and its
// Rotate3D without a target turns the object. While an event function runs, channel 1 acts
// without end; the object listens to no window message.
TEST_F(Control3DTest, ObjectRunsItsClassInTheScene) {
    StartScene(R"(#version 604
class Spinner {
    method Spinner() {
        Create3DColor(name = "face", x = 10.0, w = 40.0, h = 20.0, color = #FF0000FF, hit = "Normal");
        Trace(text = "ctor");
    }
    method OnEnter() {
        Trace(text = "enter");
        Enter(to = "face", effect = "Instant");
        Rotate3D(rz = 90.0, time = 200);
    }
    method OnControl_KeyDown(string $key) { Trace(text = "key"); }
    method OnConfig_Changed() { Trace(text = "config"); }
    method Hold() { Trace(text = "hold"); wait 1000; Trace(text = "held"); }
}
method Main() {
)" + std::string(kStage) + R"(    Create3DObject(name = "st/o", x = 100.0, y = 50.0, class = @Spinner());
    Create3DObject(name = "st/bare", x = -100.0);
    Enter(to = "st,st/o,st/bare", effect = "Instant");
}
)");
    EXPECT_EQ(trace.Take(), (Lines{"ctor", "enter"}));
    auto* object = As<CDecor3DObject>("st/o");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassId(), kClass3DObject);
    auto* face = As<CDecor3DColor>("st/o/face");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(object->GetSceneObject(), nullptr);
    EXPECT_EQ(face->GetModel()->parent, object->GetSceneObject());
    EXPECT_EQ(face->GetHost(), &object->GetScriptHost());

    // Its own motion without a target runs in its rotation channel.
    EXPECT_TRUE(object->IsActing(kChannelRotation));
    Step(100);
    EXPECT_GT(object->GetRotation3D().z, 0.1);
    EXPECT_LT(object->GetRotation3D().z, 1.5);
    Step(100);
    Step(16);
    EXPECT_FALSE(object->IsActing(kChannelRotation));
    EXPECT_NEAR(object->GetRotation3D().z, std::numbers::pi / 2, 1e-6);
    // Turned a quarter about z, the face 10 units right of the origin lies
    // 10 above it: (100, 60), on the screen (740, 300).
    std::string name;
    EXPECT_TRUE(stage->HitTestAt(0, name, 740, 300));
    EXPECT_EQ(name, "st/o/face");
    // Where the unturned face would lie, nothing of it is found.
    name.clear();
    stage->HitTestAt(0, name, 765, 310);
    EXPECT_NE(name, "st/o/face");

    // Window messages reach no 3DObject.
    Send(WM_KEY_PRESSED, 65);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(740, 300));
    Send(WM_CONFIG_CHANGED, 3, 1);
    EXPECT_TRUE(trace.Take().empty());

    // An event function that waits keeps channels 1 and 6 acting.
    object->Command(CCommand("Hold"));
    EXPECT_EQ(trace.Take(), (Lines{"hold"}));
    EXPECT_TRUE(object->IsActing(kChannelAny));
    EXPECT_EQ(object->GetRestActionTime(kChannelAny), kEndlessActionTime);
    EXPECT_EQ(object->GetRestActionTime(kChannelEnterExit), kEndlessActionTime);
    object->Command(CCommand("#Lock"));
    object->Command(CCommand("Hold"));
    EXPECT_TRUE(trace.Take().empty());
    object->Command(CCommand("#Unlock"));
    for (int i = 0; i < 70; ++i) Step(16);
    EXPECT_EQ(trace.Take(), (Lines{"held"}));
    EXPECT_FALSE(object->IsActing(kChannelAny));

    // Without a class nothing runs and only the lock commands act.
    auto* bare = As<CDecor3DObject>("st/bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->RaiseEvent(CCommand("OnEnter")));
    bare->Command(CCommand("#Lock"));
    EXPECT_TRUE(bare->IsLocked());
    bare->Command(CCommand("#Unlock"));
    EXPECT_FALSE(bare->IsLocked());
    EXPECT_FALSE(bare->IsActing(kChannelAny));
}

// Deleting a 3DObject ends its threads at once: a thread due later in the
// same frame does not run.
TEST_F(Control3DTest, ObjectThreadsEndWhenItIsDeleted) {
    StartScene(R"(#version 604
class Ticker {
    method OnEnter() { ThreadCreate(name = "tick", call = @Tick()); }
    method Tick() { while (true) { Trace(text = "tick"); wait 10; } }
}
method Main() {
)" + std::string(kStage) + R"(    Create3DObject(name = "st/o", class = @Ticker());
    Enter(to = "st,st/o", effect = "Instant");
    wait 25;
    Delete(to = "st/o");
    Trace(text = "deleted");
}
)");
    Step(16);
    Lines lines = trace.Take();
    const auto deleted = std::find(lines.begin(), lines.end(), "deleted");
    ASSERT_NE(deleted, lines.end()) << ::testing::PrintToString(lines);
    // Ticks at 0, 10 and 20 ms of the scene; the one due at 30, in the
    // frame of the deletion, never runs, nor does any later.
    EXPECT_EQ(std::count(lines.begin(), deleted, "tick"), 3) << ::testing::PrintToString(lines);
    EXPECT_EQ(deleted + 1, lines.end()) << ::testing::PrintToString(lines);
    Step(16);
    Step(16);
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_EQ(Find("st/o"), nullptr);
}

// The mouse finds a 3-D button through the polygons below it: a 750-ms
// click raises the press at 600 and 700 ms; the wheel raises nothing; the
// listener raises "OnConfig_Changed" and never "OnControl_KeyDown".
TEST_F(Control3DTest, ButtonClickedThroughPicking) {
    StartScene(ButtonProbe("ProbeB", "b") + "method Main() {\n" + kStage + Button3D("b", "ProbeB", -200, 0, 0) +
               "    Enter(to = \"st,st/b,st/b/face\", effect = \"Instant\");\n}\n");
    EXPECT_EQ(trace.Take(), (Lines{"b Create"}));
    auto* button = As<CDecor3DButton>("st/b");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetClassId(), kClass3DButton);
    // The face covers (400, 340) to (480, 380) on the screen.
    Move(300, 360);
    EXPECT_TRUE(trace.Take().empty());
    Move(440, 360);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus"}));
    EXPECT_EQ(Down(440, 360), 1);
    EXPECT_EQ(trace.Take(), (Lines{"b Down"}));
    for (int i = 0; i < 28; ++i) Step(16); // 448 ms
    EXPECT_TRUE(trace.Take().empty());
    Step(302); // held 750 ms
    EXPECT_EQ(trace.Take(), (Lines{"b Press", "b Press"}));
    Up(440, 360);
    EXPECT_EQ(trace.Take(), (Lines{"b Up"}));

    EXPECT_EQ(Send(WM_MOUSEWHEEL, WPARAM(120) << 16), 0);
    EXPECT_EQ(Send(WM_MOUSEWHEEL, WPARAM(static_cast<uint16_t>(-240)) << 16), 0);
    Send(WM_KEY_PRESSED, 65);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MakePointLParam(440, 360));
    Send(WM_CONFIG_CHANGED, 3, 1);
    EXPECT_EQ(trace.Take(), (Lines{"b Config"}));

    // A click beside the face misses; the next step finds the cursor off
    // the button and unlights it.
    EXPECT_EQ(Down(485, 360), 0);
    Up(485, 360);
    Step(16);
    EXPECT_EQ(trace.Take(), (Lines{"b UnFocus"}));
    // A button the stage cannot pick is never hovered, yet the decide key
    // still presses it once it has the focus.
    Find("st/b/face")->SetEntered(false, true);
    Step(16);
    Move(440, 360);
    EXPECT_TRUE(trace.Take().empty());
    Key(kTab);
    Key(kReturn);
    KeyUp(kReturn);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b Down", "b Up"}));
}

// Two buttons whose faces overlap: the one drawn in front takes the
// highlight where they overlap.
TEST_F(Control3DTest, HighlightPassesToTheFrontButton) {
    StartScene(ButtonProbe("ProbeB", "back") + ButtonProbe("ProbeF", "front") + "method Main() {\n" + kStage +
               Button3D("back", "ProbeB", 0, 0, 10) + Button3D("front", "ProbeF", 40, 10, -10) +
               "    Enter(to = \"st,st/*,st/*/face\", effect = \"Instant\");\n}\n");
    trace.Take();
    // Back face: (600, 340) to (680, 380); front face: (640, 330) to (720, 370).
    Move(610, 375);
    EXPECT_EQ(trace.Take(), (Lines{"back Focus"}));
    Move(660, 360);
    EXPECT_EQ(trace.Take(), (Lines{"back UnFocus", "front Focus"}));
    EXPECT_EQ(Focused(), "st/front");
    Step(16);
    Move(662, 361);
    EXPECT_TRUE(trace.Take().empty());
    Move(610, 375);
    EXPECT_EQ(trace.Take(), (Lines{"front UnFocus", "back Focus"}));
}

// Tab runs through 2-D and 3-D controls by tab order; the arrows move by
// projected positions. "twin" projects onto "a"'s own point (it lies
// behind it), so the same-line rule skips it for every arrow from "a".
TEST_F(Control3DTest, TabAndArrowsAcrossTwoAndThreeDimensions) {
    StartScene(ButtonProbe("P2", "flat") + ButtonProbe("PA", "a") + ButtonProbe("PB", "b") +
               ButtonProbe("PT", "twin") + "method Main() {\n" + kStage +
               "    CreateButton(name = \"flat\", x = 100, y = 100, tab = 1, class = @P2());\n"
               "    CreateColor(name = \"flat/face\", w = 80, h = 40, color = #000000FF);\n" +
               Button3D("a", "PA", -200, 0, 0, ", tab = 2") + Button3D("b", "PB", 200, 0, 0, ", tab = 3") +
               Button3D("twin", "PT", -200, 0, 50, ", tab = 4") +
               "    Enter(to = \"flat,flat/face,st,st/*,st/*/face\", effect = \"Instant\");\n}\n");
    trace.Take();
    EXPECT_EQ(As<CDecor3DButton>("st/twin")->GetFocusPoint().x, As<CDecor3DButton>("st/a")->GetFocusPoint().x);
    EXPECT_EQ(As<CDecor3DButton>("st/a")->GetFocusPoint().x, 440);
    EXPECT_EQ(As<CDecor3DButton>("st/a")->GetFocusPoint().y, 360);
    const CRealRect rect = As<CDecor3DButton>("st/a")->GetFocusRect();
    EXPECT_EQ(rect.right - rect.left, 0);

    for (int i = 0; i < 5; ++i) Key(kTab);
    EXPECT_EQ(trace.Take(), (Lines{"flat Focus", "flat UnFocus", "a Focus", "a UnFocus", "b Focus", "b UnFocus",
                                   "twin Focus", "twin UnFocus", "flat Focus"}));
    Key(kTab);
    EXPECT_EQ(Focused(), "st/a");
    trace.Take();
    Key(kRight);
    EXPECT_EQ(Focused(), "st/b");
    Key(kLeft);
    EXPECT_EQ(Focused(), "st/a");
    // Up from (440, 360): the 2-D button at (100, 100)-(180, 140) is the only
    // control above; "twin" on the same line is not a neighbour.
    Key(kUp);
    EXPECT_EQ(Focused(), "flat");
    EXPECT_EQ(trace.Take(), (Lines{"a UnFocus", "b Focus", "b UnFocus", "a Focus", "a UnFocus", "flat Focus"}));
}

// A 3-D button paused and resumed while still lit takes the focus
// holder's place back without an event (a 2-D button does not).
TEST_F(Control3DTest, ResumedButtonHoldsTheFocusAgain) {
    StartScene(ButtonProbe("PA", "a") + "method Main() {\n" + kStage + Button3D("a", "PA", 0, 0, 0) +
               "    Enter(to = \"st,st/a,st/a/face\", effect = \"Instant\");\n}\n");
    trace.Take();
    auto* button = As<CDecor3DButton>("st/a");
    ASSERT_NE(button, nullptr);
    Key(kTab);
    EXPECT_EQ(trace.Take(), (Lines{"a Focus"}));
    // The manager forgets its holder without telling it (as when the
    // control leaves and joins again).
    Focus().RemoveTarget(button);
    Focus().InsertByTabOrder(button);
    EXPECT_EQ(Focus().GetFocused(), nullptr);
    EXPECT_TRUE(button->IsHighlighted());
    button->Pause();
    button->Resume();
    EXPECT_EQ(Focus().GetFocused(), static_cast<CFocusTarget*>(button));
    EXPECT_TRUE(trace.Take().empty());
    // One that cannot take the focus stays out of the holder's place.
    Focus().RemoveTarget(button);
    Focus().InsertByTabOrder(button);
    button->SetTabStop(false, 0);
    button->Pause();
    button->Resume();
    EXPECT_EQ(Focus().GetFocused(), nullptr);
}

// Buttons that turn, move and change colour from their events, under a
// cursor that wanders and clicks at random: after every frame the window
// (only dirty areas presented) equals a full redraw of the stage.
TEST_F(Control3DTest, DirtyFramesEqualFullRedraws) {
    std::string classes;
    std::string buttons;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        classes += "class P" + n + " {\n"
                   "    method OnButton_Focus() { Rotate3D(rz = 30.0, time = 120); }\n"
                   "    method OnButton_UnFocus() { Rotate3D(rz = 0.0, time = 80); }\n"
                   "    method OnButton_Down() { Rotate3D(rx = 25.0, time = 50); "
                   "Exit(to = \"face\", effect = \"Instant\"); Enter(to = \"lit\", effect = \"Instant\"); }\n"
                   "    method OnButton_Up() { Rotate3D(rx = 0.0, time = 50); "
                   "Exit(to = \"lit\", effect = \"Instant\"); Enter(to = \"face\", effect = \"Instant\"); }\n"
                   "    method OnButton_Press() { Zoom3D(sx = 110%, sy = 110%, time = 40); }\n"
                   "}\n";
        const double x = -400 + 160 * i, y = (i % 2) * 60 - 30;
        buttons += Button3D("b" + n, "P" + n, x, y, i * 3) + "    Create3DColor(name = \"st/b" + n +
                   "/lit\", w = 90.0, h = 50.0, color = #F0C040FF, hit = \"Normal\");\n";
    }
    StartScene("#version 604\n" + classes + "method Main() {\n" + kStage + buttons +
               "    Enter(to = \"st,st/*,st/*/face\", effect = \"Instant\");\n}\n");
    std::mt19937 random(51);
    std::uniform_int_distribution<int> xs(150, 1130), ys(250, 470), kind(0, 9);
    bool down = false;
    int mismatches = 0;
    for (int frame = 0; frame < 150; ++frame) {
        const int x = xs(random), y = ys(random);
        switch (kind(random)) {
        case 0: case 1: case 2: case 3: Move(x, y); break;
        case 4: if (!down) down = Down(x, y) != 0; break;
        case 5: if (down) { Up(x, y); down = false; } break;
        case 6: Key(kTab); break;
        case 7: Key(kRight); break;
        default: break;
        }
        Step(16 + frame % 3 * 7);
        std::unique_ptr<CImage> full = stage->CaptureScreen();
        if (!SamePixels(*full, display.window)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    // The run did turn and light buttons: the scene is not still.
    EXPECT_GT(As<CDecor3DStage>("st")->GetRenderCount(), 20);
}
