// Buttons on a real stage: the event trace of a mouse click with automatic
// presses, the decide key, deactivation while held, the capture that keeps
// other buttons dark, the string commands, and ButtonEx's pictures, order
// and channel check.
#include "ControlProbes.h"

#include "core/CException.h"
#include "core/CMessageDispatcher.h"
#include "decor/DecorTypes.h"
#include "support/MessageBoxScript.h"
#include "widget/ButtonInput.h"
#include "widget/CDecorButtonEx.h"
#include "decor/DecorSettings.h"
#include "decor/focus/CFocusManager.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/pixel/CBlendOp.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {
constexpr int32_t kTab = 9;
constexpr int32_t kReturn = 13;

const std::initializer_list<const char*> kButtonEvents = {
    "Create", "Destroy", "Enable", "Disable", "Focus", "UnFocus", "Down", "Up", "Press", "PressLock",
    "PressRelease", "WheelUp", "WheelDown"};

// Buttons "b" (at 100, 100) and "c" (at 300, 100), each with an 80 x 40
// face; "b" repeats its press after 500 ms every 100 ms.
std::string TwoButtons(const std::string& bKeys = "press_begin = 500, press_cycle = 100") {
    return ProbeClass("ProbeB", "OnButton_", "b", kButtonEvents) + ProbeClass("ProbeC", "OnButton_", "c", kButtonEvents) +
           "method Main() {\n"
           "    CreateButton(name = \"b\", x = 100, y = 100, tab = 1, class = @ProbeB(), " + bKeys + ");\n"
           "    CreateColor(name = \"b/face\", w = 80, h = 40, color = #000000FF);\n"
           "    CreateButton(name = \"c\", x = 300, y = 100, tab = 2, class = @ProbeC());\n"
           "    CreateColor(name = \"c/face\", w = 80, h = 40, color = #000000FF);\n"
           "    Enter(to = \"b\");\n    Enter(to = \"b/face\");\n    Enter(to = \"c\");\n    Enter(to = \"c/face\");\n"
           "}\n";
}

class ButtonTest : public CControlSceneTest {
protected:
    CDecorButton* Button(const std::string& name) { return dynamic_cast<CDecorButton*>(Find(name)); }
    void Command(const std::string& name, const std::string& command) { Find(name)->Command(CCommand(command)); }
    // After a quiet frame the key-focused button is still lit, and Enter
    // presses it.
    void ExpectEnterPresses(const std::string& name) {
        Pass(100);
        EXPECT_TRUE(trace.Take().empty());
        EXPECT_TRUE(Button(name)->IsHighlighted());
        EXPECT_NE(Key(kReturn), 0);
        KeyUp(kReturn);
        EXPECT_EQ(trace.Take(), (Lines{name + " Down", name + " Up"}));
    }
};
} // namespace

TEST_F(ButtonTest, MouseClickWithAutomaticPresses) {
    Start(TwoButtons());
    EXPECT_EQ(trace.Take(), (Lines{"b Create", "c Create"}));
    ASSERT_NE(Button("b"), nullptr);
    EXPECT_EQ(Button("b")->GetClassId(), kClassButton);
    Frame(16);

    Move(120, 110);
    EXPECT_EQ(Down(120, 110), 1); // handled: the Object control does not see it
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b Down"}));
    EXPECT_TRUE(Button("b")->IsPressed());
    Pass(450);
    EXPECT_TRUE(trace.Take().empty());
    Pass(300); // held 750 ms: presses at 600 and 700
    EXPECT_EQ(trace.Take(), (Lines{"b Press", "b Press"}));
    Up(120, 110);
    EXPECT_EQ(trace.Take(), (Lines{"b Up"}));
    Pass(16); // still under the cursor: the hover test changes nothing
    EXPECT_TRUE(trace.Take().empty());

    // The first step after the press comes 1000 ms later: five at once.
    Down(120, 110);
    Pass(1000);
    EXPECT_EQ(trace.Take(), (Lines{"b Down", "b Press", "b Press", "b Press", "b Press", "b Press"}));
    Up(120, 110);
    trace.Take();

    // Leaving the button after the release: UnFocus at the next step.
    Move(600, 400);
    EXPECT_EQ(trace.Take(), (Lines{"b UnFocus"}));
}

TEST_F(ButtonTest, SinglePressWithoutCycle) {
    Start(TwoButtons("press_begin = 300"));
    trace.Take();
    Move(120, 110);
    Down(120, 110);
    Pass(300);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b Down"}));
    Pass(1);
    Pass(2000);
    EXPECT_EQ(trace.Take(), (Lines{"b Press"}));
}

