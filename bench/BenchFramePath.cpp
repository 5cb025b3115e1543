// The whole frame path of a shown window: the decor tree's frame pass, the
// presenter's copy of the dirty rectangles into the platform's video (the
// window's surface without vertical sync, the renderer's texture with it)
// and the show, beside the decor tree's own frame pass. Each row reports the
// processor time of one frame and what that makes of one core at 60 frames
// a second (the X server's own share is not in it).
//   title:  a full-window background, a title, six buttons and one sprite
//           that turns a little every frame, as the animated title;
//   still:  the same with nothing moving (a frame with nothing dirty shows
//           nothing);
//   dialog: a box over the paused scene whose caret blinks every half
//           second.
// It needs a display (an X server; Xvfb will do): without one SDL has no
// window and the rows report an error.
#include "DecorFramePass.h"
#include "graphics/image/CFramePresenter.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "platform/PlatformVideo.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kBackground = 0xFF101830u;

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

enum class EScene { kTitle, kStill, kDialog };

struct CTitleScene {
    CDecorNode root;
    CImage frame;
    CTileGrid grid;
    CRenderList list;
    CBenchSprite* flower = nullptr;
    CBenchSprite* caret = nullptr;
    int frames = 0;

    explicit CTitleScene(bool dialog) {
        std::mt19937 random(720);
        (void)frame.Create(kWidth, kHeight);
        root.Activate();
        root.Show();
        int number = 0;
        const auto add = [&](int x, int y, int w, int h, bool smooth) {
            auto* sprite = new CBenchSprite(x, y, w, h, 1, smooth, random);
            root.AddChild("d" + std::to_string(number++), sprite);
            sprite->Activate();
            sprite->UpdateSourceRect();
            sprite->Show();
            return sprite;
        };
        add(0, 0, kWidth, kHeight, false)->Picture().SetAlphaSignificant(false);
        add(40, 40, 420, 80, false);
        for (int i = 0; i < 6; ++i) add(850, 370 + 64 * i, 220, 54, false);
        flower = add(900, 760 - 130, 120, 120, true);
        if (dialog) {
            add(660, 430, 600, 200, false);
            caret = add(700, 480, 3, 24, false);
        }
        grid.Init(kWidth, kHeight, 100, 75);
        RunDecorFramePass(root, grid, list, frame, kBackground, true);
    }
    ~CTitleScene() { root.Release(); }

    // One frame of the scene's changes and the frame pass; the dirty
    // rectangles are left in the grid.
    void Step(EScene kind) {
        ++frames;
        if (kind == EScene::kTitle) flower->SetAngle(static_cast<double>(frames % 360));
        if (kind == EScene::kDialog && frames % 30 == 0) caret->SetOpacity(frames / 30 % 2 ? 0.0 : 1.0);
        RunDecorFramePass(root, grid, list, frame, kBackground, false);
    }
};

struct CWindowPath {
    std::unique_ptr<CPlatformVideo> video = CreateSdlVideo();
    CPixelFrameScaler scaler;
    CFramePresenter presenter{*video, scaler};
    bool open = false;

    explicit CWindowPath(bool sync) {
        video->SetVerticalSync(sync);
        open = video->OpenWindow(kWidth, kHeight, "bench_frame_path");
        presenter.Configure(ScreenLayout::kWindow, kWidth, kHeight, kWidth, kHeight, 0);
    }

    // As the stage's end of frame: nothing shown when nothing is dirty.
    void Show(const CTitleScene& scene) {
        if (scene.grid.IsClean()) return;
        for (const CTileGrid::CCell& cell : scene.grid.GetCells()) {
            const CIntRect& r = cell.dirty;
            if (r.IsEmpty()) continue;
            presenter.PresentRects(r.left, r.top, r.right - r.left, r.bottom - r.top, scene.frame, r.left, r.top);
        }
        video->ShowFrame();
    }
};

void Report(benchmark::State& state, double cpuMs) {
    const double perFrame = cpuMs / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = perFrame;
    state.counters["core_at_60fps_%"] = perFrame * 60.0 / 10.0;
}

void BM_FramePath(benchmark::State& state, EScene kind, int path) {
    CTitleScene scene(kind == EScene::kDialog);
    // path 0: the decor tree alone; 1: the window's surface; 2: the renderer.
    std::unique_ptr<CWindowPath> window;
    if (path != 0) {
        window = std::make_unique<CWindowPath>(path == 2);
        if (!window->open) return state.SkipWithError("no display to open a window on");
        scene.grid.MarkAll();
        window->Show(scene);
    }
    const double start = ProcessCpuMs();
    for (auto _ : state) {
        scene.Step(kind);
        if (window) window->Show(scene);
        benchmark::DoNotOptimize(scene.frame.GetPixels());
    }
    Report(state, ProcessCpuMs() - start);
}

void Register() {
    const struct {
        const char* name;
        EScene kind;
    } scenes[] = {{"title", EScene::kTitle}, {"still", EScene::kStill}, {"dialog", EScene::kDialog}};
    const char* const paths[] = {"decor_tree", "window_surface", "renderer_vsync"};
    for (const auto& scene : scenes) {
        for (int path = 0; path < 3; ++path) {
            const std::string name = std::string("BM_FramePath/") + scene.name + "/" + paths[path];
            benchmark::RegisterBenchmark(name.c_str(), BM_FramePath, scene.kind, path)
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime()
                ->Iterations(300);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
