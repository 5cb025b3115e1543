#include "StageFrameSupport.h"
#include "StageTestSupport.h"
#include "core/CMouseHook.h"
#include "graphics/draw/SoftwareCursor.h"
#include "support/PicturePixels.h"

#include "core/CException.h"
#include "core/EngineMessages.h"
#include "decor/focus/CFocusManager.h"
#include "decor/DecorTestSupport.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/value/CDecorRef.h"
#include "script/value/ScriptContainers.h"
#include "sound/script/CSoundManager.h"
#include "support/EveryVectorLevel.h"
#include "support/MessageBoxScript.h"
#include "support/RecordedChecksums.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// A picture of seeded noise; `alpha` gives every pixel its own alpha.
CTestPicture* Noise(std::mt19937& random, int32_t x, int32_t y, int32_t w, int32_t h, bool alpha, int32_t blend) {
    auto* picture = new CTestPicture(x, y, 0, w, h, 0, alpha, blend);
    for (int32_t row = 0; row < h; ++row) {
        uint32_t* pixels = picture->Pixels().GetRow(row);
        for (int32_t column = 0; column < w; ++column) {
            pixels[column] = ((alpha ? random() & 0xFFu : 0xFFu) << 24) | (random() & 0xFFFFFFu);
        }
    }
    return picture;
}

struct CStageRun {
    std::vector<uint32_t> checksums;
    std::vector<size_t> presentedCounts;
    bool windowMatchedEveryFrame = true;
    bool firstFrameWhole = false;
};

// A scene built in code on a script-less stage: pictures over the white
// root that move, turn, fade and zoom, one hidden, one destroyed and one
// added on the way; sixteen frames of 16 ms.
CStageRun RunStageScene() {
    CStageRun run;
    CRecordingDisplay display(kWidth, kHeight);
    CStageManager manager;
    auto* stage = new CStage(CPath(), CCommand("Main"));
    manager.StartFirstStage(stage);
    CDecor& root = stage->GetRoot();
    std::mt19937 random(604);
    AddShown(root, "back", Noise(random, 20, 15, 200, 150, false, 1));
    CDecorNode* group = AddNode(root, "group", 40, 30);
    auto* sprite = AddShown(*group, "sprite", Noise(random, 0, 0, 48, 36, true, 1));
    auto* glow = AddShown(*group, "glow", Noise(random, 120, 60, 40, 40, true, 2));
    auto* shade = AddShown(root, "shade", Noise(random, 180, 120, 90, 70, true, 4));
    glow->SetOrigin(20, 20);
    glow->GetSamplingSetting()->Set(true);

    CFakeCommand move(kCommandPosition, nullptr, "move", 150, [](CDecor& d, double t) { d.SetPosition(90 * t, 40 * t); });
    CFakeCommand fade(kCommandOpacity, nullptr, "fade", 120, [](CDecor& d, double t) { d.SetOpacity(1 - 0.7 * t); });
    CFakeCommand turn(kCommandRotation, nullptr, "turn", 200, [](CDecor& d, double t) { d.SetAngle(120 * t); });
    CFakeCommand zoom(kCommandZoom, nullptr, "zoom", 100, [](CDecor& d, double t) { d.SetScale(1 + 0.5 * t, 1 + t); });
    sprite->ApplyCommand(move);
    shade->ApplyCommand(fade);
    glow->ApplyCommand(turn);
    group->ApplyCommand(zoom);
    for (int frame = 1; frame <= 16; ++frame) {
        if (frame == 5) shade->SetEntered(false, true);
        if (frame == 7) shade->SetEntered(true, true);
        if (frame == 9) root.DestroyByPath("back");
        if (frame == 11) stage->AttachToRoot("late", Noise(random, 250, 10, 60, 60, true, 1));
        display.RunFrame(*stage, 16);
        if (frame == 1) {
            CIntRect bounds;
            for (const CIntRect& rect : display.presented) bounds = UnionRect(bounds, rect);
            run.firstFrameWhole = bounds == CIntRect{0, 0, kWidth, kHeight};
        }
        run.checksums.push_back(PictureChecksum(display.GetBackImage()));
        run.presentedCounts.push_back(display.presented.size());
        // The window, which saw only the presented rectangles, shows what a
        // full redraw of the tree paints.
        const std::unique_ptr<CImage> full = stage->CaptureScreen();
        if (!SamePixels(display.window, *full) || !SamePixels(display.GetBackImage(), *full)) {
            run.windowMatchedEveryFrame = false;
        }
    }
    manager.Stop();
    return run;
}

