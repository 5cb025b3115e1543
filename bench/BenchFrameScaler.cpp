// The frame presenter's scaling: the plain scaler beside the pixel engine's
// at each instruction set, a 640 × 480 frame into a 1920 × 1080 area.
#include "graphics/image/CImage.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "graphics/pixel/PixelPaths.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {
constexpr int kFrameWidth = 640, kFrameHeight = 480, kAreaWidth = 1920, kAreaHeight = 1080;

const CImage& Frame() {
    static CImage frame;
    if (!frame.HasPixels()) {
        (void)frame.Create(kFrameWidth, kFrameHeight);
        std::mt19937 random(7);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) frame.GetRow(y)[x] = static_cast<uint32_t>(random());
    }
    return frame;
}

void Run(benchmark::State& state, const CFrameScaler& scaler) {
    CImage area;
    (void)area.Create(kAreaWidth, kAreaHeight);
    const bool smooth = state.range(0) != 0;
    for (auto _ : state) {
        scaler.Scale(area, 0, 0, kAreaWidth, kAreaHeight, Frame(), {0, 0, kAreaWidth, kAreaHeight}, smooth);
        benchmark::DoNotOptimize(area.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kAreaWidth * kAreaHeight);
}

void BM_ScalePlain(benchmark::State& state) { Run(state, CPlainFrameScaler()); }

void BM_ScalePixelEngine(benchmark::State& state) {
    ForceVectorLevel(static_cast<VectorLevel>(state.range(1)));
    if (static_cast<int>(GetVectorLevel()) != state.range(1)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    Run(state, CPixelFrameScaler());
    ForceVectorLevel(GetBestVectorLevel());
}
} // namespace

// Argument 0: nearest (0) or bilinear (1); argument 1: instruction set (0 plain, 1 SSE2, 2 AVX2).
BENCHMARK(BM_ScalePlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalePixelEngine)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
