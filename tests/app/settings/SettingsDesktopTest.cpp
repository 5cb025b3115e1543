// 詳細設定 in the program's window on the dummy desktop, driven by the
// desktop's own key and mouse events (pushed into SDL's queue, so the
// window layer translates them as it does a user's): pages by Ctrl+Tab and
// by a click on a head, a track bar dragged and stepped, a combo, a spin,
// checks. After 適用 the three files hold what the live records say and the
// engine runs with them; after キャンセル no byte changed.
#include "support/AppTestSupport.h"
#include "app/CApplication.h"
#include "app/CEngine.h"
#include "app/CMainWindow.h"
#include "app/SettingsCommand.h"
#include "app/settings/CSettingsDialog.h"
#include "core/CFrameTimer.h"
#include "core/CPath.h"
#include "core/CSystemConfig.h"
#include "core/TempFolder.h"
#include "engine/UserFolders.h"
#include "platform/PlatformWindow.h"
#include "sound/script/CSoundManager.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/widgets/WidgetDialogs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int32_t kVkReturn = 0x0D, kVkEscape = 0x1B, kVkControl = 0x11, kVkTab = 0x09, kVkDown = 0x28,
                  kVkLeft = 0x25;
constexpr int32_t kBasicPage = 1, kExtraPage = 3, kSystemPage = 5;
constexpr int32_t kFrameWidth = 1280, kFrameHeight = 720;

// The dialog's layout as its pages build it, to aim the mouse.
class CLayout {
public:
    CLayout() : m_model("", CSettingsDialogBase::kWidth, CSettingsDialogBase::kHeight) {
        CSettingsDialog dialog;
        dialog.Prepare(m_model, GetSystemConfig());
    }
    CIntRect Rect(int32_t panel, int32_t id) const {
        const std::vector<CDialogItem>& items = m_model.GetItems(panel);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) return ItemRect(m_model, {panel, static_cast<int32_t>(i)});
        }
        ADD_FAILURE() << "no control " << id << " on " << panel;
        return {};
    }
    CIntRect Head(int32_t tab) const {
        const CDialogItem& tabs = *m_model.Find(0, CSettingsDialogBase::kTabId);
        return TabHeadRect(tabs.rect, tabs, tab);
    }

private:
    CDialogModel m_model;
};

