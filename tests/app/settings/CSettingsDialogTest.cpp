// The game's settings dialog driven by keys through a scripted runner: the
// game pages' fields as a table of cases, the voice list, the key page,
// reset, and what 適用 and キャンセル leave in the three files.
#include "support/AppTestSupport.h"
#include "app/DialogScript.h"
#include "app/settings/CSettingsDialog.h"
#include "app/settings/GameSettingsLink.h"
#include "core/CPath.h"
#include "core/CSystemConfig.h"
#include "core/TempFolder.h"
#include "engine/UserFolders.h"
#include "game/scenes/UserDataBoot.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace DialogKey;

namespace {

// The tab of a page is its number less one, so kKeys is tab 3. Number 0 is the dialog's own frame
// with the tab control and the buttons.
constexpr int32_t kBasic = 1, kVoice = 2, kExtra = 3, kKeys = 4;

// Shows the page of `panel` (as a click on its tab does), then keys on one
// of its controls.
CScriptedRunner::Step On(int32_t panel, int32_t id, std::vector<int32_t> keys) {
    // The step runs later, inside the dialog, so it captures its arguments by value. Controls of
    // panel 0 belong to no page and need no tab change.
    return [panel, id, keys](CDialogModel& d, CDialogInput& input) {
        if (panel > 0 && !d.IsPanelShown(panel)) {
            d.SetSelection(0, CSettingsDialogBase::kTabId, panel - 1);
            // Setting the selection is followed by the notification a click would send, so that
            // the dialog's own handler switches the page.
            d.SendNotify(0, CSettingsDialogBase::kTabId, TCN_SELCHANGE);
        }
        input.SetFocus(panel, id);
        for (int32_t key : keys) input.OnKey(key, false, false, false);
    };
}
// 適用, whatever has the focus.
const CScriptedRunner::Step kApply = [](CDialogModel&, CDialogInput& input) {
    // Space presses the focused button. This one ends the dialog with 1, so it has to be the last
    // step of a script.
    input.SetFocus(0, IDOK);
    input.OnKey(kSpace, false, false, false);
};
// Wraps a function that reads the page while the dialog is open. Callers capture their locals by
// reference, so these must outlive the run.
CScriptedRunner::Step Look(std::function<void(CDialogModel&)> look) {
    return [look](CDialogModel& d, CDialogInput&) { look(d); };
}

// One object plays both roles the dialog asks for: the list of units and the answer to which are
// visible. An id that is not in the set counts as hidden here, whatever the unit's own flag says.
class CUnits : public CVoiceUnitSource, public CVisibleVoiceUnits {
public:
    const std::vector<CVoiceUnitInfo>& GetUnits() const override { return units; }
    bool IsVisible(const std::string& id) const override { return visible.count(id) != 0; }
    std::vector<CVoiceUnitInfo> units;
    std::set<std::string> visible;
};

// One case of the field table: keys on one control, then what the copies
// and the page show.
struct CFieldCase {
    const char* what;
    // Both numbers are needed, since ids repeat between pages: 1239 is the voice volume on kBasic
    // and the base FPS on kExtra.
    int32_t panel, id;
    std::vector<int32_t> keys;
    std::function<void(CSystemSettings&)> prepare; // the system record the dialog copies
    // Asked after the dialog has closed, so it judges the copies the dialog holds and not the
    // controls.
    std::function<bool(CSettingsDialog&)> stored;
    int32_t shownId;         // a text that shows the value (0: none)
    const char* shownText;
    int32_t sliderPos;       // the control's position afterwards (-1: not a slider)
};

} // namespace

