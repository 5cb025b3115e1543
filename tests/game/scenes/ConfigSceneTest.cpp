#include "SceneFixture.h"

#include "core/ArchiveReader.h"
#include "core/EngineMessages.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CConfigScene.h"
#include "game/scenes/CSaveLoadScene.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CProgramTable.h"
#include "widget/CDecorSlider.h"

#include <algorithm>

namespace {

Lines g_configTrace;
void RecordConfigTrace(const std::string& line) { g_configTrace.push_back(line); }

// The configuration's script; the voice menu has a slider when asked.
std::string ConfigScript(bool slider) {
    std::string text = "method Main() { Trace(text = \"Main\"); }\n"
                       "method BeginVoiceMenu() {\n"
                       "    Trace(text = \"BeginVoiceMenu\");\n"
                       "    CreateNode(name = \"VoiceDetailMenu\");\n"
                       "    CreateNode(name = \"VoiceDetailMenu/Control\");\n";
    if (slider) {
        text += "    CreateSlider(name = \"VoiceDetailMenu/Control/Slider\", min = "
                "0, max = 10, init = 5, pitch = 1,"
                " page = 2, length = 100);\n";
    }
    text += "}\n";
    for (const char* name :
         {"Enter", "Exit", "EndVoiceMenu", "InitializeDialog", "InitializeYes", "InitializeNo", "InitializeInstant"}) {
        text += std::string("method ") + name + "() { Trace(text = \"" + name + "\"); }\n";
    }
    return text;
}

// The scene the screens are called over: it records what came back and
// runs its system menu's returns.
class CMenuCaller : public CGameScene {
public:
    CMenuCaller() : CGameScene(CPath("ZELSysMain\\Script\\Caller.txt"), CCommand("Main")) {}
    void OnChildResult(const std::string& result) override { results.push_back(result); }
    Lines results;
};

// A main window that records what is posted to it.
class CPostRecorder : public CActiveWindow {
public:
    void PostMessage(uint32_t message, uintptr_t, intptr_t) override { posted.push_back(message); }
    std::vector<uint32_t> posted;
};

int g_backLogCalls = 0;
int g_backLogCaptureWidth = -1;
CStage* RecordBackLog(CGameScene&, std::unique_ptr<CImage> capture) {
    ++g_backLogCalls;
    g_backLogCaptureWidth = capture ? capture->GetWidth() : -1;
    return nullptr;
}

class ConfigSceneTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        SetSceneTraceSink(RecordConfigTrace);
        SetMainWindowLink(&window);
        g_configTrace.clear();
    }
    void TearDown() override {
        manager.Stop();
        SharedCachePurge();
        SetBackLogSceneFactory(nullptr);
        SetMainWindowLink(nullptr);
        SetSceneTraceSink(nullptr);
        GameSceneTest::TearDown();
    }
    // The caller's script, the configuration's and a save screen's, packed.
    void WriteScripts(bool slider) {
        SharedCachePurge();
        ForgetArchives();
        WriteNative("ZELSysMain\\Script\\Config.txt", WithCrLf(ConfigScript(slider)));
        WriteNative("ZELSysMain\\Script\\Caller.txt",
                    WithCrLf("method Main() { }\n"
                             "method Action_System_SaveEnd() { Trace(text = \"SaveEnd\"); }\n"
                             "method Action_System_BackLogEnd() { Trace(text = \"BackLogEnd\"); "
                             "}\n"
                             "method Action_System_ConfigEnd() { Trace(text = \"ConfigEnd\"); "
                             "}\n"));
        WriteNative("ZELSysMain\\Script\\SaveLoad.txt", WithCrLf("function int GetSetting_MatrixSize() { return 1; }\n"
                                                                 "function int GetSetting_PlayPageNum() { return 1; }\n"
                                                                 "method Action_Start(bool $IsSave) { CreateNode(name "
                                                                 "= \"Data\"); }\n"));
        std::string error;
        EXPECT_TRUE(PackFolder(Native("ZELSysMain/Script").string(), error)) << error;
    }
    CConfigScene* Open(bool slider) {
        WriteScripts(slider);
        caller = new CMenuCaller();
        manager.StartFirstStage(caller);
        auto* scene = new CConfigScene(nullptr);
        caller->PushScene(scene);
        StepFrames(1);
        return scene;
    }
    void Order(CConfigScene& scene, const char* name) {
        scene.ExecuteSystemOrder(CCommand(name));
        StepFrames(1);
    }
    static WPARAM Wheel(int delta) { return static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16; }
    Lines TakeSent() {
        Lines sent;
        for (const std::string& line : g_configTrace) {
            const size_t at = line.find(" send ");
            if (at != std::string::npos) sent.push_back(line.substr(at + 6));
        }
        g_configTrace.clear();
        return sent;
    }
    bool Traced(const std::string& line) {
        return std::find(sink.lines.begin(), sink.lines.end(), line) != sink.lines.end();
    }

    CPostRecorder window;
    CMenuCaller* caller = nullptr;
};

