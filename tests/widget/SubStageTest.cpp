// The SubStage on a real stage: its own programs and main line, the
// dispatcher that "ControlLock" closes, layers, the tempo group and the
// pause timer of the game's actions.
#include "WidgetTestSupport.h"

#include "ArchivePacker.h"
#include "support/LineEnds.h"

#include "../decor/DecorTestSupport.h"
#include "../stage/StageFrameSupport.h"
#include "../stage/StageTestSupport.h"
#include "core/EngineMessages.h"
#include "decor/commands/SubStageActions.h"
#include "engine/CStageBase.h"
#include "decor/focus/CFocusManager.h"
#include "platform/PlatformTextInput.h"
#include "widget/CFocusableControl.h"
#include "widget/CSubStage.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <functional>

namespace {
class SubStageTest : public CWidgetSceneTest {
protected:
    CSubStage* Sub() { return dynamic_cast<CSubStage*>(Find("sub")); }
};

const char* const kScene = R"(class Probe {
    string $name = "";
    method Probe(string $label) { operate $name = $label; }
    method OnControl_KeyDown(string $key) { Trace(text = $name + " " + $key); }
}
method Inner() {
    CreateObject(name = "p", class = @Probe(label = "inner"));
    Trace(text = "inner main");
    ThreadCreate(name = "tick", call = @Tick());
    wait 20;
    Trace(text = "inner 20");
    wait 200;
    Trace(text = "inner last");
}
method Tick() {
    while (true) { wait 10; Trace(text = "tick"); }
}
method Main() {
    CreateSubStage(name = "sub", script = "Main.txt", call = @Inner());
    CreateObject(name = "o", class = @Probe(label = "outer"));
}
)";
} // namespace

TEST_F(SubStageTest, ControlLockKeepsInputFromTheControlsInside) {
    Start(kScene);
    EXPECT_EQ(trace.Take(), (Lines{"inner main"}));
    CSubStage* sub = Sub();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetClassId(), kClassSubStage);
    // The control inside lives in the SubStage and hears keys through it.
    EXPECT_EQ(Find("sub/p")->GetHost(), &sub->GetScriptHost());
    Send(WM_KEY_PRESSED, 65);
    EXPECT_EQ(trace.Take(), (Lines{"inner A", "outer A"}));
    sub->Command(CCommand("ControlLock"));
    Send(WM_KEY_PRESSED, 65);
    Send(WM_CONFIG_CHANGED, 3, 1); // not input: still delivered
    EXPECT_EQ(trace.Take(), (Lines{"outer A"}));
    sub->Command(CCommand("ControlRelease"));
    Send(WM_KEY_PRESSED, 66);
    EXPECT_EQ(trace.Take(), (Lines{"inner B", "outer B"}));
}

// The SubStage was made before the Object "o", which comes first by name:
// a called screen over the stage, or a pause of the SubStage alone, must
// not let the later control hear a key before the ones inside.
TEST_F(SubStageTest, ControlsHearKeysInTheirOrderAfterAPause) {
    Start(kScene);
    trace.Take();
    const Lines inOrder{"inner A", "outer A"};
    Send(WM_KEY_PRESSED, 65);
    ASSERT_EQ(trace.Take(), inOrder);
    ASSERT_EQ(manager.PushStage(new CEmptyStage()), 0);
    ASSERT_EQ(manager.PopStage(""), 0);
    ASSERT_EQ(manager.GetCurrentStage(), stage);
    Send(WM_KEY_PRESSED, 65);
    EXPECT_EQ(trace.Take(), inOrder) << "after a called screen";
    Sub()->Pause();
    Sub()->Resume();
    Send(WM_KEY_PRESSED, 65);
    EXPECT_EQ(trace.Take(), inOrder) << "after a pause of the SubStage";
}

