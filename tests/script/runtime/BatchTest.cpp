/*
 * Runs a script batch from its begin step to its end step on a clock the tests move by hand.
 * DefineReady builds a Main with a begin step, labelled decor commands, an end step and a log
 * step, and CBatchHost logs each delivered command with the clock, so order and timing are read
 * from strings such as A@16. The enabled switch is static and outlives a test, so a test that
 * turns it off must turn it on again.
 */
#include "RuntimeTestSupport.h"

namespace {
// Counts load requests; answers 0 (loaded) from the given request on.
class CTestPending final : public CPendingObject {
public:
    explicit CTestPending(int loadedAt) : m_loadedAt(loadedAt) {}
    int Load() override { return ++requests >= m_loadedAt ? 0 : 1; }
    int requests = 0;

private:
    int m_loadedAt;
};

// A decor command (kind 4): the host sends it to the decor at its path.
class CDecorNode final : public CCodeNode {
public:
    explicit CDecorNode(CTestPending* pending = nullptr) : m_pending(pending) {}
    // The clone keeps the same raw pointer, so requests through either node count in one object,
    // which must outlive both.
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CDecorNode>(m_pending); }
    ENodeKind Kind() const override { return ENodeKind::kDecorOpacity; }
    int32_t ClassId() const override { return 40010; }
    CPendingObject* GetPending() const override { return m_pending; }

private:
    CTestPending* m_pending;
};

class CBatchHost final : public CTestHost {
protected:
    void SendToDecorPath(const std::string& path, const CCodeNode&) override {
        log.push_back(path + "@" + std::to_string(GetClock()));
    }
};

void DefineReady(CBatchHost& host, int32_t duration, std::vector<CTestPending*> pending) {
    // The list is captured by value, so the builder stays usable after this function returns.
    host.Define("Script\\Main.txt", [&host, duration, pending](CScriptProgram& p) {
        CCodeBlock& m = AddMethod(p, "Main");
        CBodyBuilder b(m, true);
        b.Node(std::make_unique<CBatchBeginStep>(Const(MakeIntVariant(duration))));
        for (size_t i = 0; i < pending.size(); ++i) {
            m.AppendLabeledNode(std::string(1, static_cast<char>('A' + i)), std::make_unique<CDecorNode>(pending[i]));
        }
        b.Node(std::make_unique<CBatchEndStep>());
        b.Node(std::make_unique<CLogStep>(&host.log, "after", &host));
        b.End();
    });
}

using Log = std::vector<std::string>;
} // namespace

TEST(CCommandBatch, OptionOffRunsCommandsThenWaits) {
    CCommandBatch::SetEnabled(false);
    CBatchHost host;
    DefineReady(host, 500, {nullptr, nullptr});
    host.Run();
    // 40 updates of 16 make 640, past the wait of 500. The log then shows 500, not the 512 reached
    // by the update that crosses it.
    for (int i = 0; i < 40; ++i) host.Update(16);
    EXPECT_EQ(host.log, Log({"A@0", "B@0", "after@500"}));
    CCommandBatch::SetEnabled(true);
}

TEST(CCommandBatch, OptionOnRunsAtTheFirstUpdateAndWaitsTheRest) {
    CCommandBatch::SetEnabled(true);
    CBatchHost host;
    DefineReady(host, 500, {nullptr, nullptr});
    host.Run();
    EXPECT_TRUE(host.GetBatch().IsOpen());
    EXPECT_EQ(host.GetBatch().GetBlock().GetInstructionCount(), 2);
    EXPECT_TRUE(host.log.empty()); // collected, not run
    host.Update(16);
    EXPECT_EQ(host.log, Log({"A@0", "B@0"}));
    // The first update uses 16 of the 500 and leaves 484, although the commands ran at clock 0.
    EXPECT_EQ(host.GetExecutionStack().GetWait(), 484);
    for (int i = 0; i < 40; ++i) host.Update(16);
    EXPECT_EQ(host.log, Log({"A@0", "B@0", "after@500"}));
}

TEST(CCommandBatch, SlowLoadingRunsWhenTheDurationHasPassed) {
    CTestPending first(1);
    CTestPending second(1);
    // Answers loaded only from its fifth request, so the batch has to run without it. The three
    // objects are declared before the host and so are destroyed after it.
    CTestPending third(5);
    CBatchHost host;
    DefineReady(host, 20, {&first, &second, &third});
    host.Run();
    EXPECT_EQ(host.GetBatch().GetPendingCount(), 3);
    host.Update(16); // first loads; still waiting
    EXPECT_TRUE(host.log.empty());
    host.Update(16); // second loads; the duration has passed: run now
    EXPECT_EQ(third.requests, 1); // asked once more before running
    // The clock still reads 16, where the first update ended, while the second one runs the batch.
    EXPECT_EQ(host.log, Log({"A@16", "B@16", "C@16"}));
    EXPECT_FALSE(host.GetBatch().IsOpen());
    host.Update(16);
    // The 20 count from the batch's start at 0, not from the run at 16.
    EXPECT_EQ(host.log.back(), "after@20");
}

TEST(CCommandBatch, ZeroDurationAndStoppingClose) {
    CBatchHost host;
    DefineReady(host, 0, {nullptr});
    host.Run();
    EXPECT_FALSE(host.GetBatch().IsOpen());
    EXPECT_EQ(host.log, Log({"A@0", "after@0"}));

    CBatchHost stopped;
    DefineReady(stopped, 300, {nullptr});
    stopped.Run();
    EXPECT_TRUE(stopped.GetBatch().IsOpen());
    // Stopping drops the collected command instead of running it, so the later update logs
    // nothing.
    stopped.StopScript();
    EXPECT_FALSE(stopped.GetBatch().IsOpen());
    EXPECT_EQ(stopped.GetBatch().GetBlock().GetInstructionCount(), 0);
    stopped.Update(16);
    EXPECT_TRUE(stopped.log.empty());
}

TEST(CCommandBatch, ThreadsNeverCollect) {
    CBatchHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Node(std::make_unique<CThreadStep>("t", Cmd("T"))).Wait(1000).End();
        CCodeBlock& t = AddMethod(p, "T");
        CBodyBuilder b(t, true);
        b.Node(std::make_unique<CBatchBeginStep>(Const(MakeIntVariant(500))));
        t.AppendLabeledNode("A", std::make_unique<CDecorNode>());
        b.Node(std::make_unique<CBatchEndStep>());
        b.Node(std::make_unique<CLogStep>(&host.log, "after", &host));
        b.End();
    });
    host.Run();
    // Both entries appear without an Update: the command ran at once, despite the duration of 500.
    EXPECT_EQ(host.log, Log({"A@0", "after@0"})); // no batch time is waited
    EXPECT_FALSE(host.GetBatch().IsOpen());
}
