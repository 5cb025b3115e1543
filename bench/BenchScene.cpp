// A scene of 200 decors on 1280 × 720 drawn through the decor tree's frame
// passes, beside the same composites done by pixman:
// - FullFrame: every decor painted over a cleared picture;
// - SpriteMove: 20 sprites move by 3 pixels, and only the dirty rectangles
//   are repainted (pixman composites every decor clipped to the same
//   rectangles).
// Pictures of 64 to 256 pixels with alpha, a third rotated or scaled with
// bilinear sampling, opacities 0.3 to 1, modes Normal, Add, Multiply and
// Screen.

#include "DecorFramePass.h"
#include "decor/CDecorNode.h"
#include "decor/CDecorSurface.h"
#include "decor/CRenderList.h"
#include "decor/CTileGrid.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kDecors = 200;
// Should divide kDecors evenly, as Move spreads the moving sprites by a stride of kDecors /
// kMoving, here 10.
constexpr int kMoving = 20;
constexpr uint32_t kBackground = 0xFF102030u;

using CSprite = CBenchSprite;

// What pixman needs to draw one sprite. The image borrows the pixels of the sprite's picture, so
// the picture must outlive its use; both images are unreferenced by the Scene's destructor.
struct PixmanSprite {
    pixman_image_t* image = nullptr;
    pixman_image_t* opacity = nullptr;
    pixman_op_t op = PIXMAN_OP_OVER;
    bool transformed = false;
};

// Translates the decor modes the scene draws from, 1, 2, 4 and 5; mode 1 takes the default branch,
// plain OVER.
pixman_op_t PixmanOp(int mode) {
    switch (mode) {
    case 2: return PIXMAN_OP_ADD;
    case 4: return PIXMAN_OP_MULTIPLY;
    case 5: return PIXMAN_OP_SCREEN;
    default: return PIXMAN_OP_OVER;
    }
}

struct Scene {
    CDecorNode root;
    // Runs parallel to pixman: entry i of both describes the same decor, in the order they were
    // added.
    std::vector<CSprite*> sprites;
    std::vector<PixmanSprite> pixman;
    CImage ours;
    // Backs the image theirs, which keeps a pointer into it, so it must not be resized after
    // construction.
    std::vector<uint32_t> theirsPixels;
    pixman_image_t* theirs = nullptr;
    CTileGrid grid;
    CRenderList list;
    std::vector<CIntRect> moveRects; // dirty rects of one sprite move