TEST_F(ButtonTest, DecideKeyPressesTheFocusHolder) {
    Start(TwoButtons());
    trace.Take();
    Key(kTab);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus"}));
    EXPECT_NE(Key(kReturn), 0);
    EXPECT_EQ(trace.Take(), (Lines{"b Down"}));
    KeyUp(kReturn);
    EXPECT_EQ(trace.Take(), (Lines{"b Up"}));
    Key(kTab);
    EXPECT_EQ(trace.Take(), (Lines{"b UnFocus", "c Focus"}));
}

// Focus given by a key or the script stays while the cursor rests
// elsewhere (the hover tests wait for it to move); the next move hands the
// highlight back to the mouse. A press the focus leaves ends silently.
TEST_F(ButtonTest, KeyFocusHoldsUntilTheCursorMoves) {
    Start(TwoButtons());
    trace.Take();
    Move(600, 400);
    Key(kTab);
    Key(kTab);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b UnFocus", "c Focus"}));
    ExpectEnterPresses("c");
    Pass(100);
    EXPECT_TRUE(trace.Take().empty());
    Move(610, 400);
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));
    // The script's Focus holds the same way.
    stage->GetFocusKeyDispatcher()->FocusControl(Button("b"));
    EXPECT_EQ(trace.Take(), (Lines{"b Focus"}));
    Pass(100);
    EXPECT_TRUE(Button("b")->IsHighlighted());
    Move(120, 110);
    Move(600, 400);
    EXPECT_EQ(trace.Take(), (Lines{"b UnFocus"}));

    // A key press the focus leaves ends silently and lets the capture go.
    Key(kTab);
    Key(kReturn);
    EXPECT_TRUE(IsControlCaptureHeld());
    Key(kTab);
    KeyUp(kReturn);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b Down", "b UnFocus", "c Focus"}));
    EXPECT_FALSE(Button("b")->IsPressed());
    EXPECT_FALSE(IsControlCaptureHeld());
}

// Minimising and restoring the window, or switching to full screen and
// back, moves the window under a cursor that stays put: the keyboard's
// focus stays, and Enter presses the focused button afterwards.
TEST_F(ButtonTest, KeyFocusSurvivesMinimiseRestoreAndFullScreen) {
    Start(TwoButtons());
    Move(600, 400);
    Key(kTab);
    Key(kTab);
    trace.Take();
    ASSERT_TRUE(Button("c")->IsHighlighted());
    // Minimised: the desktop reports the cursor anywhere meanwhile.
    window.active = false;
    Send(WM_ACTIVATE, WA_INACTIVE | (uintptr_t(1) << 16));
    Send(WM_SIZE, SIZE_MINIMIZED);
    window.cursor = {-32000, -32000};
    Pass(100);
    // Restored somewhere else, as a full-screen switch also places it.
    window.cursor = {900, 700};
    Send(WM_SIZE, SIZE_RESTORED, MakePointLParam(1280, 720));
    window.active = true;
    Send(WM_ACTIVATE, WA_ACTIVE);
    Pass(100);
    Send(WM_MOVE, 0, MakePointLParam(0, 0));
    window.cursor = {1000, 800};
    Send(WM_SIZE, SIZE_RESTORED, MakePointLParam(2560, 1440));
    ExpectEnterPresses("c");
    // A real move hands the highlight back to the mouse.
    Move(610, 400);
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));
}

TEST_F(ButtonTest, DeactivationWhileHeldRaisesUp) {
    Start(TwoButtons());
    trace.Take();
    Move(120, 110);
    Down(120, 110);
    window.active = false;
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b Down", "b Up"}));
    EXPECT_FALSE(Button("b")->IsPressed());
}

TEST_F(ButtonTest, CaptureKeepsOtherButtonsDark) {
    Start(TwoButtons());
    trace.Take();
    Move(120, 110);
    Down(120, 110);
    trace.Take();
    Move(320, 110); // over "c" while "b" is held
    Pass(16);
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_FALSE(Button("c")->IsHighlighted());
    Up(320, 110);
    Pass(16);
    const Lines lines = trace.Take();
    // "b" comes up first and loses its highlight afterwards; "c" lights.
    const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    ASSERT_LT(at("b Up"), static_cast<long>(lines.size()));
    ASSERT_LT(at("b UnFocus"), static_cast<long>(lines.size()));
    EXPECT_LT(at("b Up"), at("b UnFocus"));
    EXPECT_TRUE(Button("c")->IsHighlighted());
}

