/*
 * Runs small scripts on a test host and checks when their steps happen, which threads remain and
 * which calls end in a fatal error. A test defines a program from builder steps, calls Run to
 * execute it at clock 0 up to its first wait, then passes time through Update or through the
 * thread list's own update calls. Log steps write their text and the clock into the host's log,
 * which the tests compare with the expected order. A program has to be defined before Run, and its
 * log steps keep pointers to the host.
 */
#include "RuntimeTestSupport.h"

#include "script/runtime/ScriptCalls.h"

namespace {

// An entry reads text@clock, such as b@100. The step holds the addresses of the host and of its
// log, so the host must outlive the program that owns the step.
std::unique_ptr<CLogStep> Log(CTestHost& host, const std::string& text) {
    return std::make_unique<CLogStep>(&host.log, text, &host);
}

std::vector<std::string> Expected(std::initializer_list<const char*> items) {
    return std::vector<std::string>(items.begin(), items.end());
}

} // namespace

// Two calls need three pops: Inner, Outer, then the empty frame beneath them, and only the last
// pop stops the stack. Inner is started without a program and takes over A.txt from its caller.
TEST(CExecutionStack, FramesWaitsAndStopping) {
    CExecutionStack stack;
    stack.AddWait(5);
    stack.ReduceWait(3);
    EXPECT_EQ(stack.GetWait(), 2);
    // Reducing by more than is left, here 10 from 2, stops at 0. A negative amount is a fatal
    // error for both calls.
    stack.ReduceWait(10);
    EXPECT_EQ(stack.GetWait(), 0);
    ExpectFatal([&] { stack.AddWait(-1); }, 20576, 234);
    ExpectFatal([&] { stack.ReduceWait(-1); }, 20576, 226);

    stack.StartInProgram(CPath("A.txt"), "Outer");
    stack.Start("Inner");
    EXPECT_EQ(stack.GetCurrent()->GetProgram().GetText(), "A.txt");
    EXPECT_EQ(stack.GetCurrentFunction(), "Inner");
    CExecutionStack copy(stack);
    stack.PopFrame();
    EXPECT_EQ(stack.GetCurrentFunction(), "Outer");
    stack.PopFrame(); // back to the empty frame of the first call
    EXPECT_FALSE(stack.IsStopped());
    stack.PopFrame();
    EXPECT_TRUE(stack.IsStopped());
    CProgramTable table;
    // A stopped stack has no frame to fetch from and reports this with null.
    EXPECT_EQ(stack.FetchNext(table), nullptr);
    EXPECT_EQ(copy.GetCurrentFunction(), "Inner"); // copies own their frames
}

// The clock moves to each wake-up inside a frame, not straight to the frame's end. That is why b
// and c are stamped 100 and 105 although both run in the Update that takes the clock from 96 to
// 112.
TEST(CScriptHost, TimeIsConsumedInSlicesEndingAtEachWakeUp) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true)
            .Node(Log(host, "a"))
            .Wait(100)
            .Node(Log(host, "b"))
            .Wait(5)
            .Node(Log(host, "c"))
            .End();
    });
    host.Run();
    EXPECT_EQ(host.log, Expected({"a@0"}));
    for (int i = 0; i < 6; ++i) host.Update(16); // 96 ms
    EXPECT_EQ(host.log, Expected({"a@0"}));
    host.Update(16); // 112: b at 100, c at 105 within the same frame
    EXPECT_EQ(host.log, Expected({"a@0", "b@100", "c@105"}));
    EXPECT_EQ(host.GetClock(), 112);
    host.Update(16);
    EXPECT_TRUE(host.IsStopped()); // ran off the end of the outermost method
}

// Run executes Main through both thread starts, and each thread stops at its own first wait, so
// main@0 is logged before either thread's text. The first Update of 16 is cut at 5 for the
// threads, and the remaining 11 bring the host to main2.
TEST(CScriptHost, ThreadsRunInListOrderAndWakeTheHost) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true)
            .Node(std::make_unique<CThreadStep>("one", Cmd("T1")))
            .Node(std::make_unique<CThreadStep>("two", Cmd("T2")))
            .Node(Log(host, "main"))
            .Wait(16)
            .Node(Log(host, "main2"))
            .End();
        CBodyBuilder(AddMethod(p, "T1"), true).Wait(5).Node(Log(host, "t1")).End();
        CBodyBuilder(AddMethod(p, "T2"), true).Wait(5).Node(Log(host, "t2")).Wait(20).Node(Log(host, "t2b")).End();
    });
    host.Run();
    EXPECT_EQ(host.GetThreadList().GetCount(), 2);
    // Both threads have 5 left. Main's own wait of 16 is no part of the list's answer.
    EXPECT_EQ(host.GetThreadList().GetNextWake(), 5);
    host.Update(16);
    // Both threads wake at 5 in list order; the host goes on at 16.
    EXPECT_EQ(host.log, Expected({"main@0", "t1@5", "t2@5", "main2@16"}));
    EXPECT_EQ(host.GetThreadList().GetCount(), 1); // t1 ended and was removed
    // T2 began its wait of 20 at clock 5, so 9 are left at 16 and it wakes at 25, inside this
    // frame. It then runs off its end and leaves the list empty.
    host.Update(16);
    EXPECT_EQ(host.log.back(), "t2b@25");
    EXPECT_EQ(host.GetThreadList().GetCount(), 0);
}

