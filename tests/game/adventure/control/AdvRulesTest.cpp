#include "AdvControlFixture.h"

#include "core/EngineMessages.h"
#include "decor/CDecorNode.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "game/adventure/control/AdvModes.h"
#include "game/adventure/control/CAdvScene.h"
#include "game/campaign/UserData.h"
#include "script/runtime/CScriptHost.h"

#include <random>

namespace {

constexpr const char* kEndless = "method Main() { Trace(text = \"story\"); wait 1000000; }\n";

int32_t AtLayer(EAdvMode mode) { return kLayerModeBase + static_cast<int32_t>(mode); }

// A decor that traces the commands it is sent, with its name.
class CPressedDecor : public CDecorNode {
public:
    CPressedDecor(CAdvTraceLines& trace, std::string name) : m_trace(trace), m_name(std::move(name)) {}
    void Command(const CCommand& command) override {
        if (command.GetName() == "ButtonPush") m_trace.lines.push_back("press " + m_name);
    }

private:
    CAdvTraceLines& m_trace;
    std::string m_name;
};

class AdvRulesTest : public AdvControlTest {
protected:
    CAdvLayer& Start() {
        StartScene({{"Endless.txt", kEndless}});
        CAdvLayer& adv = StartLayer("Endless.txt", true);
        Frames(1);
        trace.Take();
        return adv;
    }
    // Recording buttons where the control presses them.
    void AddButtons(CAdvLayer& adv) {
        CDecor* system = adv.FindByPath("System");
        ASSERT_NE(system, nullptr);
        for (const char* group : {"Control", "Menu", "Menu/Items", "Caution", "Caution/Back"}) {
            system->AddChild(group, new CDecorNode());
        }
        for (const char* name : {"Control/Auto", "Control/Skip", "Control/System", "Control/BackLog", "Control/Hide",
                                 "Control/QuickSave", "Control/QuickLoad", "Control/Replay", "Menu/Items/Save",
                                 "Menu/Items/Title", "Menu/Items/Reselect", "Caution/Back/No"}) {
            system->AddChild(name, new CPressedDecor(trace, name));
        }
    }
    // What one action does in the layer's current mode: the request it
    // posts ("request X") or the button it presses ("press X"), or "".
    std::string ActionResult(CAdvLayer& adv, int32_t action) {
        trace.Take();
        trace.keepControl = true;
        adv.HandleAction(action, false);
        adv.RunPostedRequests();
        trace.keepControl = false;
        for (const std::string& line : trace.Take()) {
            if (line.rfind("press ", 0) == 0) return line;
            if (line.rfind("request ", 0) == 0) return line.substr(0, line.find(" in "));
        }
        return "";
    }
};

// "Auto_x1" at speed 4 sets speed 1 in Reading but ends auto in Choice;
// "Auto_x32" likewise at 32 and above.
TEST_F(AdvRulesTest, AutoAtOneAndAtThirtyTwoByMode) {
    CAdvLayer& adv = Start();
    struct Case {
        bool choice;
        const char* request;
        double speed;
        bool autoAfter;
        double speedAfter;
    };
    const Case cases[] = {
        {false, "Auto_x1", 4.0, true, 1.0},   {true, "Auto_x1", 4.0, false, 1.0},
        {false, "Auto_x1", 1.0, false, 1.0},  {false, "Auto_x32", 4.0, true, 32.0},
        {false, "Auto_x32", 32.0, false, 1.0}, {true, "Auto_x32", 32.0, false, 1.0},
        {true, "Auto_x32", 8.0, true, 32.0},
    };
    for (const Case& c : cases) {
        adv.GetModeMachine().ForceChangeModeNow(AtLayer(EAdvMode::kReading));
        Request("Cancel"); // auto off
        while (adv.GetAutoSpeed() < c.speed || !adv.IsAuto()) Request("Auto");
        ASSERT_EQ(adv.GetAutoSpeed(), c.speed);
        if (c.choice) adv.SelectBegin(nullptr);
        Request(c.request);
        EXPECT_EQ(adv.IsAuto(), c.autoAfter) << c.request << " " << c.speed << " " << c.choice;
        EXPECT_EQ(adv.GetAutoSpeed(), c.speedAfter) << c.request << " " << c.speed << " " << c.choice;
        if (c.choice) adv.SelectEnded(nullptr);
    }
}

// Read text starts a skip by itself with IsAutoSkip; the reader's cancel
// suppresses it until the next text wait; unread text ends a skip the
// reader started unless IsFullSkip; an automatic skip always stops.
TEST_F(AdvRulesTest, AutoSkipItsSuppressionAndUnSkip) {
    CAdvLayer& adv = Start();
    data.user.config.IsAutoSkip = true;
    CPassBlockRecord read;
    read.program = CPath("ZELGame\\Story\\A.txt");
    read.function = "Main";
    read.block = 1;
    CPassBlockRecord unread = read;
    unread.block = 2;
    adv.EndPassBlock(read); // marks it read
    adv.BeginPassBlock(read);
    EXPECT_TRUE(adv.IsTextRead());
    Frames(2);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kSkip));
    EXPECT_EQ(adv.GetSkipKind(), 1);
    Request("Cancel");
    Frames(1);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
    EXPECT_TRUE(adv.IsAutoSkipSuppressed());
    adv.BeginPassBlock(read);
    Frames(2);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
    adv.KeyWaitBegin(); // a text wait clears the suppression
    EXPECT_FALSE(adv.IsAutoSkipSuppressed());
    adv.KeyWaitEnd();
    adv.BeginPassBlock(read);
    Frames(2);
    ASSERT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kSkip));
    // Unread text stops the automatic skip.
    adv.BeginPassBlock(unread);
    Frames(2);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
    // A skip the reader started goes on over unread text with IsFullSkip.
    data.user.config.IsAutoSkip = false;
    data.user.config.IsFullSkip = true;
    Request("Skip");
    Frames(1);
    adv.BeginPassBlock(unread);
    Frames(2);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kSkip));
    data.user.config.IsFullSkip = false;
    adv.BeginPassBlock(unread);
    Frames(2);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
    EXPECT_EQ(trace.TakeWith("@EndSkip"),
              (AdvLines{"@EndSkip false 1.0 false", "@EndSkip false 1.0 false", "@EndSkip false 1.0 false"}));
}

