// The control base and the Object control on a real stage: classes,
// constructors, events on the control's own main line, locking, threads,
// and the two mended faults (an event that raises itself, a control that
// deletes itself).
#include "ControlProbes.h"
#include "WidgetTestSupport.h"

#include "core/CException.h"
#include "core/EngineMessages.h"
#include "decor/DecorTypes.h"
#include "support/MessageBoxScript.h"
#include "widget/CDecorObject.h"

#include <functional>

namespace {
class ControlTest : public CWidgetSceneTest {};
class ControlRestTest : public CControlSceneTest {};

CControl* AsControl(CDecor* decor) { return dynamic_cast<CControl*>(decor); }
} // namespace

TEST_F(ControlTest, ConstructorAndEventsRunOnTheControlsOwnMainLine) {
    Start(R"(class Probe {
    int $n = 0;
    method Probe(int $start) { operate $n = $start; Trace(text = "ctor " + String($n)); }
    method OnControl_KeyDown(string $key) {
        operate $n++;
        Trace(text = "key " + $key + " " + String($n));
        wait 100;
        Trace(text = "late " + $key);
    }
    method OnConfig_Changed() { Trace(text = "config"); }
}
method Main() {
    CreateObject(name = "obj", class = @Probe(start = 5));
    CreateObject(name = "bare");
    Trace(text = "created");
}
)");
    // The constructor ran at once with its argument, inside Main.
    EXPECT_EQ(trace.Take(), (Lines{"ctor 5", "created"}));
    CControl* control = AsControl(Find("obj"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetClassId(), kClassObject);

    // A key runs the event at once up to its wait; the member survives.
    EXPECT_EQ(Send(WM_KEY_PRESSED, 65), 0); // never consumed
    EXPECT_EQ(trace.Take(), (Lines{"key A 6"}));
    EXPECT_TRUE(control->IsActing(kChannelAny));
    EXPECT_EQ(control->GetRestActionTime(kChannelEnterExit), kEndlessActionTime);
    Frame(50);
    // A click abandons the waiting function: its rest never runs.
    Send(WM_LBUTTONDOWN, 1, 0);
    EXPECT_EQ(trace.Take(), (Lines{"key LButton 7"}));
    Frame(60);
    EXPECT_TRUE(trace.Take().empty());
    Frame(40);
    EXPECT_EQ(trace.Take(), (Lines{"late LButton"}));
    EXPECT_FALSE(control->IsActing(kChannelAny));

    // Repeats and releases raise nothing; a setting change always does.
    Send(WM_KEY_REPEATED, 66);
    Send(WM_KEY_RELEASED, 66);
    Send(WM_CONFIG_CHANGED, 3, 1);
    EXPECT_EQ(trace.Take(), (Lines{"config"}));

    // Locked: events are dropped, not queued; "#Unlock" still works.
    control->Command(CCommand("#Lock"));
    EXPECT_TRUE(control->IsLocked());
    Send(WM_KEY_PRESSED, 66);
    control->RaiseEvent(CCommand("OnConfig_Changed"));
    control->Command(CCommand("#Unlock"));
    EXPECT_TRUE(trace.Take().empty());
    Send(WM_KEY_PRESSED, 66);
    EXPECT_EQ(trace.Take(), (Lines{"key B 8"}));

    // A control without a class raises nothing.
    CControl* bare = AsControl(Find("bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->RaiseEvent(CCommand("OnEnter")));
    EXPECT_FALSE(bare->IsActing(kChannelAny));
}

TEST_F(ControlTest, ThreadsOfAnAbandonedEventKeepRunning) {
    Start(R"(class Spinner {
    method OnControl_KeyDown(string $key) {
        ThreadCreate(name = "tick", call = @Tick());
        wait 1000;
        Trace(text = "never");
    }
    method OnConfig_Changed() { Trace(text = "config"); }
    method Tick() { wait 30; Trace(text = "tick"); }
}
method Main() { CreateObject(name = "s", class = @Spinner()); }
)");
    Send(WM_KEY_PRESSED, 13);
    Frame(10);
    Send(WM_CONFIG_CHANGED, 3, 1);
    Frame(10);
    Frame(15);
    EXPECT_EQ(trace.Take(), (Lines{"config", "tick"}));
    Frame(2000);
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(ControlTest, ScriptsOfAControlAddressDecorsFromTheControl) {
    Start(R"(class Maker {
    method Maker() { CreateNode(name = "child"); }
    method OnConfig_Changed() { Move(to = "child", x = 7, y = 9); Trace(text = "moved"); }
}
method Main() { CreateObject(name = "m", class = @Maker(), x = 100); }
)");
    Send(WM_CONFIG_CHANGED, 3, 1);
    EXPECT_EQ(trace.Take(), (Lines{"moved"}));
    CDecor* child = Find("m/child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetX(), 7);
    EXPECT_EQ(child->GetY(), 9);
    EXPECT_EQ(Find("m")->GetX(), 100);
    EXPECT_EQ(child->GetHost(), &AsControl(Find("m"))->GetScriptHost());
}

// Inside a ready block a control is made ahead: its constructor runs while
// the block is collected (once), and the decor commands it gives run with
// the block's own when the batch runs, addressed below the control.
TEST_F(ControlTest, AControlMadeInsideAReadyBlockConstructsIntoTheBatch) {
    Start(R"(class Maker {
    int $made = 0;
    method Maker() {
        operate $made++;
        Trace(text = "ctor " + String($made));
        CreateNode(name = "child", x = 7);
    }
    method OnConfig_Changed() { Trace(text = "made " + String($made)); }
}
method Main() {
    ready (time = 50) {
        CreateObject(name = "m", class = @Maker());
        Trace(text = "collected");
    }
    Trace(text = "after");
}
)");
    EXPECT_EQ(trace.Take(), (Lines{"ctor 1", "collected"}));
    // Nothing is attached before the batch runs.
    EXPECT_EQ(Find("m"), nullptr);
    Frame(16);
    ASSERT_NE(Find("m"), nullptr);
    ASSERT_NE(Find("m/child"), nullptr);
    EXPECT_EQ(Find("m/child")->GetX(), 7);
    EXPECT_EQ(Find("m/child")->GetHost(), &AsControl(Find("m"))->GetScriptHost());
    EXPECT_TRUE(trace.Take().empty());
    for (int i = 0; i < 4; ++i) Frame(16);
    // Attaching did not run the constructor again.
    Send(WM_CONFIG_CHANGED, 3, 1);
    EXPECT_EQ(trace.Take(), (Lines{"after", "made 1"}));
}

// An event function that sends its own event to its control nested without
// bound; the 64th nesting is a "Script Error".
TEST_F(ControlTest, AnEventThatRaisesItselfStopsWithAScriptError) {
    CMessageBoxScript boxes;
    EXPECT_THROW(Start(R"(class Echo {
    int $depth = 0;
    method OnPing() { operate $depth++; Request(to = "", order = @OnPing()); }
}
method Main() {
    CreateObject(name = "e", class = @Echo());
    Request(to = "e", order = @OnPing());
}
)"),
                 CException_Abort);
    EXPECT_EQ(boxes.TakeCodes().substr(0, 8), "20702-64");
}