// AddThread runs a thread to its first wait before it returns, and the host is told of each start
// and end. Quick has no wait, so it is already gone when AddThread returns. Adding a second s ends
// the first one, which gives three starts and two ends with one thread left.
TEST(CThreadList, NamedThreadsReplaceAndEndAtOnce) {
    struct CCountingHost : CTestHost {
        int started = 0;
        int ended = 0;
        void OnThreadStarted(CScriptThread*) override { ++started; }
        void OnThreadEnded(CScriptThread*) override { ++ended; }
    } host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
        CBodyBuilder(AddMethod(p, "Quick"), true).Node(Log(host, "quick")).End();
        CBodyBuilder(AddMethod(p, "Slow"), true).Wait(30).End();
    });
    host.Run();
    CThreadList& threads = host.GetThreadList();
    const CPath path("Script\\Main.txt");
    threads.AddThread("q", std::make_unique<CScriptThread>(&host, nullptr, path, Cmd("Quick")));
    EXPECT_EQ(threads.GetCount(), 0); // ended inside its creation
    EXPECT_EQ(host.log, Expected({"quick@0"}));
    threads.AddThread("s", std::make_unique<CScriptThread>(&host, nullptr, path, Cmd("Slow")));
    threads.AddThread("s", std::make_unique<CScriptThread>(&host, nullptr, path, Cmd("Slow")));
    EXPECT_EQ(threads.GetCount(), 1);
    EXPECT_EQ(host.started, 3);
    EXPECT_EQ(host.ended, 2); // the quick one and the replaced one
    threads.AddUnnamedThread(std::make_unique<CScriptThread>(&host, nullptr, path, Cmd("Slow")));
    // Only s advances: 30 - 12 = 18. The unnamed thread keeps its 30 and becomes the next to wake
    // once s is deleted.
    threads.UpdateThreadByName("s", 12);
    EXPECT_EQ(threads.Find("s")->GetNextWake(), 18);
    EXPECT_EQ(threads.GetNextWake(), 18); // the unnamed one wakes at 30
    threads.DeleteThreadByName("s");
    EXPECT_EQ(host.ended, 3);
    EXPECT_EQ(threads.GetNextWake(), 30);
    threads.DeleteAll();
    // An empty list answers -1, a value that no remaining wait can have, since waits do not go
    // below 0.
    EXPECT_EQ(threads.GetNextWake(), -1);
}

namespace {
// Deletes every thread of the list while the walk runs, deletes the thread
// named "self", or asks the walk to stop after the current thread.
class CListStep final : public CHostStep {
public:
    // With both flags false the step stops the walk. Execute tests deleteSelf first, so it wins if
    // both are set.
    explicit CListStep(bool deleteAll, bool deleteSelf = false) : m_deleteAll(deleteAll), m_deleteSelf(deleteSelf) {}
    // Both flags must be carried over, or a copied step would act differently from its source.
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CListStep>(m_deleteAll, m_deleteSelf); }
    int32_t ClassId() const override { return 39997; }
    void Execute(CScriptHost& host) const override {
        if (m_deleteSelf) host.GetThreadList().DeleteThreadByName("self");
        else if (m_deleteAll) host.GetThreadList().DeleteAll();
        else host.GetThreadList().StopWalk();
    }

private:
    bool m_deleteAll;
    bool m_deleteSelf;
};
} // namespace

// AddThread runs Self at once, so the step deletes the thread by name while that same thread is
// executing. The list must therefore hold the thread under its name before running it, and the
// thread must stay usable until control has returned from the step.
TEST(CThreadList, ThreadMayDeleteItselfWhileStarting) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
        CBodyBuilder(AddMethod(p, "Self"), true)
            .Node(std::make_unique<CListStep>(false, true))
            .Node(Log(host, "still running"))
            .Wait(50)
            .End();
    });
    host.Run();
    host.GetThreadList().AddThread("self", std::make_unique<CScriptThread>(&host, nullptr, CPath("Script\\Main.txt"),
                                                                           Cmd("Self")));
    EXPECT_EQ(host.GetThreadList().GetCount(), 0);
    EXPECT_TRUE(host.log.empty()); // a deleted thread runs no further instruction
    // This has no check of its own; it takes the host through a list whose only thread was deleted
    // during its start.
    host.Update(100);
}