TEST_F(ButtonTest, StringCommandsAndLocking) {
    Start(TwoButtons());
    trace.Take();
    Command("c", "ButtonPush");
    EXPECT_EQ(trace.Take(), (Lines{"c Focus", "c Down", "c Up"}));
    // Disable drops the highlight silently; Enable while still the focus
    // holder brings it back.
    Command("c", "Disable");
    EXPECT_EQ(trace.Take(), (Lines{"c Disable"}));
    Command("c", "ButtonPush");
    Command("c", "Enable");
    EXPECT_EQ(trace.Take(), (Lines{"c Enable", "c Focus"}));
    Command("c", "ButtonPressLock");
    Command("c", "ButtonDown");
    Command("c", "ButtonPressRelease");
    EXPECT_EQ(trace.Take(), (Lines{"c PressLock", "c PressRelease", "c Focus"}));
    // A locked button ignores everything but #Unlock.
    Command("c", "#Lock");
    for (const char* command : {"Disable", "ButtonPush", "ButtonUnFocus", "ButtonPressLock", "HoverTest"})
        Command("c", command);
    EXPECT_TRUE(trace.Take().empty());
    Command("c", "#Unlock");
    Command("c", "ButtonUnFocus");
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));
}

TEST_F(ButtonTest, WheelNotchesOverTheHighlightedButton) {
    Start(TwoButtons());
    Move(120, 110);
    trace.Take();
    EXPECT_EQ(Send(WM_MOUSEWHEEL, WPARAM(60) << 16), 0);
    EXPECT_EQ(Send(WM_MOUSEWHEEL, WPARAM(240) << 16), 1);
    EXPECT_EQ(Send(WM_MOUSEWHEEL, WPARAM(static_cast<uint16_t>(-120)) << 16), 1);
    EXPECT_EQ(trace.Take(), (Lines{"b WheelUp", "b WheelDown"}));
}

TEST_F(ButtonTest, ButtonExFlashesAndSendsItsOrder) {
    Start(ProbeClass("Menu", "", "menu", {"Go"}) +
          "method Main() {\n"
          "    CreateObject(name = \"menu\", class = @Menu());\n"
          "    CreateButtonEx(name = \"x\", x = 100, y = 100, target = \"menu\", order = @Go(), channel = \"SE/click\",\n"
          "                   volume = 50%);\n"
          "    CreateColor(name = \"x/face\", w = 80, h = 40, color = #000000FF);\n"
          "    Enter(to = \"x\");\n    Enter(to = \"x/face\");\n"
          "}\n");
    auto* button = dynamic_cast<CDecorButtonEx*>(Find("x"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetClassId(), kClassButtonEx);
    EXPECT_EQ(button->GetChannel(), "SE/click");
    EXPECT_DOUBLE_EQ(button->GetVolume(), 0.5);
    // Without pictures it is a Button that still sends its order.
    Move(120, 110);
    Down(120, 110);
    Up(120, 110);
    EXPECT_EQ(trace.Take(), (Lines{"menu Go"}));
}

// A channel naming no single sound of one group is refused when the
// script compiles, not when the button is first clicked.
TEST_F(ButtonTest, ButtonExChannelIsCheckedWhenCompiled) {
    CMessageBoxScript boxes;
    EXPECT_THROW(Start("method Main() { CreateButtonEx(name = \"x\", channel = \"SE/\", sound = \"a.wav\"); }\n"),
                 CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sintax Error");
}

// A button nobody points at, with no script or press running, rests; the
// cursor, a press or a command from another script wakes it,
// and the woken button still answers as before: the trace is the same as
// with no rest at all.
TEST_F(ButtonTest, AQuietButtonRestsAndInputWakesIt) {
    Start(TwoButtons());
    trace.Take();
    Pass(16);
    Pass(16);
    ASSERT_NE(Button("c"), nullptr);
    EXPECT_TRUE(Button("b")->IsAtRest());
    EXPECT_TRUE(Button("c")->IsAtRest());

    // The cursor over "c": lit, and at rest once its focus event has run
    // (its stage tests its hover while it rests).
    Move(320, 110);
    EXPECT_EQ(trace.Take(), (Lines{"c Focus"}));
    EXPECT_TRUE(Button("b")->IsAtRest());
    Pass(16);
    EXPECT_TRUE(Button("c")->IsAtRest());
    Move(600, 400);
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));
    Pass(16);
    EXPECT_TRUE(Button("c")->IsAtRest());

    // A held press repeats on the clock, so the pressed button never rests.
    Move(120, 110);
    Down(120, 110);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "b Down"}));
    EXPECT_FALSE(Button("b")->IsAtRest());
    Pass(450);
    Pass(300);
    EXPECT_EQ(trace.Take(), (Lines{"b Press", "b Press"}));
    Up(120, 110);
    Move(600, 400);
    trace.Take();
    Pass(16);
    EXPECT_TRUE(Button("b")->IsAtRest());

    // A command from another script reaches a resting button; the hover
    // refresh it asks for lets the focus go at the next frame, the cursor
    // being elsewhere.
    Command("c", "ButtonPush");
    EXPECT_EQ(trace.Take(), (Lines{"c Focus", "c Down", "c Up"}));
    EXPECT_FALSE(Button("c")->IsAtRest());
    Pass(16);
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));
    Pass(16);
    EXPECT_TRUE(Button("c")->IsAtRest());
    Command("c", "Disable");
    EXPECT_EQ(trace.Take(), (Lines{"c Disable"}));
    Pass(16);
    EXPECT_TRUE(Button("c")->IsAtRest());
    Command("c", "Enable");
    EXPECT_EQ(trace.Take(), (Lines{"c Enable"}));
}

