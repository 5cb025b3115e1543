// The screen effects' frames beside a peer: the in-place filters against a
// memcpy of the frame (ColorMap on the run-time rows and on the AVX2 rows), the full-frame tunnel against pixman's nearest affine
// transform with repeat, and the two effects with absolute aims (Water at
// 1280 × 720, Snow with 2,000 particles). Run with --benchmark_format=json
// for the ratios.

#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "core/ProcessRand.h"
#include "decor/effects/EffectRows.h"
#include "decor/effects/FilterEffects.h"
#include "decor/effects/ParticleEffects.h"
#include "decor/effects/ProjectionEffects.h"
#include "decor/effects/WaterStrainEffects.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/pixel/PixelPaths.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
const CIntRect kFrame{0, 0, kWidth, kHeight};

void Fill(CImage& image, int w, int h, uint32_t seed, bool alpha) {
    if (image.Create(w, h) != 0) std::abort();
    std::mt19937 rng(seed);
    for (size_t i = 0; i < image.GetPixelCount(); ++i) image.GetPixels()[i] = alpha ? rng() : (rng() | 0xFF000000u);
    image.SetAlphaSignificant(alpha);
}

// A base folder of its own with the pictures the effects load.
struct Folder {
    std::filesystem::path root;
    Folder() {
        root = std::filesystem::temp_directory_path() / ("qm-bench-effects-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(root);
        SetBaseFolder(NativeTextToEngine(root.string()));
        Write("Map.png", 256, 1, 1, false);
        Write("Texture.png", 256, 256, 2, false);
        Write("Picture.png", kWidth, kHeight, 3, false);
        Write("Snow.png", 128, 192, 4, true);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Write(const char* name, int w, int h, uint32_t seed, bool alpha) {
        CImage image;
        Fill(image, w, h, seed, alpha);
        std::vector<uint8_t> bytes;
        if (EncodePng(image, bytes) != 0) std::abort();
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    CPath Path(const char* name) const { return CPath(GetBaseFolder() + name); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

struct Frame {
    CImage image;
    CImage copy;
    Frame() {
        Fill(image, kWidth, kHeight, 9, false);
        Fill(copy, kWidth, kHeight, 10, false);
    }
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void MemcpyPeer(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        std::memcpy(f.copy.GetPixels(), f.image.GetPixels(), f.image.GetByteSize());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.image.GetByteSize()));
}

void NegativeOurs(benchmark::State& state) {
    CNegativeEffect effect(kWidth, kHeight);
    Frame& f = TheFrame();
    for (auto _ : state) {
        effect.Draw(CDrawState(), f.image, kFrame, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.image.GetByteSize()));
}

// ColorMap at the opacity (percent) of range(0): on the rows of the level in
// use (QM_SIMD caps it), or with the level held at AVX2 at most, so that the
// AVX2 rows' own figure is measured beside the wide ones. The label names
// the rows that ran.
void ColorMapRun(benchmark::State& state, bool wide) {
    const VectorLevel before = GetVectorLevel();
    if (!wide && before > VectorLevel::Avx2) ForceVectorLevel(VectorLevel::Avx2);
    state.SetLabel(&ChooseEffectRows() == GetWideEffectRows() ? "avx512vbmi"
                   : GetVectorLevel() == VectorLevel::Avx2  ? "avx2"
                                                            : "sse2/plain");
    CColorMapEffect effect(kWidth, kHeight, TheFolder().Path("Map.png"), 77, 28, 151, state.range(0) / 100.0);
    effect.Setup();
    Frame& f = TheFrame();
    for (auto _ : state) {
        effect.Draw(CDrawState(), f.image, kFrame, 1);
        benchmark::ClobberMemory();
    }
    effect.Release();
    ForceVectorLevel(before);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.image.GetByteSize()));
}
void ColorMapOurs(benchmark::State& state) { ColorMapRun(state, true); }
void ColorMapAvx2(benchmark::State& state) { ColorMapRun(state, false); }

void TunnelOurs(benchmark::State& state) {
    CProjectionEffect effect(CProjectionEffect::EKind::kTunnel, kWidth, kHeight, TheFolder().Path("Texture.png"));
    effect.Setup();
    Frame& f = TheFrame();
    for (auto _ : state) {
        effect.AddTime(16);
        effect.Draw(CDrawState(), f.image, kFrame, 1);
        benchmark::ClobberMemory();
    }
    effect.Release();
}

// pixman: the 256 × 256 texture over the whole frame through a turned and
// scaled transform, nearest sampling, repeating.
void TunnelPixman(benchmark::State& state) {
    static CImage texture;
    static pixman_image_t* source = [] {
        Fill(texture, 256, 256, 2, false);
        pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, texture.GetPixels(), 256 * 4);
        pixman_transform_t t;
        const double c = std::cos(0.35) * 0.7, s = std::sin(0.35) * 0.7;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(-s);
        t.matrix[0][2] = pixman_double_to_fixed(13.5);
        t.matrix[1][0] = pixman_double_to_fixed(s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(7.25);
        pixman_image_set_transform(image, &t);
        pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(image, PIXMAN_REPEAT_NORMAL);
        return image;
    }();
    Frame& f = TheFrame();
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, f.image.GetPixels(), kWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dest);
}

// One frame of ripples: a 16 ms step of the height field and the picture
// drawn through its 159 × 89 quads.
void WaterOurs(benchmark::State& state) {
    CWaterEffect effect(kWidth, kHeight, TheFolder().Path("Picture.png"));
    effect.Setup();
    for (int i = 0; i < 6; ++i) effect.AddWave(20 + 25 * i, 10 + 12 * i, 64 * 65536);
    Frame& f = TheFrame();
    for (auto _ : state) {
        effect.AddTime(17);
        effect.Draw(CDrawState(), f.image, kFrame, 1);
        benchmark::ClobberMemory();
    }
    effect.Release();
}

// One frame of snow: the "Snow" preset with 2,000 particles.
void SnowOurs(benchmark::State& state) {
    SeedProcessRand(1);
    CFallEffect effect(kWidth, kHeight, TheFolder().Path("Snow.png"));
    effect.cellWidth = effect.cellHeight = 64;
    effect.interval = 100;
    effect.speed = 48;
    effect.nums = 2000;
    effect.spread = 31;
    effect.scaleX = effect.scaleY = 0.5;
    effect.blendMode = 2;
    effect.Setup();
    Frame& f = TheFrame();
    for (auto _ : state) {
        effect.AddTime(16);
        effect.Step();
        effect.Draw(CDrawState(), f.image, kFrame, 1);
        benchmark::ClobberMemory();
    }
    effect.Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}

} // namespace

BENCHMARK(MemcpyPeer)->Name("BM_Frame/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(NegativeOurs)->Name("BM_Negative/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ColorMapOurs)->Name("BM_ColorMap/ours")->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorMapAvx2)->Name("BM_ColorMap/ours_avx2")->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(TunnelOurs)->Name("BM_Tunnel/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TunnelPixman)->Name("BM_Tunnel/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(WaterOurs)->Name("BM_Water/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SnowOurs)->Name("BM_Snow/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