// Initialising with and without its caution; the voice menu pushed and
// popped; leaving returns nothing to the caller.
TEST_F(ConfigSceneTest, ModesAndTheInitializationCaution) {
    data.user.config.IsCautionInitialize = false;
    CConfigScene* scene = Open(false);
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kMain);
    EXPECT_TRUE(scene->GetRoot().FindByPath("OldVision"));
    Order(*scene, "Initialize");
    EXPECT_TRUE(Traced("InitializeInstant"));
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kMain);
    data.user.config.IsCautionInitialize = true;
    Order(*scene, "Initialize");
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kInitializeCaution);
    Order(*scene, "Exit"); // not an order of the caution
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kInitializeCaution);
    Order(*scene, "No");
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kMain);
    Order(*scene, "Initialize");
    Order(*scene, "Yes");
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kMain);
    Order(*scene, "VoiceMenu");
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kVoiceMenu);
    Order(*scene, "Exit");
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kMain);
    EXPECT_EQ(sink.lines, (Lines{"Main", "Enter", "InitializeInstant", "InitializeDialog", "InitializeNo",
                                 "InitializeDialog", "InitializeYes", "BeginVoiceMenu", "EndVoiceMenu"}));
    Order(*scene, "Exit");
    StepFrames(1);
    EXPECT_EQ(caller->results, (Lines{""}));
    EXPECT_EQ(manager.GetCurrentStage(), caller);
}

// The shortcuts of each mode: the main page goes back by "ButtonPush" to
// "Exit" (a wheel away does nothing), the caution by its "No"; the voice
// menu presses by "ButtonDown" and lifts by "ButtonUp".
TEST_F(ConfigSceneTest, ShortcutsByMode) {
    data.user.config.IsCautionInitialize = true;
    CConfigScene* scene = Open(false);
    g_configTrace.clear();
    const struct {
        UINT message;
        WPARAM wParam;
        const char* sent; // "" for none
    } kMain[] = {
        {WM_RBUTTONDOWN, 0, "Exit @ButtonPush()"},
        {WM_MOUSEWHEEL, Wheel(-120), "Exit @ButtonPush()"},
        {WM_MOUSEWHEEL, Wheel(120), ""},
        {WM_KEY_PRESSED, 0x0D, "Exit @ButtonPush()"},
        {WM_KEY_REPEATED, 0x21, "Exit @ButtonPush()"},
        {WM_KEY_PRESSED, 0x7B, "Exit @ButtonPush()"},
        {WM_KEY_PRESSED, 0x41, ""},
        {WM_LBUTTONDOWN, 0, ""},
    };
    for (const auto& c : kMain) {
        PostToCurrent(c.message, c.wParam);
        const Lines sent = TakeSent();
        EXPECT_EQ(sent, *c.sent ? Lines{c.sent} : Lines{}) << c.message << " " << c.wParam;
    }
    Order(*scene, "Initialize");
    g_configTrace.clear();
    PostToCurrent(WM_LBUTTONDOWN, 0, 0); // nowhere near the caution
    PostToCurrent(WM_KEY_PRESSED, 0x1B);
    EXPECT_EQ(TakeSent(), (Lines{"Caution/Back/No @ButtonPush()", "Caution/Back/No @ButtonPush()"}));
    Order(*scene, "No");

    // The voice menu without a slider: one page, so the steps down and the
    // slider keys do nothing, while the steps up still press.
    Order(*scene, "VoiceMenu");
    g_configTrace.clear();
    const struct {
        UINT message;
        WPARAM wParam;
        const char* sent;
    } kVoice[] = {
        {WM_RBUTTONDOWN, 0, "VoiceDetailMenu/Exit @ButtonDown()"},
        {WM_KEY_PRESSED, 0x08, "VoiceDetailMenu/Exit @ButtonDown()"},
        {WM_KEY_PRESSED, 0x21, "VoiceDetailMenu/Control/PageBefore @ButtonDown()"},
        {WM_KEY_RELEASED, 0x21, "VoiceDetailMenu/Control/PageBefore @ButtonUp()"},
        {WM_KEY_REPEATED, 0x26, "VoiceDetailMenu/Control/Before @ButtonDown()"},
        {WM_KEY_PRESSED, 0x22, ""},
        {WM_KEY_PRESSED, 0x28, ""},
        {WM_KEY_PRESSED, 0x23, ""},
        {WM_KEY_PRESSED, 0x25, ""},
        {WM_KEY_PRESSED, 0x0D, "VoiceDetailMenu/Exit @ButtonDown()"}, // no control holds the focus
        {WM_LBUTTONDOWN, 0, "VoiceDetailMenu/Exit @ButtonPush()"},    // outside the menu
    };
    for (const auto& c : kVoice) {
        PostToCurrent(c.message, c.wParam);
        const Lines sent = TakeSent();
        EXPECT_EQ(sent, *c.sent ? Lines{c.sent} : Lines{}) << c.message << " " << c.wParam;
    }
    EXPECT_EQ(scene->GetCurrentMode(), CConfigScene::kVoiceMenu);
}