// A row of three buttons that a press builds anew (a list or a panel that
// redraws itself after a choice), each press counted by the row's number.
static std::string RebuiltRow() {
    return "int $g_rebuild = 0;\n"
           "class Row {\n"
           "    method OnButton_Up() { operate $g_rebuild = 1; }\n"
           "}\n"
           "method Build() {\n"
           "    Delete(to = \"List\");\n"
           "    CreateNode(name = \"List\");\n"
           "    int $i = 0;\n"
           "    while ($i < 3) {\n"
           "        CreateButton(name = \"List/\" + String($i), x = 100 + $i * 200, y = 100, class = @Row());\n"
           "        CreateColor(name = \"List/\" + String($i) + \"/face\", w = 80, h = 40, color = #000000FF);\n"
           "        operate $i++;\n"
           "    }\n"
           "    Enter(to = \"List,List/*,List/*/*\");\n"
           "    Trace(text = \"built\");\n"
           "}\n"
           "method Watch() {\n"
           "    while (true) {\n"
           "        if ($g_rebuild != 0) {\n"
           "            operate $g_rebuild = 0;\n"
           "            call @Build();\n"
           "        }\n"
           "        wait 16;\n"
           "    }\n"
           "}\n"
           "method Main() {\n"
           "    call @Build();\n"
           "    ThreadCreate(name = \"watch\", call = @Watch());\n"
           "}\n";
}

// The keys lit a button and pressed it; the row was built anew: the new
// button of the same name is lit, so Tab and Enter go on from the player's
// place. The mouse's light is not looked for again.
TEST_F(ButtonTest, ARebuiltRowKeepsTheKeysPlace) {
    Start(RebuiltRow());
    Move(600, 400);
    Pass(16);
    CFocusManager* focus = stage->GetFocusKeyDispatcher();
    auto holder = [&] { return focus->GetFocused() ? focus->GetFocused()->GetFullName() : std::string("-"); };
    Key(kTab);
    Key(kTab);
    ASSERT_EQ(holder(), "List/1");
    trace.Take();
    for (const char* expected : {"List/1", "List/2", "List/0"}) {
        Key(kReturn);
        KeyUp(kReturn);
        Pass(16);
        Pass(16);
        EXPECT_EQ(trace.Take(), (Lines{"built"}));
        EXPECT_EQ(holder(), expected);
        ASSERT_NE(Button(expected), nullptr);
        EXPECT_TRUE(Button(expected)->IsHighlighted());
        Key(kTab);
    }
    // The mouse lights "List/1" and clicks it; once the cursor leaves the
    // rebuilt row nothing is lit.
    Move(120 + 200, 110);
    Down(320, 110);
    Up(320, 110);
    Pass(16);
    Pass(16);
    EXPECT_EQ(trace.Take(), (Lines{"built"}));
    Move(600, 400);
    Pass(16);
    EXPECT_EQ(holder(), "-");
}


// A ButtonEx whose lit picture is its plain one (a city's flag) is lit by
// that picture added over itself, part way; one with a lit picture of its
// own shows it whole.
TEST_F(ButtonTest, AButtonLitByItsOwnPictureShowsTheKeysLight) {
    for (const char* name : {"Flag.png", "Plate.png", "PlateLit.png"}) {
        CImage picture;
        ASSERT_EQ(picture.CreateFilled(8, 8, 0xFF406080u), 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(picture, bytes), 0);
        WriteNative(std::string("Scene/") + name, std::string(bytes.begin(), bytes.end()));
    }
    Start("method Main() {\n"
          "    CreateButtonEx(name = \"flag\", x = 100, y = 100, normal = \"Flag.png\", focus = \"Flag.png\");\n"
          "    CreateButtonEx(name = \"plate\", x = 300, y = 100, normal = \"Plate.png\", focus = \"PlateLit.png\");\n"
          "    Enter(to = \"flag,flag/*,plate,plate/*\");\n"
          "}\n");
    Move(600, 400);
    Pass(16);
    struct Case {
        const char* button;
        int32_t blend;
        double lit;
    };
    for (const Case& c : {Case{"flag", static_cast<int32_t>(BlendMode::Add), 0.45},
                          Case{"plate", static_cast<int32_t>(BlendMode::Normal), 1.0}}) {
        SCOPED_TRACE(c.button);
        CDecor* light = Find(std::string(c.button) + "/Highlight");
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetBlendSetting()->Get(), c.blend);
        EXPECT_DOUBLE_EQ(light->GetOpacity(), 0.0);
        Key(kTab);
        Pass(200);
        EXPECT_NEAR(light->GetOpacity(), c.lit, 1e-9);
    }
}

