#include "decor/CDecorNode.h"
#include "decor/CRenderList.h"
#include "decor/DecorTestSupport.h"
#include "script/runtime/DecorPaths.h"
#include "support/CSceneTestHost.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <functional>
#include <random>

namespace {
// Pixels of a picture filled with seeded noise; with `alpha` the alpha byte
// varies too and the picture says its alpha is significant.
CTestPicture* NoisePicture(std::mt19937& random, int32_t x, int32_t y, int32_t depth, int32_t w, int32_t h, bool alpha,
                           int32_t blend = 1) {
    auto* picture = new CTestPicture(x, y, depth, w, h, 0, alpha, blend);
    CImage& pixels = picture->Pixels();
    for (int row = 0; row < h; ++row) {
        uint32_t* line = pixels.GetRow(row);
        for (int column = 0; column < w; ++column) {
            const uint32_t a = alpha ? (random() & 0xFFu) : 0xFFu;
            line[column] = (a << 24) | (random() & 0xFFFFFFu);
        }
    }
    return picture;
}

int64_t CountDifferences(const CImage& a, const CImage& b, int& firstX, int& firstY) {
    int64_t count = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.GetRow(y)[x] != b.GetRow(y)[x] && count++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    return count;
}

TEST(DirtyPass, FrameWithoutChangesPaintsNothing) {
    CSceneTestHost host(320, 240);
    std::mt19937 random(1);
    AddShown(host.Root(), "p", NoisePicture(random, 10, 10, 0, 40, 30, false));
    host.RunFrameSlices({16});
    EXPECT_EQ(host.GetFramesPainted(), 1);
    host.RunFrameSlices({16});
    EXPECT_EQ(host.GetFramesPainted(), 1);
    EXPECT_TRUE(host.GetPresented().empty());
}

TEST(DirtyPass, MovingDecorRepaintsOldAndNewArea) {
    CSceneTestHost host(320, 240);
    std::mt19937 random(2);
    CTestPicture* p = AddShown(host.Root(), "p", NoisePicture(random, 10, 10, 0, 40, 30, false));
    host.RunFrameSlices({16});
    p->SetPosition(20, 10);
    host.RunFrameSlices({16});
    EXPECT_EQ(host.GetPresented(), std::vector<CIntRect>{(CIntRect{10, 10, 60, 40})});
    EXPECT_EQ(p->GetShownRect(), (CIntRect{20, 10, 60, 40}));
    EXPECT_TRUE(p->GetDrawnRect().IsEmpty());
}

// An opaque full-screen picture in front: nothing behind it is painted,
// and its own pieces are the dirty rectangles.
TEST(DirtyPass, OpaqueDecorHidesWhatLiesBehind) {
    CSceneTestHost host(320, 240);
    std::mt19937 random(3);
    CTestPicture* behind = AddShown(host.Root(), "a", NoisePicture(random, 30, 30, 0, 50, 50, true));
    CTestPicture* front = AddShown(host.Root(), "b", NoisePicture(random, 0, 0, 1, 320, 240, false));
    const CDrawState identity;
    EXPECT_TRUE(front->IsOpaque(identity));
    EXPECT_FALSE(behind->IsOpaque(identity));
    CRenderList list;
    list.AddOpenRect(CIntRect{0, 0, 320, 240});
    host.Root().CollectDraws(identity, list, nullptr);
    ASSERT_EQ(list.GetItems().size(), 1u);
    EXPECT_EQ(list.GetItems()[0].decor, front);
    EXPECT_TRUE(list.GetItems()[0].opaque);
    EXPECT_FALSE(list.HasOpenRects());
}

TEST(DirtyPass, PiecesOfOpaqueCutsAreMerged) {
    std::mt19937 random(4);
    CDecorNode root;
    root.Activate();
    root.Show();
    CTestPicture* low = AddShown(root, "low", NoisePicture(random, 0, 0, 0, 200, 100, true));
    AddShown(root, "high", NoisePicture(random, 50, 25, 1, 100, 50, false));
    CRenderList list;
    list.AddOpenRect(CIntRect{0, 0, 200, 100});
    root.CollectDraws(CDrawState(), list, nullptr);
    // The open rect lost the opaque middle: four bands, and the decor
    // behind is painted in them only.
    std::vector<CIntRect> lowPieces;
    for (const auto& draw : list.GetDraws()) {
        if (list.GetItems()[static_cast<size_t>(draw.item)].decor == low) lowPieces.push_back(draw.rect);
    }
    int64_t area = 0;
    for (const CIntRect& r : lowPieces) area += int64_t(r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 200 * 100 - 100 * 50);
    EXPECT_LE(lowPieces.size(), 4u);
}

TEST(DirtyPass, HitTestsFindTheTopmostAndSkipNone) {
    CSceneTestHost host(320, 240);
    std::mt19937 random(5);
    CTestPicture* a = AddShown(host.Root(), "a", NoisePicture(random, 0, 0, 0, 100, 100, false));
    CTestPicture* b = AddShown(host.Root(), "b", NoisePicture(random, 50, 50, 0, 100, 100, false));
    std::string name;
    EXPECT_TRUE(host.Root().HitTestNamed(75, 75, CDrawState(), false, name));
    EXPECT_EQ(name, "b");
    b->SetHitMode(kHitNone);
    EXPECT_TRUE(host.Root().HitTestNamed(75, 75, CDrawState(), false, name));
    EXPECT_EQ(name, "a");
    EXPECT_TRUE(host.Root().HitTestNamed(120, 120, CDrawState(), true, name));
    EXPECT_EQ(name, "b");
    EXPECT_FALSE(host.Root().HitTestTree(160, 160, CDrawState(), false));
    (void)a;
}

// The strongest check of the dirty passes: after every frame of a
// randomised scene the picture built from dirty regions, and the window
// that received only the presented rectangles, equal a full redraw of the
// same tree; and the presented rectangles cover every area that was marked
// and not hidden by an opaque decor.
TEST(DirtyPass, DirtyFramesEqualFullRedraws) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        CSceneTestHost host(320, 240, 0xFF203040u);
        std::vector<std::string> names;
        auto pick = [&]() -> std::string { return names[random() % names.size()]; };
        auto spawn = [&](int serial) {
            // Under the root or under an existing group.
            std::string parent;
            if (!names.empty() && random() % 3 == 0) parent = pick();
            if (!host.Root().FindByPath(parent)) parent.clear();
            const std::string name = JoinPath(parent, "d" + std::to_string(serial));
            const bool opaque = random() % 3 == 0;
            const int32_t w = 8 + static_cast<int32_t>(random() % 140);
            const int32_t h = 8 + static_cast<int32_t>(random() % 110);
            CDecor* decor;
            if (random() % 5 == 0) {
                decor = new CDecorNode(static_cast<int32_t>(random() % 200), static_cast<int32_t>(random() % 150),
                                       static_cast<int32_t>(random() % 3));
            } else {
                const int32_t modes[4] = {1, 2, 4, 5};
                auto* picture = NoisePicture(random, static_cast<int32_t>(random() % 300) - 40,
                                             static_cast<int32_t>(random() % 220) - 40,
                                             static_cast<int32_t>(random() % 3), w, h, !opaque,
                                             opaque ? 1 : modes[random() % 4]);
                picture->GetSamplingSetting()->Set(random() % 2 == 0);
                decor = picture;
            }
            host.Root().AddChild(name, decor);
            decor->Activate();
            decor->Show();
            names.push_back(name);
        };
        int serial = 0;
        for (int i = 0; i < 14; ++i) spawn(serial++);
        CImage full;
        for (int frame = 0; frame < 60; ++frame) {
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < changes; ++k) {
                if (names.empty()) break;
                const std::string name = pick();
                CDecor* decor = host.Root().FindByPath(name);
                if (!decor) {
                    std::erase(names, name);
                    continue;
                }
                switch (random() % 10) {
                case 0:
                case 1:
                    decor->SetPosition(decor->GetX() + static_cast<int>(random() % 41) - 20 + (random() % 4) * 0.25,
                                       decor->GetY() + static_cast<int>(random() % 31) - 15 + (random() % 4) * 0.3);
                    break;
                case 2: decor->SetEntered(!decor->IsEntered(), false); break;
                case 3: decor->SetDepth(static_cast<int32_t>(random() % 3)); break;
                case 4: decor->SetOpacity(random() % 2 ? 1.0 : 0.3 + (random() % 70) / 100.0); break;
                case 5: {
                    // Re-parent under the root or another decor.
                    const std::string target = random() % 2 ? std::string() : pick();
                    CDecor* parent = host.Root().FindByPath(target);
                    if (!parent || parent == decor || decor->Contains(parent)) break;
                    const std::string leaf = "m" + std::to_string(serial++);
                    host.Root().MoveToParent(name, JoinPath(target, leaf));
                    std::erase_if(names, [&](const std::string& n) { return n == name || n.rfind(name + "/", 0) == 0; });
                    break;
                }
                case 6:
                    host.Root().DestroyByPath(name);
                    spawn(serial++);
                    break;
                case 7: decor->SetScale(random() % 2 ? 1.0 : 1.7, random() % 2 ? 1.0 : 0.45); break;
                case 8: decor->SetAngle(random() % 2 ? 0.0 : 90.0 * static_cast<double>(random() % 4)); break;
                default: decor->SetAngle(static_cast<double>(random() % 360)); break;
                }
            }
            // The names of moved decors changed: collect them afresh.
            names.clear();
            std::function<void(CDecor*)> gather = [&](CDecor* d) {
                for (const auto& entry : d->GetChildren()) {
                    names.push_back(entry.second->GetFullName());
                    gather(entry.second);
                }
            };
            gather(&host.Root());