// A focused control inside the SubStage hears keys from the stage's focus
// manager, not through the SubStage's dispatcher: the lock must close that
// way too, and typed text as well.
TEST_F(SubStageTest, ControlLockKeepsKeysFromAFocusedControlInside) {
    class CKeyProbe : public CFocusableControl {
    public:
        // `hearsText`: typed text reaches the control through its host's
        // messages (the one outside hears it from the stage, unlocked).
        CKeyProbe(int32_t y, Lines& log, bool hearsText)
            : CFocusableControl(0, y, 0, CPath(), CCommand(), true, 0), m_log(log), m_hearsText(hearsText) {}
        CDecor* Clone() const override { return new CKeyProbe(*this); }
        void GetSize(int32_t& width, int32_t& height) const override { width = 20, height = 10; }
        void GiveFocus() override {}
        void TakeFocus() override {}
        bool OnKeyDown(CFocusManager&, int32_t key) override { return Log("down", key); }
        bool OnKeyUp(CFocusManager&, int32_t key) override { return Log("up", key); }
        int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_CHAR && m_hearsText) Log("char", static_cast<int32_t>(wParam));
            return CFocusableControl::OnMessage(window, message, wParam, lParam);
        }

    private:
        bool Log(const char* what, int32_t key) {
            m_log.push_back(GetName() + " " + what + " " + std::to_string(key));
            return key != 9; // Tab moves the focus
        }
        Lines& m_log;
        bool m_hearsText;
    };
    CFakeMainWindow window; // active, so keys reach the focus manager
    Start(kScene);
    trace.Take();
    CSubStage* sub = Sub();
    sub->Show(); // entered, so the controls inside can take the focus
    Lines log;
    auto* inside = new CKeyProbe(0, log, true);
    sub->AddChild("k", inside);
    inside->Activate();
    inside->Show();
    auto* outside = new CKeyProbe(40, log, false);
    stage->AttachToRoot("k2", outside);
    CFocusManager& focus = *stage->GetFocusKeyDispatcher();
    ASSERT_TRUE(focus.FocusControl(inside));
    auto press = [&](uintptr_t key) {
        Send(WM_KEY_PRESSED, key);
        Send(WM_KEY_RELEASED, key);
        Send(WM_CHAR, key);
    };
    press(65);
    EXPECT_EQ(log, (Lines{"k down 65", "k up 65", "k char 65"}));
    log.clear();
    sub->Command(CCommand("ControlLock"));
    press(65);
    EXPECT_EQ(log, Lines{});
    // Tab still leaves the closed control: the player is never stuck on it.
    Send(WM_KEY_PRESSED, 9);
    EXPECT_EQ(focus.GetFocused(), static_cast<CFocusTarget*>(outside));
    EXPECT_EQ(log, Lines{});
    sub->Command(CCommand("ControlRelease"));
    ASSERT_TRUE(focus.FocusControl(inside));
    press(66);
    EXPECT_EQ(log, (Lines{"k down 66", "k up 66", "k char 66"}));
}

TEST_F(SubStageTest, ThePauseTimerHoldsTheMainLineWhileThreadsGoOn) {
    Start(kScene);
    trace.Take();
    CSubStage* sub = Sub();
    sub->ApplyCommand(CSubStageScriptPause(25));
    EXPECT_TRUE(sub->IsPauseTimerRunning());
    Frame(10);
    Frame(10);
    EXPECT_EQ(trace.Take(), (Lines{"tick", "tick"}));
    Frame(10); // the timer ends; the main line goes on from its wait
    EXPECT_FALSE(sub->IsPauseTimerRunning());
    Frame(10);
    Frame(10);
    const Lines lines = trace.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "inner 20"), lines.end());
    // Dropped early, the timer lets the main line run at once.
    sub->ApplyCommand(CSubStageScriptPause(1000));
    Frame(30);
    EXPECT_EQ(trace.Take(), (Lines{"tick", "tick", "tick"}));
    sub->EndPauseTimer();
    Frame(30);
    const Lines after = trace.Take();
    EXPECT_NE(std::find(after.begin(), after.end(), "inner last"), after.end());
}