// A random scene of buttons (overlapping, some never entered, faces of
// random sizes) under a random sweep of cursor moves, with buttons moved,
// disabled, enabled, shown and hidden between the moves: the mouse move
// that passes by the unlit buttons the cursor is not over lights and
// darkens the same buttons, with as many events in the same order, as the
// move every listener hears.
TEST_F(ButtonTest, HoverFilterLightsWhatEveryListenerWould) {
    std::mt19937 random(96);
    constexpr int kButtons = 24;
    std::string body;
    std::vector<std::string> names;
    for (int i = 0; i < kButtons; ++i) {
        const std::string name = "b" + std::to_string(i);
        names.push_back(name);
        const int x = static_cast<int>(random() % 300), y = static_cast<int>(random() % 200);
        const int w = 10 + static_cast<int>(random() % 150), h = 10 + static_cast<int>(random() % 100);
        body += "    CreateButton(name = \"" + name + "\", x = " + std::to_string(x) + ", y = " + std::to_string(y) +
                ", class = @Probe());\n";
        body += "    CreateColor(name = \"" + name + "/face\", w = " + std::to_string(w) + ", h = " +
                std::to_string(h) + ", color = #336699FF);\n";
        if (random() % 6 != 0) body += "    Enter(to = \"" + name + "\");\n";
        body += "    Enter(to = \"" + name + "/face\");\n";
    }
    const std::string script =
        ProbeClass("Probe", "OnButton_", "button", {"Focus", "UnFocus"}) + "method Main() {\n" + body + "}\n";
    // Sweeps over the scene and past its edges, each in a random order.
    std::vector<std::pair<int, int>> points;
    for (int sweep = 0; sweep < 3; ++sweep) {
        std::vector<std::pair<int, int>> grid;
        for (int y = -10; y < 350; y += 29)
            for (int x = -10; x < 510; x += 37) grid.emplace_back(x + sweep * 5, y + sweep * 3);
        std::shuffle(grid.begin(), grid.end(), random);
        points.insert(points.end(), grid.begin(), grid.end());
    }
    struct CChange {
        size_t button;
        uint32_t kind;
        int x, y;
    };
    std::vector<CChange> changes;
    for (size_t k = 0; k < points.size(); ++k)
        changes.push_back({random() % names.size(), static_cast<uint32_t>(random() % 8),
                           static_cast<int>(random() % 300), static_cast<int>(random() % 200)});
    auto run = [&](bool filter) {
        Start(script);
        stage->SetHoverFilter(filter);
        Pass(16);
        trace.Take();
        std::vector<std::string> seen;
        for (size_t k = 0; k < points.size(); ++k) {
            Move(points[k].first, points[k].second);
            Pass(16);
            std::string lit;
            for (const std::string& name : names) lit += Button(name)->IsHighlighted() ? '1' : '0';
            seen.push_back(lit);
            for (const std::string& line : trace.Take()) seen.push_back(line);
            // Now and then a button changes between two moves.
            const CChange& change = changes[k];
            CDecorButton& button = *Button(names[change.button]);
            switch (change.kind) {
            case 0: button.SetPosition(change.x, change.y); break;
            case 1: button.Command(CCommand("Disable")); break;
            case 2: button.Command(CCommand("Enable")); break;
            case 3: button.SetEntered(!button.IsEntered(), false); break;
            default: break;
            }
        }
        manager.Stop();
        return seen;
    };
    const std::vector<std::string> filtered = run(true);
    EXPECT_EQ(filtered, run(false));
    // The moves did light buttons.
    EXPECT_GT(std::count(filtered.begin(), filtered.end(), "button Focus"), 20);
}