// Each mode turns the action indexes into requests or button presses.
TEST_F(AdvRulesTest, ActionsByMode) {
    CAdvLayer& adv = Start();
    AddButtons(adv);
    struct Case {
        EAdvMode mode;
        bool autoOn;
        int32_t action;
        const char* result;
    };
    const Case cases[] = {
        {EAdvMode::kReading, false, 0, ""},
        {EAdvMode::kReading, false, 2, "request ShortSkip"},
        {EAdvMode::kReading, true, 2, "request OK"},
        {EAdvMode::kReading, false, 3, "request Cancel"},
        {EAdvMode::kReading, false, 4, "press Control/Auto"},
        {EAdvMode::kReading, false, 5, "request Auto_x32"},
        {EAdvMode::kReading, false, 6, "request RAuto"},
        {EAdvMode::kReading, false, 7, "request Cancel"}, // unread text, no full skip
        {EAdvMode::kReading, false, 8, "press Control/System"},
        {EAdvMode::kReading, false, 9, "press Control/BackLog"},
        {EAdvMode::kReading, false, 10, "press Control/Hide"},
        {EAdvMode::kReading, false, 11, "request Save"},
        {EAdvMode::kReading, false, 14, "request GoTitle"},
        {EAdvMode::kReading, false, 17, "request Return"},
        {EAdvMode::kReading, false, 18, "request Reselect"},
        {EAdvMode::kReading, false, 19, "press Control/QuickSave"},
        {EAdvMode::kReading, false, 20, "press Control/QuickLoad"},
        {EAdvMode::kReading, false, 21, "press Control/Replay"},
        {EAdvMode::kReading, false, 22, "request Auto_x1"},
        {EAdvMode::kReading, false, 23, ""},
        {EAdvMode::kChoice, false, 2, ""},
        {EAdvMode::kChoice, true, 2, "request Cancel"},
        {EAdvMode::kChoice, false, 7, "request Cancel"},
        {EAdvMode::kSkip, false, 0, ""},
        {EAdvMode::kSkip, false, 1, "request Manual"},
        {EAdvMode::kSkip, false, 2, "request Manual"},
        {EAdvMode::kSkip, false, 4, "request Cancel"},
        {EAdvMode::kSkip, false, 22, "request Cancel"},
        {EAdvMode::kSkip, false, 23, "request Manual"},
        {EAdvMode::kHide, false, 0, ""},
        {EAdvMode::kHide, false, 9, "request Cancel"},
        {EAdvMode::kSystemMenu, false, 0, ""},
        {EAdvMode::kSystemMenu, false, 3, "request Cancel"},
        {EAdvMode::kConfirmLeave, false, 2, "press Caution/Back/No"},
        {EAdvMode::kConfirmRestart, false, 0, ""},
        {EAdvMode::kLoadError, false, 5, "request OK"},
        {EAdvMode::kControlsOff, false, 2, ""},
    };
    for (const Case& c : cases) {
        adv.GetModeMachine().ForceChangeModeNow(AtLayer(EAdvMode::kReading));
        if (adv.IsAuto() != c.autoOn) Request(c.autoOn ? "Auto" : "Cancel");
        adv.GetModeMachine().ForceChangeModeNow(AtLayer(c.mode));
        EXPECT_EQ(ActionResult(adv, c.action), c.result) << AdvModeName(c.mode) << " " << c.action;
    }
    // With IsAutoShortSkip and auto on, Reading's Advance skips the text and
    // anything unassigned cancels auto.
    data.user.config.IsAutoShortSkip = true;
    adv.GetModeMachine().ForceChangeModeNow(AtLayer(EAdvMode::kReading));
    Request("Auto");
    EXPECT_EQ(ActionResult(adv, 2), "request ShortSkip");
    EXPECT_EQ(ActionResult(adv, 0), "request Cancel");
    // The menu's keys with IsMenuControl press its items.
    data.user.config.IsMenuControl = true;
    adv.GetModeMachine().ForceChangeModeNow(AtLayer(EAdvMode::kSystemMenu));
    EXPECT_EQ(ActionResult(adv, 11), "press Menu/Items/Save");
    EXPECT_EQ(ActionResult(adv, 18), "press Menu/Items/Reselect");
    EXPECT_EQ(ActionResult(adv, 9), "request BackLog");
}

