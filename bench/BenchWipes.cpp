// Every wipe pattern at progress 0.5 over a 1280 × 720 opaque picture (and
// the mosaic at its smallest, 2 × 2 blocks), beside pixman compositing the
// same picture through an a8 mask of the pixels the pattern covers: the
// same number of destination pixels written in one composite. The mask is
// made once, outside the timing, by drawing the pattern onto a cleared
// picture. Distorting patterns move pixels as well; their peer composites
// the same count of pixels unmoved. Then the three blurs (both passes, no
// overflow) at radius 4 and 32 beside pixman filtering the picture through
// a separable convolution of the same taps (box, tent and gaussian weights,
// edge pixels repeated). Run with --benchmark_format=json for the ratios.

#include "core/MathTables.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/BlurFilters.h"
#include "graphics/wipe/WipeFramework.h"
#include "graphics/wipe/WipeTable.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Picture {
    CImage image;
    pixman_image_t* view = nullptr;
    Picture(uint32_t seed) {
        if (image.Create(kWidth, kHeight) != 0) std::abort();
        std::mt19937 rng(seed);
        for (size_t i = 0; i < image.GetPixelCount(); ++i) image.GetPixels()[i] = rng() | 0xFF000000u;
        view = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, image.GetPixels(), kWidth * 4);
    }
    ~Picture() { pixman_image_unref(view); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

struct Scene {
    Picture dest{1};
    Picture source{2};
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

WipeParams Params(CImage& dest, double progress) {
    WipeParams params;
    params.destination = &dest;
    params.source = &TheScene().source.image;
    params.progress = progress;
    return params;
}

void Ours(benchmark::State& state, const std::string& name, double progress, bool fullMatrix = false) {
    InitSineTable();
    const WipeFunc pattern = WipeFromName(name);
    WipeParams params = Params(TheScene().dest.image, progress);
    // The same state taken as a full matrix: the patterns' piece-by-piece
    // route, which their faster routes for translations must equal.
    params.state.translateOnly = !fullMatrix;
    WipeContext context(12345);
    for (auto _ : state) {
        pattern(context, params);
        benchmark::DoNotOptimize(TheScene().dest.image.GetPixels());
        benchmark::ClobberMemory();
    }
}

void Pixman(benchmark::State& state, const std::string& name, double progress) {
    InitSineTable();
    // The covered pixels: drawn onto a cleared picture, every drawn pixel of
    // the opaque source has alpha 255.
    CImage covered;
    if (covered.Create(kWidth, kHeight) != 0) std::abort();
    const WipeParams params = Params(covered, progress);
    WipeContext context(12345);
    WipeFromName(name)(context, params);
    const int stride = (kWidth + 3) & ~3;
    std::vector<uint8_t> coverage(size_t(stride) * kHeight);
    int64_t count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool drawn = covered.GetRow(y)[x] >> 24 != 0;
            coverage[size_t(y) * stride + x] = drawn ? 255 : 0;
            count += drawn;
        }
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                    reinterpret_cast<uint32_t*>(coverage.data()), stride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, TheScene().source.view, mask, TheScene().dest.view, 0, 0, 0, 0, 0, 0,
                                 kWidth, kHeight);
        benchmark::DoNotOptimize(TheScene().dest.image.GetPixels());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    state.counters["covered"] = double(count) / (double(kWidth) * kHeight);
}

void Register(const std::string& label, const std::string& name, double progress) {
    benchmark::RegisterBenchmark(("BM_" + label + "/ours").c_str(),
                                 [name, progress](benchmark::State& s) { Ours(s, name, progress); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_" + label + "/pixman").c_str(),
                                 [name, progress](benchmark::State& s) { Pixman(s, name, progress); })
        ->Unit(benchmark::kMillisecond);
}

void BlurOurs(benchmark::State& state, BlurType type, int32_t radius) {
    // Rebuilt in place, as a blur transition does from frame to frame.
    CImage result, scratch;
    for (auto _ : state) {
        if (!BlurPicture(result, TheScene().source.image, nullptr, type, radius, radius, false, 0, 0, &scratch))
            std::abort();
        benchmark::DoNotOptimize(result.GetPixels());
        benchmark::ClobberMemory();
    }
}

// The kernel's 2r + 1 taps, the same along both axes, summing to one.
std::vector<pixman_fixed_t> ConvolutionParams(BlurType type, int32_t radius) {
    const int taps = 2 * radius + 1;
    std::vector<double> weights;
    for (int k = -radius; k <= radius; ++k) {
        const double t = radius + 1 - std::abs(k);
        if (type == BlurType::Box) weights.push_back(1);
        else if (type == BlurType::Stack) weights.push_back(t);
        else weights.push_back(std::exp(-double(k) * k / (2.0 * (radius / 2.0) * (radius / 2.0))));
    }
    double total = 0;
    for (double w : weights) total += w;
    std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(taps), pixman_int_to_fixed(taps), 0, 0};
    for (int axis = 0; axis < 2; ++axis)
        for (double w : weights) params.push_back(pixman_double_to_fixed(w / total));
    return params;
}

void BlurPixman(benchmark::State& state, BlurType type, int32_t radius) {
    const std::vector<pixman_fixed_t> params = ConvolutionParams(type, radius);
    CImage result;
    if (result.Create(kWidth, kHeight) != 0) std::abort();
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, result.GetPixels(), kWidth * 4);
    pixman_image_t* from = TheScene().source.view;
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    if (!pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), int(params.size())))
        std::abort();
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(result.GetPixels());
        benchmark::ClobberMemory();
    }
    pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_NONE);
    pixman_image_unref(to);
}

void RegisterBlurs() {
    const std::pair<const char*, BlurType> types[] = {
        {"Box", BlurType::Box}, {"Stack", BlurType::Stack}, {"Gaus", BlurType::Gaus}};
    for (const auto& [label, type] : types)
        for (const int32_t radius : {4, 32}) {
            const std::string name = std::string("BM_Blur") + label + "R" + std::to_string(radius);
            benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                         [type, radius](benchmark::State& s) { BlurOurs(s, type, radius); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/pixman").c_str(),
                                         [type, radius](benchmark::State& s) { BlurPixman(s, type, radius); })
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 0; i < WipePatternCount(); ++i) Register(WipePatternName(i), WipePatternName(i), 0.5);
    // The mosaic's 2 × 2 blocks (progress below 1/62).
    Register("MosaicSmallest", "Mosaic", 0.01);
    benchmark::RegisterBenchmark("BM_MosaicSmallest/each_block",
                                 [](benchmark::State& s) { Ours(s, "Mosaic", 0.01, true); })
        ->Unit(benchmark::kMillisecond);
    RegisterBlurs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