            std::vector<CIntRect> marks, covers;
            host.Grid().SetMarkLog(&marks, &covers);
            host.RunFrameSlices({16});
            host.Grid().SetMarkLog(nullptr, nullptr);

            host.RenderFull(full);
            int fx = -1, fy = -1;
            const int64_t differences = CountDifferences(host.Picture(), full, fx, fy);
            // What reached the window through the presented rectangles only.
            const std::vector<uint32_t>& window = host.Window().GetWindowPixels();
            ASSERT_EQ(window.size(), size_t(320 * 240));
            int64_t stale = 0;
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320; ++x) stale += window[size_t(y) * 320 + x] != full.GetRow(y)[x];
            }
            EXPECT_EQ(stale, 0) << "seed " << seed << " frame " << frame;
            ASSERT_EQ(differences, 0) << "seed " << seed << " frame " << frame << " first at " << fx << "," << fy;

            pixman_region32_t marked, covered, presented;
            pixman_region32_init(&marked);
            pixman_region32_init(&covered);
            pixman_region32_init(&presented);
            for (const CIntRect& r : marks)
                pixman_region32_union_rect(&marked, &marked, r.left, r.top, r.right - r.left, r.bottom - r.top);
            for (const CIntRect& r : covers)
                pixman_region32_union_rect(&covered, &covered, r.left, r.top, r.right - r.left, r.bottom - r.top);
            for (const CIntRect& r : host.GetPresented())
                pixman_region32_union_rect(&presented, &presented, r.left, r.top, r.right - r.left, r.bottom - r.top);
            pixman_region32_intersect_rect(&marked, &marked, 0, 0, 320, 240);
            pixman_region32_subtract(&marked, &marked, &covered);
            pixman_region32_subtract(&marked, &marked, &presented);
            EXPECT_FALSE(pixman_region32_not_empty(&marked)) << "seed " << seed << " frame " << frame;
            pixman_region32_fini(&marked);
            pixman_region32_fini(&covered);
            pixman_region32_fini(&presented);
        }
    }
}
} // namespace
