// A full-screen UniversalTransit (old picture, incoming picture and rule
// picture all 1280 x 720 at the origin) beside the bare rule cross-fade of
// the drawing layer that does its pixel work. The difference is what the
// command adds: region arithmetic, source lookups, the per-frame call.

#include "decor/CDecorNode.h"
#include "decor/CDecorSurface.h"
#include "decor/DecorTypes.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/Transitions.h"
#include "graphics/image/CImage.h"
#include "script/value/CDecorRef.h"
#include "core/Easing.h"
#include "stage/transitions/CTransitTransition.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kProgress = 0.4;
constexpr int32_t kVague = 32;

// A surface with its own full-screen picture in memory, so that the benchmark needs no image
// files.
class CBenchPicture : public CDecorSurface {
public:
    CBenchPicture(uint32_t seed) : CDecorSurface(0, 0, 0, 1, false) {
        if (m_picture.Create(kWidth, kHeight) != 0) std::abort();
        // The standard fixes the sequence of mt19937, so a seed gives the same pixels in every
        // run. The OR sets the alpha byte to 255, making each pixel opaque.
        std::mt19937 rng(seed);
        for (size_t i = 0; i < m_picture.GetPixelCount(); ++i) m_picture.GetPixels()[i] = rng() | 0xFF000000u;
    }
    CBenchPicture(const CBenchPicture& other) : CDecorSurface(other) {}
    CDecor* Clone() const override { return new CBenchPicture(*this); }
    int32_t GetClassId() const override { return kClassImage; }
    CImage* GetPicture() override { return &m_picture; }
    void GetPictureSize(int32_t& width, int32_t& height) const override {
        width = m_picture.GetWidth();
        height = m_picture.GetHeight();
    }

private:
    CImage m_picture;
};

struct Scene {
    CDecorNode root{0, 0, 0};
    CBenchPicture* old = new CBenchPicture(3);
    CBenchPicture* incoming = new CBenchPicture(4);
    CBenchPicture* rule = new CBenchPicture(5);
    CImage dest;
    Scene() {
        root.AddChild("old", old);
        root.AddChild("in", incoming);
        root.AddChild("rule", rule);
        if (dest.Create(kWidth, kHeight) != 0) std::abort();
        CVariant image, mask;
        image.SetDecor(CDecorRef(incoming));
        mask.SetDecor(CDecorRef(rule));
        // Both progress ends are kProgress, so the eased value is 0.4 at any point: 0.4 + (0.4 -
        // 0.4) * t.
        const CUniversalTransitTransition prototype(1000, image, 0, 0, mask, 0, 0, false, kProgress, kProgress,
                                                    EaseLinear, kVague);
        // The transition is fetched from the surface only after the command has been applied. It
        // is then stepped by its full length of 1000 and prepared once, before any Paint.
        old->ApplyCommand(prototype);
        old->GetTransition()->Step(1000);
        old->GetTransition()->Prepare(CDrawState());
    }
};

Scene& TheScene() {
    // Built on first use and shared by both benchmarks, so they read the same pictures and draw
    // into the same destination. Filling three pictures of 921,600 pixels stays outside the timed
    // loops.
    static Scene scene;
    return scene;
}

void UniversalTransitOurs(benchmark::State& state) {
    Scene& s = TheScene();
    const CIntRect clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        // Nothing steps the transition between iterations, so every pass paints the same frame.
        s.old->GetTransition()->Paint(s.dest, *s.old->GetPicture(), CDrawState(), nullptr, clip, 1, false, 0, 1, 1);
        // Makes the compiler treat the pixels in dest as used, so the drawing cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
}

void UniversalTransitBare(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        // Takes the same pictures, kVague and kProgress as the transition, but passes them
        // directly, without going through the surface's command.
        DrawRuleCrossFade(s.dest, *s.old->GetPicture(), nullptr, CDrawState(), nullptr, nullptr, 1, false,
                          *s.incoming->GetPicture(), {}, *s.rule->GetPicture(), {}, kVague, false, 1, kProgress);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(UniversalTransitOurs)->Name("BM_UniversalTransit/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(UniversalTransitBare)->Name("BM_UniversalTransit/bare")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
