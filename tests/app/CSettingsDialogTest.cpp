// The settings dialog and its system page, driven by keys through a
// scripted runner: what the page keeps, reset, tab memory, and what 適用
// and キャンセル leave behind.
#include "support/AppTestSupport.h"
#include "DialogScript.h"
#include "app/CSettingsDialogBase.h"
#include "app/SettingsCommand.h"
#include "core/CSystemConfig.h"
#include "core/TempFolder.h"
#include "engine/UserFolders.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

using namespace DialogKey;

namespace {

constexpr int32_t kLeftId = 1292, kWidthId = 1289, kHeightId = 1226, kLockId = 1016, kLayoutCombo = 1489,
                  kDepthCombo = 1492;

// Steps on the system page (panel 1).
CScriptedRunner::Step Field(int32_t id, std::string text) {
    return [id, text](CDialogModel& d, CDialogInput& input) {
        input.SetFocus(1, id);
        d.SetText(1, id, "");
        input.OnText(text);
        input.OnKey(kTab, false, false, false); // editing ends: the page reads it
    };
}
CScriptedRunner::Step Focus(int32_t panel, int32_t id) {
    return [panel, id](CDialogModel&, CDialogInput& input) { input.SetFocus(panel, id); };
}
CScriptedRunner::Step Look(std::function<void(CDialogModel&)> look) {
    return [look](CDialogModel& d, CDialogInput&) { look(d); };
}

// Three system pages: enough tabs to remember one.
class CThreePages : public CSettingsDialogBase {
protected:
    void BuildPages(std::vector<CSettingsPage>& pages) override {
        for (int i = 0; i < 3; ++i) pages.push_back(MakeSystemSettingsPage());
    }
    void ResetExtra() override { ++resets; }

public:
    int resets = 0;
};

} // namespace

TEST(SystemPage, FieldsAreReadWhenEditingEndsAndClampedAtOnce) {
    CSystemConfig config;
    config.settings.FullVirtualMode = 5;
    config.settings.FullVirtualX = 12;
    struct Case {
        int32_t id;
        const char* typed;
        const char* shown; // right after editing ended
    };
    // The left field takes five characters, the width four; a value out
    // of range is clamped and shown so at once; no number keeps the value.
    const Case cases[] = {{kLeftId, "-20000", "-2000"}, {kLeftId, "-9999", "-9999"}, {kLeftId, "ab", "-9999"},
                          {kLeftId, "", "-9999"},       {kWidthId, "-50", "0"},      {kWidthId, "+640", "640"}};
    std::vector<CScriptedRunner::Step> steps;
    std::vector<std::string> shown(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        steps.push_back(Field(cases[i].id, cases[i].typed));
        steps.push_back(Look([&, i](CDialogModel& d) { shown[i] = d.GetText(1, cases[i].id); }));
    }
    steps.push_back(Keys({kReturn}));
    config.settings.IsLockWindowSize = false;
    CScriptedRunner runner(steps);
    CSystemSettingsDialog dialog;
    ASSERT_EQ(dialog.Run(config), 1);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i], cases[i].shown) << cases[i].typed;
    EXPECT_EQ(dialog.GetSystemSettings().FullVirtualX, -9999);
    EXPECT_EQ(dialog.GetSystemSettings().Width, 640);
    // The dialog edits a copy only.
    EXPECT_EQ(config.settings.FullVirtualX, 12);
}

TEST(SystemPage, EnablingFollowsLockAndLayoutAndChecksFlip) {
    CSystemConfig config;
    config.settings.IsLockWindowSize = true;
    config.settings.Width = 800;
    config.settings.FullVirtualMode = 1;
    config.settings.IsUseSound = true;
    bool sizeEnabled = true, leftEnabled = true, leftEnabledAfter = false;
    std::string widthShown;
    CScriptedRunner runner({
        Look([&](CDialogModel& d) {
            sizeEnabled = d.IsEnabled(1, kWidthId);
            widthShown = d.GetText(1, kWidthId);
            leftEnabled = d.IsEnabled(1, kLeftId);
        }),
        // 詳細指定 in the layout list enables the four fields.
        Focus(1, kLayoutCombo), Keys({kEnd}),
        Look([&](CDialogModel& d) { leftEnabledAfter = d.IsEnabled(1, kLeftId); }),
        // Space on the lock and on "sound off" (shown inverted).
        Focus(1, kLockId), Keys({kSpace}), Focus(1, 1015), Keys({kSpace}),
        Keys({kReturn}),
    });
    CSystemSettingsDialog dialog;
    ASSERT_EQ(dialog.Run(config), 1);
    EXPECT_FALSE(sizeEnabled);
    EXPECT_EQ(widthShown, "800");
    EXPECT_FALSE(leftEnabled);
    EXPECT_TRUE(leftEnabledAfter);
    EXPECT_EQ(dialog.GetSystemSettings().FullVirtualMode, 5);
    EXPECT_FALSE(dialog.GetSystemSettings().IsLockWindowSize);
    EXPECT_FALSE(dialog.GetSystemSettings().IsUseSound);
}