TEST(GamePages, FieldTable) {
    // Speed sliders count in tenths: 1.1 is position 11 and 10.0 is position 100. The FPS slider
    // counts in fives: 25 is position 5 and 60 is position 12. Where a minimum applies, the slider
    // is moved back to it, so Home on message speed ends at 5 and not at 0. Page Up moves towards
    // the low end, which takes a volume of 30 to 20.
    const std::vector<CFieldCase> cases = {
        {"message speed at 0 stores 0.5 and the slider jumps back", kBasic, 1229, {kHome}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().MessageSpeed == 0.5; }, 1262, "×0.5", 5},
        {"message speed at 100 shows MAX", kBasic, 1229, {kEnd}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().MessageSpeed == 10.0; }, 1262, "MAX", 100},
        {"action speed one step up from 1.0", kBasic, 1230, {kRight}, nullptr,
         [](CSettingsDialog& s) { return std::abs(s.GetGameConfig().ActionSpeed - 1.1) < 1e-9; }, 1254, "×1.1", 11},
        {"auto wait may reach 0", kBasic, 1231, {kHome}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().AutoWait == 0.0; }, 1255, "×0.0", 0},
        {"auto wait at 10 shows no MAX", kBasic, 1231, {kEnd}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().AutoWait == 10.0; }, 1255, "×10.0", 100},
        {"battle speed cannot go below 1.0", kBasic, 1241, {kHome}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().BattleSpeed == 1.0; }, 1258, "×1.0", 10},
        {"master volume one page down", kBasic, 1240, {kPageUp},
         [](CSystemSettings& s) { s.MasterVolume = 30; },
         [](CSettingsDialog& s) { return s.GetSystemSettings().MasterVolume == 20; }, 1257, "20%", 20},
        {"voice volume to the top", kBasic, 1239, {kEnd}, nullptr,
         [](CSettingsDialog& s) { return s.GetSystemSettings().VoiceVolume == 100; }, 1256, "100%", 100},
        {"BGM check flips IsPlayBGM", kBasic, 1524, {kSpace}, nullptr,
         [](CSettingsDialog& s) { return !s.GetSystemSettings().IsPlayBGM; }, 0, nullptr, -1},
        {"skipping system effects is the inverted flag", kBasic, 1233, {kSpace}, nullptr,
         [](CSettingsDialog& s) { return !s.GetGameConfig().IsSystemEffect; }, 0, nullptr, -1},
        {"screen mode to full screen", kBasic, 1232, {kDown},
         [](CSystemSettings& s) { s.ScreenMode = 1; },
         [](CSettingsDialog& s) { return s.GetSystemSettings().ScreenMode == 6; }, 0, nullptr, -1},
        {"voice play to 'only at normal speed'", kBasic, 1236, {kDown}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().VoicePlay == 2; }, 0, nullptr, -1},
        {"voice wait to 'never'", kBasic, 1234, {kEnd}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().VoiceWait == 1; }, 0, nullptr, -1},
        {"base FPS at 0 stores 5", kExtra, 1239, {kHome}, nullptr,
         [](CSettingsDialog& s) { return s.GetSystemSettings().BaseFPS == 5; }, 1365, "5FPS", 1},
        {"base FPS at 12 stores 60", kExtra, 1239, {kEnd},
         [](CSystemSettings& s) { s.BaseFPS = 30; },
         [](CSettingsDialog& s) { return s.GetSystemSettings().BaseFPS == 60; }, 1365, "60FPS", 12},
        {"base FPS one step down from 30", kExtra, 1239, {kLeft},
         [](CSystemSettings& s) { s.BaseFPS = 30; },
         [](CSettingsDialog& s) { return s.GetSystemSettings().BaseFPS == 25; }, 1365, "25FPS", 5},
        {"window opacity to 0 (no clamp)", kExtra, 1253, {kHome}, nullptr,
         [](CSettingsDialog& s) { return s.GetGameConfig().WindowOpaque == 0.0; }, 1030, "0%", 0},
        {"the cursor check is the system's flag", kExtra, 1240, {kSpace}, nullptr,
         [](CSettingsDialog& s) { return s.GetSystemSettings().IsHideCursor; }, 0, nullptr, -1},
        {"no auto save is the inverted flag", kExtra, 1275, {kSpace}, nullptr,
         [](CSettingsDialog& s) { return !s.GetGameConfig().IsAutoSave; }, 0, nullptr, -1},
        {"a confirmation switch", kExtra, 1254, {kSpace}, nullptr,
         [](CSettingsDialog& s) { return !s.GetGameConfig().IsCautionInitialize; }, 0, nullptr, -1},
        {"a key combo takes its action on 適用", kKeys, 1105, {kEnd}, nullptr,
         [](CSettingsDialog& s) { return s.GetKeyMap().entries[16] == 15; }, 0, nullptr, -1},
    };
    for (const CFieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSystemConfig config;
        // Has to come before the run, because the dialog copies the system record when it opens.
        if (c.prepare) c.prepare(config.settings);
        CSettingsDialog dialog;
        std::string shown;
        // No case expects -2, so a look step that did not run fails each slider case.
        int32_t position = -2;
        // The look sits between the keys and 適用, as the controls can be read only while the dialog
        // is open. The runner is not passed to the dialog; it just has to exist when the dialog
        // runs.
        CScriptedRunner runner({On(c.panel, c.id, c.keys), Look([&](CDialogModel& d) {
                                    if (c.shownId) shown = d.GetText(c.panel, c.shownId);
                                    position = d.GetSliderPos(c.panel, c.id);
                                }),
                                kApply});
        // A failure here leaves the whole test, so the cases after it are not tried.
        ASSERT_EQ(dialog.Run(config), 1);
        EXPECT_TRUE(c.stored(dialog));
        if (c.shownId) {
            EXPECT_EQ(shown, c.shownText);
        }
        if (c.sliderPos >= 0) {
            EXPECT_EQ(position, c.sliderPos);
        }
    }
}

