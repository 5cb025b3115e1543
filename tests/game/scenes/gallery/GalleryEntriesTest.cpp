/*
 * Checks the gallery's rate and page arithmetic, and how its entries are built from definitions
 * and from what the player has unlocked. The arithmetic tests use tables, and the rate is also
 * compared with its rule over random counts. For the rest, the fixture points a sources object at
 * its own definitions, share and adventure data; a test fills those first, then calls Build once
 * and reads the entries, counts and pages back. The condition callback logs the line it was asked
 * from, so a test can tell how often a condition was evaluated.
 */
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/campaign/CShareData.h"
#include "game/scenes/gallery/GalleryEntries.h"
#include "script/runtime/CExprNode.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The percentage rounds down, with both ends guarded: 3 of 7 is 42, 299 of 300 stays at 99, and 1
// of 300, which would round to 0, shows 1. An empty collection, 0 of 0, counts as complete and
// gives 100.
TEST(GalleryRateTest, ShowsHundredOnlyWhenCompleteAndOneOnceAnythingIsUnlocked) {
    const struct {
        int64_t now, total;
        int32_t percent;
    } cases[] = {{3, 7, 42}, {1, 300, 1}, {299, 300, 99}, {0, 0, 100}, {0, 5, 0}, {5, 5, 100}, {1, 100, 1},
                 {2, 100, 2}, {1, 101, 1}, {199, 200, 99}};
    for (const auto& c : cases) {
        EXPECT_EQ(GalleryRatePercent(c.now, c.total), c.percent) << c.now << " of " << c.total;
    }
    // Against the rule over random counts: never 100 unless complete, never
    // 0 once something is unlocked.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // The total starts at 1, so the division below never meets zero, and now may equal total,
        // so complete collections are drawn too.
        const int64_t total = 1 + random() % 5000;
        const int64_t now = random() % (total + 1);
        const int32_t percent = GalleryRatePercent(now, total);
        const int64_t floor = now * 100 / total;
        const int32_t expected = now == total ? 100 : (now > 0 && floor == 0) ? 1 : static_cast<int32_t>(floor);
        ASSERT_EQ(percent, expected) << now << " of " << total;
    }
}

// The count rounds up: 9 entries at 4 a page need 3 pages. No entries still give 1 page, and 5
// entries at -3 a page give 5, as the size is taken as 1.
TEST(GalleryRateTest, PagesAreAtLeastOneAndPageSizesBelowOneCountAsOne) {
    const struct {
        size_t entries;
        int32_t perPage;
        int32_t pages;
    } cases[] = {{0, 4, 1}, {10, 4, 3}, {8, 4, 2}, {9, 4, 3}, {1, 1, 1}, {5, 0, 5}, {5, -3, 5}, {0, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GalleryPageCount(c.entries, c.perPage), c.pages) << c.entries << " / " << c.perPage;
    }
}

class GalleryEntriesTest : public ::testing::Test {
protected:
    // sources holds plain pointers into this fixture and its callback captures this, so it must
    // not be used after the test object is gone.
    GalleryEntriesTest() {
        sources.definitions = &definitions;
        sources.share = &share;
        sources.adventure = &adventure;
        // A condition here is "true" when it is not empty: the tests' way to
        // say which references a condition unlocks.
        sources.condition = [this](const CExpression& condition, int line) {
            // Each condition gets the same answer, conditionResult, which is false unless a test
            // sets it before Build.
            lines.push_back(line);
            return conditionResult;
        };
        sources.classPicture = [](const std::string& id, int32_t& kind) -> const CPath* {
            // The path is static because its address is handed out. kind becomes 3 even for an
            // unknown id, which yields null.
            static const CPath lake("Image\\Title\\Lake.png");
            kind = 3;
            return id == "Lake" ? &lake : nullptr;
        };
    }
    static CGalleryPicture FilePicture(const std::string& file) {
        CGalleryPicture picture;
        picture.kind = 1;
        picture.file = CPath(file);
        return picture;
    }
    static CGalleryPicture IdPicture(const std::string& id) {
        CGalleryPicture picture;
        picture.id = id;
        return picture;
    }

    CGalleryDefinitions definitions;
    CShareData share;
    CAdvDefinitions adventure;
    CGallerySources sources;
    CGalleryEntries entries;
    std::vector<int> lines;
    bool conditionResult = false;
};