TEST_F(SubStageTest, LayerBTakesChildrenOfNegativeDepth) {
    Start(kScene);
    CSubStage* sub = Sub();
    sub->GetLayerA().Set(5, 0, 1, 1, 1, 0);
    sub->GetLayerB().Set(0, 7, 1, 1, 1, 0);
    CDecorNode front(0, 0, 0), back(0, 0, -1);
    double x = 0, y = 0;
    sub->GetLayerTransform(front).TransformPoint(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
    x = y = 0;
    sub->GetLayerTransform(back).TransformPoint(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
}

// Dirty presentation, a full redraw and hit tests all give a child of
// negative depth layer B's place and the others layer A's.
TEST_F(SubStageTest, LayersPlaceDrawAndHitTheirChildren) {
    CRecordingDisplay display(320, 240);
    Start(kScene);
    CSubStage* sub = Sub();
    sub->Show();
    AddShown(*sub, "front", new CTestPicture(0, 0, 0, 10, 10, 0xFF00FF00u))->SetHitMode(kHitRect);
    AddShown(*sub, "back", new CTestPicture(0, 0, -1, 10, 10, 0xFFFF0000u))->SetHitMode(kHitRect);
    display.RunFrame(*stage, 16);
    EXPECT_EQ(display.window.GetRow(5)[5], 0xFF00FF00u);
    sub->SetLayer(false, 100, 0, 1, 1, 1, 0);
    sub->SetLayer(true, 0, 200, 1, 1, 1, 0);
    display.RunFrame(*stage, 16);
    EXPECT_EQ(display.window.GetRow(5)[105], 0xFF00FF00u);
    EXPECT_EQ(display.window.GetRow(205)[5], 0xFFFF0000u);
    EXPECT_EQ(display.window.GetRow(5)[5], kStageBackground); // the old place was repainted
    std::unique_ptr<CImage> shot = stage->CaptureScreen();
    EXPECT_TRUE(SamePixels(*shot, display.window));
    std::string name;
    EXPECT_TRUE(stage->HitTestAt(0, name, 105, 5));
    EXPECT_EQ(name, "sub/front");
    EXPECT_TRUE(stage->HitTestAt(0, name, 5, 205));
    EXPECT_EQ(name, "sub/back");
}

TEST_F(SubStageTest, AFadeOfTheLayerEndsAtItsValue) {
    Start(kScene);
    CSubStage* sub = Sub();
    sub->ApplyCommand(CSubStageValueFade(0.0, 100));
    Frame(50);
    EXPECT_NEAR(sub->GetFadeValue(), 0.5, 0.02);
    Frame(60);
    EXPECT_EQ(sub->GetFadeValue(), 0.0);
}

// A child asking for its own global place sees its layer too, as drawing
// and hit tests do: origin, transform, opacity, a point below a scaled
// layer, and a grandchild's origin.
TEST_F(SubStageTest, AChildsGlobalTransformIncludesItsLayer) {
    Start(kScene);
    CSubStage* sub = Sub();
    sub->SetPosition(10, 20);
    CDecor* front = AddShown(*sub, "front", new CTestPicture(1, 2, 0, 10, 10, 0xFF00FF00u));
    CDecor* back = AddShown(*sub, "back", new CTestPicture(1, 2, -1, 10, 10, 0xFFFF0000u));
    CDecor* inner = AddShown(*front, "inner", new CTestPicture(3, 4, 0, 4, 4, 0xFF0000FFu));
    sub->SetLayer(false, 100, 0, 0.5, 1, 1, 0);
    sub->SetLayer(true, 0, 200, 1, 2, 2, 0);
    struct {
        CDecor* decor;
        double x, y, opacity;
    } const cases[] = {{front, 111, 22, 0.5}, {back, 12, 224, 1.0}, {inner, 114, 26, 0.5}};
    for (const auto& c : cases) {
        double x = 0, y = 0;
        c.decor->GetGlobalOrigin(x, y);
        EXPECT_EQ(x, c.x) << c.decor->GetName();
        EXPECT_EQ(y, c.y) << c.decor->GetName();
        CDrawState global;
        c.decor->GetGlobalTransform(global);
        x = y = 0;
        global.TransformPoint(x, y);
        EXPECT_EQ(x, c.x) << c.decor->GetName();
        EXPECT_EQ(y, c.y) << c.decor->GetName();
        double opacity = 1.0;
        c.decor->GetGlobalOpacity(opacity);
        EXPECT_EQ(opacity, c.opacity) << c.decor->GetName();
    }
    // Layer B doubles the size below its origin.
    double x = 1, y = 1;
    back->LocalToGlobal(x, y);
    EXPECT_EQ(x, 14);
    EXPECT_EQ(y, 226);
}

namespace {
// A stage that answers "Push" by pushing an empty stage over itself, as a
// scene answers a request for a battle.
class CPushingStage : public CStage {
public:
    using CStage::CStage;
    void ExecuteSystemOrder(const CCommand& order) override {
        if (order.GetName() == "Push" && GetManager()) (void)GetManager()->PushStage(new CEmptyStage());
    }
};

const char* const kPushScene = R"(method Inner() {
    wait 20;
    Trace(text = "push");
    System(order = @Push());
    Trace(text = "after push");
}
method Tick() {
    while (true) { wait 5; }
}
method Main() {
    ThreadCreate(name = "tick", call = @Tick());
    CreateSubStage(name = "sub", script = "Main.txt", call = @Inner());
}
)";
} // namespace