// A control that deletes itself from its own event: the rest of the event
// does not run, and the control is freed by its parent's next frame, after
// every stack that ran it has returned (ASan watches the order).
TEST_F(ControlTest, AControlDeletedByItsOwnEventIsFreedAfterItsRunReturns) {
    Start(R"(class Doomed {
    method OnControl_KeyDown(string $key) { Trace(text = "bye"); Delete(); Trace(text = "after"); }
}
method Main() {
    CreateObject(name = "d", class = @Doomed());
    CreateObject(name = "e", class = @Doomed());
}
)");
    Send(WM_KEY_PRESSED, 65); // both hear it; both delete themselves
    EXPECT_EQ(trace.Take(), (Lines{"bye", "bye"}));
    EXPECT_EQ(Find("d"), nullptr);
    EXPECT_EQ(stage->GetRoot().GetRemovedChildCount(), 2u);
    Frame(16);
    EXPECT_EQ(stage->GetRoot().GetRemovedChildCount(), 0u);
}

TEST_F(ControlTest, AControlDeletedByItsOwnThreadIsFreedAfterItsRunReturns) {
    Start(R"(class Doomed {
    method OnConfig_Changed() { ThreadCreate(name = "t", call = @Later()); }
    method Later() { wait 5; Trace(text = "thread bye"); Delete(); Trace(text = "thread after"); }
}
method Main() { CreateObject(name = "d", class = @Doomed()); }
)");
    Send(WM_CONFIG_CHANGED, 3, 1);
    Frame(16); // the thread deletes the control from inside the control's frame run
    EXPECT_EQ(trace.Take(), (Lines{"thread bye"}));
    Frame(16);
    Frame(16);
    EXPECT_TRUE(trace.Take().empty());
}

