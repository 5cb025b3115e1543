/*
 * Runs the gallery scene under the scene fixture with a small script packed by SetUp, and judges
 * it by what it traces. A test sets the remembered position through Open, sends system orders or
 * window messages, and then looks for lines in g_galleryTrace, which the trace sink fills, or in
 * the script's own output. Since g_galleryTrace collects everything since it was last cleared, a
 * test clears it before the step it wants to judge. The last test needs no scene and checks the
 * search for the next unlocked track.
 */
#include "game/scenes/SceneFixture.h"

#include "core/ArchiveReader.h"
#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/UserData.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/gallery/CGalleryScene.h"
#include "graphics/image/CDisplay.h"
#include "platform/PlatformVideo.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CProgramTable.h"
#include "sound/script/CScriptSound.h"
#include "widget/CDecorSlider.h"

#include <algorithm>
#include <set>

namespace {

// Global because the sink is installed as a plain function, which cannot reach the fixture. It
// outlives a test, so SetUp clears it.
Lines g_galleryTrace;
void RecordGalleryTrace(const std::string& line) { g_galleryTrace.push_back(line); }

// Page sizes: pictures 2, music 2, scenes 1, trophies 1.
const char* const kGalleryScriptText =
    "function int GetSetting_GraphicsMatrixSize() { return 2; }\n"
    "function int GetSetting_MusicMatrixSize() { return 2; }\n"
    "function int GetSetting_SceneMatrixSize() { return 1; }\n"
    "function int GetSetting_TrophyMatrixSize() { return 0; }\n"
    "method Main() {\n"
    "    CreateNode(name = \"Char\");\n"
    "    CreateNode(name = \"Char/Main\");\n"
    // The music bar, from x 100 to 424 at y 610; its Head at half way.
    "    CreateNode(name = \"Music\");\n"
    "    CreateNode(name = \"Music/Bar\", x = 100, y = 600);\n"
    "    CreateSlider(name = \"Music/Bar/Slider\", min = 0, max = 60000, init = 30000, pitch = 1, page = 5000,\n"
    "                 length = 300, reverse = true);\n"
    "    CreateColor(name = \"Music/Bar/Slider/Bar\", y = 10, w = 324, h = 6, color = #8090A0FF);\n"
    "    CreateColor(name = \"Music/Bar/Slider/Head\", w = 24, h = 24, color = #E0C060FF);\n"
    "    Enter(to = \"Music,Music/Bar,Music/Bar/Slider,Music/Bar/Slider/*\");\n"
    "}\n"
    "method Action_ModeGraphics(int $page, string $kind) { Trace(text = \"ModeGraphics \" + $kind); }\n"
    "method Action_ModeMusic(int $page) { Trace(text = \"ModeMusic\"); }\n"
    "method Action_ModeScene(int $page) { Trace(text = \"ModeScene\"); }\n"
    "method Action_ModeTrophy(int $page) { Trace(text = \"ModeTrophy\"); }\n"
    "method Action_CreatePage_Graphics(int $page) { Trace(text = \"PageGraphics \" + String($page)); }\n"
    "method Action_CreatePage_Music(int $page) { Trace(text = \"PageMusic \" + String($page)); }\n"
    "method Action_CreatePage_Scene(int $page) {\n"
    "    Trace(text = \"PageScene \" + String($page) + \" [\" + GetSceneTitle($page - 1) + \"|\" + GetSceneTitle(-1)\n"
    "                 + \"|\" + GetSceneTitle(99) + \"]\");\n"
    "}\n"
    "method Action_CreatePage_Trophy(int $page) { Trace(text = \"PageTrophy \" + String($page)); }\n"
    "method Action_Exit() { Trace(text = \"Exit\"); }\n";

class GallerySceneTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        SetSceneTraceSink(RecordGalleryTrace);
        SetMainWindowLink(&window);
        g_galleryTrace.clear();
        // Shared data and archives of an earlier test are dropped before the script is written and
        // packed, so that the scene loads this one.
        SharedCachePurge();
        ForgetArchives();
        WriteNative("ZELSysMain\\Script\\Gallery.txt", WithCrLf(kGalleryScriptText));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
        // Five pictures (3 pages), three tracks (2 pages), two scenes and two
        // trophies (2 pages each); the first picture and track seen.
        CGalleryDefinitions& gallery = data.story.gallery;
        // Each definition holds one picture, so entries and pictures count alike here: five of
        // them at 2 a page make 3 pages.
        for (int i = 0; i < 5; ++i) {
            CGraphicsGalleryEntry entry;
            CGalleryPicture picture;
            picture.kind = 1;
            picture.file = CPath("Image\\P" + std::to_string(i) + ".png");
            entry.pictures.push_back(picture);
            gallery.graphics.push_back(entry);
        }
        for (int i = 0; i < 3; ++i) {
            CMusicGalleryEntry entry;
            entry.soundKind = 1;
            entry.soundFile = CPath("Sound\\M" + std::to_string(i) + ".ogg");
            gallery.music.push_back(entry);
        }
        for (int i = 0; i < 2; ++i) gallery.scenes.push_back(CSceneGalleryEntry{});
        // The script gives 0 as the trophy page size, which counts as 1, hence two pages for two
        // trophies.
        for (int i = 0; i < 2; ++i) gallery.trophies.push_back(CUnlockGalleryEntry{});
        // With P0 and P1 unlocked the rate is 2 of 5, or 40 percent, and both lie on page 1. The
        // one unlocked track, M1, is Panel1 of the first music page.
        data.user.share.graphicsFiles.insert(CPath("Image\\P0.png").GetKeyString());
        data.user.share.graphicsFiles.insert(CPath("Image\\P1.png").GetKeyString());
        data.user.share.musicFiles.insert(CPath("Sound\\M1.ogg").GetKeyString());
    }
    void TearDown() override {
        // The scene is stopped first, while the window link and the trace sink are still in place.
        // The settings undone after it are global and would otherwise reach the next test.
        manager.Stop();
        SetSoundAvailableOverride(-1);
        ClearAsyncKeys();
        SharedCachePurge();
        SetMainWindowLink(nullptr);
        SetSceneTraceSink(nullptr);
        GameSceneTest::TearDown();
    }
    CShareScreenValues& Screens() { return data.user.share.screens; }
    CGalleryScene* Open(int32_t mode, int32_t page) {
        // The position has to be stored before the scene starts, as it is read from there. The
        // page goes to the slot of its own mode, and the other modes get page 1: Open(1, 2) leaves
        // {1, 0}, {1} and {2, 1, 1}. The pictures' pages are a list with one page for each group;
        // music, scenes and trophies share the tail. No test uses the returned pointer after
        // manager.Stop().
        Screens().galleryHead = {mode, 0};
        Screens().gallerySections = {mode == 0 ? page : 1};
        Screens().galleryTail = {mode == 1 ? page : 1, mode == 2 ? page : 1, mode == 3 ? page : 1};
        scene = new CGalleryScene();
        manager.StartFirstStage(scene);
        StepFrames(1);
        return scene;
    }
    // The decor paths the scene pushed a button of since the last call.
    Lines TakePushes() {
        Lines pushes;
        for (const std::string& line : g_galleryTrace) {
            const size_t at = line.find(" send ");
            if (at == std::string::npos || line.find("ButtonPush", at) == std::string::npos) continue;
            // "ButtonPushRelease" contains "ButtonPush", so a release would pass the test above
            // and be counted as a second push.
            if (line.find("ButtonPushRelease") != std::string::npos) continue;
            // The path begins after the six characters of " send " and ends at the next space.
            const size_t start = at + 6;
            pushes.push_back(line.substr(start, line.find(' ', start) - start));
        }
        // Clearing makes each push count once, but it also drops the other lines, so a Traced
        // check on them has to come before this call.
        g_galleryTrace.clear();
        return pushes;
    }
    // The scene pushed `pushed` alone since the last call ("" for nothing).
    void ExpectPushed(const char* pushed) {
        const Lines pushes = TakePushes();
        if (*pushed) {
            EXPECT_EQ(pushes, Lines{pushed});
        } else {
            EXPECT_TRUE(pushes.empty()) << ::testing::PrintToString(pushes);
        }
    }
    // The wheel distance travels in the high word. Going through uint16_t turns -120 into 0xFF88
    // and the result into 0xFF880000; without it the sign would also fill the upper half of a
    // 64-bit WPARAM.
    static WPARAM Wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16; }
    // In the scene's trace or the script's.
    bool Traced(const std::string& text) const {
        const auto has = [&](const Lines& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        // Clearing g_galleryTrace leaves sink.lines alone, so a script line from an earlier step
        // can still match.
        return has(g_galleryTrace) || has(sink.lines);
    }

    CActiveWindow window;
    CGalleryScene* scene = nullptr;
};