// Events for the main window, as the desktop sends them.
class CDesktop {
public:
    CDesktop(const CPlatformWindow& window, int32_t menuBar) : m_window(window), m_menuBar(menuBar) {}
    void Key(int32_t key) {
        EXPECT_TRUE(PushDesktopKey(m_window, key, true));
        EXPECT_TRUE(PushDesktopKey(m_window, key, false));
    }
    void CtrlTab() {
        EXPECT_TRUE(PushDesktopKey(m_window, kVkControl, true));
        Key(kVkTab);
        EXPECT_TRUE(PushDesktopKey(m_window, kVkControl, false));
    }
    // Dialog body pixels to the window's client pixels: the dialog lies
    // centred over the frame, below the menu bar.
    int32_t X(int32_t x) const { return (kFrameWidth - CSettingsDialogBase::kWidth) / 2 + x; }
    int32_t Y(int32_t y) const {
        const int32_t height = CSettingsDialogBase::kHeight + DialogMetrics::kCaptionHeight;
        return m_menuBar + (kFrameHeight - height) / 2 + DialogMetrics::kCaptionHeight + y;
    }
    void Click(int32_t x, int32_t y) {
        EXPECT_TRUE(PushDesktopMouseMove(m_window, X(x), Y(y)));
        EXPECT_TRUE(PushDesktopMouseButton(m_window, X(x), Y(y), true));
        EXPECT_TRUE(PushDesktopMouseButton(m_window, X(x), Y(y), false));
    }
    void Click(const CIntRect& r) { Click((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
        EXPECT_TRUE(PushDesktopMouseMove(m_window, X(fromX), Y(fromY)));
        EXPECT_TRUE(PushDesktopMouseButton(m_window, X(fromX), Y(fromY), true));
        for (int32_t step = 1; step <= 4; ++step) {
            EXPECT_TRUE(PushDesktopMouseMove(m_window, X(fromX + (toX - fromX) * step / 4),
                                             Y(fromY + (toY - fromY) * step / 4)));
        }
        EXPECT_TRUE(PushDesktopMouseButton(m_window, X(toX), Y(toY), false));
    }

private:
    const CPlatformWindow& m_window;
    int32_t m_menuBar;
};

// The centre of a track bar's thumb at a position.
int32_t ThumbX(const CIntRect& r, int32_t position, int32_t max) {
    const int32_t length = r.right - r.left - 4 - DialogMetrics::kThumbWidth;
    return r.left + 2 + position * length / max + DialogMetrics::kThumbWidth / 2;
}

class SettingsOnTheDesktop : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ASSERT_TRUE(SetSdlDummyDesktop(true));
        m_saved = GetSystemConfig().settings;
        m_factory = SetDialogViewFactory(nullptr);
        InstallWidgetDialogs();
    }
    void TearDown() override {
        (void)SetDialogViewFactory(m_factory);
        (void)SetDialogRunner(&RunDrawnDialog);
        GetSystemConfig().settings = m_saved;
        ResetGameSettingsLink();
        ResetFolderRegistry();
        SetSdlDummyDesktop(false);
        CTempFolderTest::TearDown();
    }
    // Runs the settings command inside the engine's frame loop, with the
    // events `drive` pushes once the loop is under way; then the loop ends.
    void RunInFrameLoop(const std::function<void(CDesktop&)>& drive, const std::function<void(CEngine&)>& check) {
        CTestApplication app;
        app.loop = [&](CTestApplication& self) {
            CEngine engine;
            engine.Initialize();
            // The sound groups follow the configuration's messages.
            GetSoundManager().Initialize();
            ResetFolderRegistry();
            ResetGameSettingsLink();
            SetFolderEntry(1, FolderKind::kCustom, Base() + "save\\");
            SetFolderEntry(2, FolderKind::kCustom, Base() + "save\\");
            ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
            std::vector<std::string> log;
            auto* stage = new CLogStage("S", log);
            bool ran = false;
            stage->onUpdate = [&] {
                if (ran) return;
                ran = true;
                CDesktop desktop(*self.GetMainWindow().GetHandle(), self.GetMainWindow().GetMenuBarHeight());
                drive(desktop);
                result = ShowGameSettingsDialog();
                PostPlatformMessage(self.GetMainWindow().GetHandle(), WM_CLOSE, kCloseWithoutAsking, 0);
            };
            engine.GetStageManager().StartFirstStage(stage);
            StoreWindowPlacement();
            before = GetSystemConfig().settings;
            engine.MainLoop();
            EXPECT_TRUE(ran);
            check(engine);
            GetSoundManager().Shutdown();
            engine.Shutdown();
        };
        EXPECT_EQ(app.Run(), 0);
    }
    CSystemSettings m_saved;
    CSystemSettings before;
    DialogViewFactory m_factory = nullptr;
    bool result = false;
};

// Every page the user goes through, by keys and mouse.
void Drive(CDesktop& d, const CLayout& layout) {
    d.Click(layout.Head(0)); // 基本設定
    // The master volume's thumb dragged past the end, then three steps back.
    const CIntRect master = layout.Rect(kBasicPage, 1240);
    const int32_t y = master.top + 8;
    d.Drag(ThumbX(master, GetSystemConfig().settings.MasterVolume, 100), y, master.right + 80, y);
    for (int i = 0; i < 3; ++i) d.Key(kVkLeft);
    // The music switched off; a click right of the sound effects' thumb
    // pages their volume up by ten.
    const CIntRect music = layout.Rect(kBasicPage, 1524);
    d.Click(music.left + 6, (music.top + music.bottom) / 2);
    const CIntRect effects = layout.Rect(kBasicPage, 1227);
    d.Click(ThumbX(effects, GetSystemConfig().settings.SEVolume, 100) + 24, effects.top + 8);
    // The screen mode's list opened by a click, its last item taken.
    d.Click(layout.Rect(kBasicPage, 1232));
    d.Key(kVkDown);
    d.Key(kVkDown);
    d.Key(kVkReturn);
    d.CtrlTab();
    d.CtrlTab(); // 拡張設定
    // A click left of the base rate's thumb pages it down one step.
    const CIntRect fps = layout.Rect(kExtraPage, 1239);
    d.Click(fps.left + 6, fps.top + 8);
    const CIntRect rim = layout.Rect(kExtraPage, 1273);
    d.Click(rim.left + 6, (rim.top + rim.bottom) / 2);
    d.Click(layout.Head(4)); // システム設定
    const CIntRect spin = layout.Rect(kSystemPage, 1290);
    d.Click((spin.left + spin.right) / 2, spin.top + 3);
    d.Click((spin.left + spin.right) / 2, spin.top + 3);
    const CIntRect diagnosis = layout.Rect(kSystemPage, 1013);
    d.Click(diagnosis.left + 6, (diagnosis.top + diagnosis.bottom) / 2);
}

} // namespace

