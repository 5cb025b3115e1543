/*
 * Opens the picture viewer with a small script and checks how a picture is scrolled, dragged and
 * paged, and when the viewer leaves. Messages go straight to the current scene, and the results
 * are read from the position of the node "Image", the viewer's mode and index, and a counter
 * standing in for the mouse capture. The script has to rename each new picture to "Image", or the
 * position checks would look at the wrong node. The last test needs no running scene and checks
 * who owns a cloned capture.
 */
#include "game/scenes/SceneFixture.h"

#include "core/ArchiveReader.h"
#include "core/CMessageDispatcher.h"
#include "core/EngineMessages.h"
#include "decor/CDecor.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/gallery/CCGViewScene.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CProgramTable.h"

#include <memory>

namespace {

// The script makes the new picture the one that moves.
const char* const kViewerScript =
    "method Main() { }\n"
    "method Take() { if (IsExistDecor(\"NewImage\")) { Delete(to = \"Image\"); Rename(old = \"NewImage\", new = "
    "\"Image\"); } }\n"
    "method Enter() { call @Take(); }\n"
    "method Change() { call @Take(); }\n"
    "method ChangeInstant() { call @Take(); }\n"
    "method Exit() { Trace(text = \"viewer leaves\"); }\n";

// A main window input that counts the capture.
class CCaptureCounter : public CMainWindowInput {
public:
    CMessageDispatcher& GetDispatcher() override { return dispatcher; }
    // Begin and end only move the counter, so 1 means a drag is held and 0 that every begin was
    // matched. An end too many would show as -1.
    void BeginCapture() override { ++count; }
    void EndCapture() override { --count; }
    int32_t GetCaptureCount() const override { return count; }
    bool IsActive() const override { return true; }
    CMessageDispatcher dispatcher;
    int32_t count = 0;
};

// Packs a point as mouse messages do, y in the high word and x in the low one. Casting x to 16
// bits keeps a negative value from spilling into y: At(-2000, 340) gives 0x0154F830.
LPARAM At(int x, int y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x)); }

// The script is packed once per test in SetUp, so Open can be called repeatedly without writing
// files again.
class CGViewSceneTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        SetMainWindowLink(&window);
        SetMainWindowInput(&input);
        SharedCachePurge();
        ForgetArchives();
        WriteNative("ZELSysMain\\Script\\CGView.txt", WithCrLf(kViewerScript));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
        // 2000 is 720 wider than the 1280 of the other picture, and the heights are equal, so this
        // one can move sideways only.
        WritePicture("Image\\Wide.png", 2000, 720);
        WritePicture("Image\\Screen.png", 1280, 720);
    }
    // The viewer stops while the window and the input are still linked. Both are members of the
    // fixture, so the links are cleared before they are destroyed.
    void TearDown() override {
        manager.Stop();
        SharedCachePurge();
        SetMainWindowInput(nullptr);
        SetMainWindowLink(nullptr);
        GameSceneTest::TearDown();
    }
    void WritePicture(const std::string& name, int width, int height) {
        CImage picture;
        ASSERT_EQ(picture.Create(width, height), 0);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(picture, bytes), 0);
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
    }
    CCGViewScene* Open(std::vector<std::string> files) {
        std::vector<CPath> pictures;
        for (const std::string& file : files) pictures.emplace_back(file);
        viewer = new CCGViewScene(false);
        // The pictures are set before the stage starts, so the first one is there once the two
        // frames have run.
        viewer->SetPictures(pictures);
        manager.StartFirstStage(viewer);
        StepFrames(2);
        return viewer;
    }
    // Looks the node up on each call, because paging deletes the old "Image" and gives its name to
    // another node; a kept pointer would dangle.
    double ImageX() { return viewer->GetRoot().FindByPath("Image")->GetX(); }

    CActiveWindow window;
    CCaptureCounter input;
    CCGViewScene* viewer = nullptr;
};

TEST_F(CGViewSceneTest, AWidePictureScrollsByEightAndNeverBeyondItsEdges) {
    Open({"Image\\Wide.png"});
    ASSERT_TRUE(viewer->IsWider());
    ASSERT_FALSE(viewer->IsTaller());
    // The picture starts at its left edge, so moving further that way changes nothing.
    PostToCurrent(WM_KEY_PRESSED, kVkRight);
    EXPECT_EQ(ImageX(), 0.0);
    for (int i = 0; i < 3; ++i) PostToCurrent(WM_KEY_REPEATED, kVkLeft);
    EXPECT_EQ(ImageX(), -24.0);
    // 200 steps of 8 would end at -1624, but the picture stops at 1280 - 2000 = -720, where its
    // right edge meets the screen's.
    for (int i = 0; i < 200; ++i) PostToCurrent(WM_KEY_REPEATED, kVkLeft);
    EXPECT_EQ(ImageX(), -720.0);
    // The height fits the screen exactly, so Down has no room to move it.
    PostToCurrent(WM_KEY_PRESSED, kVkDown);
    EXPECT_EQ(viewer->GetRoot().FindByPath("Image")->GetY(), 0.0);
}

