// Wait scheduling on a scene host: exact wake-ups, early notices, the time
// part before the decor part, key waits and thread patterns.
#include "StepTestSupport.h"
#include "decor/DecorTestSupport.h"
#include "script/compiler/ScriptCompiler.h"
#include "decor/steps/StepCommands.h"
#include "core/Easing.h"
#include "decor/steps/Waits.h"
#include "stage/transitions/CTransformTransition.h"
#include "stage/transitions/TransitionCommands.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

class WaitsTest : public CStepTest {
protected:
    void SetUp() override {
        CStepTest::SetUp();
        InstallTransitionCommands();
    }

    // A host over the script with a 40 x 30 picture decor "a".
    std::unique_ptr<CStepSceneHost> Host(const std::string& main) {
        auto host = std::make_unique<CStepSceneHost>(std::map<std::string, std::string>{{"Script\\Main.txt", main}});
        AddShown(host->Root(), "a", new CTestPicture(0, 0, 0, 40, 30, 0xFFFF0000u));
        host->Start();
        return host;
    }
    // Frames of `ms` until the trace count changes; the host clock then.
    uint64_t ClockAtNextTrace(CStepSceneHost& host, uint32_t ms, int frames = 200) {
        const size_t count = m_sink.traces.size();
        for (int i = 0; i < frames && m_sink.traces.size() == count; ++i) host.RunFrame(ms);
        return host.GetTime();
    }
};

TEST_F(WaitsTest, WaitTimeWakesExactlyAtItsEnd) {
    auto host = Host("method Main() { Wait(time = 500); Trace(text = \"woke\"); }");
    host->RunFrame(499);
    EXPECT_TRUE(m_sink.traces.empty());
    ASSERT_NE(host->GetCurrentWait(), nullptr);
    EXPECT_EQ(host->GetCurrentWait()->GetRestTime(), 1);
    host->RunFrame(1);
    EXPECT_EQ(m_sink.traces, (Lines{"woke"}));
    EXPECT_EQ(host->GetCurrentWait(), nullptr);
}

TEST_F(WaitsTest, WaitDecorSleepsUntilTheTransitionEnds) {
    auto host = Host(R"(method Main() {
    Transform(to = "a", time = 300, effect = "LinearLeft", end = 50%);
    WaitDecor(to = "a", action = "Effect");
    Trace(text = "done");
})");
    host->RunFrame(299);
    EXPECT_TRUE(m_sink.traces.empty());
    EXPECT_EQ(host->GetCurrentWait()->GetRestTime(), 1);
    host->RunFrame(1);
    EXPECT_EQ(m_sink.traces, (Lines{"done"}));
}

TEST_F(WaitsTest, AnEarlyEndWakesTheWait) {
    const std::string main = R"(method Main() {
    Transform(to = "a", time = 1000, effect = "LinearLeft", end = 50%);
    WaitDecor(to = "a");
    Trace(text = "done");
})";
    for (bool destroy : {false, true}) {
        m_sink.traces.clear();
        auto host = Host(main);
        host->RunFrame(100);
        EXPECT_TRUE(m_sink.traces.empty());
        CTestPicture* a = static_cast<CTestPicture*>(host->Root().FindByPath("a"));
        if (destroy) {
            host->Root().DestroyByPath("a");
        } else {
            // A new transition replaces the running one, whose end is told.
            a->ApplyCommand(CTransformTransition(0, "LinearLeft", 0.5, 0.5, EaseLinear));
        }
        host->RunFrame(16);
        host->RunFrame(16);
        EXPECT_EQ(m_sink.traces, (Lines{"done"})) << destroy;
        EXPECT_LT(host->GetTime(), 1000u);
    }
}

TEST_F(WaitsTest, WaitLooksAtTheDecorOnlyAfterItsTime) {
    struct Case {
        int transform, time;
        uint64_t wake;
    };
    for (const Case& c : {Case{300, 100, 300}, Case{50, 100, 100}, Case{0, 0, 1}}) {
        m_sink.traces.clear();
        auto host = Host("method Main() { Transform(to = \"a\", time = " + std::to_string(c.transform) +
                         ", effect = \"LinearLeft\", end = 50%); Wait(time = " + std::to_string(c.time) +
                         ", decor = \"a\"); Trace(text = \"done\"); }");
        EXPECT_EQ(ClockAtNextTrace(*host, 1, 1000), c.wake) << c.transform << " " << c.time;
    }
}

TEST_F(WaitsTest, WaitWithoutPartsEndsAtOnce) {
    auto host = Host("method Main() { Wait(); Trace(text = \"x\"); WaitDecor(to = \"nothing\"); Trace(text = \"y\"); }");
    host->RunFrame(0);
    EXPECT_EQ(m_sink.traces, (Lines{"x", "y"}));
}

