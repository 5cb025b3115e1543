// The drawing API's common frames beside the same work through pixman:
// many small sprites (per-call cost of the dispatch), a rotated bilinear
// full frame, the two full-frame cross-fades and the rule fade toward a
// colour. Run with
// --benchmark_format=json for the ratios.

#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/Transitions.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/TransitionOps.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSprites = 2000, kSprite = 64;
constexpr double kOpacity = 0.7;
constexpr double kProgress = 0.4;
constexpr int32_t kVague = 32;

// One pixel buffer seen by both libraries. The view borrows the CImage's pixels instead of copying
// them, so a draw through either one changes the same memory, and the buffer must stay in place
// for as long as the view exists. Copying is deleted because two owners would each release the
// same view.
struct Picture {
    CImage image;
    pixman_image_t* view = nullptr;
    Picture(int w, int h, uint32_t seed, bool opaque) {
        if (image.Create(w, h) != 0) std::abort();
        // The fixed seed gives the same pixels on each run, so timings can be compared between
        // runs.
        std::mt19937 rng(seed);
        for (size_t i = 0; i < image.GetPixelCount(); ++i) {
            uint32_t p = rng();
            image.GetPixels()[i] = opaque ? (p | 0xFF000000u) : p;
        }
        image.SetAlphaSignificant(!opaque);
        // The stride is in bytes, four for each pixel, so the rows have to lie one after another
        // without padding.
        view = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, image.GetPixels(), w * 4);
    }
    // The destructor's body runs before the members are destroyed, so the view is released while
    // its pixels still exist.
    ~Picture() { pixman_image_unref(view); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

// The pictures shared by the benchmarks. Each has its own seed, so no two start out alike. dest is
// not refilled between iterations or benchmarks: a draw that blends does so over whatever the last
// one left there.
struct Scene {
    Picture dest{kWidth, kHeight, 1, true};
    Picture sprite{kSprite, kSprite, 2, false};
    Picture a{kWidth, kHeight, 3, true};
    Picture b{kWidth, kHeight, 4, true};
    Picture rule{kWidth, kHeight, 5, true};
    std::vector<CIntPoint> positions;
    Scene() {
        std::mt19937 rng(6);
        // The ranges keep each sprite wholly inside the frame, so clipping plays no part in the
        // timing: x is at most 1215, which puts the last column at 1215 + 63 = 1278.
        for (int i = 0; i < kSprites; ++i)
            positions.push_back({int32_t(rng() % (kWidth - kSprite)), int32_t(rng() % (kHeight - kSprite))});
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

CDrawState Rotated() {
    // Turned 30° about the frame's centre.
    CTransformBlock centre(-kWidth / 2.0, -kHeight / 2.0, 1, 1, 1, 0);
    CTransformBlock turn(kWidth / 2.0, kHeight / 2.0, 1, 1, 1, 30);
    CDrawState s = turn.GetDrawState();
    // The shift by (-640, -360) has to act before the turn. The frame's centre then goes to the
    // origin, is unmoved by the rotation, and returns to (640, 360).
    s.Compose(centre.GetDrawState());
    return s;
}

// A one-colour image for use as a mask, where only its alpha counts. The alpha must lie in 0 to 1;
// 0.7 becomes 45874 of 65535, the fraction being dropped. The caller owns the returned reference.
pixman_image_t* Solid(double alpha) {
    const pixman_color_t c{0, 0, 0, uint16_t(alpha * 65535)};
    return pixman_image_create_solid_fill(&c);
}

template <class F>
void Loop(benchmark::State& state, F body) {
    for (auto _ : state) {
        body(TheScene());
        // Together with the clobber below, this makes the compiler treat the pixels as read, so it
        // can't drop the drawing.
        benchmark::DoNotOptimize(TheScene().dest.image.GetPixels());
        benchmark::ClobberMemory();
    }
}

void SpritesOurs(benchmark::State& state) {
    Loop(state, [](Scene& s) {
        for (const CIntPoint& p : s.positions) {
            // The transform and its draw state are built anew for each sprite inside the timing,
            // since that setup is part of the cost of a call.
            CTransformBlock at(p.x, p.y, kOpacity, 1, 1, 0);
            DrawImage(s.dest.image, s.sprite.image, at.GetDrawState());
        }
    });
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void SpritesPixman(benchmark::State& state) {
    // Being static, the mask is made once, before the timed loop, and the lambda can use it
    // without a capture.
    static pixman_image_t* mask = Solid(kOpacity);
    Loop(state, [](Scene& s) {
        for (const CIntPoint& p : s.positions)
            pixman_image_composite32(PIXMAN_OP_OVER, s.sprite.view, mask, s.dest.view, 0, 0, 0, 0, p.x, p.y, kSprite,
                                     kSprite);
    });
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void RotatedOurs(benchmark::State& state) {
    static const CDrawState rotated = Rotated();
    Loop(state, [](Scene& s) { DrawImage(s.dest.image, s.a.image, rotated, nullptr, 1, true); });
}

void RotatedPixman(benchmark::State& state) {
    static pixman_image_t* source = [] {
        // pixman maps destination to source: the inverse of our state.
        const CDrawState inverse = InvertDrawState(Rotated());
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        // The indices are swapped because our state keeps its translation in the third row, while
        // pixman keeps it in the third column. The values become 16.16 fixed point: the cosine of
        // 30°, 0.866, is stored as 56755. The bottom row stays as the identity set it.
        t.matrix[0][0] = pixman_double_to_fixed(inverse.m[0][0]);
        t.matrix[0][1] = pixman_double_to_fixed(inverse.m[1][0]);
        t.matrix[0][2] = pixman_double_to_fixed(inverse.m[2][0]);
        t.matrix[1][0] = pixman_double_to_fixed(inverse.m[0][1]);
        t.matrix[1][1] = pixman_double_to_fixed(inverse.m[1][1]);
        t.matrix[1][2] = pixman_double_to_fixed(inverse.m[2][1]);
        // A second view over the same pixels, so that the transform and filter don't affect
        // a.view, which the cross-fades draw untransformed.
        pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                         TheScene().a.image.GetPixels(), kWidth * 4);
        pixman_image_set_transform(image, &t);
        pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        return image;
    }();
    Loop(state, [](Scene& s) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, s.dest.view, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    });
}

void CrossFadeOurs(benchmark::State& state) {
    Loop(state, [](Scene& s) {
        DrawCrossFade(s.dest.image, s.a.image, nullptr, CDrawState(), nullptr, nullptr, 1, false, s.b.image, {}, 1,
                      kProgress);
    });
}

// pixman: A copied, then B laid over it through an a8 mask of B's weight.
void CrossFadePixman(benchmark::State& state) {
    // 0.4 * 255 gives a weight of 102. Over an A channel of 200, a B channel of 100 then comes out
    // at 200 * 0.6 + 100 * 0.4 = 160.
    static std::vector<uint8_t> weights(size_t(kWidth) * kHeight, uint8_t(kProgress * 255));
    // pixman borrows the weights, so the vector is static too. The stride of an a8 image is still
    // in bytes and must be a multiple of four, which 1280 is.
    static pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                           reinterpret_cast<uint32_t*>(weights.data()), kWidth);
    Loop(state, [](Scene& s) {
        // Copying A first overwrites the previous iteration's result, so each frame starts from
        // the same pixels.
        pixman_image_composite32(PIXMAN_OP_SRC, s.a.view, nullptr, s.dest.view, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, s.b.view, mask, s.dest.view, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    });
}

void RuleCrossFadeOurs(benchmark::State& state) {
    Loop(state, [](Scene& s) {
        DrawRuleCrossFade(s.dest.image, s.a.image, nullptr, CDrawState(), nullptr, nullptr, 1, false, s.b.image, {},
                          s.rule.image, {}, kVague, false, 1, kProgress);
    });
}

// pixman: the same two passes through a mask of the rule's exact weights,
// built once outside the timing.
void RuleCrossFadePixman(benchmark::State& state) {
    static std::vector<uint8_t> weights = [] {
        const RuleProgress rule = RuleProgress::Make(kVague, kProgress);
        std::vector<uint8_t> w(size_t(kWidth) * kHeight);
        const uint32_t* levels = TheScene().rule.image.GetPixels();
        for (size_t i = 0; i < w.size(); ++i) {
            // The low byte of a rule pixel is its level. The larger l is, the less of B shows: up
            // to 255 the weight is full, 32768 gives 256 - 128 = 128, 65279 gives 2, and from
            // 65280 on it is 0.
            const int64_t l = int64_t(levels[i] & 255) * rule.step - rule.offset;
            w[i] = l <= 255 ? 255 : l >= 65280 ? 0 : uint8_t(std::min<int64_t>(255, 256 - (l >> 8)));
        }
        return w;
    }();
    static pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                           reinterpret_cast<uint32_t*>(weights.data()), kWidth);
    Loop(state, [](Scene& s) {
        pixman_image_composite32(PIXMAN_OP_SRC, s.a.view, nullptr, s.dest.view, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, s.b.view, mask, s.dest.view, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    });
}

// The rule fade toward a colour, at the draw's own size and enlarged by half
// (the scaled loops).
constexpr uint32_t kFadeColour = 0xFF2080C0u;

void RuleFadeColorOurs(benchmark::State& state) {
    CDrawState placed;
    if (state.range(0) != 0) {
        // The 1280 × 720 area grows to 1920 × 1080, more than the destination can hold. The matrix
        // is written directly, so translateOnly has to be changed along with it.
        placed.m[0][0] = placed.m[1][1] = 1.5;
        placed.translateOnly = false;
    }
    Loop(state, [&](Scene& s) {
        DrawRuleFadeColor(s.dest.image, kFadeColour, placed, kWidth, kHeight, s.rule.image, {}, kVague, kProgress, 1,
                          nullptr, 1);
    });
}

// pixman: the solid colour laid over the frame through an a8 mask of the
// rule's exact weights, built once outside the timing.
void RuleFadeColorPixman(benchmark::State& state) {
    static std::vector<uint8_t> weights = [] {
        const RuleProgress rule = RuleProgress::Make(kVague, kProgress);
        std::vector<uint8_t> w(size_t(kWidth) * kHeight);
        const uint32_t* levels = TheScene().rule.image.GetPixels();
        for (size_t i = 0; i < w.size(); ++i) {
            // Here the weight rises with the level, the reverse of the cross-fade's mask. A
            // negative t gives 0, 128 gives 129 * 255 >> 8 = 128, and the cap of 255 gives exactly
            // 255.
            const int64_t t = std::min<int64_t>((int64_t(levels[i] & 255) * rule.step - rule.offset) >> 8, 255);
            w[i] = uint8_t(t <= 0 ? 0 : ((t + 1) * 255) >> 8);
        }
        return w;
    }();
    static pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                           reinterpret_cast<uint32_t*>(weights.data()), kWidth);
    // kFadeColour in pixman's 16-bit channels, each byte doubled (0x20 becomes 0x2020). Change the
    // two together, or the rows no longer draw the same colour.
    static const pixman_color_t colour{0x2020, 0x8080, 0xC0C0, 0xFFFF};
    static pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    Loop(state, [](Scene& s) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, s.dest.view, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    });
}

} // namespace

BENCHMARK(SpritesOurs)->Name("BM_Sprites/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SpritesPixman)->Name("BM_Sprites/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(RotatedOurs)->Name("BM_RotatedBilinear/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RotatedPixman)->Name("BM_RotatedBilinear/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(CrossFadeOurs)->Name("BM_CrossFade/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CrossFadePixman)->Name("BM_CrossFade/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(RuleCrossFadeOurs)->Name("BM_RuleCrossFade/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RuleCrossFadePixman)->Name("BM_RuleCrossFade/pixman")->Unit(benchmark::kMillisecond);
// The argument reaches the function as range(0): 0 keeps the default placement, 1 selects the
// enlarged one. The library also appends it to the reported name, which matters when filtering.
BENCHMARK(RuleFadeColorOurs)->Name("BM_RuleFadeColor/ours")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(RuleFadeColorOurs)->Name("BM_RuleFadeColor/ours_scaled")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RuleFadeColorPixman)->Name("BM_RuleFadeColor/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
