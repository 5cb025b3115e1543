// How evenly the frame loop paces its passes and how much processor time it
// takes while idle. The wait is one absolute sleep on the monotonic clock to
// the frame's due time, so an idle frame should cost next to nothing.
#include "app/CEngine.h"
#include "engine/CStageBase.h"
#include "core/CFrameTimer.h"
#include "core/Timing.h"
#include "platform/PlatformMessageBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

double NowMs() {
    timespec now{};
    timespec_get(&now, TIME_UTC);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double CpuMs() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// Runs `pass` once per iteration and reports, against the frame length of
// `fps`: the mean, 95th percentile and largest deviation of the interval
// between passes, the share of one processor the loop used, and the
// processor time of one frame as a percentage of the frame length.
template <class Pass>
void MeasurePacing(benchmark::State& state, uint32_t fps, Pass pass) {
    const double frameMs = 1000.0 / fps;
    double last = NowMs();
    std::vector<double> deviations;
    int64_t frames = 0;
    const double wallStart = last, cpuStart = CpuMs();
    for (auto _ : state) {
        pass();
        const double now = NowMs();
        const double deviation = std::fabs((now - last) - frameMs);
        last = now;
        if (frames++ == 0) continue; // the first interval starts mid-frame
        deviations.push_back(deviation);
    }
    const double wall = NowMs() - wallStart, cpu = CpuMs() - cpuStart;
    double sum = 0;
    for (double d : deviations) sum += d;
    std::sort(deviations.begin(), deviations.end());
    const auto at = [&](double share) {
        return deviations.empty() ? 0.0 : deviations[static_cast<size_t>(share * static_cast<double>(deviations.size() - 1))];
    };
    state.counters["jitter_mean_ms"] = deviations.empty() ? 0.0 : sum / static_cast<double>(deviations.size());
    state.counters["jitter_p95_ms"] = at(0.95);
    state.counters["jitter_max_ms"] = at(1.0);
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0.0;
    state.counters["cpu_per_frame_pct"] = frames > 0 ? cpu / static_cast<double>(frames) / frameMs * 100.0 : 0.0;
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