TEST_F(WaitsTest, WaitKeyTakesTheHostsInputs) {
    struct Case {
        UINT message;
        WPARAM wParam;
        bool ends;
    };
    const Case cases[] = {
        {513, 0, true},            // left button
        {516, 0, true},            // right button
        {519, 0, false},           // middle: the stage does not take it
        {522, WPARAM(120) << 16, false}, // a wheel notch: not a stage key
        {522, WPARAM(60) << 16, false},  // below one notch
        {32778, 13, true},         // Enter
        {32779, 32, true},         // Space, repeated
        {32778, 65, false},        // another key
    };
    for (const Case& c : cases) {
        m_sink.traces.clear();
        auto host = Host("method Main() { WaitKey(); Trace(text = \"k\"); }");
        host->RunFrame(16);
        ASSERT_EQ(host->ListenerCount(), 1u);
        EXPECT_EQ(host->Send(c.message, c.wParam) != 0, c.ends) << c.message << " " << c.wParam;
        EXPECT_TRUE(m_sink.traces.empty()); // never inside the listener
        // The wait ends at the next slice, and the script goes on in that
        // frame.
        host->RunFrame(16);
        EXPECT_EQ(!m_sink.traces.empty(), c.ends) << c.message;
        if (c.ends) {
            EXPECT_EQ(host->ListenerCount(), 0u);
            EXPECT_EQ(host->log, (Lines{"key wait begin", "key wait end"}));
        }
    }
}

// A wait that ends at once takes no time, whatever the threads sleep
// through; and a key that came between frames ends its wait at the frame's
// first moment, so the time after it counts from there.
TEST_F(WaitsTest, WaitsResumeInTheSliceTheirEndComes) {
    auto host = Host(R"(
method Sleeper() { wait 1000; }
method Main() {
    ThreadCreate(name = "s", call = @Sleeper());
    wait 5;
    Wait(time = 0, decor = "");
    Wait();
    wait 10;
    Trace(text = "after zero");
    WaitKey();
    wait 10;
    Trace(text = "after key");
})");
    // At 5 the zero waits end and "wait 10" begins at once: the trace comes
    // at 15, inside the first frame.
    EXPECT_EQ(ClockAtNextTrace(*host, 16), 16u);
    host->RunFrame(16);
    host->Send(32778, 13);
    m_sink.traces.clear();
    host->RunFrame(16);
    EXPECT_EQ(m_sink.traces, (Lines{"after key"}));
}

// A thread deleted while it waits for a key or a choice leaves no listener
// behind: the host's next message must not reach the freed wait.
TEST_F(WaitsTest, DeletedThreadLeavesNoListener) {
    for (const char* wait : {"WaitKey();", "select { case \"a\": { Trace(text = \"a\"); } }"}) {
        auto host = Host(std::string("method Waiter() { ") + wait +
                         " }\nmethod Main() { ThreadCreate(name = \"w\", call = @Waiter()); wait 50; "
                         "ThreadDelete(to = \"w\"); Trace(text = \"deleted\"); }");
        host->RunFrame(16);
        EXPECT_EQ(host->ListenerCount(), 1u) << wait;
        host->RunFrame(50);
        EXPECT_EQ(m_sink.traces, (Lines{"deleted"})) << wait;
        EXPECT_EQ(host->ListenerCount(), 0u) << wait;
        host->Send(32778, 13);
        host->Send(513, 0);
        m_sink.traces.clear();
    }
}

TEST_F(WaitsTest, WaitKeyLimitEndsAfterMoreThanTheLimit) {
    auto host = Host("method Main() { WaitKey(limit = 100); Trace(text = \"k\"); }");
    host->RunFrame(100);
    EXPECT_TRUE(m_sink.traces.empty());
    host->RunFrame(1);
    host->RunFrame(0);
    EXPECT_EQ(m_sink.traces, (Lines{"k"}));
}

TEST_F(WaitsTest, WaitThreadFollowsItsPatterns) {
    const std::string threads = R"(
method Worker(int $t) { wait $t; }
method Main() {
    ThreadCreate(name = "alpha", call = @Worker(t = 100));
    ThreadCreate(name = "beta", call = @Worker(t = 300));
    WaitThread(to = PATTERN);
    Trace(text = "done");
})";
    struct Case {
        const char* pattern;
        uint64_t wake;
    };
    // The wait sees a thread gone in the step the thread ended in, and the
    // script goes on at that moment.
    for (const Case& c : {Case{"\"alpha\"", 100}, Case{"\"a*\"", 100}, Case{"\"*\"", 300},
                          Case{"\"gamma,al*\"", 100}, Case{"\"alpha,beta\"", 300}, Case{"\"nobody\"", 0}}) {
        m_sink.traces.clear();
        std::string text = threads;
        text.replace(text.find("PATTERN"), 7, c.pattern);
        auto host = Host(text);
        host->RunFrame(0);
        if (c.wake == 0) {
            EXPECT_EQ(m_sink.traces.size(), 1u) << c.pattern;
            continue;
        }
        EXPECT_EQ(ClockAtNextTrace(*host, 10), c.wake) << c.pattern;
    }
}

TEST_F(WaitsTest, ThreadDeleteAndUpdateTakePatterns) {
    auto host = Host(R"(
method Worker(int $t) { wait $t; Trace(text = "end"); }
method Main() {
    ThreadCreate(name = "t1", call = @Worker(t = 1000));
    ThreadCreate(name = "t2", call = @Worker(t = 1000));
    ThreadCreate(name = "u1", call = @Worker(t = 50));
    ThreadDelete(to = "t*");
    ThreadUpdate(to = "u*", time = 60);
    Trace(text = "main");
    ThreadDelete();
})");
    host->RunFrame(0);
    EXPECT_EQ(m_sink.traces, (Lines{"end", "main"}));
    EXPECT_EQ(host->GetThreadList().GetCount(), 0);
}
} // namespace