// With a slider the wheel moves it by notches, End and Home set its ends,
// and the steps down press their buttons.
TEST_F(ConfigSceneTest, TheVoiceMenuSlider) {
    CConfigScene* scene = Open(true);
    Order(*scene, "VoiceMenu");
    auto* slider = dynamic_cast<CDecorSlider*>(scene->GetRoot().FindByPath("VoiceDetailMenu/Control/Slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 5);
    PostToCurrent(WM_MOUSEWHEEL, Wheel(240));
    EXPECT_EQ(slider->GetValue(), 3);
    PostToCurrent(WM_KEY_PRESSED, 0x23);
    EXPECT_EQ(slider->GetValue(), 10);
    PostToCurrent(WM_KEY_PRESSED, 0x24);
    EXPECT_EQ(slider->GetValue(), 0);
    g_configTrace.clear();
    PostToCurrent(WM_KEY_PRESSED, 0x22);
    PostToCurrent(WM_KEY_PRESSED, 0x28);
    EXPECT_EQ(TakeSent(),
              (Lines{"VoiceDetailMenu/Control/PageNext @ButtonDown()", "VoiceDetailMenu/Control/Next @ButtonDown()"}));
}

// The system menu's actions: the save screen gets a thumbnail without the
// menu and a background with it; the backlog goes through its factory;
// the returns pop the caller's menu mode; the exit posts the close.
TEST_F(ConfigSceneTest, SystemMenuActions) {
    WriteScripts(false);
    caller = new CMenuCaller();
    manager.StartFirstStage(caller);
    caller->GetRoot().AddChild("Field", new CDecorColor(0, 0, 0, 1280, 720, 0xFF0000FFu, 1));
    caller->GetRoot().FindByPath("Field")->Activate();
    caller->GetRoot().FindByPath("Field")->Show();
    auto* menu = new CDecorColor(0, 0, 10, 1280, 720, 0xFFFF0000u, 1);
    caller->GetRoot().AddChild("SystemMenu", menu);
    menu->Activate();
    menu->Show();
    menu->SetOpacity(0.5);
    OpenSaveScreen(*caller);
    EXPECT_DOUBLE_EQ(menu->GetOpacity(), 0.5);
    const CImage& thumbnail = data.user.current.thumbnail;
    ASSERT_EQ(thumbnail.GetWidth(), 132);
    const uint32_t thumbPixel = const_cast<CImage&>(thumbnail).GetRow(38)[66];
    auto* screen = dynamic_cast<CSaveLoadScene*>(manager.GetCurrentStage());
    ASSERT_NE(screen, nullptr);
    auto* back = dynamic_cast<CDecorImage*>(screen->GetRoot().FindByPath("OldVision"));
    ASSERT_NE(back, nullptr);
    CImage* picture = back->GetPicture();
    ASSERT_NE(picture, nullptr);
    if (picture->GetWidth() > 0) {
        // The menu's half-covered red shows behind the screen, not in the
        // thumbnail.
        EXPECT_NE(picture->GetRow(360)[640], thumbPixel);
    }
    EXPECT_EQ(thumbPixel & 0x00FF0000u, 0u) << std::hex << thumbPixel;
    screen->ExecuteSystemOrder(CCommand("Exit"));
    StepFrames(2);
    ASSERT_EQ(manager.GetCurrentStage(), caller);
    EXPECT_EQ(caller->results, (Lines{""}));

    // Without a factory the backlog does not open; with one it gets a
    // capture of the screen.
    OpenBackLog(*caller);
    EXPECT_EQ(g_backLogCalls, 0);
    SetBackLogSceneFactory(RecordBackLog);
    OpenBackLog(*caller);
    EXPECT_EQ(g_backLogCalls, 1);
    EXPECT_GE(g_backLogCaptureWidth, 0);

    caller->SetStartMode(150);
    for (void (*back)(CGameScene&) : {ReturnFromSave, ReturnFromBackLog, ReturnFromConfig}) {
        caller->PushModeNow(151);
        back(*caller);
        StepFrames(1);
        EXPECT_EQ(caller->GetCurrentMode(), 150);
    }
    EXPECT_EQ(sink.lines, (Lines{"SaveEnd", "BackLogEnd", "ConfigEnd"}));

    ExitGame(*caller);
    EXPECT_EQ(window.posted, (std::vector<uint32_t>{WM_CLOSE}));
}

} // namespace
