// Megapixels per second of the main pixel loops at 1280 × 720, each beside
// the same operation through pixman and a memcpy of the same bytes, so that
// --benchmark_format=json gives the ratios directly.

#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/MixRows.h"
#include "graphics/pixel/OperatorLoops.h"
#include "graphics/pixel/SoftLightCurve.h"
#include "graphics/pixel/TransitionLoops.h"
#include "graphics/pixel/TransitionOps.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int32_t kRuleVagueness = 32;
constexpr double kRuleProgress = 0.5;

struct Buffer {
    std::vector<uint32_t> pixels;
    PixelSurface view;
    pixman_image_t* image;
    Buffer(int w, int h, uint32_t seed, bool opaque) : pixels(size_t(w) * h) {
        std::mt19937 rng(seed);
        for (uint32_t& p : pixels) p = opaque ? (rng() | 0xFF000000u) : rng();
        view = PixelSurface(pixels.data(), w, h);
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
    }
    ~Buffer() { pixman_image_unref(image); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

struct Scene {
    Buffer dest{kWidth, kHeight, 1, true};
    Buffer source{kWidth, kHeight, 2, false};
    Buffer opaque{kWidth, kHeight, 3, true};
    Buffer half{kWidth / 2, kHeight / 2, 4, true};
    Buffer rule{kWidth, kHeight, 5, true};
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void Run(benchmark::State& state, const std::function<void(Scene&)>& body) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        body(scene);
        benchmark::DoNotOptimize(scene.dest.pixels.data());
        benchmark::ClobberMemory();
    }
    const double pixels = double(kWidth) * kHeight;
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["MPixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Pixman(Scene& s, pixman_op_t op, pixman_image_t* source, pixman_image_t* mask = nullptr) {
    pixman_image_composite32(op, source, mask, s.dest.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
}

// SoftLight through the table row of the current vector level (AVX2 on a
// processor that has it), which the blend uses where no AVX-512 row runs.
void SoftLightTableRows(Scene& s) {
    static const std::vector<uint8_t> pairs = [] {
        std::vector<uint8_t> p(65536 + kTablePadding);
        const uint8_t* rows = GetSoftLightTable();
        for (int32_t src = 0; src < 256; ++src)
            for (int32_t d = 0; d < 256; ++d)
                p[size_t(src) * 256 + size_t(d)] = rows[size_t(d) * 512 + size_t(SoftLightExponent(src))];
        return p;
    }();
    const TableMixFn mix = ChooseTableMix();
    for (int y = 0; y < kHeight; ++y)
        mix(s.dest.pixels.data() + size_t(y) * kWidth, s.opaque.pixels.data() + size_t(y) * kWidth, kWidth,
            pairs.data());
}

void Memcpy(Scene& s) { std::memcpy(s.dest.pixels.data(), s.opaque.pixels.data(), s.dest.pixels.size() * 4); }

struct Case {
    std::string name;
    std::function<void(Scene&)> ours;
    std::function<void(Scene&)> pixman;
};

std::vector<Case> Cases() {
    static pixman_image_t* opacity = [] {
        const pixman_color_t c{0, 0, 0, 0x8080};
        return pixman_image_create_solid_fill(&c);
    }();
    static pixman_image_t* scaled = [] {
        pixman_image_t* image = TheScene().half.image;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(image, &t);
        pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        return image;
    }();
    static pixman_image_t* ruleSecond = [] {
        Buffer& b = TheScene().source;
        return pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, b.pixels.data(), kWidth * 4);
    }();
    static std::vector<uint8_t> ruleWeights = [] {
        // The second picture's weight per pixel: 256 less the first's, as
        // the rule cross-fade derives it from the rule's level.
        const RuleProgress rule = RuleProgress::Make(kRuleVagueness, kRuleProgress);
        std::vector<uint8_t> w(size_t(kWidth) * kHeight);
        const std::vector<uint32_t>& levels = TheScene().rule.pixels;
        for (size_t i = 0; i < w.size(); ++i) {
            const int64_t l = int64_t(levels[i] & 255) * rule.step - rule.offset;
            w[i] = l <= 255 ? 255 : l >= 65280 ? 0 : uint8_t(std::min<int64_t>(255, 256 - (l >> 8)));
        }
        return w;
    }();
    static pixman_image_t* ruleMask =
        pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(ruleWeights.data()), kWidth);
    static const CBlendOpSoftLight softLight;
    static const CAlphaSource fixed;
    static const CRuleCrossFadeOp crossFade(false, false, false, kRuleProgress, GetBlendOp(1), kRuleVagueness,
                                            &fixed);
    return {
        {"Copy", [](Scene& s) { BlitCopy(s.opaque.view, nullptr, s.dest.view, 0, 0, nullptr); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_SRC, s.opaque.image); }},
        {"OverOpacity", [](Scene& s) { BlitCopyAlphaFade(s.source.view, nullptr, s.dest.view, 0, 0, nullptr, 128); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_OVER, s.source.image, opacity); }},
        {"BilinearScaledCopy", [](Scene& s) { BlitScaledSmooth(s.dest.view, nullptr, s.half.view, nullptr, nullptr); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_SRC, scaled); }},
        {"Add", [](Scene& s) { BlitAdd(s.opaque.view, nullptr, s.dest.view, 0, 0, nullptr); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_ADD, s.opaque.image); }},
        {"Multiply", [](Scene& s) { BlitMultiply(s.opaque.view, nullptr, s.dest.view, 0, 0, nullptr); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_MULTIPLY, s.opaque.image); }},
        {"Screen", [](Scene& s) { BlitScreen(s.opaque.view, nullptr, s.dest.view, 0, 0, nullptr); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_SCREEN, s.opaque.image); }},
        {"Overlay", [](Scene& s) { BlitOverlay(s.opaque.view, nullptr, s.dest.view, 0, 0, nullptr); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_OVERLAY, s.opaque.image); }},
        {"SoftLight",
         [](Scene& s) { BlitWithOp(s.dest.view, nullptr, 0, 0, s.opaque.view, nullptr, fixed, softLight); },
         [](Scene& s) { Pixman(s, PIXMAN_OP_SOFT_LIGHT, s.opaque.image); }},
        {"SoftLightTableRow", SoftLightTableRows, [](Scene& s) { Pixman(s, PIXMAN_OP_SOFT_LIGHT, s.opaque.image); }},
        // Three sources: two pictures mixed through a rule picture, both
        // taken as opaque. pixman does it in two passes: the first picture,
        // then the second (its alpha ignored, as ours ignores it) laid over
        // it through a mask of the very weights our rule ramp gives each
        // pixel. Masking by the rule picture itself, as this case once did,
        // drew the second picture by its own random alpha under a constant
        // mask: other and cheaper work than the cross-fade. The mask is
        // built once outside the timing, so pixman is spared the ramp that
        // ours computes per pixel.
        {"RuleCrossFade",
         [](Scene& s) {
             BlitTripleWithOp(s.dest.view, nullptr, crossFade, s.opaque.view, nullptr,
                              TransitionSource{s.source.view, 0, 0}, TransitionSource{s.rule.view, 0, 0}, 0, 0);
         },
         [](Scene& s) {
             Pixman(s, PIXMAN_OP_SRC, s.opaque.image);
             Pixman(s, PIXMAN_OP_OVER, ruleSecond, ruleMask);
         }},
    };
}

} // namespace

int main(int argc, char** argv) {
    for (const Case& c : Cases()) {
        benchmark::RegisterBenchmark(("BM_" + c.name + "/ours").c_str(), [c](benchmark::State& s) { Run(s, c.ours); });
        benchmark::RegisterBenchmark(("BM_" + c.name + "/pixman").c_str(),
                                     [c](benchmark::State& s) { Run(s, c.pixman); });
        benchmark::RegisterBenchmark(("BM_" + c.name + "/memcpy").c_str(), [](benchmark::State& s) { Run(s, Memcpy); });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
