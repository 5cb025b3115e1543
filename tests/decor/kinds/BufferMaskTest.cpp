#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorMask.h"
#include "decor/kinds/KindsTestSupport.h"
#include "decor/kinds/MaskRows.h"
#include "graphics/pixel/PixelPaths.h"
#include "support/DirtySceneCheck.h"

#include <random>

namespace {
CDecorBuffer* AddBuffer(CDecor& parent, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t mode) {
    return AddShown(parent, name, new CDecorBuffer(x, y, 0, w, h, mode, 0xFF000000u, 1, false));
}

TEST(BufferDecor, NestedBuffersRenderEveryFrameAndDeleteDestroyedChildren) {
    CSceneTestHost host(200, 150, 0xFF000000u);
    CDecorBuffer* outer = AddBuffer(host.Root(), "outer", 10, 10, 150, 100, CDecorBuffer::kModeLayer);
    CDecorBuffer* inner = AddBuffer(*outer, "inner", 0, 0, 100, 80, CDecorBuffer::kModeLayer);
    CDecorColor* dot = AddShown(*inner, "dot", new CDecorColor(0, 0, 0, 10, 10, 0xFFFF0000u, 1));
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 15, 15), 0xFFFF0000u);
    const int32_t renders = inner->GetRenderCount();
    dot->SetPosition(50, 40);
    host.RunFrame(16);
    EXPECT_GT(inner->GetRenderCount(), renders);
    EXPECT_EQ(PixelAt(host, 65, 55), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(host, 15, 15), 0xFF000000u);
    // A destroyed grandchild is deleted at the next frame start.
    inner->DestroyByPath("dot");
    EXPECT_EQ(inner->GetRemovedChildCount(), 1u);
    host.RunFrame(16);
    EXPECT_EQ(inner->GetRemovedChildCount(), 0u);
    EXPECT_EQ(PixelAt(host, 65, 55), 0xFF000000u);
}

TEST(BufferDecor, LayerRendersOnlyTouchedTiles) {
    CSceneTestHost host(500, 400, 0xFF000000u);
    CDecorBuffer* buffer = AddBuffer(host.Root(), "b", 0, 0, 400, 300, CDecorBuffer::kModeLayer);
    CDecorColor* dot = AddShown(*buffer, "dot", new CDecorColor(10, 10, 0, 20, 20, 0xFF00FF00u, 1));
    AddShown(*buffer, "far", new CDecorColor(300, 200, 0, 50, 50, 0xFF0000FFu, 1));
    host.RunFrame(16);
    EXPECT_TRUE(buffer->HasContentRect());
    dot->SetPosition(30, 10);
    host.RunFrame(16);
    // Old and new place both lie in the first tile.
    EXPECT_EQ(buffer->GetLastRenderRectCount(), 1u);
    EXPECT_EQ(buffer->GetPicture()->GetRow(15)[15], 0u); // cleared to transparent
    EXPECT_EQ(buffer->GetPicture()->GetRow(15)[35], 0xFF00FF00u);
    EXPECT_EQ(PixelAt(host, 320, 220), 0xFF0000FFu);
}

TEST(BufferDecor, EmptyLayerAndNormalMode) {
    CSceneTestHost host(200, 150, 0xFF202020u);
    CDecorBuffer* empty = AddBuffer(host.Root(), "e", 0, 0, 100, 100, CDecorBuffer::kModeLayer);
    host.RunFrame(16);
    // Nothing to show: nothing painted (not a black box).
    (void)empty;
    EXPECT_EQ(PixelAt(host, 50, 50), 0xFF202020u);
    CDecorBuffer* normal = AddBuffer(host.Root(), "n", 100, 0, 100, 100, CDecorBuffer::kModeNormal);
    CDecorColor* dot = AddShown(*normal, "dot", new CDecorColor(0, 0, 0, 10, 10, 0xFFFFFFFFu, 1));
    host.RunFrame(16);
    dot->SetPosition(50, 50);
    host.RunFrame(16);
    // Normal mode draws over what the picture held: the old pixels stay.
    EXPECT_EQ(PixelAt(host, 105, 5), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(host, 155, 55), 0xFFFFFFFFu);
    std::string name;
    EXPECT_TRUE(host.Root().HitTestNamed(155, 55, CDrawState(), false, name));
    EXPECT_EQ(name, "n/dot");
    // A fade of the buffer fades the group as one: the picture keeps full
    // opacity, the buffer's opacity applies once.
    normal->SetOpacity(0.5);
    host.RunFrame(16);
    EXPECT_EQ(normal->GetPicture()->GetRow(55)[55], 0xFFFFFFFFu);
}