TEST_F(GallerySceneTest, StartShowsTheRateAndTheRememberedPageWithNewMarks) {
    Open(0, 2);
    EXPECT_EQ(scene->GetCurrentMode(), CGalleryScene::kGraphics);
    EXPECT_TRUE(Traced("Rate @SetRate(percent=40, now=2, total=5)"));
    EXPECT_TRUE(Traced("PageGraphics 2"));
    // Page 2 holds entries 2 and 3: both locked, so neither is new.
    EXPECT_TRUE(Traced("List/Panel2/Node/New @Hide()"));
    EXPECT_TRUE(Traced("List/Panel3/Node/New @Hide()"));
    g_galleryTrace.clear();
    scene->ExecuteSystemOrder([] {
        CCommand page("Page");
        page.AddIntParam("number", 1);
        return page;
    }());
    StepFrames(1);
    // Panel numbers are entry indexes counted through the whole collection, not places on the
    // page: page 1 has panels 0 and 1, page 2 has 2 and 3. These two are unlocked and not yet
    // looked at, so they show as new.
    EXPECT_TRUE(Traced("List/Panel0/Node/New @Show()"));
    EXPECT_TRUE(Traced("List/Panel1/Node/New @Show()"));
    EXPECT_EQ(scene->GetCurrentPage(kGalleryGraphics), 1);
}