// Random scenes where buttons nest in buttons and Nodes and whose focus
// events add and delete decors and buttons, move other buttons, disable
// them and give them the keys' light, under random pointer paths: the move that visits only the
// listeners of the decors on the way to the one under the pointer (and the
// lit ones) lights the same buttons, with the same events in the same
// order, as the walk that asks every listener whether the filter reaches
// it, and as the move every listener hears.
TEST_F(ButtonTest, AMoveVisitsOnlyWhatTheWalkOverEveryListenerReaches) {
    std::mt19937 random(9620);
    constexpr int kButtons = 28;
    std::string body;
    std::vector<std::string> names;
    for (int i = 0; i < kButtons; ++i) {
        // Some inside an earlier button or under a Node of their own.
        std::string parent;
        const uint32_t place = random() % 4;
        if (place == 0 && !names.empty()) parent = names[random() % names.size()] + "/";
        if (place == 1) {
            parent = "n" + std::to_string(i) + "/";
            body += "    CreateNode(name = \"n" + std::to_string(i) + "\", x = " + std::to_string(random() % 200) +
                    ", y = " + std::to_string(random() % 150) + ");\n    Enter(to = \"n" + std::to_string(i) +
                    "\");\n";
        }
        const std::string name = parent + "b" + std::to_string(i);
        names.push_back(name);
        // Its way up to the root, and another button its events touch.
        std::string up;
        for (size_t depth = std::count(name.begin(), name.end(), '/') + 1; depth > 0; --depth) up += "../";
        const std::string other = names[random() % names.size()];
        body += "    CreateButton(name = \"" + name + "\", x = " + std::to_string(random() % 300) + ", y = " +
                std::to_string(random() % 200) + ", class = @Probe(me = " + std::to_string(i) + ", u = \"" + up +
                "\", o = \"" + other + "\"));\n";
        body += "    CreateColor(name = \"" + name + "/face\", w = " + std::to_string(20 + random() % 120) +
                ", h = " + std::to_string(20 + random() % 90) + ", color = #336699FF);\n";
        if (random() % 8 != 0) body += "    Enter(to = \"" + name + "\");\n";
        body += "    Enter(to = \"" + name + "/face\");\n";
    }
    // Each button's focus event does one of four things by its number:
    // only traces, makes and deletes a Node, moves another button, or
    // makes a new button beside the scene (a listener added during the
    // move) and deletes the one it made before; the buttons made so make
    // nothing.
    const std::string script =
        "class Probe {\n"
        "    int $self = 0;\n"
        "    string $up = \"\";\n"
        "    string $other = \"\";\n"
        "    int $made = 0;\n"
        "    method Probe(int $me, string $u, string $o) {\n"
        "        operate $self = $me;\n"
        "        operate $up = $u;\n"
        "        operate $other = $o;\n"
        "    }\n"
        "    method OnButton_Focus() {\n"
        "        Trace(text = \"focus \" + String($self));\n"
        "        Opaque(to = \"face\", alpha = 60%);\n"
        "        operate $made++;\n"
        "        string $mine = $up + \"x\" + String($self) + \"_\";\n"
        "        if (mod($self, 4) == 1 && $self < " + std::to_string(kButtons) + ") {\n"
        "            CreateNode(name = $up + \"m\" + String($self) + \"_\" + String($made), x = 10, y = 10);\n"
        "            if ($made > 1) { Delete(to = $up + \"m\" + String($self) + \"_\" + String($made - 1)); }\n"
        "        }\n"
        "        if (mod($self, 4) == 2) { Move(to = $up + $other, x = mod($made * 37, 300), y = 40); }\n"
        "        if (mod($self, 4) == 3 && $self < " + std::to_string(kButtons) + ") {\n"
        "            CreateButton(name = $mine + String($made), x = mod($made * 53, 300), y = 60, "
        "class = @Probe(me = " + std::to_string(kButtons) + " + $self, u = \"../\", o = $other));\n"
        "            CreateColor(name = $mine + String($made) + \"/face\", w = 40, h = 40, color = #993366FF);\n"
        "            Enter(to = $mine + String($made));\n"
        "            Enter(to = $mine + String($made) + \"/face\");\n"
        "            if ($made > 1) { Delete(to = $mine + String($made - 1)); }\n"
        "        }\n"
        "    }\n"
        "    method OnButton_UnFocus() {\n"
        "        Trace(text = \"unfocus \" + String($self));\n"
        "        Opaque(to = \"face\", alpha = 100%);\n"
        "        if (mod($self, 5) == 4) { Request(to = $up + $other, order = @Disable()); }\n"
        "        if (mod($self, 5) == 0) { Request(to = $up + $other, order = @Enable()); }\n"
        "        if (mod($self, 5) == 1) { Focus(to = $up + $other); }\n"
        "    }\n"
        "}\n"
        "method Main() {\n" + body + "}\n";
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < 400; ++k) {
        // Walks of small steps, now and then a jump or a point off the
        // scene.
        if (k % 10 == 0 || points.empty())
            points.emplace_back(static_cast<int>(random() % 480) - 10, static_cast<int>(random() % 340) - 10);
        else
            points.emplace_back(points.back().first + static_cast<int>(random() % 31) - 15,
                                points.back().second + static_cast<int>(random() % 31) - 15);
    }
    enum class EWay { kVisit, kAskEach, kEveryListener };
    auto run = [&](EWay way) {
        CMessageDispatcher::SetHoverIndex(way == EWay::kVisit);
        Start(script);
        stage->SetHoverFilter(way != EWay::kEveryListener);
        Pass(16);
        trace.Take();
        std::vector<std::string> seen;
        for (size_t k = 0; k < points.size(); ++k) {
            Move(points[k].first, points[k].second);
            std::string lit;
            for (const std::string& name : names) lit += Button(name) && Button(name)->IsHighlighted() ? '1' : '0';
            seen.push_back(lit);
            for (const std::string& line : trace.Take()) seen.push_back(line);
            if (k % 2 == 0) Pass(16);
        }
        manager.Stop();
        CMessageDispatcher::SetHoverIndex(true);
        return seen;
    };
    const std::vector<std::string> visited = run(EWay::kVisit);
    EXPECT_EQ(visited, run(EWay::kAskEach));
    EXPECT_EQ(visited, run(EWay::kEveryListener));
    // The moves lit many buttons, nested ones and ones made during a move.
    int lit = 0, nested = 0, made = 0;
    for (const std::string& line : visited) {
        if (line.rfind("focus ", 0) != 0) continue;
        const int number = std::stoi(line.substr(6));
        ++lit;
        if (number >= kButtons) ++made;
        else if (names[static_cast<size_t>(number)].find('/') != std::string::npos) ++nested;
    }
    EXPECT_GT(lit, 40);
    EXPECT_GT(nested, 0);
    EXPECT_GT(made, 0);
}

