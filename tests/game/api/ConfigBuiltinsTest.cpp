// The configuration and play-statistics built-ins over a run's per-user
// objects: the values scripts read and set, the ranges the setters keep,
// the configuration-changed messages they send, and the play-time counts.
#include "GameApiFixture.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/Timing.h"
#include "game/api/UserDataStore.h"

#include <utility>

namespace {

// Records the configuration-changed messages as "wParam:lParam".
class CConfigMessages : public CMainWindowLink {
public:
    bool IsActive() const override { return true; }
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == WM_CONFIG_CHANGED) sent.push_back(std::to_string(wParam) + ":" + std::to_string(lParam));
        return 0;
    }
    void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == WM_CONFIG_CHANGED) sent.push_back("post " + std::to_string(wParam) + ":" + std::to_string(lParam));
    }
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override {
        sx = sy = 1;
        ox = oy = 0;
    }
    CIntPoint ScreenToClient(CIntPoint p) const override { return p; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return p; }
    CIntPoint GetCursorPos() const override { return {}; }
    CIntRect GetWindowRect() const override { return {}; }

    std::vector<std::string> Take() { return std::exchange(sent, {}); }
    std::vector<std::string> sent;
};

uint32_t g_now = 0;

class ConfigBuiltinsTest : public CGameApiTest {
protected:
    void SetUp() override {
        CGameApiTest::SetUp();
        SetClockHooks([] { return g_now; }, nullptr);
        m_savedSystem = GetSystemConfig().settings;
        SetUserData(&m_user);
        SetMainWindowLink(&m_messages);
    }
    void TearDown() override {
        SetMainWindowLink(nullptr);
        SetUserData(nullptr);
        GetSystemConfig().settings = m_savedSystem;
        CGameApiTest::TearDown();
    }
    CUserData m_user;
    CConfigMessages m_messages;
    CSystemSettings m_savedSystem;
};

TEST_F(ConfigBuiltinsTest, SpeedsSwitchesAndNumbers) {
    Run({
        {"GetConfig_MessageSpeed()", "float 1.000000"},
        {"SetConfig_MessageSpeed(0.05)", "void"},
        {"GetConfig_MessageSpeed()", "float 0.100000"},
        {"SetConfig_ActionSpeed(12.0)", "void"},
        {"GetConfig_ActionSpeed()", "float 10.000000"},
        {"SetConfig_AutoWait(0.25)", "void"},
        {"GetConfig_AutoWait()", "float 0.250000"},
        {"SetConfig_BattleSpeed(-1.0)", "void"},
        {"GetConfig_BattleSpeed()", "float 0.000000"},
        {"GetConfig_SystemEffect()", "true"},
        {"SetConfig_SystemEffect(false)", "void"},
        {"GetConfig_SystemEffect()", "false"},
        {"SetConfig_ADVEffect(false)", "void"},
        {"SetConfig_PageWait(true)", "void"},
        {"SetConfig_AutoSkip(true)", "void"},
        {"SetConfig_FullSkip(true)", "void"},
        {"SetConfig_ShortSkipAll(true)", "void"},
        {"SetConfig_VoiceContinue(true)", "void"},
        {"SetConfig_HideControl(false)", "void"},
        {"SetConfig_HideArrow(true)", "void"},
        {"SetConfig_SimpleControl(true)", "void"},
        {"SetConfig_MissionAuto(true)", "void"},
        {"GetConfig_MissionAuto()", "true"},
        {"SetConfig_MissionCheck(false)", "void"},
        {"SetConfig_BattleDetail(false)", "void"},
        {"GetConfig_BattleDetail()", "false"},
        {"SetConfig_VoicePlay(7)", "void"}, // stored unchecked
        {"GetConfig_VoicePlay()", "7"},
        {"SetConfig_VoiceWait(-2)", "void"},
        {"GetConfig_VoiceWait()", "-2"},
        {"GetConfig_WindowOpaque()", "percent 100.000000"},
    });
    const CGameConfig& config = m_user.config;
    EXPECT_FALSE(config.IsADVEffect);
    EXPECT_TRUE(config.IsPageWait && config.IsAutoSkip && config.IsFullSkip && config.IsShortSkipAll &&
                config.IsVoiceContinue && config.IsHideArrow && config.IsSimpleControl && config.missionAuto);
    EXPECT_FALSE(config.IsHideControl || config.IsMissionCheck || config.IsBattleDetail);
    // Every setter tells the window, changed or not.
    EXPECT_EQ(m_messages.Take().size(), 19u);
    Run({{"SetConfig_SystemEffect(true)", "void"}, {"SetConfig_SystemEffect(true)", "void"}});
    EXPECT_EQ(m_messages.Take(), (std::vector<std::string>{"0:0", "0:0"}));
}

// The mouse switch is the system configuration's: only a change is
// announced, with its setting number and value.
TEST_F(ConfigBuiltinsTest, HideMouseAnnouncesOnlyAChange) {
    GetSystemConfig().settings.IsHideCursor = false;
    Run({{"SetConfig_HideMouse(true)", "void"}, {"SetConfig_HideMouse(true)", "void"}, {"GetConfig_HideMouse()", "true"}});
    Run({{"SetConfig_HideMouse(false)", "void"}});
    EXPECT_EQ(m_messages.Take(), (std::vector<std::string>{"1014:1", "1014:0"}));
}