TEST_F(CGViewSceneTest, ADragFollowsOnlyPastTheThresholdAndHoldsTheCapture) {
    Open({"Image\\Wide.png", "Image\\Screen.png"});
    PostToCurrent(WM_LBUTTONDOWN, 0, At(600, 300));
    // The capture is taken on the press, before it is known whether a drag follows.
    EXPECT_EQ(input.count, 1);
    PostToCurrent(WM_MOUSEMOVE, 0, At(596, 300)); // 4 pixels: not yet
    EXPECT_EQ(ImageX(), 0.0);
    PostToCurrent(WM_MOUSEMOVE, 0, At(595, 340)); // 5 pixels: follows
    // The offset counts from the press, 595 - 600 = -5, and not from the threshold. The 40 pixels
    // of vertical movement are ignored because the picture is not taller than the screen.
    EXPECT_EQ(ImageX(), -5.0);
    EXPECT_EQ(viewer->GetRoot().FindByPath("Image")->GetY(), 0.0);
    // The pointer leaves the window on both sides: -2600 is held at -720, and +2400 at 0.
    PostToCurrent(WM_MOUSEMOVE, 0, At(-2000, 340));
    EXPECT_EQ(ImageX(), -720.0);
    PostToCurrent(WM_MOUSEMOVE, 0, At(3000, 340));
    EXPECT_EQ(ImageX(), 0.0);
    // The release after a drag does not page.
    PostToCurrent(WM_LBUTTONUP, 0, At(3000, 340));
    EXPECT_EQ(input.count, 0);
    EXPECT_EQ(viewer->GetCurrentIndex(), 0);
    // A click without movement pages; a press then a lost focus ends the drag.
    PostToCurrent(WM_LBUTTONDOWN, 0, At(600, 300));
    // A wParam of 0 tells the window that it is being deactivated; no button release follows, so
    // the capture has to be given back here.
    PostToCurrent(WM_ACTIVATE, 0, 0);
    EXPECT_EQ(input.count, 0);
    PostToCurrent(WM_LBUTTONDOWN, 0, At(600, 300));
    PostToCurrent(WM_LBUTTONUP, 0, At(600, 300));
    // Lets a frame pass before the new picture is asked for its size.
    StepFrames(1);
    EXPECT_EQ(viewer->GetCurrentIndex(), 1);
    EXPECT_FALSE(viewer->IsWider());
    // A screen-sized picture takes no capture and cannot move.
    PostToCurrent(WM_LBUTTONDOWN, 0, At(600, 300));
    EXPECT_EQ(input.count, 0);
    PostToCurrent(WM_MOUSEMOVE, 0, At(100, 300));
    EXPECT_EQ(ImageX(), 0.0);
}

// Paging does not wrap round: past either end of the list the viewer leaves, and with one picture
// both ends are next to it.
TEST_F(CGViewSceneTest, WithOnePicturePagingEitherWayLeaves) {
    const struct {
        UINT message;
        WPARAM wParam;
    } steps[] = {{WM_KEY_PRESSED, kVkPageDown}, {WM_KEY_PRESSED, kVkPageUp},
                 {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16}, {WM_RBUTTONDOWN, 0},
                 {WM_KEY_PRESSED, kVkEnter}};
    for (const auto& step : steps) {
        Open({"Image\\Screen.png"});
        PostToCurrent(step.message, step.wParam);
        EXPECT_EQ(viewer->GetCurrentMode(), CCGViewScene::kLeave) << step.message << " " << step.wParam;
        // The viewer is read before the stop, since a new one is opened for each step.
        manager.Stop();
    }
}

// Esc leaves from any picture, as the right button does; Enter and Space
// page on.
TEST_F(CGViewSceneTest, EscLeavesWhereEnterAndSpacePageOn) {
    const struct {
        WPARAM key;
        int32_t mode;
        int32_t index;
    } cases[] = {{kVkEscape, CCGViewScene::kLeave, 0}, {kVkEnter, CCGViewScene::kViewing, 1},
                 {kVkSpace, CCGViewScene::kViewing, 1}};
    for (const auto& c : cases) {
        // The same file twice is enough, as the index and not the picture tells whether the viewer
        // paged.
        Open({"Image\\Screen.png", "Image\\Screen.png"});
        PostToCurrent(WM_KEY_PRESSED, c.key);
        EXPECT_EQ(viewer->GetCurrentMode(), c.mode) << c.key;
        EXPECT_EQ(viewer->GetCurrentIndex(), c.index) << c.key;
        manager.Stop();
    }
}

TEST_F(CGViewSceneTest, AClonedViewerOwnsACaptureOfItsOwn) {
    auto original = std::make_unique<CCGViewScene>(false);
    auto capture = std::make_unique<CImage>();
    ASSERT_EQ(capture->Create(8, 8), 0);
    original->SetCapture(std::move(capture));
    // Clone returns a raw pointer that the caller owns.
    std::unique_ptr<CStageBase> copy(original->Clone());
    auto* clone = dynamic_cast<CCGViewScene*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetCapture(), nullptr);
    // Sharing one image would make both viewers delete it, so the clone must hold a different
    // object.
    EXPECT_NE(clone->GetCapture(), original->GetCapture());
    // Both go; under the address sanitizer a double free would end the run.
    copy.reset();
    original.reset();
}

} // namespace