// A layer shows only its content; a child that moved grows the content, and
// a later move of the buffer must repaint all it showed.
TEST(BufferDecor, LayerMovedAfterItsChildMovedLeavesNoStalePixels) {
    CSceneTestHost host(300, 200, 0xFF102030u);
    CDecorBuffer* layer = AddBuffer(host.Root(), "b", 0, 0, 200, 150, CDecorBuffer::kModeLayer);
    CDecorColor* dot = AddShown(*layer, "dot", new CDecorColor(10, 10, 0, 20, 20, 0xFF00FF00u, 1));
    host.RunFrame(16);
    dot->SetPosition(120, 100);
    host.RunFrame(16);
    for (int step = 0; step < 3; ++step) {
        if (step == 0) layer->SetPosition(30, 0);
        if (step == 1) layer->SetScale(0.5, 0.5);
        if (step == 2) layer->SetOpacity(0.5);
        host.RunFrame(16);
        ASSERT_TRUE(MatchesFullRedraw(host)) << step;
    }
}

// A Normal buffer is drawn over, not cleared: only what changed is drawn
// again, so a translucent child near a moving one keeps its pixels.
TEST(BufferDecor, NormalModeBlendsNoChildTwice) {
    CSceneTestHost host(300, 200, 0xFF000000u);
    CDecorBuffer* normal = AddBuffer(host.Root(), "n", 0, 0, 200, 150, CDecorBuffer::kModeNormal);
    AddShown(*normal, "glass", new CDecorColor(0, 0, 0, 40, 40, 0x80FF0000u, 1));
    CDecorColor* dot = AddShown(*normal, "dot", new CDecorColor(0, 60, 1, 10, 10, 0xFFFFFFFFu, 1));
    host.RunFrame(16);
    const uint32_t glass = normal->GetPicture()->GetRow(20)[20];
    // Old and new place of the dot lie in the tile of the glass, on both
    // sides of it.
    dot->SetPosition(50, 0);
    host.RunFrame(16);
    EXPECT_EQ(normal->GetPicture()->GetRow(20)[20], glass);
    EXPECT_EQ(PixelAt(host, 55, 5), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(host, 5, 65), 0xFFFFFFFFu); // the canvas keeps the old place
}

// An opaque child that covers the whole picture hides only what lies below
// it: a child above it that appears or changes later is painted, whatever
// the names' order, in every mode.
TEST(BufferDecor, AnOpaqueChildHidesNoChangeAboveIt) {
    for (int32_t mode : {CDecorBuffer::kModeNormal, CDecorBuffer::kModeOver, CDecorBuffer::kModeLayer}) {
        for (const char* backName : {"a", "z"}) {
            CSceneTestHost host(200, 150, 0xFF000000u);
            CDecorBuffer* buffer = AddBuffer(host.Root(), "b", 0, 0, 200, 150, mode);
            AddShown(*buffer, backName, new CDecorColor(0, 0, 0, 200, 150, 0xFF102030u, 1));
            host.RunFrame(16);
            CDecorColor* dot = AddShown(*buffer, "m", new CDecorColor(20, 20, 1, 10, 10, 0xFFFF0000u, 1));
            host.RunFrame(16);
            EXPECT_EQ(PixelAt(host, 25, 25), 0xFFFF0000u) << mode << backName;
            dot->SetPosition(60, 60);
            host.RunFrame(16);
            EXPECT_EQ(PixelAt(host, 65, 65), 0xFFFF0000u) << mode << backName;
            EXPECT_EQ(PixelAt(host, 25, 25), 0xFF102030u) << mode << backName;
        }
    }
}