TEST_F(ConfigBuiltinsTest, VoiceGroupsTypeAndDetails) {
    Run({
        {"SetConfig_VoiceGroupPlay(\"Male\", false)", "void"},
        {"SetConfig_VoiceGroupVolume(\"Female\", 0.5)", "void"},
        {"SetConfig_VoiceGroupVolume(\"Other\", 3.0)", "void"}, // unchecked
        {"GetConfig_VoiceGroupPlay(\"Male\")", "false"},
        {"GetConfig_VoiceGroupPlay(\"Female\")", "true"},
        {"GetConfig_VoiceGroupVolume(\"Female\")", "float 0.500000"},
        {"GetConfig_VoiceGroupVolume(\"Other\")", "float 3.000000"},
        {"GetConfig_VoiceGroupPlay(\"male\")", "box 40217-110"},
        {"SetConfig_VoiceGroupVolume(\"Child\", 1.0)", "box 40217-113"},
        {"SetConfig_VoiceTypePlay(\"Background\", false)", "void"},
        {"SetConfig_VoiceTypeVolume(\"Background\", 0.25)", "void"},
        {"GetConfig_VoiceTypePlay(\"Background\")", "false"},
        {"GetConfig_VoiceTypeVolume(\"Background\")", "float 0.250000"},
        {"GetConfig_VoiceTypePlay(\"Male\")", "box 40217-120"},
        // A unit without an entry reads as not playing at volume 1.
        {"GetConfig_VoiceDetailPlay(\"主人公\")", "false"},
        {"GetConfig_VoiceDetailVolume(\"主人公\")", "float 1.000000"},
        // Setting one half makes the entry all zero first.
        {"SetConfig_VoiceDetailPlay(\"主人公\", true)", "void"},
        {"GetConfig_VoiceDetailPlay(\"主人公\")", "true"},
        {"GetConfig_VoiceDetailVolume(\"主人公\")", "float 0.000000"},
        {"SetConfig_VoiceDetailVolume(\"姫\", 0.75)", "void"},
        {"GetConfig_VoiceDetailPlay(\"姫\")", "false"},
        {"GetConfig_VoiceDetailVolume(\"姫\")", "float 0.750000"},
    });
    const CGameConfig& config = m_user.config;
    EXPECT_FALSE(config.maleGroup.play);
    EXPECT_EQ(config.femaleGroup.volume, 0.5);
    EXPECT_EQ(config.voices.size(), 2u);
    // Seven setters ran (the faulty one stops before storing).
    EXPECT_EQ(m_messages.Take().size(), 7u);
}

// InitializeConfig resets the game configuration (the window opacity stays)
// and the sound settings, announcing the reset and then each sound setting
// that changed.
TEST_F(ConfigBuiltinsTest, InitializeConfigResetsAndAnnouncesChanges) {
    m_user.config.MessageSpeed = 3;
    m_user.config.WindowOpaque = 0.5;
    m_user.config.maleGroup.play = false;
    CSystemSettings& system = GetSystemConfig().settings;
    system.MasterVolume = 30;
    system.SEVolume = 10;
    system.BGMVolume = 30;
    system.VoiceVolume = 100;
    system.SystemVolume = 50;
    system.IsPlayMaster = system.IsPlaySE = system.IsPlayVoice = system.IsPlaySystem = true;
    system.IsPlayBGM = false;
    Run({{"InitializeConfig()", "void"}});
    EXPECT_EQ(m_user.config.MessageSpeed, 1.0);
    EXPECT_TRUE(m_user.config.maleGroup.play);
    EXPECT_EQ(m_user.config.WindowOpaque, 0.5);
    EXPECT_EQ(system.SEVolume, 60);
    EXPECT_TRUE(system.IsPlayBGM);
    EXPECT_EQ(m_messages.Take(), (std::vector<std::string>{"0:0", "1035:60", "1032:1"}));
}

TEST_F(ConfigBuiltinsTest, PlayTimesAndCounts) {
    m_user.share.BootNum = 4;
    m_user.share.SaveNum = 9;
    m_user.share.LoadNum = 2;
    m_user.current.playTime = 1500;
    m_user.current.startTick = 10000;
    m_user.share.PlayTimeTotal = INT32_MAX - 100;
    m_user.share.playTimeTick = 10000;
    g_now = 10499; // 1999 ms played: one whole second
    Run({{"PlayTime()", "1"}, {"BootNum()", "4"}, {"SaveNum()", "9"}, {"LoadNum()", "2"}});
    g_now = 10500;
    Run({{"PlayTime()", "2"}});
    // The clock wrapped round since the count started.
    m_user.current.startTick = 0xFFFFFF00U;
    g_now = 0x300;
    Run({{"PlayTime()", "2"}});
    // A total at the top of its range stays a whole, positive count.
    g_now = 10000 + 5000;
    Run({{"PlayTimeTotal()", std::to_string((int64_t{INT32_MAX} - 100 + 5000) / 1000).c_str()}});
}

TEST_F(ConfigBuiltinsTest, WithoutUserDataTheyFault) {
    SetUserData(nullptr);
    Run({{"GetConfig_MessageSpeed()", "box 40218-81"}, {"BootNum()", "box 40218-81"}});
}

} // namespace