// A value out of range goes back to the start, not to the nearest valid one: picture page 99
// becomes 1, not 3, and trophy page 3 of 2 becomes 1. Mode 7 and group 5 become 0. The repaired
// values are written back to the share data, where the test reads them.
TEST_F(GallerySceneTest, RememberedPositionOutsideTheCollectionsIsRepaired) {
    Screens().galleryHead = {7, 5};
    Screens().gallerySections = {99};
    Screens().galleryTail = {-4, 0, 3};
    scene = new CGalleryScene();
    manager.StartFirstStage(scene);
    StepFrames(1);
    EXPECT_EQ(Screens().galleryHead[0], 0);
    EXPECT_EQ(Screens().galleryHead[1], 0);
    EXPECT_EQ(Screens().gallerySections, std::vector<int32_t>{1});
    EXPECT_EQ(Screens().galleryTail, (std::array<int32_t, 3>{1, 1, 1}));
    EXPECT_EQ(scene->GetCurrentMode(), CGalleryScene::kGraphics);
}

// Paging past a collection's last page opens the next one at page 1, and paging back before the
// first opens the previous one at its last page: Page Up on music page 1 leads to picture page 3.
// The scenes are the end of this walk, as Page Down on their last page exits, although Page Up
// from the trophies does lead back to them. With the wheel, three notches past the end push
// nothing and the fourth exits; four half notches of 60 do nothing.
TEST_F(GallerySceneTest, PageAndModeStepsAtEveryEdge) {
    const struct {
        int32_t mode, page;
        UINT message;
        WPARAM wParam;
        int repeat;
        const char* pushed; // "" for nothing
        // A targetKind of -1 leaves the page unchecked. A digit key pushes the button of its
        // number even beyond the last page, as 9 does here with two music pages.
        int32_t targetKind, targetPage;
    } cases[] = {
        {0, 3, WM_KEY_PRESSED, kVkPageDown, 1, "Mode/Music", 1, 1},
        {1, 1, WM_KEY_PRESSED, kVkPageUp, 1, "Mode/Graphics", 0, 3},
        {1, 2, WM_KEY_PRESSED, kVkPageDown, 1, "Mode/Scene", 2, 1},
        {2, 1, WM_KEY_PRESSED, kVkPageUp, 1, "Mode/Music", 1, 2},
        {2, 2, WM_KEY_PRESSED, kVkPageDown, 1, "Exit", -1, 0},
        {0, 1, WM_KEY_PRESSED, kVkPageUp, 1, "Exit", -1, 0},
        {3, 2, WM_KEY_PRESSED, kVkPageDown, 1, "Exit", -1, 0},
        {3, 1, WM_KEY_PRESSED, kVkPageUp, 1, "Mode/Scene", 2, 2},
        {1, 1, WM_KEY_REPEATED, kVkPageDown, 1, "Page/2", -1, 0},
        {0, 2, WM_MOUSEWHEEL, Wheel(-120), 1, "Page/3", -1, 0},
        {0, 2, WM_MOUSEWHEEL, Wheel(120), 1, "Page/1", -1, 0},
        {2, 2, WM_MOUSEWHEEL, Wheel(-120), 3, "", -1, 0},
        {2, 2, WM_MOUSEWHEEL, Wheel(-240), 4, "Exit", -1, 0},
        {0, 1, WM_MOUSEWHEEL, Wheel(120), 4, "Exit", -1, 0},
        {0, 1, WM_MOUSEWHEEL, Wheel(60), 4, "", -1, 0},
        {1, 1, WM_KEY_PRESSED, '1', 1, "Page/1", -1, 0},
        {1, 1, WM_KEY_PRESSED, 0x69, 1, "Page/9", -1, 0},
        {1, 1, WM_KEY_PRESSED, '0', 1, "", -1, 0},
        {1, 1, WM_KEY_PRESSED, kVkEscape, 1, "Exit", -1, 0},
        {1, 1, WM_RBUTTONDOWN, 0, 1, "Exit", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " page " << c.page << " message " << c.message
                                          << " " << c.wParam);
        Open(c.mode, c.page);
        // Shows that the position was in range and not repaired; otherwise the case would start
        // from another page than its row says.
        ASSERT_EQ(scene->GetCurrentPage(c.mode), c.page);
        (void)TakePushes();
        for (int i = 0; i < c.repeat; ++i) PostToCurrent(c.message, c.wParam);
        ExpectPushed(c.pushed);
        // No frame has run since the push, so the target collection's page must already be set
        // when its mode button is pushed.
        if (c.targetKind >= 0) EXPECT_EQ(scene->GetCurrentPage(c.targetKind), c.targetPage);
        manager.Stop();
    }
}