// Advance is what the key map says of the buttons, the wheel (-1 up, 1
// down) and the keys: with the defaults the left button, the wheel down,
// Enter and Space.
TEST_F(AdvRulesTest, AdvanceInputsFollowTheKeyMap) {
    CAdvLayer& adv = Start();
    const std::pair<uint32_t, bool> clicks[] = {{513, true}, {516, false}, {519, false},
                                                {0xFFFFFFFFu, false}, {1, true}, {0, false}};
    for (const auto& [message, advance] : clicks) EXPECT_EQ(adv.IsKeyWaitClick(message), advance) << message;
    const std::pair<int32_t, bool> keys[] = {{13, true}, {32, true}, {27, false}, {65, false}};
    for (const auto& [key, advance] : keys) EXPECT_EQ(adv.IsKeyWaitKey(key), advance) << key;
    data.user.keyMap.entries[1] = 2;
    EXPECT_TRUE(adv.IsKeyWaitClick(516));
}

// With IsHideControl the panel fades out after more than 3,000 ms without
// mouse movement in Reading, Skip and Choice, never in other modes;
// "HideControl" keeps it out on movement until "ShowControl".
TEST_F(AdvRulesTest, PanelIdleRule) {
    data.user.config.IsHideControl = true;
    CAdvLayer& adv = Start();
    EXPECT_TRUE(adv.IsPanelHidden()); // hidden from the start
    adv.ShowPanel();
    EXPECT_FALSE(adv.IsPanelHidden());
    adv.StepPanel(3000);
    EXPECT_FALSE(adv.IsPanelHidden());
    adv.StepPanel(1);
    EXPECT_TRUE(adv.IsPanelHidden());
    adv.ShowPanel();
    adv.GetModeMachine().ForceChangeModeNow(AtLayer(EAdvMode::kSystemMenu));
    adv.StepPanel(5000);
    EXPECT_FALSE(adv.IsPanelHidden());
    EXPECT_EQ(adv.GetPanelIdle(), 0);
    adv.GetModeMachine().ForceChangeModeNow(AtLayer(EAdvMode::kReading));
    Request("HideControl");
    EXPECT_TRUE(adv.IsPanelHidden());
    adv.ShowPanel();
    EXPECT_TRUE(adv.IsPanelHidden());
    Request("ShowControl");
    EXPECT_FALSE(adv.IsPanelHidden());
}