    Scene() : theirsPixels(size_t(kWidth) * kHeight) {
        // The fixed seed gives the same build the same scene on every run. Adding or removing a
        // draw changes all the sprites after it.
        std::mt19937 random(604);
        (void)ours.Create(kWidth, kHeight);
        theirs = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, theirsPixels.data(), kWidth * 4);
        root.Activate();
        root.Show();
        const int modes[4] = {1, 2, 4, 5};
        for (int i = 0; i < kDecors; ++i) {
            // The remainder is 0 to 192, so sides run from 64 to 256 pixels.
            const int32_t w = 64 + int32_t(random() % 193);
            const int32_t h = 64 + int32_t(random() % 193);
            const int mode = modes[random() % 4];
            // Indices 0, 3, 6 up to 198, 67 sprites in all. Odd ones among them are rotated and
            // even ones scaled.
            const bool transformed = i % 3 == 0;
            auto* sprite = new CSprite(int32_t(random() % (kWidth - 64)), int32_t(random() % (kHeight - 64)), w, h,
                                       mode, transformed, random);
            root.AddChild("s" + std::to_string(i), sprite);
            sprite->Activate();
            sprite->UpdateSourceRect();
            sprite->Show();
            sprite->SetOpacity(0.3 + 0.7 * double(random() % 1000) / 999.0);
            if (transformed) {
                if (i % 2) {
                    sprite->SetAngle(double(random() % 360));
                } else {
                    // Each axis gets its own factor, from 0.5 to 1.99.
                    sprite->SetScale(0.5 + double(random() % 150) / 100.0, 0.5 + double(random() % 150) / 100.0);
                }
            }
            sprites.push_back(sprite);
            // Has to come after SetOpacity, since MakePixman turns the sprite's opacity into a
            // fixed mask.
            pixman.push_back(MakePixman(*sprite, mode, transformed));
        }
        grid.Init(kWidth, kHeight, 100, 75);
        // One move out and back gives the rectangles SpriteMove repaints.
        Frame(true);
        Move(3);
        Frame(false);
        // Taken between the move out and the move back, so these are the rectangles of the move by
        // +3. The move by -3 then returns the sprites to their starting places.
        grid.GetDirtyRects(moveRects);
        grid.Reset();
        Move(-3);
        Frame(false);
        grid.Reset();
    }
    // The pixman images go first, while the pictures whose pixels they point to still exist.
    ~Scene() {
        for (PixmanSprite& p : pixman) {
            pixman_image_unref(p.image);
            pixman_image_unref(p.opacity);
        }
        pixman_image_unref(theirs);
        root.Release();
    }

    PixmanSprite MakePixman(CSprite& sprite, int mode, bool transformed) {
        PixmanSprite p;
        CImage& picture = sprite.Picture();
        p.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.GetWidth(), picture.GetHeight(),
                                           picture.GetPixels(), picture.GetPitch());
        // Pixman colours have 16 bits per channel: opacity 1 gives 65535 and 0.3 gives 19660. Only
        // the mask's alpha counts, so its colour channels stay 0.
        const uint16_t alpha = uint16_t(sprite.GetOpacity() * 65535.0);
        const pixman_color_t color{0, 0, 0, alpha};
        p.opacity = pixman_image_create_solid_fill(&color);
        p.op = PixmanOp(mode);
        p.transformed = transformed;
        return p;
    }

    // The sprite's transform for pixman: destination to source.
    void SetPixmanTransform(size_t i) {
        CDrawState state;
        sprites[i]->GetGlobalTransformWithOrigin(state);
        CMatrix3 inverse;
        state.Invert(inverse);
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        // The indices are swapped because CDrawState keeps its translation in row m[2], while
        // pixman keeps it in the last column. So m[2][0], the shift in x, goes to matrix[0][2].
        // The last row stays 0, 0, 1 from the identity.
        t.matrix[0][0] = pixman_double_to_fixed(inverse.m[0][0]);
        t.matrix[0][1] = pixman_double_to_fixed(inverse.m[1][0]);
        t.matrix[0][2] = pixman_double_to_fixed(inverse.m[2][0]);
        t.matrix[1][0] = pixman_double_to_fixed(inverse.m[0][1]);
        t.matrix[1][1] = pixman_double_to_fixed(inverse.m[1][1]);
        t.matrix[1][2] = pixman_double_to_fixed(inverse.m[2][1]);
        pixman_image_set_transform(pixman[i].image, &t);
        pixman_image_set_filter(pixman[i].image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }

    // Moves sprites 0, 10, 20 up to 190. Seven of them, the multiples of 30, are scaled, and none
    // is rotated.
    void Move(int dx) {
        for (int i = 0; i < kMoving; ++i) {
            CSprite* s = sprites[size_t(i) * (kDecors / kMoving)];
            s->SetPosition(s->GetX() + dx, s->GetY());
        }
    }

    // The stage's frame: mark, merge, collect front to back, paint back to
    // front over the background, commit.
    void Frame(bool all) { RunDecorFramePass(root, grid, list, ours, kBackground, all); }

    // pixman: every sprite composited within the clip rectangle.
    void PixmanPaint(const CIntRect& clip) {
        // The same colour as kBackground widened to 16 bits per channel, 0x10 becoming 0x1010.
        // Change both together.
        pixman_color_t background{0x1010, 0x2020, 0x3030, 0xFFFF};
        pixman_box32_t box{clip.left, clip.top, clip.right, clip.bottom};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, theirs, &background, 1, &box);
        // Later sprites are composited over earlier ones, so the vector's order is the painting
        // order.
        for (size_t i = 0; i < sprites.size(); ++i) {
            CDrawState state;
            sprites[i]->GetGlobalTransformWithOrigin(state);
            // Starts as the picture's own rectangle and becomes its bounding box on the screen,
            // which is then cut to the clip.
            CIntRect bounds{0, 0, sprites[i]->Picture().GetWidth(), sprites[i]->Picture().GetHeight()};
            state.TransformRect(bounds);
            const CIntRect r = IntersectRect(bounds, clip);
            if (r.IsEmpty()) continue;
            const PixmanSprite& p = pixman[i];
            if (p.transformed) {
                // The image's transform already maps screen to picture, so the source offset is
                // the screen position itself. Corners of the box outside a rotated picture read as
                // transparent, pixman's default without repeat.
                pixman_image_composite32(p.op, p.image, p.opacity, theirs, r.left, r.top, 0, 0, r.left, r.top,
                                         r.right - r.left, r.bottom - r.top);
            } else {
                // Without a transform the source offset is the distance into the picture: a sprite
                // at x = 100 with r.left = 130 starts at picture column 30.
                const int32_t x = int32_t(state.m[2][0]), y = int32_t(state.m[2][1]);
                pixman_image_composite32(p.op, p.image, p.opacity, theirs, r.left - x, r.top - y, 0, 0, r.left,
                                         r.top, r.right - r.left, r.bottom - r.top);
            }
        }
    }

    // Must run before PixmanPaint, or transformed sprites would be sampled without their matrices.
    // The benchmarks call it ahead of their loops, so inverting the matrices is not timed.
    void PreparePixman() {
        for (size_t i = 0; i < sprites.size(); ++i) {
            if (pixman[i].transformed) SetPixmanTransform(i);
        }
    }
};