// With Shift held the wheel steps through the collections and leaves their pages alone. No frame
// runs between the first two turns, so both start from music: down pushes the scenes, up the
// pictures. From the scenes a further step down is past the end, and the fourth one exits.
TEST_F(GallerySceneTest, ShiftAndTheWheelStepTheModeAndLeaveOnlyOnTheFourthStepPastTheEnd) {
    SetAsyncKeyDown(kVkShift, true);
    const WPARAM down = static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16;
    const WPARAM up = static_cast<WPARAM>(120) << 16;
    Open(1, 2);
    (void)TakePushes();
    PostToCurrent(WM_MOUSEWHEEL, down);
    EXPECT_EQ(TakePushes(), Lines{"Mode/Scene"});
    EXPECT_EQ(scene->GetCurrentPage(kGalleryScene), 1); // pages stay as they are
    PostToCurrent(WM_MOUSEWHEEL, up);
    EXPECT_EQ(TakePushes(), Lines{"Mode/Graphics"});
    manager.Stop();
    Open(2, 1);
    (void)TakePushes();
    for (int i = 0; i < 3; ++i) PostToCurrent(WM_MOUSEWHEEL, down);
    EXPECT_TRUE(TakePushes().empty());
    PostToCurrent(WM_MOUSEWHEEL, down);
    EXPECT_EQ(TakePushes(), Lines{"Exit"});
    SetAsyncKeyDown(kVkShift, false);
}

// The mode button reaches the trophies directly, which Page Down from the scenes does not.
TEST_F(GallerySceneTest, ModeButtonsChangeTheCollectionAndExitLeaves) {
    Open(0, 1);
    CCommand mode("Mode");
    mode.AddStringParam("kind", "Trophy");
    scene->ExecuteSystemOrder(mode);
    StepFrames(2);
    EXPECT_EQ(scene->GetCurrentMode(), CGalleryScene::kTrophy);
    EXPECT_EQ(scene->GetModeIndex(), 3);
    EXPECT_TRUE(Traced("ModeTrophy"));
    // Nothing of two trophies is collected.
    EXPECT_TRUE(Traced("Rate @SetRate(percent=0, now=0, total=2)"));
    scene->ExecuteSystemOrder(CCommand("Exit"));
    StepFrames(3);
    EXPECT_TRUE(Traced("Gallery mode 106 -> 107 @Action_Exit()")) << ::testing::PrintToString(g_galleryTrace);
}