// Focus events that change the button's own face through a command leave
// nothing of the button's script to run: once the cursor has gone, the
// button rests like one that never lit, however often it lit before.
TEST_F(ButtonTest, AButtonWhoseEventsDimItsFaceRestsAfterTheCursorLeaves) {
    Start("class Face {\n"
          "    method OnButton_Focus() { Trace(text = \"focus\"); Opaque(to = \"face\", alpha = 60%); }\n"
          "    method OnButton_UnFocus() { Trace(text = \"unfocus\"); Opaque(to = \"face\", alpha = 100%); }\n"
          "}\n"
          "method Main() {\n"
          "    CreateButton(name = \"b\", x = 100, y = 100, class = @Face());\n"
          "    CreateColor(name = \"b/face\", w = 80, h = 40, color = #000000FF);\n"
          "    Enter(to = \"b\");\n    Enter(to = \"b/face\");\n"
          "}\n");
    trace.Take();
    Pass(16);
    ASSERT_NE(Button("b"), nullptr);
    EXPECT_TRUE(Button("b")->IsAtRest());
    for (int32_t round = 0; round < 3; ++round) {
        Move(120, 110);
        Pass(16);
        EXPECT_EQ(trace.Take(), (Lines{"focus"}));
        Move(600, 400);
        EXPECT_EQ(trace.Take(), (Lines{"unfocus"}));
        Pass(16);
        Pass(16);
        EXPECT_TRUE(Button("b")->IsAtRest()) << "round " << round;
    }
}

// A lit button rests with the whole tree over it, and still lets the light
// go at the next frame when the cursor leaves the window without a message
// or a scene change takes the button from under a still cursor.
TEST_F(ButtonTest, ALitButtonRestsAndStillLetsTheLightGo) {
    Start(TwoButtons());
    trace.Take();
    auto frame = [&] { DrawnFrame(); };
    frame();
    Move(320, 110);
    EXPECT_EQ(trace.Take(), (Lines{"c Focus"}));
    frame();
    frame();
    EXPECT_TRUE(Button("c")->IsHighlighted());
    EXPECT_TRUE(Button("c")->IsRestingTree());
    EXPECT_TRUE(stage->GetRoot().IsRestingTree());
    // The cursor leaves the window between frames, no move reaching it.
    window.cursor = {-500, -500};
    frame();
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));

    // Lit again, then moved away under the resting cursor.
    Move(320, 110);
    EXPECT_EQ(trace.Take(), (Lines{"c Focus"}));
    frame();
    frame();
    EXPECT_TRUE(stage->GetRoot().IsRestingTree());
    Find("c")->SetPosition(700, 500);
    frame();
    frame();
    EXPECT_EQ(trace.Take(), (Lines{"c UnFocus"}));
    EXPECT_FALSE(Button("c")->IsHighlighted());
}