TEST(GamePages, ChecksShowTheStoredValueAfterEachClick) {
    // Inverted and plain boxes alike: twice clicked is back where it began,
    // and each click shows the flag the copy holds.
    CSystemConfig config;
    CSettingsDialog dialog;
    std::vector<bool> shown;
    // One step used three times; each use adds a value to the same vector.
    auto look = Look([&](CDialogModel& d) { shown.push_back(d.GetCheck(kBasic, 1233)); });
    CScriptedRunner runner({look, On(kBasic, 1233, {kSpace}), look, On(kBasic, 1233, {kSpace}), look, kApply});
    ASSERT_EQ(dialog.Run(config), 1);
    // The box means "skip the effects", so it starts unchecked while IsSystemEffect is true.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(dialog.GetGameConfig().IsSystemEffect);
}

TEST(GamePages, VoiceListShowsOnlyVisibleUnitsAndEditsTheSelectedOne) {
    CUnits units;
    // The three ways a unit can stand: u1 is visible by its own flag, u2 through the set, and u3
    // by neither.
    units.units = {{"u1", "アリサ", true}, {"u2", "ベルン", false}, {"u3", "カイ", false}};
    units.visible = {"u2"};
    CSystemConfig config;
    CSettingsDialog dialog;
    dialog.SetVoiceDefinitions(&units);
    dialog.SetVisibleUnits(&units);
    const std::vector<std::string> ids = dialog.VoiceUnitIds();
    // The ids come from the definitions, so those are set first. The defaults must also precede
    // the two settings below, which they would otherwise overwrite.
    dialog.GetGameConfig().SetDefaults(&ids);
    // 0.555 separates truncating from rounding: the list shows 55% and the slider stands at 56.
    dialog.GetGameConfig().voices["u2"] = {false, 0.555};
    dialog.GetGameConfig().voices["u3"] = {true, 0.3};

    std::vector<std::string> rows, cells;
    std::string noneText, name;
    // Both flags start at the opposite of what is expected, so a look that did not run fails the
    // test.
    bool enabledWithout = true, enabledWith = false;
    int32_t position = -1;
    CScriptedRunner runner(
        {Look([&](CDialogModel& d) {
             const CDialogItem* list = d.Find(kVoice, 1561);
             rows = list->itemTexts;
             // Row 1 is the second row, the unit u2.
             cells = list->cells[1];
             noneText = d.GetText(kVoice, 1268);
             // Joined with "or", so the result is false only if both controls are disabled while
             // no unit is selected; the later look uses "and" to require both enabled.
             enabledWithout = d.IsEnabled(kVoice, 1240) || d.IsEnabled(kVoice, 1507);
         }),
         On(kVoice, 1561, {kDown, kDown}), // first row, then the second
         Look([&](CDialogModel& d) {
             name = d.GetText(kVoice, 1356);
             enabledWith = d.IsEnabled(kVoice, 1240) && d.IsEnabled(kVoice, 1507);
             position = d.GetSliderPos(kVoice, 1240);
         }),
         On(kVoice, 1507, {kSpace}), On(kVoice, 1240, {kRight}), On(kVoice, 1504, {kSpace}), kApply});
    ASSERT_EQ(dialog.Run(config), 1);
    // The hidden unit is not listed and keeps its setting.
    EXPECT_EQ(rows, (std::vector<std::string>{"アリサ", "ベルン"}));
    EXPECT_EQ(dialog.GetGameConfig().voices["u3"], (CVoiceSetting{true, 0.3}));
    // The list truncates, the slider rounds.
    EXPECT_EQ(cells, (std::vector<std::string>{"×", "55%"}));
    EXPECT_EQ(noneText, "---%");
    EXPECT_FALSE(enabledWithout);
    EXPECT_EQ(name, "ベルン");
    EXPECT_TRUE(enabledWith);
    EXPECT_EQ(position, 56);
    EXPECT_TRUE(dialog.GetGameConfig().voices["u2"].play);
    // The step to the right starts from the slider's rounded 56, so the stored value becomes 0.57
    // and not 0.565.
    EXPECT_DOUBLE_EQ(dialog.GetGameConfig().voices["u2"].volume, 0.57);
    // Control 1504 flips the group's own play flag, apart from the flag of the selected unit.
    EXPECT_FALSE(dialog.GetGameConfig().femaleGroup.play);
    EXPECT_EQ(dialog.SelectedUnit(), "u2");
}

