#include "decor/CDecorNode.h"
#include "decor/CRenderList.h"
#include "decor/DecorTestSupport.h"
#include "script/runtime/DecorPaths.h"
#include "support/CSceneTestHost.h"
#include "support/DirtySceneCheck.h"

#include <gtest/gtest.h>

#include <random>

namespace {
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

// The strongest check of the dirty passes (see DirtySceneCheck.h) over
// pictures of every blend mode, opaque and translucent, and plain groups.
TEST(DirtyPass, DirtyFramesEqualFullRedraws) {
    const DirtySceneMaker pictures = [](std::mt19937& random, CSceneTestHost&, CDecor&) -> CDecor* {
        const bool opaque = random() % 3 == 0;
        const int32_t w = 8 + static_cast<int32_t>(random() % 140);
        const int32_t h = 8 + static_cast<int32_t>(random() % 110);
        if (random() % 5 == 0) return nullptr;
        const int32_t modes[4] = {1, 2, 4, 5};
        auto* picture = NoisePicture(random, static_cast<int32_t>(random() % 300) - 40,
                                     static_cast<int32_t>(random() % 220) - 40, static_cast<int32_t>(random() % 3), w,
                                     h, !opaque, opaque ? 1 : modes[random() % 4]);
        picture->GetSamplingSetting()->Set(random() % 2 == 0);
        return picture;
    };
    for (uint32_t seed = 1; seed <= 6; ++seed) CheckDirtyFramesEqualFullRedraws(seed, pictures);
}
} // namespace