TEST(BufferDecor, ScriptSizesBeyondTheLimitAreRefused) {
    CMessageBoxScript boxes;
    CDecorBuffer huge(0, 0, 0, 100000, 100000, CDecorBuffer::kModeLayer, 0xFF000000u, 1, false);
    EXPECT_THROW(huge.Activate(), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20019-535"), std::string::npos);
}

TEST(MaskRows, WorkedNumbersAndEveryPathAlike) {
    // d alpha 200, mask alpha 128, mask blue 64.
    uint32_t pixel = 0xC8112233u;
    const uint32_t mask = 0x80000040u;
    GetMaskRowPlain(EMaskRow::kAlpha)(&pixel, &mask, 1);
    EXPECT_EQ(pixel >> 24, (201u * 128) >> 8);
    pixel = 0xC8112233u;
    GetMaskRowPlain(EMaskRow::kBlue)(&pixel, &mask, 1);
    EXPECT_EQ(pixel >> 24, (201u * 64) >> 8);
    pixel = 0xC8112233u;
    GetMaskRowPlain(EMaskRow::kBlueAlpha)(&pixel, &mask, 1);
    EXPECT_EQ(pixel >> 24, (((65u * 128) >> 8) * 201) >> 8);
    EXPECT_EQ(pixel & 0xFFFFFFu, 0x112233u);
    pixel = 0x00112233u;
    GetMaskRowPlain(EMaskRow::kOpaque)(&pixel, &mask, 1);
    EXPECT_EQ(pixel, 0xFF112233u);

    std::mt19937 random(21);
    for (EMaskRow kind : {EMaskRow::kOpaque, EMaskRow::kAlpha, EMaskRow::kBlue, EMaskRow::kBlueAlpha}) {
        for (int32_t length : {1, 3, 7, 8, 9, 31, 101}) {
            for (int32_t offset = 0; offset < 4; ++offset) {
                std::vector<uint32_t> picture(length + offset), masks(length + offset);
                for (auto& p : picture) p = random();
                for (auto& m : masks) m = random();
                std::vector<uint32_t> plain = picture, sse2 = picture, avx2 = picture;
                GetMaskRowPlain(kind)(plain.data() + offset, masks.data() + offset, length);
                GetMaskRowSse2(kind)(sse2.data() + offset, masks.data() + offset, length);
                EXPECT_EQ(sse2, plain);
                if (GetBestVectorLevel() >= VectorLevel::Avx2) {
                    GetMaskRowAvx2(kind)(avx2.data() + offset, masks.data() + offset, length);
                    EXPECT_EQ(avx2, plain);
                }
            }
        }
    }
}

class MaskTest : public CKindsTest {};

TEST_F(MaskTest, FileMaskByAlphaOrBlue) {
    // Left half of the mask lets through, right half hides.
    const std::string alphaMask = WritePicture("alpha.png", 40, 20, [](int32_t x, int32_t) {
        return x < 20 ? 0xFF000000u : 0x00000000u;
    });
    const std::string blueMask = WritePicture(
        "blue.png", 40, 20, [](int32_t x, int32_t) { return x < 20 ? 0xFF0000FFu : 0xFF000000u; }, false);
    for (const std::string& path : {alphaMask, blueMask}) {
        CSceneTestHost host(100, 50, 0xFF000000u);
        auto* mask = AddShown(host.Root(), "m",
                              new CDecorMask(0, 0, 0, path, CDecorRef(), CDecorMask::kMaskAuto, 1, false));
        AddShown(*mask, "fill", new CDecorColor(0, 0, 0, 40, 20, 0xFFFFFFFFu, 1));
        host.RunFrame(16);
        EXPECT_EQ(PixelAt(host, 5, 5) & 0xFFFFFFu, 0xFFFFFFu) << path;
        EXPECT_EQ(PixelAt(host, 30, 5) & 0xFFFFFFu, 0u) << path;
        EXPECT_EQ(mask->ResolvedMode(), path == alphaMask ? CDecorMask::kMaskAlpha : CDecorMask::kMaskBlue);
        // A point over a pixel masked away does not reach the children.
        std::string name;
        EXPECT_FALSE(host.Root().HitTestNamed(30, 5, CDrawState(), false, name));
        EXPECT_TRUE(host.Root().HitTestNamed(5, 5, CDrawState(), false, name));
    }
}

TEST_F(MaskTest, SourceDecorIsReadAtEveryRender) {
    CSceneTestHost host(200, 100, 0xFF000000u);
    CDecorBuffer* source = AddBuffer(host.Root(), "src", 0, 0, 50, 50, CDecorBuffer::kModeLayer);
    source->SetOpacity(0); // shown only through the mask
    CDecorColor* shape = AddShown(*source, "shape", new CDecorColor(0, 0, 0, 25, 50, 0xFFFFFFFFu, 1));
    CDecorRef ref(source);
    auto* mask = AddShown(host.Root(), "m", new CDecorMask(100, 0, 0, CPath(), ref, CDecorMask::kMaskAuto, 1, false));
    AddShown(*mask, "fill", new CDecorColor(0, 0, 0, 50, 50, 0xFF00FF00u, 1));
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 110, 10), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(host, 140, 10), 0xFF000000u);
    // A change inside the source renders the mask again in the same frame.
    const int32_t renders = mask->GetRenderCount();
    shape->SetPosition(25, 0);
    host.RunFrame(16);
    EXPECT_GT(mask->GetRenderCount(), renders);
    EXPECT_EQ(PixelAt(host, 110, 10), 0xFF000000u);
    EXPECT_EQ(PixelAt(host, 140, 10), 0xFF00FF00u);
    // Without its source the mask shows its children unmasked.
    host.Root().DestroyByPath("src");
    host.RunFrame(16);
    host.RunFrame(16);
    EXPECT_EQ(mask->GetSource(), nullptr);
    EXPECT_EQ(PixelAt(host, 110, 10), 0xFF00FF00u);
}