TEST(GamePages, ResetRestoresTheGameCopiesButKeepsTheScreenMode) {
    // Answers the question that reset asks with yes; it has to exist while the dialog runs.
    CMessageBoxScript boxes({kAnswerYes});
    CSystemConfig config;
    // Set in the system record, from which the dialog takes its copy; the values below are changed
    // directly in the dialog's game copies.
    config.settings.ScreenMode = 5;
    CSettingsDialog dialog;
    dialog.GetGameConfig().MessageSpeed = 3.0;
    dialog.GetGameConfig().IsCautionSave = false;
    dialog.GetKeyMap().entries[0] = 15;
    int32_t comboData = 0;
    CScriptedRunner runner({On(0, CSettingsDialogBase::kResetId, {kSpace}),
                            Look([&](CDialogModel& d) { comboData = static_cast<int32_t>(d.GetComboData(kKeys, 1113, 0)); }),
                            kApply});
    ASSERT_EQ(dialog.Run(config), 1);
    const CKeyMap defaults;
    EXPECT_EQ(dialog.GetGameConfig().MessageSpeed, 1.0);
    EXPECT_TRUE(dialog.GetGameConfig().IsCautionSave);
    EXPECT_EQ(dialog.GetKeyMap().entries, defaults.entries);
    // Combo 1113 stands for entry 0. Reading it while the dialog is open shows that reset
    // refreshed the page as well as the copy.
    EXPECT_EQ(comboData, defaults.entries[0]);
    EXPECT_EQ(dialog.GetSystemSettings().ScreenMode, 5);
}

