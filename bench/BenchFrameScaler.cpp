// The frame presenter's scaling, through the pixel engine's scaled copy
// loops at each instruction set: a 1280 × 720 frame (and a 640 × 480 one)
// into a 1920 × 1080 drawing area, nearest and bilinear.
#include "graphics/image/CImage.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "graphics/pixel/PixelPaths.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {
constexpr int kAreaWidth = 1920, kAreaHeight = 1080;

CImage MakeFrame(int width, int height) {
    CImage frame;
    (void)frame.Create(width, height);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.GetRow(y)[x] = static_cast<uint32_t>(random());
    return frame;
}

// Arguments: nearest (0) or bilinear (1); instruction set (0 plain, 1 SSE2,
// 2 AVX2); frame height (720 or 480, at 16:9 or 4:3).
void BM_Present(benchmark::State& state) {
    ForceVectorLevel(static_cast<VectorLevel>(state.range(1)));
    if (static_cast<int>(GetVectorLevel()) != state.range(1)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    const int height = static_cast<int>(state.range(2));
    const CImage frame = MakeFrame(height == 720 ? 1280 : 640, height);
    CImage area;
    (void)area.Create(kAreaWidth, kAreaHeight);
    const bool smooth = state.range(0) != 0;
    const CPixelFrameScaler scaler;
    for (auto _ : state) {
        scaler.Scale(area, 0, 0, kAreaWidth, kAreaHeight, frame, {0, 0, kAreaWidth, kAreaHeight}, smooth);
        benchmark::DoNotOptimize(area.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kAreaWidth * kAreaHeight);
    ForceVectorLevel(GetBestVectorLevel());
}
} // namespace

BENCHMARK(BM_Present)->ArgsProduct({{0, 1}, {0, 1, 2}, {720, 480}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