// A hidden panel shows at once for Tab and the arrows, which may light its
// buttons (faded out, they took the light unseen and Enter pressed one),
// and stays while the light stands on one of them; other keys leave it.
TEST_F(AdvRulesTest, PanelShowsForTheKeysAndStaysWhileLit) {
    data.user.config.IsHideControl = true;
    std::string system = MakeAdvSystemScript();
    const std::string plainMain = "method Main() { }";
    system.replace(system.find(plainMain), plainMain.size(),
                   "method Main() { CreateNode(name = \"Control\"); CreateButton(name = \"Control/Auto\");"
                   " CreateColor(name = \"Control/Auto/Face\", w = 40, h = 20, color = #FFFFFFFF);"
                   " Enter(to = \"Control,Control/Auto,Control/Auto/Face\"); }");
    StartScene({{"Endless.txt", kEndless}}, system);
    CAdvLayer& adv = StartLayer("Endless.txt", true);
    Frames(2);
    CDecor* button = adv.FindByPath("System/Control/Auto");
    ASSERT_NE(button, nullptr);
    CFocusManager* focus = button->GetHost()->GetFocusKeyDispatcher();
    ASSERT_NE(focus, nullptr);
    auto* target = dynamic_cast<CFocusTarget*>(button);
    ASSERT_NE(target, nullptr);
    const std::pair<int32_t, bool> keys[] = {{65, false}, {9, true}, {37, true}, {40, true}};
    for (const auto& [key, shows] : keys) {
        adv.StepPanel(4000);
        ASSERT_TRUE(adv.IsPanelHidden()) << key;
        adv.HandleMessage(WM_KEY_PRESSED, static_cast<uintptr_t>(key), 0);
        EXPECT_EQ(adv.IsPanelHidden(), !shows) << key;
        adv.ShowPanel();
    }
    ASSERT_TRUE(focus->FocusControl(target));
    adv.StepPanel(5000);
    EXPECT_FALSE(adv.IsPanelHidden());
    focus->TakeFocusAway();
    adv.StepPanel(3001);
    EXPECT_TRUE(adv.IsPanelHidden());
}

// Memory mode and the locks: "Save" and "Load" open nothing; the system
// menu is told the flags.
TEST_F(AdvRulesTest, MemoryModeAndLocks) {
    CAdvLayer& adv = Start();
    trace.keepControl = true;
    for (int memory = 0; memory < 2; ++memory) {
        adv.isMemory = memory == 1;
        adv.isSaveLock = memory == 0;
        adv.isLoadLock = memory == 0;
        Request("Save");
        Request("Load");
        EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
    }
    EXPECT_EQ(trace.TakeWith("@"), AdvLines{});
    adv.isMemory = false;
    adv.isSaveLock = false;
    Request("Save");
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@SaveBegin ", "@SaveEnd "}));
    adv.isSaveLock = true;
    Request("System");
    Frames(3);
    EXPECT_EQ(trace.TakeWith("@"), (AdvLines{"@SystemBegin false true false"}));
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kSystemMenu));
    Request("EndMenu");
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
}