TEST(GamePages, AKeyWhoseCodeIsInNoListKeepsIt) {
    CSystemConfig config;
    CSettingsDialog dialog;
    // No combo offers 99, so the page has nothing to show for entry 3. Applying an untouched page
    // must leave the code alone instead of storing some listed one.
    dialog.GetKeyMap().entries[3] = 99;
    CScriptedRunner runner({kApply});
    ASSERT_EQ(dialog.Run(config), 1);
    EXPECT_EQ(dialog.GetKeyMap().entries[3], 99);
}

// The share data lie in the user-data folder too.
class GameSettingsCommand : public CUserDataFolderTest {
protected:
    void SetUp() override {
        CUserDataFolderTest::SetUp();
        // The link is shared by the whole process, so records left from an earlier test are
        // dropped before the dialog can use them.
        ResetGameSettingsLink();
        // Points the folder at save, the same one the tests fill and read through the native
        // paths. Base() belongs to the parent fixture, so its SetUp runs first.
        SetFolderEntry(2, FolderKind::kCustom, Base() + "save\\");
    }
    void TearDown() override {
        // A test may have installed the addresses of its own locals, which are gone by now; the
        // link must let go of them.
        ResetGameSettingsLink();
        CUserDataFolderTest::TearDown();
    }
};

TEST_F(GameSettingsCommand, ApplyWritesTheThreeFilesAndCancelChangesNoByte) {
    // The game's own files are read the first time the dialog opens.
    CGameConfig start;
    // Each value differs from its default, so finding it later proves that the file was read.
    start.MessageSpeed = 2.0;
    start.IsCautionLoad = false;
    WriteNative("save/ZELConfig.ini", FormatConfigIni(start));
    CKeyMap startKeys;
    startKeys.entries[1] = 13;
    const std::vector<uint8_t> keyBytes = BuildKeyMapFile(startKeys);
    WriteNative("save/ZELKeyMap.dat", std::string(keyBytes.begin(), keyBytes.end()));
    // Not a real configuration, just a marker: any write to the file would replace it.
    WriteNative("save/Config.ini", "old bytes");
    const std::string configBefore = ReadNative("save/ZELConfig.ini");
    {
        // Changes one value in each of the three records before Escape, so that a leak into any of
        // the files would show. The block ends this runner before the next one is made.
        CScriptedRunner runner({On(kBasic, 1229, {kEnd}), On(kKeys, 1113, {kEnd}), On(kExtra, 1239, {kHome}),
                                Keys({kEscape})});
        EXPECT_FALSE(ShowGameSettingsDialog());
    }
    EXPECT_EQ(ReadNative("save/Config.ini"), "old bytes");
    EXPECT_EQ(ReadNative("save/ZELConfig.ini"), configBefore);
    EXPECT_EQ(ReadNative("save/ZELKeyMap.dat"), std::string(keyBytes.begin(), keyBytes.end()));
    // The opening loaded the file's 2.0 into the live record, and the cancelled 10.0 did not reach
    // it.
    EXPECT_EQ(GetGameSettingsLink().config->MessageSpeed, 2.0);

    // Starting values with known results: Home takes the FPS from 60 to 5, and one page takes the
    // volume from 60 to 50.
    GetSystemConfig().settings.BaseFPS = 60;
    GetSystemConfig().settings.SEVolume = 60;
    double shownSpeed = 0;
    CScriptedRunner runner({Look([&](CDialogModel& d) { shownSpeed = d.GetSliderPos(kBasic, 1229); }),
                            On(kBasic, 1229, {kEnd}), On(kBasic, 1227, {kPageUp}), On(kKeys, 1113, {kEnd}),
                            On(kExtra, 1239, {kHome}), On(kExtra, 1244, {kSpace}), Keys({kReturn}) /* Enter is 適用 */});
    EXPECT_TRUE(ShowGameSettingsDialog());
    // 2.0 in tenths is position 20; it also shows that the cancelled edit was not kept for the
    // next opening.
    EXPECT_EQ(shownSpeed, 20); // the file's 2.0
    // The live records took the edited copies...
    EXPECT_EQ(GetSystemConfig().settings.BaseFPS, 5);
    EXPECT_EQ(GetSystemConfig().settings.SEVolume, 50);
    const CGameSettingsLink link = GetGameSettingsLink();
    EXPECT_EQ(link.config->MessageSpeed, 10.0);
    // This flag and entry 1 of the key map come from the files and were not touched in the dialog,
    // so applying must carry them along. IsCautionSave was switched off by the key on control
    // 1244.
    EXPECT_FALSE(link.config->IsCautionLoad);
    EXPECT_FALSE(link.config->IsCautionSave);
    EXPECT_EQ(link.keyMap->entries[0], 15);
    EXPECT_EQ(link.keyMap->entries[1], 13);
    // ...and the three files say the same when read back.
    CSystemSettings system;
    CSystemConfig::ParseText(system, ReadNative("save/Config.ini"));
    EXPECT_EQ(system.BaseFPS, 5);
    EXPECT_EQ(system.SEVolume, 50);
    CGameConfig game;
    ASSERT_EQ(ReadConfigIni(game, CPath(Base() + "save\\ZELConfig.ini"), nullptr), 0);
    EXPECT_EQ(game.MessageSpeed, 10.0);
    EXPECT_FALSE(game.IsCautionLoad);
    EXPECT_FALSE(game.IsCautionSave);
    CKeyMap keys;
    ASSERT_EQ(ReadKeyMap(keys, CPath(Base() + "save\\ZELKeyMap.dat")), 0);
    EXPECT_EQ(keys.entries, link.keyMap->entries);
}

