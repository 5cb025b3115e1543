#include "decor/CDecorNode.h"
#include "decor/CRenderList.h"
#include "decor/DecorTestSupport.h"
#include "script/runtime/DecorPaths.h"
#include "support/CSceneTestHost.h"
#include "support/DirtySceneCheck.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// A group that counts how often the frame's passes enter it; it rests
// only when allowed.
class CCountedGroup : public CDecorNode {
public:
    CCountedGroup(int32_t x, int32_t y, bool mayRest) : CDecorNode(x, y, 0), m_mayRest(mayRest) {}
    bool IsAtRest() const override { return m_mayRest && IsNodeAtRest(); }
    void BeginFrame() override {
        ++entered;
        CDecorNode::BeginFrame();
    }
    void Update(uint32_t milliseconds) override {
        ++entered;
        CDecorNode::Update(milliseconds);
    }
    void PrepareDraw(const CDrawState& state) override {
        ++entered;
        CDecorNode::PrepareDraw(state);
    }
    void MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) override {
        ++entered;
        CDecorNode::MarkDirtyTiles(grid, state, clip, markCover);
    }
    void CommitDirty() override {
        ++entered;
        CDecorNode::CommitDirty();
    }
    int entered = 0;

private:
    bool m_mayRest;
};

// Groups three deep, each holding pictures (some opaque, which cover what
// lies behind them), in a scene that may rest or is walked whole.
struct CRestScene {
    CSceneTestHost host{320, 240};
    std::vector<CCountedGroup*> groups;
    std::vector<CDecor*> decors;

    explicit CRestScene(bool mayRest) {
        std::mt19937 random(71);
        std::vector<CDecor*> parents{&host.Root()};
        for (int i = 0; i < 12; ++i) {
            CDecor& parent = *parents[random() % parents.size()];
            auto* group = AddShown(parent, "g" + std::to_string(i),
                                   new CCountedGroup(static_cast<int32_t>(random() % 60), static_cast<int32_t>(random() % 40), mayRest));
            groups.push_back(group);
            parents.push_back(group);
            decors.push_back(group);
            for (int j = 0; j < 2; ++j) {
                const bool opaque = random() % 3 == 0;
                CTestPicture* picture = NoisePicture(random, static_cast<int32_t>(random() % 240) - 20,
                                                     static_cast<int32_t>(random() % 180) - 20,
                                                     static_cast<int32_t>(random() % 3), 20 + static_cast<int32_t>(random() % 90),
                                                     20 + static_cast<int32_t>(random() % 70), !opaque);
                picture->SetMayRest(mayRest);
                decors.push_back(AddShown(*group, "p" + std::to_string(j), picture));
            }
        }
    }
    int Entered() const {
        int sum = 0;
        for (const CCountedGroup* group : groups) sum += group->entered;
        return sum;
    }
};

// Subtrees in which nothing changed are skipped by every frame pass, and a
// change deep inside one wakes only the groups above it: the frames, the
// presented rectangles (so the covers of skipped opaque decors too) and the
// pictures equal those of the same scene walked whole, and a full redraw.
TEST(DirtyPass, RestingSubtreesAreSkippedAndGiveTheSameFrames) {
    CRestScene resting(true), walked(false);
    std::mt19937 random(76);
    for (int frame = 0; frame < 90; ++frame) {
        // A change every fourth frame, else nothing.
        const bool change = frame % 4 == 3;
        const size_t which = random() % resting.decors.size();
        const uint32_t kind = random() % 5;
        const double dx = static_cast<double>(random() % 21) - 10.0;
        for (CRestScene* scene : {&resting, &walked}) {
            if (!change) continue;
            CDecor& decor = *scene->decors[which];
            switch (kind) {
            case 0: decor.SetPosition(decor.GetX() + dx, decor.GetY() + 1); break;
            case 1: decor.SetOpacity(decor.GetOpacity() < 1 ? 1.0 : 0.5); break;
            case 2: decor.SetEntered(!decor.IsEntered(), false); break;
            case 3: decor.SetDepth(static_cast<int32_t>(which % 3)); break;
            default: decor.SetAngle(decor.GetAngle() + 30); break;
            }
        }
        const int before = resting.Entered();
        resting.host.RunFrameSlices({16});
        walked.host.RunFrameSlices({16});
        const int entered = resting.Entered() - before;
        ASSERT_EQ(resting.host.GetPresented(), walked.host.GetPresented()) << "frame " << frame;
        ASSERT_TRUE(MatchesFullRedraw(resting.host)) << "frame " << frame;
        if (frame < 2) continue;
        if (!change) {
            // The change was committed with its frame: the scene rests. The
            // first frame of a rest walks the mark pass once to record the
            // covers of the subtrees that rest anew; later ones enter none.
            if (frame % 4 == 0) EXPECT_LE(entered, static_cast<int>(resting.groups.size())) << "frame " << frame;
            else EXPECT_EQ(entered, 0) << "frame " << frame;
        } else {
            // The groups on the path to a change that showed, and their
            // children.
            if (!walked.host.GetPresented().empty()) EXPECT_GT(entered, 0) << "frame " << frame;
            EXPECT_LT(entered, 5 * static_cast<int>(resting.groups.size())) << "frame " << frame;
        }
    }
    // The walked scene entered every group in each of its five passes.
    EXPECT_EQ(walked.Entered(), 90 * 5 * static_cast<int>(walked.groups.size()));
}
} // namespace