// The frames are identical on every pixel path and equal the recorded
// ones; only changed tiles are presented, and a still frame presents none.
TEST(StageFrames, DirtyPresentationMatchesFullRedrawOnEveryPixelPath) {
    const CStageRun plain = RunOnEveryLevel(RunStageScene, &CStageRun::checksums);
    EXPECT_TRUE(plain.windowMatchedEveryFrame);
    EXPECT_TRUE(plain.firstFrameWhole);
    EXPECT_EQ(plain.presentedCounts.back(), 0u); // nothing moves any more
    const std::vector<uint32_t> golden = {
#include "StageGolden.inc"
    };
    ExpectRecordedChecksums(plain.checksums, golden);
}

class StageTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = new CStage(CPath(), CCommand("Main"));
        manager.StartFirstStage(stage);
    }
    void TearDown() override { manager.Stop(); }

    CRecordingDisplay display{kWidth, kHeight};
    CStageManager manager;
    CStage* stage = nullptr;
};

TEST_F(StageTreeTest, AnEmptyStageIsAWhiteRootAndRefreshRedrawsAll) {
    display.RunFrame(*stage, 16);
    const CImage& back = display.GetBackImage();
    EXPECT_EQ(back.GetRow(0)[0], kStageBackground);
    EXPECT_EQ(back.GetRow(kHeight - 1)[kWidth - 1], kStageBackground);
    display.RunFrame(*stage, 16);
    EXPECT_TRUE(display.presented.empty());
    stage->Refresh();
    display.RunFrame(*stage, 16);
    EXPECT_EQ(stage->GetCurrentBounds(), (CIntRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(stage->GetPreviousBounds(), CIntRect());
    EXPECT_EQ(stage->GetRoot().GetVersion(), kStageHostVersion);
    EXPECT_EQ(stage->GetRoot().GetStage(), stage);
}

TEST_F(StageTreeTest, HitTestsStayInsideTheOffScreenPicture) {
    AddShown(stage->GetRoot(), "a", new CTestPicture(10, 10, 0, 50, 40, 0xFF336699u));
    CDecorNode* group = AddNode(stage->GetRoot(), "g", 200, 100);
    AddShown(*group, "b", new CTestPicture(0, 0, 0, 20, 20, 0xFF000000u));
    display.RunFrame(*stage, 16);
    struct CCase {
        double x, y;
        bool hit;
        const char* name;
    };
    const CCase cases[] = {
        {20, 20, true, "a"},        {205.5, 110, true, "g/b"},
        {100, 100, true, ""},       // the white root, which has no name
        {-0.5, 12, true, ""},       // truncates to 0: inside the picture, left of "a"
        {-1, 20, false, ""},        {kWidth, 20, false, ""},   {20, kHeight, false, ""},
        {kWidth - 0.5, 0, true, ""},
    };
    for (const CCase& c : cases) {
        std::string name;
        EXPECT_EQ(stage->HitTestAt(0, name, c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(name, c.name) << c.x << "," << c.y;
    }
}

TEST_F(StageTreeTest, TheNameUnderTheMouseFollowsMovesAndTheWindowUnderTheCursor) {
    CFakeMainWindow window; // client at (100, 50), frame shown at twice its size
    AddShown(stage->GetRoot(), "a", new CTestPicture(10, 10, 0, 50, 40, 0xFF336699u));
    display.RunFrame(*stage, 16);
    window.cursor = {100 + 2 * 30, 50 + 2 * 30};
    stage->PreUpdate();
    EXPECT_EQ(stage->GetMousePosition().x, 30);
    EXPECT_EQ(stage->GetDecorNameAtMouse(false), "a");
    EXPECT_EQ(stage->GetDecorNameAtMouse(true), "a");
    // A move message carries off-screen pixels; the cache is emptied.
    stage->OnMessage(nullptr, WM_MOUSEMOVE, 0, static_cast<LPARAM>((5 << 16) | 300));
    EXPECT_EQ(stage->GetMousePosition().x, 300);
    EXPECT_EQ(stage->GetMouseScreenPosition().x, 100 + 600);
    EXPECT_EQ(stage->GetDecorNameAtMouse(false), "");
    window.underCursor = false;
    stage->PreUpdate();
    EXPECT_EQ(stage->GetDecorNameAtMouse(false), "a");
    EXPECT_EQ(stage->GetDecorNameAtMouse(true), ""); // another window is on top
}

// Where the desktop refuses to move its cursor (the fake window warps
// nothing), a wheel's move leaves a logical pointer: the frames that follow
// hit-test there, not at the desktop's cursor, until a real mouse move
// clears it through the input layer.
TEST_F(StageTreeTest, TheNameUnderTheMouseFollowsTheLogicalPointer) {
    CFakeMainWindow window; // client at (100, 50), frame shown at twice its size
    AddShown(stage->GetRoot(), "a", new CTestPicture(10, 10, 0, 50, 40, 0xFF336699u));
    AddShown(stage->GetRoot(), "b", new CTestPicture(200, 150, 0, 50, 40, 0xFF996633u));
    display.RunFrame(*stage, 16);
    window.cursor = {100 + 2 * 30, 50 + 2 * 30}; // over "a"
    ASSERT_FALSE(SetCursorPosInWindow({220, 160}));
    for (int frame = 0; frame < 3; ++frame) {
        display.RunFrame(*stage, 16);
        stage->PreUpdate();
        EXPECT_EQ(stage->GetMousePosition().x, 220) << frame;
        EXPECT_EQ(stage->GetMouseScreenPosition().x, 100 + 2 * 220) << frame;
        EXPECT_EQ(stage->GetDecorNameAtMouse(false), "b") << frame;
    }
    CMouseHook mouse;
    (void)mouse.HandleMessage(WM_MOUSEMOVE, 0, 0);
    stage->PreUpdate();
    EXPECT_EQ(stage->GetMousePosition().x, 30);
    EXPECT_EQ(stage->GetDecorNameAtMouse(false), "a");
}

// While the logical pointer stands apart from the desktop's cursor the frame
// shows an arrow there: the window then holds the scene with the arrow
// drawn over it, a move of the pointer leaves nothing where it was, and once
// a real mouse move clears it the window is the scene alone again.
TEST_F(StageTreeTest, AnArrowIsDrawnAtTheLogicalPointerAndLeavesNoTrace) {
    CFakeMainWindow window;
    std::mt19937 random(72);
    AddShown(stage->GetRoot(), "back", Noise(random, 0, 0, kWidth, kHeight, false, 1));
    display.RunFrame(*stage, 16);
    CImage scene;
    ASSERT_EQ(scene.CopyFrom(display.window), 0);
    const CIntPoint points[] = {{220, 160}, {5, 7}, {kWidth - 4, kHeight - 3}, {-6, 100}, {150, -10}};
    for (const CIntPoint& point : points) {
        ASSERT_FALSE(SetCursorPosInWindow(point));
        for (int frame = 0; frame < 2; ++frame) {
            display.RunFrame(*stage, 16);
            CImage want;
            ASSERT_EQ(want.CopyFrom(scene), 0);
            DrawSoftwareCursor(want, point);
            EXPECT_TRUE(SamePixels(display.window, want)) << point.x << "," << point.y << " frame " << frame;
        }
    }
    // The tip's own pixel is the rim's black.
    ASSERT_FALSE(SetCursorPosInWindow({100, 80}));
    display.RunFrame(*stage, 16);
    EXPECT_EQ(display.window.GetRow(80)[100], 0xFF000000u);
    EXPECT_NE(display.window.GetRow(80)[100], scene.GetRow(80)[100]);
    CMouseHook mouse;
    (void)mouse.HandleMessage(WM_MOUSEMOVE, 0, 0);
    display.RunFrame(*stage, 16);
    EXPECT_TRUE(SamePixels(display.window, scene));
    // A frame with nothing changed presents nothing, the arrow standing still.
    ASSERT_FALSE(SetCursorPosInWindow({100, 80}));
    display.RunFrame(*stage, 16);
    display.RunFrame(*stage, 16);
    EXPECT_TRUE(display.presented.empty());
    ClearLogicalPointer();
}

// A decor that records the string commands it receives.
class CCommandLog : public CDecorNode {
public:
    explicit CCommandLog(std::vector<std::string>* log) : m_log(log) {}
    void Command(const CCommand& command) override { m_log->push_back(GetName() + " " + command.GetName()); }

private:
    std::vector<std::string>* m_log;
};

TEST_F(StageTreeTest, ButtonsArePushedByPath) {
    std::vector<std::string> log;
    CDecorNode* buttons = AddNode(stage->GetRoot(), "Buttons");
    AddShown(*buttons, "Ok", new CCommandLog(&log));
    AddShown(*buttons, "Cancel", new CCommandLog(&log));
    SendButtonPushByPath(*stage, "Buttons/*");
    SendButtonPushByPath(*stage, "Nothing");
    EXPECT_EQ(log, (std::vector<std::string>{"Cancel ButtonPush", "Ok ButtonPush"}));
}

TEST_F(StageTreeTest, CarriedDecorsGoToTheCalledStageAndComeBack) {
    CDecor& root = stage->GetRoot();
    CDecorNode* system = AddNode(root, "System");
    CDecorNode* menu = AddNode(*system, "Menu");
    AddNode(*menu, "Items");
    stage->AddCarriedDecor("System/Menu", "Menu", true);
    stage->AddCarriedDecor("Nowhere", "Ghost", true);
    auto* called = new CStage(CPath(), CCommand("Main"));
    stage->TakeCarriedDecors();
    EXPECT_EQ(root.FindByPath("System/Menu"), nullptr);
    manager.PushStage(called);
    AddNode(called->GetRoot(), "Menu"); // replaced by the carried decor
    stage->AttachCarriedDecors(*called);
    ASSERT_NE(called->GetRoot().FindByPath("Menu/Items"), nullptr);
    EXPECT_EQ(called->GetRoot().FindByPath("Ghost"), nullptr);
    EXPECT_EQ(called->GetRoot().FindByPath("Menu")->GetStage(), called);
    display.RunFrame(*called, 16);

    called->ReturnToCaller("");
    EXPECT_EQ(manager.GetCurrentStage(), stage);
    ASSERT_NE(root.FindByPath("System/Menu/Items"), nullptr);
    EXPECT_EQ(root.FindByPath("System/Menu")->GetStage(), stage);
    EXPECT_FALSE(root.FindByPath("System/Menu")->IsPaused());
    EXPECT_EQ(stage->GetCarriedDecorCount(), 0u);
}

TEST_F(StageTreeTest, ReplacingAStageKeepsItsCarriedDecors) {
    AddNode(stage->GetRoot(), "Bar");
    stage->AddCarriedDecor("Bar", "Bar", false);
    auto* next = new CStage(CPath(), CCommand("Main"));
    EXPECT_EQ(stage->ReplaceKeepingCarriedDecors(next), 0);
    EXPECT_EQ(manager.GetCurrentStage(), next);
    ASSERT_NE(next->GetRoot().FindByPath("Bar"), nullptr);
    EXPECT_EQ(stage->GetRoot().FindByPath("Bar"), nullptr);
    CStage loose(CPath(), CCommand("Main"));
    EXPECT_EQ(loose.ReplaceKeepingCarriedDecors(new CStage(CPath(), CCommand("Main"))), -1);
}

// A reader's Space or Enter that turned the last page (nothing lit) goes on
// into the stage that replaces the one read: that stage's lit control is not
// pressed by the next press of that key. A stage replacing one that was not
// being read starts without the read-through, and so does one after another
// key.
TEST_F(StageTreeTest, ReplacingAStageKeepsTheReadThrough) {
    const struct {
        const char* what;
        std::vector<int32_t> keys;
        int32_t reading;
    } cases[] = {
        {"a Space turned the page", {32}, 32},
        {"Spaces, then Enter", {32, 32, 13}, 13},
        {"an Enter turned the page", {13, 13}, 13},
        {"Enter, then Down", {13, 40}, 0},
        {"no key", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFocusManager& focus = *stage->GetFocusKeyDispatcher();
        focus.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
        for (int32_t key : c.keys) (void)focus.OnMessage(nullptr, WM_KEY_PRESSED, static_cast<WPARAM>(key), 0);
        auto* next = new CStage(CPath(), CCommand("Main"));
        ASSERT_EQ(stage->ReplaceKeepingCarriedDecors(next), 0);
        EXPECT_EQ(next->GetFocusKeyDispatcher()->GetReadingKey(), c.reading);
        stage = next;
    }
}

TEST_F(StageTreeTest, HostDefaultsAndPassBlocks) {
    CScriptHost& host = *stage;
    EXPECT_EQ(host.GetOwner(), &manager);
    EXPECT_EQ(host.GetFocusKeyDispatcher(), stage->GetFocusKeyDispatcher());
    EXPECT_NE(host.GetControlGroups(), nullptr);
    EXPECT_EQ(host.GetTextHook(), nullptr);
    EXPECT_EQ(host.GetSoundManager(), &GetSoundManager());
    EXPECT_EQ(host.GetTextSpeedFactor(), 1.0);
    EXPECT_EQ(host.GetRootDecor(), &stage->GetRoot());
    const struct {
        uint32_t message;
        bool keyWait, select, extra;
    } clicks[] = {{513, true, true, true}, {516, true, false, false}, {514, false, false, false}};
    for (const auto& c : clicks) {
        EXPECT_EQ(host.IsKeyWaitClick(c.message), c.keyWait) << c.message;
        EXPECT_EQ(host.IsSelectClick(c.message), c.select) << c.message;
        EXPECT_EQ(host.IsExtraClick(c.message), c.extra) << c.message;
    }
    for (int32_t key : {13, 32, 27, 9}) {
        const bool ends = key == 13 || key == 32;
        EXPECT_EQ(host.IsKeyWaitKey(key), ends) << key;
        EXPECT_EQ(host.IsSelectKey(key), ends) << key;
        EXPECT_EQ(host.IsExtraKey(key), ends) << key;
    }
    CPassBlockRecord record{CPath("Scene\\Main.txt"), 100, "Main", 3};
    host.BeginPassBlock(record);
    EXPECT_TRUE(stage->IsInPassBlock());
    EXPECT_EQ(stage->GetPassBlock().block, 3);
    EXPECT_EQ(stage->GetPassBlock().function, "Main");
    host.EndPassBlock(CPassBlockRecord());
    EXPECT_FALSE(stage->IsInPassBlock());
    EXPECT_EQ(stage->GetPassBlock().block, 3); // the record stays for reading
}

// Listeners added through the host hear the stage's messages after the
// mouse cache, and stop hearing them when removed.
TEST_F(StageTreeTest, ListenersHearTheStagesMessages) {
    struct CCounter : CWindowListener {
        int32_t OnMessage(CPlatformWindow*, UINT message, WPARAM, LPARAM) override {
            heard.push_back(message);
            return 0;
        }
        std::vector<UINT> heard;
    } counter;
    stage->AddListener(&counter, 5);
    stage->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    stage->RemoveListener(&counter);
    stage->OnMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(counter.heard, (std::vector<UINT>{WM_LBUTTONDOWN}));
}

// A 3-D node as the built-ins see it: where its stage last projected it.
class CProjectedNode : public CDecorNode {
public:
    bool Is3D() const override { return true; }
    CRealPoint GetProjectedPoint() const override { return {40, 30}; }
};

class StageBuiltinsTest : public StageTreeTest {
protected:
    void SetUp() override {
        StageTreeTest::SetUp();
        CDecor& root = stage->GetRoot();
        a = AddShown(root, "a", new CTestPicture(10, 20, 0, 30, 40, 0xFF808080u));
        a->SetOpacity(0.5);
        CDecorNode* group = AddNode(root, "g", 100, 50);
        AddShown(*group, "s", new CTestPicture(5, 6, 0, 8, 9, 0xFF808080u));
        CDecorNode* solid = AddShown(root, "p", new CProjectedNode());
        solid->SetPosition(10, 10);
        solid->SetScale(2, 2);
    }
    CVariant Call(const std::string& name, const std::string& path) {
        const CModuleFunction* function = RegisterEngineBuiltins().Find(name);
        EXPECT_NE(function, nullptr) << name;
        CVariant result;
        if (function) function->Call(result, *stage, &stage->GetRoot(), {MakeStringVariant(path)});
        return result;
    }
    // The box of a call that stops, or "ok".
    std::string Fault(const std::string& name, const std::string& path) {
        CMessageBoxScript boxes;
        try {
            Call(name, path);
        } catch (const CException_Abort&) {
        }
        return boxes.TakeCodes();
    }

    CTestPicture* a = nullptr;
};

TEST_F(StageBuiltinsTest, DecorQueriesByPathFromTheRoot) {
    const struct {
        const char* name;
        const char* path;
        const char* text; // the value's text form
    } cases[] = {
        {"IsExistDecor", "a", "true"},        {"IsExistDecor", "g/*", "true"},   {"IsExistDecor", "zz", "false"},
        {"GetDecorX", "a", "10.0"},            {"GetDecorY", "g/s", "6.0"},       {"GetDecorX", "zz", "0.0"},
        {"GetDecorW", "a", "30"},              {"GetDecorH", "g/s", "9"},         {"GetDecorW", "zz", "0"},
        {"GetDecorGlobalX", "g/s", "105.0"},   {"GetDecorGlobalY", "g/s", "56.0"}, {"GetDecorOpaque", "a", "50.0%"},
        {"GetDecorOpaque", "zz", "0.0%"},      {"GetDecorFullName", "g/s", "\"g/s\""},
        {"GetDecorFullName", "zz", "\"\""},    {"GetRestActionTime", "a", "0"},
        {"Get3DDecor2DX", "p", "40.0"},        {"Get3DDecor2DY", "p", "30.0"},
        {"Get3DDecor2DXLocal", "p", "15.0"},   {"Get3DDecor2DYLocal", "p", "10.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.name, c.path).ToText(), c.text) << c.name << " " << c.path;

    const CVariant decor = Call("GetDecor", "g/s");
    ASSERT_NE(decor.GetDecor(), nullptr);
    EXPECT_EQ(decor.GetDecor()->GetFullName(), "g/s");
    const CVariant all = Call("GetDecorVector", "*");
    ASSERT_NE(all.GetVector(), nullptr);
    EXPECT_EQ(all.GetVector()->GetCount(), 3); // one per child of the context
    EXPECT_TRUE(CTypeInfo::IsSame(all.GetType(), CTypeInfo::MakeContainerType(kTypeVector, kTypeDecor)));
    EXPECT_EQ(Call("GetDecorVector", "zz").GetVector()->GetCount(), 0);

    CFakeCommand move(kCommandPosition, nullptr, "move", 300, nullptr);
    a->ApplyCommand(move);
    EXPECT_EQ(Call("GetRestActionTime", "a").GetInt(), 300);
    display.RunFrame(*stage, 100);
    EXPECT_EQ(Call("GetRestActionTime", "*").GetInt(), 200);
}

TEST_F(StageBuiltinsTest, MissingDecorsAndFlatDecorsStop) {
    const struct {
        const char* name;
        const char* path;
        const char* box;
    } cases[] = {
        {"GetDecorGlobalX", "zz", "20594-187"},   {"GetDecorGlobalY", "zz", "20594-210"},
        {"GetDecor", "zz", "20594-843"},          {"Get3DDecor2DX", "zz", "20594-995"},
        {"Get3DDecor2DX", "a", "20594-997"},      {"Get3DDecor2DY", "zz", "20594-1021"},
        {"Get3DDecor2DY", "a", "20594-1023"},     {"Get3DDecor2DXLocal", "zz", "20594-1047"},
        {"Get3DDecor2DXLocal", "a", "20594-1049"}, {"Get3DDecor2DYLocal", "zz", "20594-1080"},
        {"Get3DDecor2DYLocal", "a", "20594-1082"}, {"GetDecorX", "zz", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fault(c.name, c.path), c.box) << c.name << " " << c.path;
}

} // namespace