// An OBJECT tag of a DynamicText makes a control of the tag's class from
// the text's script: its constructor runs, and its events can be raised.
TEST_F(ControlTest, AnObjectTagMakesARealControl) {
    Start(R"(class Probe {
    method Probe(int $n) { Trace(text = "made " + String($n)); }
    method OnPing() { Trace(text = "ping"); }
}
method Main() {
    CreateDynamicText(name = "m", w = 200, text = "ab<OBJECT src=@Probe(n = 7)>c");
    wait 10;
    Request(to = "m/OBJECT000", order = @OnPing());
}
)");
    EXPECT_EQ(trace.Take(), (Lines{"made 7"}));
    CControl* control = AsControl(Find("m/OBJECT000"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetClassId(), kClassObject);
    Frame(16);
    EXPECT_EQ(trace.Take(), (Lines{"ping"}));
}

// Operate(text) in a control's event reads and writes the event's own
// locals, never those of whatever method the stage is in when it runs.
TEST_F(ControlTest, OperateInAnEventReadsTheEventsOwnLocals) {
    Start(R"(class Counter {
    method OnControl_KeyDown(string $key) {
        int $k = 10;
        operate Operate("$k += 1");
        Trace(text = "control " + String($k) + " " + String(Operate("$k")));
    }
}
method Main() {
    int $k = 100;
    CreateObject(name = "c", class = @Counter());
    wait 50;
    Trace(text = "main " + String($k));
}
)");
    Send(WM_KEY_PRESSED, 65);
    EXPECT_EQ(trace.Take(), (Lines{"control 11 11"}));
    for (int i = 0; i < 4; ++i) Frame(16);
    EXPECT_EQ(trace.Take(), (Lines{"main 100"}));
}

// An Object control between events rests with the tree over it, and each
// way an event reaches it (a key, a mouse button, a setting change, an
// order sent to it) wakes it: the event runs, its wait runs out on time,
// and the control rests again once the event is over.
TEST_F(ControlRestTest, AnIdleObjectRestsAndEveryEventWakesIt) {
    Start(R"(class Orders {
    method OnControl_KeyDown(string $key) { Trace(text = "key " + $key); wait 50; Trace(text = "key done"); }
    method OnConfig_Changed() { Trace(text = "config"); wait 50; Trace(text = "config done"); }
    method Order() { Trace(text = "order"); wait 50; Trace(text = "order done"); }
}
method Main() { CreateObject(name = "Orders", class = @Orders()); }
)");
    CControl* control = AsControl(Find("Orders"));
    ASSERT_NE(control, nullptr);
    const auto rests = [&] {
        DrawnFrame();
        DrawnFrame();
        return control->IsAtRest() && control->IsRestingTree() && stage->GetRoot().IsRestingTree();
    };
    ASSERT_TRUE(rests());
    const struct {
        const char* name;
        std::function<void()> raise;
        Lines started, ended;
    } kEvents[] = {
        {"key", [&] { Send(WM_KEY_PRESSED, 65); }, {"key A"}, {"key done"}},
        {"button", [&] { Send(WM_LBUTTONDOWN, 1, 0); }, {"key LButton"}, {"key done"}},
        {"config", [&] { Send(WM_CONFIG_CHANGED); }, {"config"}, {"config done"}},
        {"order", [&] { control->Command(CCommand("Order")); }, {"order"}, {"order done"}},
    };
    for (const auto& event : kEvents) {
        event.raise();
        EXPECT_EQ(trace.Take(), event.started) << event.name;
        EXPECT_FALSE(control->IsRestingTree()) << event.name;
        EXPECT_FALSE(stage->GetRoot().IsRestingTree()) << event.name;
        DrawnFrame();
        DrawnFrame();
        EXPECT_TRUE(trace.Take().empty()) << event.name; // 32 of the 50 ms
        DrawnFrame();
        DrawnFrame();
        EXPECT_EQ(trace.Take(), event.ended) << event.name;
        EXPECT_TRUE(rests()) << event.name;
    }
}
