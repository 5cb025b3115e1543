#include "core/CPath.h"
#include "core/TempFolder.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/image/ImageFiles.h"

#include <gtest/gtest.h>


namespace {
constexpr int kMultiply = 4;

// Multiply by white changes nothing; every other tint paints its colour over
// the picture (enough to tell a tinted copy from its source).
class CTestPainter : public CImageTintPainter {
public:
    bool HasEffect(const CImageTint& t) const override { return !(t.blendMode == kMultiply && (t.colour & 0xFFFFFF) == 0xFFFFFF); }
    void Paint(CImage& picture, const CImageTint& t) const override { (void)picture.FillRect(t.colour); }
};

// Pictures of w × 1 pixels, so each costs 4·w bytes, in the user-data folder.
class CImageCacheTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        for (auto [name, width] : {std::pair{"a.bmp", 10}, {"b.bmp", 20}, {"c.bmp", 30}, {"d.bmp", 40}}) {
            CImage picture;
            ASSERT_EQ(picture.CreateFilled(width, 1, 0xFF102030u), 0);
            ASSERT_EQ(WriteBmp(Path(name), picture), 0);
        }
    }
    std::string Path(const char* name) const { return Base() + "save\\" + name; }
    std::string Key(const char* name) const { return CPath(Path(name)).GetLowerString(); }

    CTestPainter m_painter;
};
} // namespace

TEST_F(CImageCacheTest, SharesByCaseInsensitivePathAndTint) {
    CImageCache cache(1 << 20, &m_painter);
    CImage* a = cache.Acquire(Path("a.bmp"));
    ASSERT_NE(a, nullptr);
    std::string upper = Path("a.bmp");
    upper.replace(upper.size() - 5, 5, "A.BMP");
    EXPECT_EQ(cache.Acquire(upper), a);
    EXPECT_EQ(cache.GetReferences(Path("a.bmp")), 2);

    const CImageTint white{kMultiply, 0xFFFFFFFFu};
    EXPECT_EQ(cache.Acquire(Path("a.bmp"), &white), a); // no effect: the untinted entry
    EXPECT_EQ(cache.GetReferences(Path("a.bmp")), 3);

    // A tinted request of an uncached path makes both entries; the untinted
    // one's reference is taken and dropped again.
    const CImageTint red{2, 0xFFFF0000u};
    CImage* tinted = cache.Acquire(Path("b.bmp"), &red, false);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->GetPixels()[0], 0xFFFF0000u);
    EXPECT_EQ(cache.GetReferences(Path("b.bmp"), &red), 1);
    EXPECT_FALSE(cache.Find(Path("b.bmp"))); // not kept: gone at its last release
    EXPECT_EQ(cache.GetTotalBytes(), 40u + 80u);

    EXPECT_EQ(cache.Acquire(Path("missing.bmp")), nullptr);
    EXPECT_EQ(cache.Acquire(Path("missing.bmp"), &red), nullptr);
    EXPECT_FALSE(cache.Find(Path("missing.bmp")));
    EXPECT_EQ(cache.GetEntryCount(), 2u);

    cache.ReleaseImage(tinted);
    EXPECT_FALSE(cache.Find(Path("b.bmp"), &red));
    cache.Release(Path("zzz.bmp")); // unknown: nothing
    cache.ReleaseImage(nullptr);
    EXPECT_EQ(cache.GetTotalBytes(), 40u);

    CImageCache noPainter(1 << 20);
    EXPECT_EQ(noPainter.Acquire(Path("a.bmp"), &red), nullptr);
    // The tinted entry is gone; the kept untinted one stays unreferenced.
    EXPECT_EQ(noPainter.GetEntryCount(), 1u);
    EXPECT_EQ(noPainter.GetReferences(Path("a.bmp")), 0);
}

TEST_F(CImageCacheTest, RecencyPriorityAndTrim) {
    // Budget 350 bytes: a 40, b 80, c 120, d 160.
    CImageCache cache(350, &m_painter);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) ASSERT_NE(cache.Acquire(Path(name)), nullptr);
    ASSERT_NE(cache.Acquire(Path("d.bmp"), nullptr, true, 500), nullptr); // low priority: placed first
    EXPECT_EQ(cache.DescribeRecency(), (std::vector<std::string>{Key("d.bmp"), Key("a.bmp"), Key("b.bmp"), Key("c.bmp")}));
    ASSERT_NE(cache.Acquire(Path("a.bmp")), nullptr); // a hit goes to the back
    EXPECT_EQ(cache.DescribeRecency().back(), Key("a.bmp"));
    EXPECT_EQ(cache.GetTotalBytes(), 400u);

    // A kept picture released while over budget goes at once...
    cache.Release(Path("c.bmp"));
    EXPECT_FALSE(cache.Find(Path("c.bmp")));
    EXPECT_EQ(cache.GetTotalBytes(), 280u);
    // ...under budget it stays with no reference, and Trim leaves it.
    cache.Release(Path("b.bmp"));
    EXPECT_EQ(cache.GetReferences(Path("b.bmp")), 0);
    cache.Trim();
    EXPECT_TRUE(cache.Find(Path("b.bmp")));

    ASSERT_NE(cache.Acquire(Path("c.bmp")), nullptr); // 400: order d b a c
    cache.Release(Path("d.bmp"));                      // over budget: evicted
    cache.Release(Path("c.bmp"));                      // 240: kept
    ASSERT_NE(cache.Acquire(Path("d.bmp")), nullptr);  // 400: order b a c d, b and c unreferenced
    cache.Trim(); // evicts b (running total 320 < 350) and stops before c
    EXPECT_FALSE(cache.Find(Path("b.bmp")));
    EXPECT_TRUE(cache.Find(Path("c.bmp")));
    EXPECT_EQ(cache.GetTotalBytes(), 320u);
    cache.PurgeUnreferenced();
    EXPECT_FALSE(cache.Find(Path("c.bmp")));
    EXPECT_EQ(cache.GetEntryCount(), 2u); // a and d are referenced

    CImageCache none(CImageCache::BudgetForMemory(59), &m_painter);
    ASSERT_NE(none.Acquire(Path("a.bmp")), nullptr);
    none.Release(Path("a.bmp"));
    EXPECT_EQ(none.GetEntryCount(), 0u);
}

TEST(CImageCacheBudget, ByMemory) {
    struct Case { uint64_t megabytes; size_t budget; };
    const Case cases[] = {{4096, 134217728}, {508, 134217728}, {507, 67108864}, {252, 67108864},
                          {251, 33554432}, {60, 33554432}, {59, 0}};
    for (const Case& c : cases) EXPECT_EQ(CImageCache::BudgetForMemory(c.megabytes), c.budget) << c.megabytes;
}
