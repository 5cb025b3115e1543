// How evenly the frame loop paces its passes and how much processor time it
// takes while idle. The wait sleeps until 3 ms before a frame is due and then
// polls, so the polling share is the price of the even pacing.
#include "app/CEngine.h"
#include "app/CStage.h"
#include "core/CFrameTimer.h"
#include "core/Timing.h"
#include "platform/PlatformMessageBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

double NowMs() {
    timespec now{};
    timespec_get(&now, TIME_UTC);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double CpuMs() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// Runs `pass` once per iteration and reports, against the frame length of
// `fps`: the mean and largest deviation of the interval between passes, and
// the share of one processor the loop used.
template <class Pass>
void MeasurePacing(benchmark::State& state, uint32_t fps, Pass pass) {
    const double frameMs = 1000.0 / fps;
    double last = NowMs();
    double sumDeviation = 0, maxDeviation = 0;
    int64_t frames = 0;
    const double wallStart = last, cpuStart = CpuMs();
    for (auto _ : state) {
        pass();
        const double now = NowMs();
        const double deviation = std::fabs((now - last) - frameMs);
        last = now;
        if (frames++ == 0) continue; // the first interval starts mid-frame
        sumDeviation += deviation;
        maxDeviation = std::max(maxDeviation, deviation);
    }
    const double wall = NowMs() - wallStart, cpu = CpuMs() - cpuStart;
    state.counters["jitter_mean_ms"] = frames > 1 ? sumDeviation / static_cast<double>(frames - 1) : 0.0;
    state.counters["jitter_max_ms"] = maxDeviation;
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0.0;
}

// The frame wait alone.
void BM_FrameWait(benchmark::State& state) {
    const auto fps = static_cast<uint32_t>(state.range(0));
    InitTimerResolution();
    CFrameTimer timer;
    timer.Start(fps);
    MeasurePacing(state, fps, [&] { timer.WaitNextFrame(); });
}
BENCHMARK(BM_FrameWait)->Arg(60)->Arg(30)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);

// A whole pass of the engine over the empty stage, without a window.
void BM_EngineIdlePass(benchmark::State& state) {
    const auto fps = static_cast<uint32_t>(state.range(0));
    SetHeadless(true);
    CEngine engine;
    engine.Initialize();
    GetFrameTimer().Start(fps);
    engine.GetStageManager().StartFirstStage(new CEmptyStage());
    MeasurePacing(state, fps, [&] { engine.RunPass(); });
    engine.Shutdown();
}
BENCHMARK(BM_EngineIdlePass)->Arg(60)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