TEST_F(GameSettingsCommand, TheInstalledRecordsAreEditedInPlace) {
    CGameConfig config;
    CKeyMap keys;
    CUnits units;
    units.units = {{"v", "ヴォイス", true}};
    config.voices["v"] = {true, 1.0};
    // The link holds the addresses of these locals, so they must outlive the dialog; units is
    // given twice because it serves as both the list and the visibility test.
    SetGameSettingsLink({&config, &keys, &units, &units});
    CScriptedRunner runner({On(kVoice, 1561, {kDown}), On(kVoice, 1240, {kHome}), On(kKeys, 1119, {kHome}),
                            kApply});
    EXPECT_TRUE(ShowGameSettingsDialog());
    EXPECT_EQ(config.voices["v"].volume, 0.0);
    // Control ids do not follow the order of the entries: combo 1119 edits entry 33, while 1113
    // edits entry 0. Its first choice is code 1.
    EXPECT_EQ(keys.entries[33], 1);
    CGameConfig written;
    const std::vector<std::string> ids{"v"};
    ASSERT_EQ(ReadConfigIni(written, CPath(Base() + "save\\ZELConfig.ini"), &ids), 0);
    EXPECT_EQ(written.voices["v"].volume, 0.0);
}

// The program's link: the dialog edits the records the running game uses
// and saves at its end, and lists the story's voice units (a conditional
// one only once its condition held at a menu opening).
TEST_F(GameSettingsCommand, TheProgramsLinkEditsTheRunsRecords) {
    // A reference to data shared by the whole run, which is why the units and the settings are put
    // back at the end.
    CGameDataStore& run = GetRunUserData();
    CVoiceUnitDefinition always;
    always.id = "a";
    always.name = "甲";
    run.story.voices.AddUnit(always);
    CVoiceUnitDefinition later;
    later.id = "b";
    later.name = "乙";
    later.visible = false;
    // A condition that cannot hold, so this unit stays hidden throughout the test.
    later.condition = "false";
    run.story.voices.AddUnit(later);
    run.user.config.voices["a"] = {true, 1.0};
    InstallGameSettingsLink();
    const CGameSettingsLink link = GetGameSettingsLink();
    // Compares addresses, not contents: the link has to lead to the run's own records and not to
    // copies.
    EXPECT_EQ(link.config, &run.user.config);
    EXPECT_EQ(link.keyMap, &run.user.keyMap);
    // Both pointers are followed below, so the test stops here if either is null.
    ASSERT_TRUE(link.voices && link.visible);
    const std::vector<CVoiceUnitInfo>& units = link.voices->GetUnits();
    ASSERT_EQ(units.size(), 2U);
    EXPECT_EQ(units[0].id, "a");
    EXPECT_EQ(units[0].name, "甲");
    EXPECT_TRUE(units[0].alwaysVisible);
    EXPECT_EQ(units[1].id, "b");
    EXPECT_FALSE(units[1].alwaysVisible);
    // The source lists the hidden unit all the same; leaving it out is up to the visibility test.
    EXPECT_FALSE(link.visible->IsVisible("b"));
    {
        CScriptedRunner runner({On(kVoice, 1561, {kDown}), On(kVoice, 1240, {kHome}), kApply});
        EXPECT_TRUE(ShowGameSettingsDialog());
    }
    EXPECT_EQ(run.user.config.voices["a"].volume, 0.0);
    // Takes the units and the changed volume out of the shared data again, so later tests do not
    // meet them.
    run.story.voices.Clear();
    run.user.config = CGameConfig();
}