TEST_F(GallerySceneTest, AScenePanelReadsTheTitleItsRowGives) {
    // The title is set before Open because the script reads it while the page is built. Row 0
    // gives its title, while rows -1 and 99 give empty text, hence "[序章||]".
    data.story.gallery.scenes[0].title = "序章";
    Open(2, 1);
    EXPECT_TRUE(Traced("PageScene 1 [序章||]")) << ::testing::PrintToString(sink.lines);
    CCommand page("Page");
    page.AddIntParam("number", 2);
    scene->ExecuteSystemOrder(page);
    StepFrames(1);
    EXPECT_TRUE(Traced("PageScene 2 [||]"));
}

// Selecting a collected trophy is looking at it: its "New" mark goes and
// stays gone on the next visit; a locked one is not marked.
TEST_F(GallerySceneTest, ATrophyLookedAtLosesItsNewMarkForGood) {
    data.story.gallery.trophies[0].id = "T0";
    data.story.gallery.trophies[1].id = "T1";
    data.user.share.collection.trophies.insert("T0");
    Open(3, 1);
    EXPECT_TRUE(Traced("List/Panel0/Node/New @Show()"));
    // The trace is cleared first, so a "New" mark hidden when the page was built cannot pass for
    // the effect of this selection.
    const auto select = [this](int32_t number) {
        g_galleryTrace.clear();
        CCommand panel("Panel");
        panel.AddIntParam("number", number);
        scene->ExecuteSystemOrder(panel);
        StepFrames(1);
    };
    select(0);
    EXPECT_TRUE(Traced("List/Panel0/Node/New @Hide()")) << ::testing::PrintToString(g_galleryTrace);
    // The trophies' marks are in slot 2, although their mode is 3, and they hold entry indexes,
    // not ids.
    EXPECT_EQ(data.user.share.galleryMarks[2], std::set<int32_t>{0});
    select(1); // locked: no mark
    EXPECT_EQ(data.user.share.galleryMarks[2], std::set<int32_t>{0});
    manager.Stop();
    // The first visit traced a Show for this panel, which would fail the last check if it were
    // still here.
    g_galleryTrace.clear();
    Open(3, 1);
    EXPECT_TRUE(Traced("List/Panel0/Node/New @Hide()"));
    EXPECT_FALSE(Traced("List/Panel0/Node/New @Show()"));
}

// The track chosen stays marked on its panel whenever its page is built
// anew: back from another collection, and back from another page (the
// marks went with the panels, and a player back on the music page saw no
// panel say which track played); a page without it marks none.
TEST_F(GallerySceneTest, ThePlayingTrackIsMarkedAgainWhenItsPageComesBack) {
    // The cases run in this order on one open scene, each starting where the last one ended: the
    // third comes back from page 2 only because the second went there. Page 2 holds just M2, so it
    // has no Panel1 to mark.
    const struct {
        const char* how;
        int32_t page; // the music page turned to first (0: another collection)
        bool marked;  // whether Panel1 is marked once back
    } cases[] = {{"back from the pictures", 0, true}, {"to the second page", 2, false}, {"back from page 2", 1, true}};
    SetSoundAvailableOverride(1);
    Open(1, 1);
    CCommand panel("Panel");
    panel.AddIntParam("number", 1);
    scene->ExecuteSystemOrder(panel);
    StepFrames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.page == 0) {
            CCommand pictures("Mode");
            pictures.AddStringParam("kind", "Graphics");
            scene->ExecuteSystemOrder(pictures);
            StepFrames(2);
            // Cleared after leaving music, so that just the marks made on the way back are judged.
            g_galleryTrace.clear();
            CCommand music("Mode");
            music.AddStringParam("kind", "Music");
            scene->ExecuteSystemOrder(music);
        } else {
            g_galleryTrace.clear();
            CCommand page("Page");
            page.AddIntParam("number", c.page);
            scene->ExecuteSystemOrder(page);
        }
        StepFrames(2);
        EXPECT_EQ(Traced("List/Panel1 @CheckOn()"), c.marked) << ::testing::PrintToString(g_galleryTrace);
    }
}