// Back.png opens by its file and Lake by its id. Ball.png is conditional, so with conditionResult
// false it stays locked although its file is in the share data. The entry counts as unlocked with
// 2 of its 3 pictures open.
TEST_F(GalleryEntriesTest, PicturesUnlockByFileIdOrConditionInDefinitionOrder) {
    CGraphicsGalleryEntry graphics;
    graphics.thumbnail = CPath("Image\\Title\\Back.png");
    graphics.pictures.push_back(FilePicture("Image\\Title\\Back.png"));
    graphics.pictures.push_back(IdPicture("Lake"));
    CGalleryPicture locked = FilePicture("Image\\Title\\Ball.png");
    locked.conditional = true;
    graphics.pictures.push_back(locked);
    definitions.graphics.push_back(graphics);
    // A second definition with nothing unlocked: present, locked.
    CGraphicsGalleryEntry none;
    none.pictures.push_back(FilePicture("Image\\Title\\Plate.png"));
    definitions.graphics.push_back(none);
    share.graphicsFiles.insert(CPath("Image\\Title\\Back.png").GetKeyString());
    share.graphicsFiles.insert(CPath("Image\\Title\\Ball.png").GetKeyString()); // the condition decides
    share.graphicsIds.insert("Lake");

    entries.Build(sources);
    ASSERT_EQ(entries.graphics.size(), 1u);
    ASSERT_EQ(entries.graphics[0].size(), 2u);
    const CGalleryGraphicsEntry& first = entries.graphics[0][0];
    EXPECT_TRUE(first.unlocked);
    EXPECT_EQ(first.pictureTotal, 3);
    EXPECT_EQ(first.picturesUnlocked, 2);
    ASSERT_EQ(first.pictures.size(), 2u);
    EXPECT_EQ(first.pictures[0].GetKeyString(), CPath("Image\\Title\\Back.png").GetKeyString());
    EXPECT_EQ(first.pictures[1].GetKeyString(), CPath("Image\\Title\\Lake.png").GetKeyString());
    EXPECT_FALSE(entries.graphics[0][1].unlocked);
    // These counts are in definitions, 1 of 2, while RateCounts below is in pictures: 2 of 3 and 0
    // of 1 add up to 2 of 4.
    EXPECT_EQ(entries.counts[kGalleryGraphics].valid, 1);
    EXPECT_EQ(entries.counts[kGalleryGraphics].total, 2);
    EXPECT_EQ(lines, std::vector<int>{1509});
    int64_t now = 0, total = 0;
    entries.RateCounts(kGalleryGraphics, now, total);
    EXPECT_EQ(now, 2);
    EXPECT_EQ(total, 4);
}

TEST_F(GalleryEntriesTest, MusicByFileOrBgmIdHasOneLogoAndCountsPages) {
    auto bgm = std::make_unique<CNamedPath>();
    bgm->id = "Title";
    bgm->file = CPath("Sound\\Title.ogg");
    adventure.bgm["Title"] = std::move(bgm);
    CMusicGalleryEntry byId;
    byId.soundId = "Title";
    byId.logoText = "タイトル";
    definitions.music.push_back(byId);
    CMusicGalleryEntry byFile;
    byFile.soundKind = 1;
    byFile.soundFile = CPath("Sound\\Night.ogg");
    byFile.logoKind = 1;
    byFile.logoPicture = CPath("Image\\Title\\Plate.png");
    byFile.logoText = "unused";
    for (int i = 0; i < 9; ++i) definitions.music.push_back(byFile);
    share.musicIds.insert("Title");
    sources.perPage = {4, 4, 4, 4};

    entries.Build(sources);
    ASSERT_EQ(entries.music.size(), 10u);
    EXPECT_TRUE(entries.music[0].unlocked);
    EXPECT_EQ(entries.music[0].music.GetKeyString(), CPath("Sound\\Title.ogg").GetKeyString());
    EXPECT_FALSE(entries.music[0].logoIsPicture);
    EXPECT_EQ(entries.music[0].logoText, "タイトル");
    EXPECT_FALSE(entries.music[1].unlocked);
    EXPECT_TRUE(entries.music[1].logoIsPicture);
    EXPECT_TRUE(entries.music[1].logoText.empty());
    // Ten tracks at 4 a page make 3 pages; the empty scene list still has 1.
    EXPECT_EQ(entries.PageCount(kGalleryMusic, 0), 3);
    EXPECT_EQ(entries.PageCount(kGalleryScene, 0), 1);
    int64_t now = 0, total = 0;
    entries.RateCounts(kGalleryMusic, now, total);
    EXPECT_EQ(now, 1);
    EXPECT_EQ(total, 10);
    // Indexes run from 0 to 9 here; one past either end is answered with false.
    EXPECT_FALSE(entries.IsUnlocked(kGalleryMusic, 0, 10));
    EXPECT_FALSE(entries.IsUnlocked(kGalleryMusic, 0, -1));
}

TEST_F(GalleryEntriesTest, ScenesFollowTheirConditionAndTrophiesTheCollection) {
    CSceneGalleryEntry scene;
    scene.kind = scene_kind::kAdvMsg;
    scene.file = CPath("ZELGame\\Story\\Prologue.txt");
    scene.title = "序章";
    scene.color = 0xFFFFFFFFu;
    scene.color2 = 0xFF000000u;
    definitions.scenes.push_back(scene);
    CUnlockGalleryEntry marked;
    marked.id = "FirstStep";
    CUnlockGalleryEntry conditional;
    conditional.id = "Collector";
    conditional.useCondition = true;
    definitions.trophies.push_back(marked);
    definitions.trophies.push_back(conditional);
    conditionResult = true;

    entries.Build(sources);
    ASSERT_EQ(entries.scenes.size(), 1u);
    EXPECT_TRUE(entries.scenes[0].unlocked);
    EXPECT_EQ(entries.scenes[0].kind, 3);
    EXPECT_EQ(entries.scenes[0].secondText, "序章");
    EXPECT_EQ(entries.scenes[0].returnColor, 0xFF000000u);
    ASSERT_EQ(entries.trophies.size(), 2u);
    // conditionResult is true, yet this trophy stays locked: it uses no condition, and its id is
    // not in the share's collection.
    EXPECT_FALSE(entries.trophies[0].unlocked); // not collected
    EXPECT_TRUE(entries.trophies[1].unlocked);
    EXPECT_EQ(lines, (std::vector<int>{1706}));
}

} // namespace