// Damaged or hostile game files: the dialog opens on what could be read
// (the defaults for the rest), shows bounded values, and 適用 writes sound
// files that read back.
TEST_F(GameSettingsCommand, DamagedFilesOpenOnDefaultsAndAreWrittenSound) {
    struct Case {
        const char* what;
        std::string config, keyMap;
    };
    // The first half of a valid key map, so the file begins correctly and then breaks off.
    std::string cut = [] {
        const std::vector<uint8_t> bytes = BuildKeyMapFile(CKeyMap());
        return std::string(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    }();
    // 1e999 is too large for a double, nan is not a number, and -7 and 99 lie outside their
    // ranges. The garbage text is built with an explicit length because it begins with a zero
    // byte, where a plain literal would end.
    const Case cases[] = {
        {"huge and broken numbers", "MessageSpeed = 1e999\r\nWindowOpaque = nan\r\nBattleSpeed = -7\r\nVoicePlay = 99\r\n",
         std::string(200, '\xFF')},
        {"no equals sign ends the reading", "MessageSpeed 3\r\nActionSpeed = 2\r\n", cut},
        {"binary garbage", std::string("\0\x81\x82\xFF\r\n=\r\n", 8), std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files are read at the first opening only; without this reset the second case would
        // still work on the records of the first.
        ResetGameSettingsLink();
        WriteNative("save/ZELConfig.ini", c.config);
        WriteNative("save/ZELKeyMap.dat", c.keyMap);
        std::vector<int32_t> positions;
        CScriptedRunner runner({Look([&](CDialogModel& d) {
                                    // The four speed sliders, read before any key is pressed, so
                                    // the positions come from the damaged file alone.
                                    for (int32_t id : {1229, 1230, 1231, 1241}) positions.push_back(d.GetSliderPos(kBasic, id));
                                }),
                                On(kExtra, 1253, {kEnd}), kApply});
        EXPECT_TRUE(ShowGameSettingsDialog());
        for (int32_t position : positions) {
            EXPECT_GE(position, 0);
            EXPECT_LE(position, 100);
        }
        CGameConfig written;
        ASSERT_EQ(ReadConfigIni(written, CPath(Base() + "save\\ZELConfig.ini"), nullptr), 0);
        // This value comes from the End key in the script, which replaced whatever the file had
        // given.
        EXPECT_EQ(written.WindowOpaque, 1.0);
        // 0.5 to 10.0 is the range the slider allows. A value that is not a number would fail both
        // comparisons, so it cannot slip through.
        EXPECT_GE(written.MessageSpeed, 0.5);
        EXPECT_LE(written.MessageSpeed, 10.0);
        CKeyMap keys;
        // The key map was not edited here, yet applying has to leave a file that reads without
        // error.
        EXPECT_EQ(ReadKeyMap(keys, CPath(Base() + "save\\ZELKeyMap.dat")), 0);
    }
}