// A random scene of buttons and plain Nodes under random moves, where a
// lit button's script, a few frames later, dims a sibling (waking it in the
// middle of the update pass), makes a new Node and deletes one: the frame
// passes that pass resting children by give the same events, lights and
// pictures as the passes that visit every child; and the name at the mouse
// that the frame's start keeps from the move is the one a fresh hit test
// finds.
TEST_F(ButtonTest, PassingRestingChildrenByChangesNothing) {
    std::mt19937 random(9602);
    constexpr int kButtons = 30;
    std::string body;
    std::vector<std::string> names;
    for (int i = 0; i < kButtons; ++i) {
        const std::string name = "b" + std::to_string(i);
        names.push_back(name);
        const int x = static_cast<int>(random() % 500), y = static_cast<int>(random() % 300);
        const int w = 20 + static_cast<int>(random() % 120), h = 20 + static_cast<int>(random() % 80);
        body += "    CreateButton(name = \"" + name + "\", x = " + std::to_string(x) + ", y = " + std::to_string(y) +
                ", class = @Probe(me = " + std::to_string(i) + ", o = " + std::to_string(random() % kButtons) + "));\n";
        body += "    CreateColor(name = \"" + name + "/face\", w = " + std::to_string(w) + ", h = " +
                std::to_string(h) + ", color = #336699FF);\n";
        body += "    Enter(to = \"" + name + "\");\n    Enter(to = \"" + name + "/face\");\n";
        // Plain Nodes between the buttons, in name order and on screen.
        body += "    CreateNode(name = \"n" + std::to_string(i) + "\", x = " + std::to_string(random() % 500) +
                ", y = " + std::to_string(random() % 300) + ");\n";
        body += "    CreateColor(name = \"n" + std::to_string(i) + "/c\", w = 30, h = 30, color = #993366FF);\n";
        body += "    Enter(to = \"n" + std::to_string(i) + "\");\n    Enter(to = \"n" + std::to_string(i) +
                "/c\");\n";
    }
    const std::string script =
        "class Probe {\n"
        "    int $self = 0;\n"
        "    int $other = 0;\n"
        "    int $made = 0;\n"
        "    method Probe(int $me, int $o) {\n"
        "        operate $self = $me;\n"
        "        operate $other = $o;\n"
        "    }\n"
        "    method OnButton_Focus() {\n"
        "        Trace(text = \"focus \" + String($other));\n"
        "        Opaque(to = \"face\", alpha = 60%);\n"
        "        wait 40;\n"
        "        Opaque(to = \"../b\" + String($other) + \"/face\", alpha = 80%);\n"
        "        Opaque(to = \"../n\" + String($other), alpha = 50%);\n"
        "        operate $made++;\n"
        "        CreateNode(name = \"../m\" + String($self) + \"_\" + String($made), x = 10, y = 10);\n"
        "        if ($made > 1) {\n"
        "            Delete(to = \"../m\" + String($self) + \"_\" + String($made - 1));\n"
        "        }\n"
        "        Trace(text = \"later \" + String($other));\n"
        "    }\n"
        "    method OnButton_UnFocus() { Trace(text = \"unfocus\"); Opaque(to = \"face\", alpha = 100%); }\n"
        "}\n"
        "method Main() {\n" + body + "}\n";
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < 160; ++k)
        points.emplace_back(static_cast<int>(random() % 660) - 10, static_cast<int>(random() % 400) - 10);
    auto run = [&](bool skipping) {
        CDecor::SetFramePassSkipping(skipping);
        Start(script);
        std::vector<std::string> seen;
        CImage picture;
        EXPECT_EQ(picture.CreateFilled(1280, 720, 0), 0);
        const CDrawState identity;
        for (size_t k = 0; k < points.size(); ++k) {
            Move(points[k].first, points[k].second);
            // Now and then a button comes under the cursor between the move
            // and the frame's start, where the name the move found no
            // longer holds.
            if (k % 3 == 1) {
                CDecorButton* button = Button(names[(k * 7) % names.size()]);
                if (button) button->SetPosition(points[k].first - 5, points[k].second - 5);
            }
            // A few frames after each move, so the lit buttons' scripts go
            // on in the update passes and the quiet subtrees rest.
            for (int f = 0; f < 1 + static_cast<int>(k % 4); ++f) {
                Pass(16);
                std::string fresh;
                stage->HitTestAt(0, fresh, points[k].first, points[k].second);
                EXPECT_EQ(stage->GetDecorNameAtMouse(false), fresh) << "move " << k << " frame " << f;
                stage->PrepareDraw(identity);
                stage->Draw(picture, identity, CIntRect{0, 0, 1280, 720});
            }
            std::string lit;
            for (const std::string& name : names) lit += Button(name) && Button(name)->IsHighlighted() ? '1' : '0';
            seen.push_back(lit);
            uint64_t sum = 1469598103934665603ull;
            for (size_t p = 0; p < picture.GetPixelCount(); ++p) sum = (sum ^ picture.GetPixels()[p]) * 1099511628211ull;
            seen.push_back(std::to_string(sum));
            for (const std::string& line : trace.Take()) seen.push_back(line);
        }
        manager.Stop();
        CDecor::SetFramePassSkipping(true);
        return seen;
    };
    const std::vector<std::string> skipped = run(true);
    EXPECT_EQ(skipped, run(false));
    EXPECT_GT(std::count_if(skipped.begin(), skipped.end(), [](const std::string& line) { return line.rfind("later", 0) == 0; }), 10);
}
