// Cost of one frame of a host running 100 script threads that each wake
// every frame: slicing, fetching and the thread walk.
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/ControlFlowNodes.h"

#include <benchmark/benchmark.h>

namespace {
constexpr int32_t kFrame = 16;

// A host whose one script is built from nodes: Main waits forever, Tick
// waits one frame and jumps back.
class CBenchHost final : public CScriptHostBase {
public:
    CBenchHost() { SetScriptPath(CPath("Script\\Bench.txt")); }
    ~CBenchHost() override {
        GetThreadList().DeleteAll();
        GetProgramTable().Clear();
    }

protected:
    void CompileProgram(const CPath&, CScriptProgram& program) override {
        AddLoop(program, "Main", 1000000);
        AddLoop(program, "Tick", kFrame);
    }

private:
    static void AddLoop(CScriptProgram& program, const std::string& name, int32_t wait) {
        auto block = std::make_unique<CCodeBlock>();
        block->AppendNode(std::make_unique<CScopeStep>(1, 0));
        block->AppendNode(std::make_unique<CWaitStepNode>(wait));
        block->AppendNode(std::make_unique<CBlockNode>(-2, true));
        NameMapAt(program.GlobalClass().Methods(), name) = std::move(block);
    }
};

void BM_HundredThreadsWakingEveryFrame(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    CBenchHost host;
    host.StartMethod(CCommand("Main"));
    host.Update(0);
    for (int i = 0; i < threads; ++i) {
        host.GetThreadList().AddUnnamedThread(
            std::make_unique<CScriptThread>(&host, nullptr, host.GetScriptPath(), CCommand("Tick")));
    }
    for (auto _ : state) host.Update(kFrame);
    state.SetItemsProcessed(state.iterations() * threads);
}
BENCHMARK(BM_HundredThreadsWakingEveryFrame)->Arg(100);

// A frame cut into many slices: threads waking at different times.
void BM_StaggeredWakeUps(benchmark::State& state) {
    CBenchHost host;
    host.StartMethod(CCommand("Main"));
    host.Update(0);
    for (int i = 0; i < 100; ++i) {
        host.GetThreadList().AddUnnamedThread(
            std::make_unique<CScriptThread>(&host, nullptr, host.GetScriptPath(), CCommand("Tick")));
        host.Update(1); // each thread starts one millisecond after the last
    }
    for (auto _ : state) host.Update(kFrame);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StaggeredWakeUps);
} // namespace

BENCHMARK_MAIN();
