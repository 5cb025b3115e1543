#include "support/AppTestSupport.h"
#include "app/CEngine.h"
#include "engine/CStageManager.h"
#include "app/SystemInfo.h"
#include "core/CPath.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "core/TempFolder.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/image/ImageFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// A stage that holds pictures of the process-wide cache as decors would:
// the test's script acquires and releases them during the update, and
// whatever is still held is released when the stage is deleted.
class CPictureStage : public CStageBase {
public:
    ~CPictureStage() override {
        for (auto& [path, count] : held)
            for (; count > 0; --count) GetImageCache().Release(CPath(path));
    }
    void UpdateFrame(uint32_t) override {
        if (onUpdate) onUpdate(*this);
    }
    CStageBase* Clone() const override { return new CPictureStage(); }
    void Take(const std::string& path) {
        ASSERT_NE(GetImageCache().Acquire(CPath(path)), nullptr) << path;
        ++held[path];
    }
    void Give(const std::string& path) {
        GetImageCache().Release(CPath(path));
        --held[path];
    }

    std::function<void(CPictureStage&)> onUpdate;
    std::map<std::string, int> held;
};

// Pictures of w x 1 pixels (4·w bytes each) in the user-data folder, and a
// process-wide cache of 350 bytes.
class EngineImageCacheTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        const CScreenSize size{1280, 720};
        CSystemConfig::SetDefaults(GetSystemConfig().settings, &size);
        ClearStageSwitched();
        IsAborting = false;
        for (auto [name, width] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}}) {
            CImage picture;
            ASSERT_EQ(picture.CreateFilled(width, 1, 0xFF204060u), 0);
            ASSERT_EQ(WriteBmp(CPath(Path(name)), picture), 0);
        }
        m_savedBudget = GetImageCache().GetBudget();
        ResetImageCache(350);
    }
    void TearDown() override {
        ResetImageCache(m_savedBudget);
        CTempFolderTest::TearDown();
    }
    std::string Path(const char* name) const { return Base() + "save\\" + name + ".bmp"; }
    std::vector<std::string> Keys(std::initializer_list<const char*> names) const {
        std::vector<std::string> keys;
        for (const char* name : names) keys.push_back(CPath(Path(name)).GetLowerString());
        return keys;
    }

    size_t m_savedBudget = 0;
};

} // namespace

TEST(ProcessImageCache, BuiltWithTheBudgetForThisMachine) {
    uint32_t total = 0, available = 0;
    GetTotalMemory(total, available);
    EXPECT_EQ(GetImageCache().GetBudget(), CImageCache::BudgetForMemory(total));
    EXPECT_EQ(GetImageCache().GetEntryCount(), 0u);
}

TEST_F(EngineImageCacheTest, FramePassesTrimToTheBudgetAndShutdownPurges) {
    CManualClock clock(0, 1);
    CTestApplication app;
    app.loop = [&](CTestApplication&) {
        CEngine engine;
        engine.Initialize();
        (void)engine.GetElapsedTime();
        auto* stage = new CPictureStage();
        engine.GetStageManager().StartFirstStage(stage);
        CImageCache& cache = GetImageCache();

        // Each entry is the stage's work in one pass; the cache is checked
        // after the pass.
        struct Pass {
            std::function<void(CPictureStage&)> update;
            size_t total;
            std::vector<std::string> order;
        };
        const Pass passes[] = {
            // Held pictures: 40 + 80 + 120 bytes.
            {[&](CPictureStage& s) { s.Take(Path("a")); s.Take(Path("b")); s.Take(Path("c")); }, 240,
             Keys({"a", "b", "c"})},
            // Released under budget: kept, unreferenced, in use order.
            {[&](CPictureStage& s) { s.Give(Path("a")); s.Give(Path("b")); s.Give(Path("c")); }, 240,
             Keys({"a", "b", "c"})},
            // A hit moves "a" behind the others; "d" takes the cache over
            // budget until the next pass trims it.
            {[&](CPictureStage& s) { s.Take(Path("a")); s.Give(Path("a")); s.Take(Path("d")); }, 400,
             Keys({"b", "c", "a", "d"})},
            // The trim evicts the least recently used "b" and stops once
            // under budget.
            {nullptr, 320, Keys({"c", "a", "d"})},
            {nullptr, 320, Keys({"c", "a", "d"})},
        };
        for (const Pass& pass : passes) {
            stage->onUpdate = pass.update;
            engine.RunPass();
            EXPECT_EQ(cache.GetTotalBytes(), pass.total);
            EXPECT_EQ(cache.DescribeRecency(), pass.order);
        }

        // A full redraw trims too: "b" again takes the cache over budget;
        // the unreferenced "c" leaves and the walk stops before "a".
        stage->Take(Path("b"));
        EXPECT_EQ(cache.GetTotalBytes(), 400u);
        engine.RedrawAll();
        EXPECT_EQ(cache.GetTotalBytes(), 280u);
        EXPECT_EQ(cache.DescribeRecency(), Keys({"a", "d", "b"}));

        // Shutdown deletes the stage (which releases "b" and "d", kept under
        // budget) and only then purges: nothing stays behind.
        engine.Shutdown();
        EXPECT_EQ(cache.GetEntryCount(), 0u);
        EXPECT_EQ(cache.GetTotalBytes(), 0u);
    };
    EXPECT_EQ(app.Run(), 0);
}