TEST_F(SettingsOnTheDesktop, ApplyWritesWhatTheDialogShowsAndTheEngineTakesIt) {
    GetSystemConfig().settings.BaseFPS = 60;
    GetSystemConfig().settings.MasterVolume = 40;
    GetSystemConfig().settings.SEVolume = 60;
    GetSystemConfig().settings.IsPlayBGM = true;
    GetSystemConfig().settings.ScreenMode = 1;
    GetSystemConfig().settings.IsLockWindowSize = false;
    const CLayout layout;
    RunInFrameLoop(
        [&](CDesktop& d) {
            Drive(d, layout);
            d.Key(kVkReturn); // 適用
        },
        [&](CEngine&) {
            EXPECT_TRUE(result);
            const CSystemSettings& live = GetSystemConfig().settings;
            CSystemSettings expected = before;
            expected.MasterVolume = 97;
            expected.ScreenMode = 5;
            expected.BaseFPS = 55;
            expected.Width = before.Width + 2;
            expected.IsDiagnosis = !before.IsDiagnosis;
            expected.IsPlayBGM = false;
            expected.SEVolume = 70;
            expected.FullMode = live.FullMode; // the mode switch keeps its own
            EXPECT_EQ(CSystemConfig::FormatText(live), CSystemConfig::FormatText(expected));
            // The files say what the live records say, byte for byte.
            EXPECT_EQ(ReadNative("save/Config.ini"), CSystemConfig::FormatText(live));
            const CGameSettingsLink link = GetGameSettingsLink();
            EXPECT_TRUE(link.config->IsMessageRim);
            EXPECT_EQ(ReadNative("save/ZELConfig.ini"), FormatConfigIni(*link.config));
            const std::vector<uint8_t> keys = BuildKeyMapFile(*link.keyMap);
            EXPECT_EQ(ReadNative("save/ZELKeyMap.dat"), std::string(keys.begin(), keys.end()));
            // The engine runs with them: the frame rate, the master volume,
            // the virtual full screen.
            EXPECT_EQ(GetFrameTimer().GetFps(), 55u);
            EXPECT_DOUBLE_EQ(GetSoundManager().GetRoot().GetOwnVolume(), 0.97);
            EXPECT_DOUBLE_EQ(GetSoundManager().GetGroup(2)->GetOwnVolume(), 0.70);
            EXPECT_TRUE(GetSoundManager().GetGroup(3)->IsMuted());
            EXPECT_FALSE(GetSoundManager().GetGroup(2)->IsMuted());
            EXPECT_EQ(GetMainWindow()->GetScreenMode(), WindowScreenMode::kVirtual);
            // The window's own size, for when it is a window again.
            EXPECT_EQ(GetMainWindow()->GetParams().clientWidth, expected.Width);
        });
}

TEST_F(SettingsOnTheDesktop, CancelChangesNoByte) {
    WriteNative("save/Config.ini", "old bytes");
    WriteNative("save/ZELConfig.ini", "MessageSpeed = 2.00\r\n");
    WriteNative("save/ZELKeyMap.dat", std::string(136, '\1'));
    GetSystemConfig().settings.BaseFPS = 60;
    const CLayout layout;
    RunInFrameLoop(
        [&](CDesktop& d) {
            Drive(d, layout);
            d.Key(kVkEscape); // キャンセル
        },
        [&](CEngine&) {
            EXPECT_FALSE(result);
            EXPECT_EQ(ReadNative("save/Config.ini"), "old bytes");
            EXPECT_EQ(ReadNative("save/ZELConfig.ini"), "MessageSpeed = 2.00\r\n");
            EXPECT_EQ(ReadNative("save/ZELKeyMap.dat"), std::string(136, '\1'));
            EXPECT_EQ(CSystemConfig::FormatText(GetSystemConfig().settings), CSystemConfig::FormatText(before));
            EXPECT_EQ(GetFrameTimer().GetFps(), 60u);
        });
}