// The layer and the story scene under the same seeded requests, hooks and
// input go through the same modes, at their own numbers, and never reach a
// mode outside the table.
TEST_F(AdvRulesTest, BothOwnersWalkTheSameModes) {
    StartScene({{"Endless.txt", kEndless}});
    scene->quickSave = false;
    static const char* const kRequests[] = {
        "Auto",   "RAuto",   "Auto_x1", "Auto_x32",       "Cancel",        "OK",       "Skip",
        "UnSkip", "Manual",  "System",  "EndMenu",        "Hide",          "BackLog",  "Config",
        "GoTitle", "No",     "Restart", "DisableControl", "EnableControl", "ShortSkip", "LockControl",
        "UnlockControl", "Stop", "TextFinish", "EndGame"};
    const auto run = [&](CAdvOwner& owner, const std::function<void()>& frame, uint32_t seed) {
        std::mt19937 random(seed);
        trace.Take();
        trace.keepControl = true;
        AdvLines modes;
        for (int step = 0; step < 300; ++step) {
            const uint32_t kind = random() % 10;
            if (kind < 5) {
                const CCommand request(kRequests[random() % std::size(kRequests)]);
                if (!owner.HandleRequest(request)) {
                }
            } else if (kind < 7) {
                owner.HandleAction(static_cast<int32_t>(random() % 24), false);
            } else if (kind == 7) {
                const uint32_t hook = random() % 4;
                if (hook == 0) owner.KeyWaitBegin();
                if (hook == 1) owner.SelectBegin(nullptr);
                if (hook == 2) owner.SelectDecided(nullptr, "Item");
                if (hook == 3) owner.KeyWaitEnd();
            }
            frame();
            const int32_t mode = owner.GetModeNumber();
            const int32_t base = owner.ModeNumber(EAdvMode::kReading);
            EXPECT_TRUE(mode == CModeMachine::kChanging || (mode >= base && mode < base + kAdvModeCount)) << mode;
        }
        trace.keepControl = false;
        for (const std::string& line : trace.Take()) {
            if (line.rfind("mode ", 0) == 0) modes.push_back(line);
        }
        return modes;
    };
    CAdvLayer& adv = StartLayer("Endless.txt", true);
    Frames(1);
    const AdvLines layerModes = run(adv, [&] { Frames(1); }, 71);
    EndEvent(*scene);
    Frames(1);
    auto* story = new CAdvScene(CPath("ZELSysMain\\Script\\Endless.txt"), nullptr, 1, CCommand("Main"));
    story->exitThroughScript = false;
    ASSERT_EQ(manager.PushStage(story), 0);
    story->UpdateFrame(16);
    const AdvLines sceneModes = run(*story, [&] { story->UpdateFrame(16); }, 71);
    EXPECT_GT(layerModes.size(), 20u);
    EXPECT_EQ(layerModes, sceneModes);
    EXPECT_EQ(story->ModeNumber(EAdvMode::kReading), 100);
}

} // namespace

// While one of the story's questions is open, its menu's requests (a click
// past the question) are refused: the question stays, nothing reaches the
// host scene, and いいえ still goes back to the menu. "Return" and
// "Reselect", which the story never answers, still reach the host.
TEST_F(AdvRulesTest, AnOpenQuestionRefusesTheMenusRequests) {
    CAdvLayer& adv = Start();
    static const char* const kMenu[] = {"BackLog", "Hide",    "Save",      "Load",   "Config", "GoTitle",
                                        "EndGame", "Restart", "QuickLoad", "Replay", "System", "QuickSave"};
    const std::pair<const char*, EAdvMode> questions[] = {{"GoTitle", EAdvMode::kConfirmLeave},
                                                          {"EndGame", EAdvMode::kConfirmEndGame},
                                                          {"Restart", EAdvMode::kConfirmRestart}};
    for (const auto& [ask, confirm] : questions) {
        Request("System");
        Frames(3);
        ASSERT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kSystemMenu));
        Request(ask);
        Frames(3);
        ASSERT_EQ(adv.GetModeNumber(), AtLayer(confirm)) << ask;
        scene->requests.clear();
        for (const char* name : kMenu) {
            Request(name);
            Frames(2);
            EXPECT_EQ(adv.GetModeNumber(), AtLayer(confirm)) << ask << " then " << name;
        }
        EXPECT_EQ(scene->requests, AdvLines{}) << ask;
        Request("Return");
        Request("Reselect");
        EXPECT_EQ(scene->requests, (AdvLines{"Return", "Reselect"})) << ask;
        Request("No");
        Frames(3);
        EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kSystemMenu)) << ask;
        Request("EndMenu");
        Frames(3);
        ASSERT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kReading));
    }
    // The same requests in the menu itself are still taken: the question
    // opens from there.
    Request("System");
    Frames(3);
    Request("Restart");
    Frames(3);
    EXPECT_EQ(adv.GetModeNumber(), AtLayer(EAdvMode::kConfirmRestart));
}