TEST_F(MaskTest, SourcePictureReplacedBySizeRendersAnew) {
    CSceneTestHost host(200, 100, 0xFF000000u);
    auto* source = new CDecorImage(0, 0, 0, CPath(), 1, false);
    host.Root().AddChild("src", source);
    auto small = std::make_unique<CImage>();
    ASSERT_EQ(small->CreateFilled(20, 20, 0xFF000000u), 0);
    small->SetAlphaSignificant(true);
    source->AttachImage(std::move(small));
    source->Show();
    source->SetOpacity(0);
    CDecorRef ref(source);
    auto* mask = AddShown(host.Root(), "m", new CDecorMask(100, 0, 0, CPath(), ref, CDecorMask::kMaskAuto, 1, false));
    AddShown(*mask, "fill", new CDecorColor(0, 0, 0, 60, 60, 0xFF00FF00u, 1));
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 130, 30), 0xFF000000u); // beyond the 20 x 20 mask
    auto large = std::make_unique<CImage>();
    ASSERT_EQ(large->CreateFilled(40, 40, 0xFF000000u), 0);
    large->SetAlphaSignificant(true);
    source->AttachImage(std::move(large));
    source->Show();
    mask->OnChanged();
    host.RunFrame(16);
    int32_t w = 0, h = 0;
    mask->GetPictureSize(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(PixelAt(host, 130, 30), 0xFF00FF00u);
}

TEST_F(MaskTest, MissingMaskFileStopsWithLoadError) {
    CMessageBoxScript boxes;
    CDecorMask mask(0, 0, 0, CPath("save\\none.png"), CDecorRef(), CDecorMask::kMaskAuto, 1, false);
    EXPECT_THROW(mask.Activate(), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20070-561"), std::string::npos);
}
} // namespace