// A is first in the list and acts in the middle of the walk, before B has had its 10. Stopping the
// walk leaves both threads, and B still has its full wait, so b is logged by the second walk.
// Deleting all threads removes B before it is reached, so b never appears.
TEST(CThreadList, WalkSurvivesDeletionAndStops) {
    for (bool deleteAll : {false, true}) {
        CTestHost host;
        host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
            CBodyBuilder(AddMethod(p, "A"), true).Wait(10).Node(std::make_unique<CListStep>(deleteAll)).Wait(100).End();
            CBodyBuilder(AddMethod(p, "B"), true).Wait(10).Node(Log(host, "b")).Wait(100).End();
        });
        host.Run();
        const CPath path("Script\\Main.txt");
        host.GetThreadList().AddThread("a", std::make_unique<CScriptThread>(&host, nullptr, path, Cmd("A")));
        host.GetThreadList().AddThread("b", std::make_unique<CScriptThread>(&host, nullptr, path, Cmd("B")));
        host.GetThreadList().UpdateAll(10);
        EXPECT_TRUE(host.log.empty()) << deleteAll;
        EXPECT_EQ(host.GetThreadList().GetCount(), deleteAll ? 0 : 2);
        host.GetThreadList().UpdateAll(10);
        EXPECT_EQ(host.log.size(), deleteAll ? 0u : 1u); // the next walk reaches B again
    }
}

// x arrives as 41 and the body adds 1. s is not passed and starts as an empty string, and any
// takes the type of its argument, float. The trailing wait keeps Main from ending, so its local
// scope can still be read after Run.
TEST(CScriptHost, NamedArgumentsBindToParameters) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CCodeBlock& m = AddMethod(p, "Main");
        m.AddParameter("x", CTypeInfo(kTypeInt));
        m.AddParameter("s", CTypeInfo(kTypeString));
        m.AddParameter("any", CTypeInfo(kTypeVariant));
        CBodyBuilder(m, true).Eval(Assign("x", Add(Var("x"), Const(MakeIntVariant(1))))).Wait(10).End();
    });
    CCommand args;
    args.AddIntParam("x", 41);
    args.AddFloatParam("any", 2.5f);
    host.Run("Main", args);
    EXPECT_EQ(host.GetLocalScopes().Find("x")->GetValue().GetInt(), 42);
    EXPECT_EQ(host.GetLocalScopes().Find("s")->GetValue().GetString(), ""); // default
    EXPECT_EQ(host.GetLocalScopes().Find("any")->GetValue().GetCode(), kTypeFloat);

    struct Case { const char* name; CVariant value; int line; };
    // An unknown name and a value of the wrong type fail with the same code and differ in the last
    // number. Each case gets a host of its own, so neither depends on what a failed Run leaves
    // behind.
    const Case cases[] = {{"nope", MakeIntVariant(1), 284}, {"x", MakeStringVariant("1"), 293}};
    for (const Case& c : cases) {
        CTestHost other;
        other.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CCodeBlock& m = AddMethod(p, "Main");
            m.AddParameter("x", CTypeInfo(kTypeInt));
            CBodyBuilder(m, true).End();
        });
        CCommand bad;
        bad.AddParam(c.name, c.value);
        ExpectFatal([&] { other.Run("Main", bad); }, 20564, c.line);
    }
}

// The thread takes its code from control, so its path is empty, while count is found among the
// host's members and step is its own parameter. With step 5, count goes 1 + 5 = 6 at the start and
// 6 + 5 = 11 after the wait.
TEST(CScriptThread, ThreadOnAClassSeesTheHostMembers) {
    CTestHost host;
    host.Define("Script\\Main.txt", [](CScriptProgram& p) { CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End(); });
    host.Run();
    CScriptClass control;
    // The map slot owns the block, so this reference is good as long as control keeps it. The
    // thread stores a pointer to control, which must therefore outlive the thread.
    CCodeBlock& run = *(NameMapAt(control.Methods(), "Run") = std::make_unique<CCodeBlock>());
    run.AddParameter("step", CTypeInfo(kTypeInt));
    CBodyBuilder(run, true)
        .Eval(Assign("count", Add(Var("count"), Var("step"))))
        .Wait(10)
        .Eval(Assign("count", Add(Var("count"), Var("step"))))
        .End();
    CCommand start("Run");
    start.AddIntParam("step", 5);
    ExpectFatal([&] { host.GetThreadList().AddThread("c", std::make_unique<CScriptThread>(&host, &control, CPath(), start)); },
                20661, 95);
    // The same start fails before this line and succeeds after it: a thread on a class needs a
    // host that has an instance.
    host.m_instance = true;
    host.m_members.SetMemberInt("count", 1);
    host.GetThreadList().AddThread("c", std::make_unique<CScriptThread>(&host, &control, CPath(), start));
    EXPECT_EQ(host.m_members.Find("count")->GetValue().GetInt(), 6);
    EXPECT_EQ(host.GetThreadList().Find("c")->GetCurrentClass(), &control);
    host.Update(10);
    EXPECT_EQ(host.m_members.Find("count")->GetValue().GetInt(), 11);
    EXPECT_EQ(host.GetThreadList().GetCount(), 0);
}