// The wheel over the music bar, and Page Up/Down while the bar holds the
// light, seek by the bar's page (5 s here), turned up forward as the bar is
// reversed; the wheel elsewhere, in another collection or over a bar the
// scene disabled (no sound) turns the page.
TEST_F(GallerySceneTest, TheWheelOverTheMusicBarSeeksAndElsewhereTurnsThePage) {
    // The bar starts at 30000 and moves 5000 a notch: -240 is two notches and gives 20000. It
    // stops at its ends, so seven notches up reach 60000, not 65000, and seven down reach 0. In
    // the rows that turn the page instead, the value stays at 30000.
    const struct {
        bool sound;
        int32_t mode;
        int x, y; // the pointer
        UINT message;
        WPARAM wParam;
        int repeat;
        int32_t value; // the bar's after
        const char* pushed;
    } cases[] = {
        {true, 1, 120, 612, WM_MOUSEWHEEL, Wheel(120), 1, 35000, ""},
        {true, 1, 120, 612, WM_MOUSEWHEEL, Wheel(-240), 1, 20000, ""},
        {true, 1, 400, 612, WM_MOUSEWHEEL, Wheel(120), 7, 60000, ""},
        {true, 1, 120, 612, WM_MOUSEWHEEL, Wheel(-120), 7, 0, ""},
        {true, 1, 250, 605, WM_KEY_PRESSED, kVkPageUp, 1, 35000, ""},
        {true, 1, 250, 605, WM_KEY_REPEATED, kVkPageDown, 2, 20000, ""},
        {true, 1, 640, 300, WM_MOUSEWHEEL, Wheel(-120), 1, 30000, "Page/2"},
        {true, 1, 640, 300, WM_KEY_PRESSED, kVkPageDown, 1, 30000, "Page/2"},
        {true, 0, 120, 612, WM_MOUSEWHEEL, Wheel(-120), 1, 30000, "Page/2"},
        {false, 1, 120, 612, WM_MOUSEWHEEL, Wheel(-120), 1, 30000, "Page/2"},
    };
    // The pointer finds what it is over on the off-screen picture.
    CHeadlessVideo video;
    video.OpenWindow(1280, 720, "gallery");
    video.SetClientSize(1280, 720);
    CDisplay display(&video);
    display.SetOffscreenSize(1280, 720);
    display.SetCooperativeNormal();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sound " << c.sound << " mode " << c.mode << " at " << c.x << ","
                                          << c.y << " message " << c.message << " " << c.wParam);
        SetSoundAvailableOverride(c.sound ? 1 : 0);
        Open(c.mode, 1);
        (void)TakePushes();
        // The pointer has to be moved before the wheel or key arrives, since what lies under it
        // decides between seeking and turning the page.
        PostToCurrent(WM_MOUSEMOVE, 0, MakePointLParam(c.x, c.y));
        for (int i = 0; i < c.repeat; ++i) PostToCurrent(c.message, c.wParam);
        ExpectPushed(c.pushed);
        const auto* bar = dynamic_cast<const CDecorSlider*>(scene->GetRoot().FindByPath("Music/Bar/Slider"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetValue(), c.value);
        manager.Stop();
    }
}

// The search starts beside the playing track, skips locked ones and wraps at both ends: with 1 and
// 3 unlocked, forward from 3 passes 4 and 0 and finds 1. A sole unlocked track finds itself. The
// result is -1 when nothing is unlocked or nothing is playing.
TEST(GalleryMusicTest, PreviousAndNextWrapOverTheUnlockedTracks) {
    const std::vector<bool> some{false, true, false, true, false};
    const struct {
        std::vector<bool> unlocked;
        int32_t playing, direction, found;
    } cases[] = {
        {some, 1, 1, 3}, {some, 3, 1, 1}, {some, 3, -1, 1}, {some, 1, -1, 3}, {some, 4, 1, 1},
        {{true}, 0, 1, 0}, {{true}, 0, -1, 0}, {{false, false}, 0, 1, -1}, {some, -1, 1, -1},
        {{false, true, true}, 0, -1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextUnlockedTrack(c.unlocked, c.playing, c.direction), c.found)
            << c.playing << " " << c.direction;
    }
}

} // namespace