TEST(SystemPage, TheDepthIsTakenOnlyOnApply) {
    CSystemConfig config;
    config.settings.FullBpp = 0;
    int32_t duringEdit = -1;
    for (const bool apply : {false, true}) {
        CSystemSettingsDialog dialog;
        CScriptedRunner runner({Focus(1, kDepthCombo), Keys({kEnd}),
                                Look([&](CDialogModel&) { duringEdit = dialog.GetSystemSettings().FullBpp; }),
                                Keys({apply ? kReturn : kEscape})});
        EXPECT_EQ(dialog.Run(config), apply ? 1 : 2);
        EXPECT_EQ(duringEdit, 0);
        if (apply) {
            EXPECT_EQ(dialog.GetSystemSettings().FullBpp, 32);
        }
    }
}

TEST(SettingsFrame, ResetKeepsTheScreenModeAndTabsAreRemembered) {
    CSystemConfig config;
    config.settings.ScreenMode = 6;
    config.settings.FullMode = 6;
    config.settings.BaseFPS = 30;
    config.settings.IsDiagnosis = false;
    {
        // Reset (answered Yes) leaves the dialog open; Cancel drops it too.
        CMessageBoxScript boxes({kAnswerYes});
        CThreePages dialog;
        CSystemSettings afterReset;
        bool open = false;
        CScriptedRunner runner({Focus(0, CSettingsDialogBase::kResetId), Keys({kSpace}),
                                Look([&](CDialogModel& d) {
                                    afterReset = dialog.GetSystemSettings();
                                    open = !d.IsEnded();
                                }),
                                Keys({kTab}), Keys({kTab}), // two tabs on (Ctrl+Tab below)
                                [](CDialogModel&, CDialogInput& input) {
                                    input.OnKey(kTab, false, true, false);
                                    input.OnKey(kTab, false, true, false);
                                },
                                Keys({kEscape})});
        EXPECT_EQ(dialog.Run(config), 2);
        EXPECT_TRUE(open);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "初期化確認");
        EXPECT_EQ(dialog.resets, 1);
        EXPECT_EQ(afterReset.ScreenMode, 6);
        EXPECT_EQ(afterReset.FullMode, 6);
        EXPECT_EQ(afterReset.BaseFPS, 60);
        EXPECT_TRUE(afterReset.IsDiagnosis);
        EXPECT_EQ(config.settings.BaseFPS, 30);
    }
    // The next dialog of that class opens on the third tab.
    CThreePages again;
    int32_t tab = -1;
    bool thirdShown = false;
    CScriptedRunner runner({Look([&](CDialogModel& d) {
        tab = d.GetSelection(0, CSettingsDialogBase::kTabId);
        thirdShown = d.IsPanelShown(again.GetPages()[2].panel) && !d.IsPanelShown(again.GetPages()[0].panel);
    })});
    EXPECT_EQ(again.Run(config), 2);
    EXPECT_EQ(tab, 2);
    EXPECT_TRUE(thirdShown);
}

class SettingsCommand : public CUserDataFolderTest {};

TEST_F(SettingsCommand, ApplyWritesTheFileAndCancelChangesNoByte) {
    WriteNative("save/Config.ini", "old bytes");
    {
        CScriptedRunner runner({Focus(1, 1013), Keys({kSpace, kEscape})});
        EXPECT_FALSE(ShowSystemSettingsDialog());
        EXPECT_EQ(ReadNative("save/Config.ini"), "old bytes");
    }
    const bool diagnosis = GetSystemConfig().settings.IsDiagnosis;
    // A frame of its own size, so that taking it shows.
    CSystemSettings scratch;
    const CScreenSize frame{800, 600}, usual{1280, 720};
    CSystemConfig::SetDefaults(scratch, &frame);
    CScriptedRunner runner({Focus(1, 1013), Keys({kSpace}), Field(kWidthId, "0"), Field(kHeightId, "0"),
                            Keys({kReturn})});
    GetSystemConfig().settings.IsLockWindowSize = false;
    EXPECT_TRUE(ShowSystemSettingsDialog());
    CSystemConfig::SetDefaults(scratch, &usual);
    EXPECT_EQ(GetSystemConfig().settings.IsDiagnosis, !diagnosis);
    // A size of 0 takes the frame's size, as reading the file does, never
    // a window without area.
    EXPECT_EQ(GetSystemConfig().settings.Width, 800);
    EXPECT_EQ(GetSystemConfig().settings.Height, 600);
    CSystemSettings written;
    CSystemConfig::ParseText(written, ReadNative("save/Config.ini"));
    EXPECT_EQ(written.IsDiagnosis, !diagnosis);
    EXPECT_EQ(written.Width, 800);
    EXPECT_EQ(written.Height, 600);
}