// One scene serves every benchmark in the process, so a benchmark that moves sprites has to put
// them back.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_FullFrame_ours(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.Frame(true);
        benchmark::DoNotOptimize(scene.ours.GetPixels());
        benchmark::ClobberMemory();
    }
}

void BM_FullFrame_pixman(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.PreparePixman();
    const CIntRect screen{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        scene.PixmanPaint(screen);
        benchmark::DoNotOptimize(scene.theirsPixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_SpriteMove_ours(benchmark::State& state) {
    Scene& scene = TheScene();
    // Alternating +3 and -3 keeps the sprites near their places however many iterations run.
    int direction = 3;
    for (auto _ : state) {
        scene.Move(direction);
        scene.Frame(false);
        direction = -direction;
        benchmark::DoNotOptimize(scene.ours.GetPixels());
        benchmark::ClobberMemory();
    }
    // After an odd number of iterations the sprites stand 3 pixels to the right and direction is
    // -3; this extra frame, outside the timing, brings them back. After an even number there is
    // nothing to undo.
    if (direction < 0) scene.Move(-3), scene.Frame(false);
    state.counters["rects"] = double(scene.moveRects.size());
    // The share of the picture the rectangles repaint.
    double area = 0;
    // A single rectangle of 128 × 72 would give 9216 of 921600 pixels, a share of 0.01.
    for (const CIntRect& r : scene.moveRects) area += double(r.right - r.left) * double(r.bottom - r.top);
    state.counters["dirty_share"] = area / (double(kWidth) * kHeight);
}

// Moves nothing: it repaints the rectangles gathered in the Scene's constructor with the sprites
// at their starting places. Each rectangle walks through all the sprites and skips those that miss
// it.
void BM_SpriteMove_pixman(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.PreparePixman();
    for (auto _ : state) {
        for (const CIntRect& r : scene.moveRects) scene.PixmanPaint(r);
        benchmark::DoNotOptimize(scene.theirsPixels.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_FullFrame_ours)->Name("BM_FullFrame/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame_pixman)->Name("BM_FullFrame/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteMove_ours)->Name("BM_SpriteMove/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteMove_pixman)->Name("BM_SpriteMove/pixman")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
