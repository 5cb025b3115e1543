// The story's snapshot (what a flip fades from and the save slot shows)
// beside pixman compositing the same pictures in the same order. The scene
// is the sample prologue's first dialogue as its Game stage holds it: the
// dusk backdrop, the two travellers, the message window and the speaker's
// face, from the sample pictures. BM_Snapshot/ours draws the tree over
// black into a fresh 1280 x 720 picture as the snapshot does;
// BM_Snapshot/pixman fills the same picture and composites each picture
// over it.
#include "HeldPictureSurface.h"
#include "decor/CDecorNode.h"
#include "decor/DecorTypes.h"
#include "game/adventure/player/AdvTyping.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 1280, kHeight = 720;

struct CPlaced {
    const char* file;
    int32_t x, y;
};
// Back to front, as the Game stage draws them.
constexpr CPlaced kScene[] = {
    {"Dusk.png", 0, 0},    // Space/Field/Back
    {"Hero.png", 200, 120}, // Space/Field/主人公, "左"
    {"Guide.png", 840, 160}, // Space/Field/旅人, "右"
    {"Card.png", 480, 500}, // System/Message, the window
    {"Ball.png", 500, 520},  // System/Face/Image
};

struct CSnapshotScene {
    CDecorNode root;
    std::vector<CHeldPictureSurface*> surfaces;
    std::vector<pixman_image_t*> pixman;
    std::string missing;

    CSnapshotScene() {
        root.Activate();
        root.Show();
        for (const CPlaced& placed : kScene) {
            const std::string path = std::string(QM_SAMPLE_PICTURES) + "/" + placed.file;
            std::ifstream file(path, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            CImage picture;
            if (bytes.empty() || ReadPng(bytes.data(), bytes.size(), picture) != 0) {
                missing = path;
                return;
            }
            auto* surface = new CHeldPictureSurface(placed.x, placed.y, 1, false);
            surface->Picture() = std::move(picture);
            root.AddChild(placed.file, surface);
            surface->Activate();
            surface->UpdateSourceRect();
            surface->Show();
            surfaces.push_back(surface);
            CImage& own = surface->Picture();
            // A picture without alpha is opaque to pixman as to us.
            pixman.push_back(pixman_image_create_bits(own.IsAlphaSignificant() ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8,
                                                      own.GetWidth(), own.GetHeight(), own.GetPixels(),
                                                      own.GetPitch()));
        }
        root.PrepareDraw(CDrawState());
    }
    ~CSnapshotScene() {
        for (pixman_image_t* image : pixman) pixman_image_unref(image);
        root.Release();
    }
};

void BM_SnapshotOurs(benchmark::State& state) {
    CSnapshotScene scene;
    if (!scene.missing.empty()) {
        state.SkipWithError(("no sample picture " + scene.missing).c_str());
        return;
    }
    for (auto _ : state) {
        CImage picture;
        if (DrawOverBlack(scene.root, picture, kWidth, kHeight) != 0) {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(picture.GetPixels());
    }
}

void BM_SnapshotPixman(benchmark::State& state) {
    CSnapshotScene scene;
    if (!scene.missing.empty()) {
        state.SkipWithError(("no sample picture " + scene.missing).c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
        const pixman_color_t black{0, 0, 0, 0xFFFF};
        const pixman_box32_t box{0, 0, kWidth, kHeight};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, target, &black, 1, &box);
        for (size_t i = 0; i < scene.pixman.size(); ++i) {
            const CPlaced& placed = kScene[i];
            const CImage& own = scene.surfaces[i]->Picture();
            pixman_image_composite32(PIXMAN_OP_OVER, scene.pixman[i], nullptr, target, 0, 0, 0, 0, placed.x, placed.y,
                                     own.GetWidth(), own.GetHeight());
        }
        pixman_image_unref(target);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_SnapshotOurs)->Name("BM_Snapshot/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotPixman)->Name("BM_Snapshot/pixman")->Unit(benchmark::kMicrosecond);
} // namespace