// The stage's host steps its frame in slices (its thread wakes every 5 ms);
// a slice after the one whose request pushed a stage over it must not run
// the layer's script on: the line after the request runs only once the
// stage is back.
TEST_F(SubStageTest, ALayerWaitsForTheStageItsRequestPushed) {
    WriteNative("Scene\\Main.txt", WithCrLf(kPushScene));
    std::string error;
    ASSERT_TRUE(PackFolder(Native("Scene").string(), error)) << error;
    stage = new CPushingStage(CPath("Scene\\Main.txt"), CCommand("Main"));
    manager.StartFirstStage(stage);
    const auto frame = [&](uint32_t ms) {
        manager.DestroyPending();
        CStageBase* current = manager.GetCurrentStage();
        current->PreUpdate();
        current->UpdateFrame(ms);
    };
    for (int i = 0; i < 2; ++i) frame(16);
    ASSERT_EQ(trace.Take(), (Lines{"push"}));
    ASSERT_NE(manager.GetCurrentStage(), stage);
    for (int i = 0; i < 5; ++i) frame(16);
    EXPECT_EQ(trace.Take(), Lines{});
    ASSERT_EQ(manager.PopStage(""), 0);
    frame(16);
    EXPECT_EQ(trace.Take(), (Lines{"after push"}));
}

// A SubStage whose script has ended rests with the tree over it, and each
// way work reaches it wakes it: a script call from game code, a key to a
// control inside, a function that starts a thread, a fade of its layer and
// a pause timer. Each runs on time and the SubStage rests again after.
TEST_F(SubStageTest, AnIdleSubStageRestsAndEveryWakeRunsOnTime) {
    Start(R"(class Probe {
    method OnControl_KeyDown(string $key) { Trace(text = "key " + $key); wait 40; Trace(text = "key done"); }
}
method Idle() { CreateObject(name = "p", class = @Probe()); }
method Call() { Trace(text = "call"); wait 40; Trace(text = "call done"); }
method Spawn() { Trace(text = "spawn"); ThreadCreate(name = "t", call = @Later()); }
method Later() { Trace(text = "thread"); wait 40; Trace(text = "thread done"); }
method Main() { CreateSubStage(name = "sub", script = "Main.txt", call = @Idle()); }
)");
    CSubStage* sub = Sub();
    ASSERT_NE(sub, nullptr);
    const CDrawState identity;
    CImage picture;
    ASSERT_EQ(picture.CreateFilled(1280, 720, 0), 0);
    const auto frame = [&] {
        Frame(16);
        stage->PrepareDraw(identity);
        stage->Draw(picture, identity, CIntRect{0, 0, 1280, 720});
    };
    const auto rests = [&] {
        frame();
        frame();
        return sub->IsAtRest() && sub->IsRestingTree() && stage->GetRoot().IsRestingTree();
    };
    ASSERT_TRUE(rests());
    const struct {
        const char* name;
        std::function<void()> wake;
        Lines started, ended;
        std::function<bool()> done;
    } kWakes[] = {
        {"call", [&] { sub->CallScript(sub->GetScriptHost().GetScriptPath(), CCommand("Call")); }, {"call"}, {"call done"}, nullptr},
        {"key", [&] { Send(WM_KEY_PRESSED, 65); }, {"key A"}, {"key done"}, nullptr},
        {"thread", [&] { sub->CallScript(sub->GetScriptHost().GetScriptPath(), CCommand("Spawn")); },
         {"spawn", "thread"}, {"thread done"}, nullptr},
        {"fade", [&] { sub->ApplyCommand(CSubStageValueFade(0.5, 40)); }, {}, {},
         [&] { return sub->GetFadeValue() == 0.5; }},
        {"pause", [&] { sub->ApplyCommand(CSubStageScriptPause(40)); }, {}, {},
         [&] {
             const bool over = !sub->IsPauseTimerRunning();
             sub->EndPauseTimer();
             return over;
         }},
    };
    for (const auto& wake : kWakes) {
        wake.wake();
        EXPECT_EQ(trace.Take(), wake.started) << wake.name;
        EXPECT_FALSE(stage->GetRoot().IsRestingTree()) << wake.name;
        frame();
        EXPECT_FALSE(sub->IsRestingTree()) << wake.name;
        frame();
        frame();
        if (wake.done) {
            EXPECT_TRUE(wake.done()) << wake.name;
        } else {
            EXPECT_EQ(trace.Take(), wake.ended) << wake.name;
        }
        EXPECT_TRUE(rests()) << wake.name;
    }
}
