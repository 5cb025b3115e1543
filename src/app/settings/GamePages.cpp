// The game pages of the settings dialog: 基本設定, ボイス詳細設定 and 拡張設定.
#include "app/settings/CSettingsDialog.h"
#include "app/settings/SettingsText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The cast is unchecked, so these pages may only run in a frame that really is a CSettingsDialog.
CSettingsDialog& Frame(CSettingsDialogBase& settings) { return static_cast<CSettingsDialog&>(settings); }

// A check box of a page: a flag of the game configuration or of the
// system configuration, shown inverted where the label says "省略する".
struct CFlag {
    int32_t id;
    // When this pointer is set it wins, and FlagOf turns to the system configuration only when it
    // is null. Each row therefore needs one of the two, since going through a null member pointer
    // is undefined.
    bool CGameConfig::*game;
    bool CSystemSettings::*system;
    bool inverted;
    const char* label; // null: not shown on the page, handled alike when present
};

// The reference leads into the dialog's own copies, so LoadFlags can read through it and FlipFlag
// can write through it without touching the live records.
bool& FlagOf(CSettingsDialog& s, const CFlag& f) { return f.game ? s.GetGameConfig().*f.game : s.GetSystemSettings().*f.system; }

// Serves the rows backed by the game configuration. IsHideCursor, which lives in the system
// configuration, spells out its five fields in the table instead.
constexpr CFlag Game(int32_t id, bool CGameConfig::*value, bool inverted, const char* label) {
    return {id, value, nullptr, inverted, label};
}

void LoadFlags(CSettingsDialog& s, int32_t p, const CFlag* flags, size_t count) {
    // The comparison turns the flag around for inverted rows: IsSystemEffect true with inverted
    // true gives an unchecked box, while IsFullSkip true with inverted false gives a checked one.
    for (size_t i = 0; i < count; ++i) s.GetDialog()->SetCheck(p, flags[i].id, FlagOf(s, flags[i]) != flags[i].inverted);
}

// Flips the flag of check box `id`; false when no flag has that id.
bool FlipFlag(CSettingsDialog& s, const CFlag* flags, size_t count, int32_t id) {
    // Toggles the stored flag instead of reading the box, so inversion plays no part: box and flag
    // both change sides on a click. The first match ends the search, so an id must be unique
    // within its table.
    for (size_t i = 0; i < count; ++i) {
        if (flags[i].id != id) continue;
        bool& value = FlagOf(s, flags[i]);
        value = !value;
        return true;
    }
    return false;
}

// Stacks the boxes downwards from y with a gap of 4 between them: a one-line box is 20 high and
// moves y by 24, a two-line box is 34 high and moves it by 38. On the extra page, which starts at
// 66, the first box takes 66 to 86, the two-line one after it 90 to 124, and the third starts at
// 128.
void AddChecks(CDialogModel& d, int32_t p, const CFlag* flags, size_t count, int32_t x, int32_t y, int32_t right) {
    for (size_t i = 0; i < count; ++i) {
        // A row without a label takes no space, so the boxes after it do not leave a hole.
        if (!flags[i].label) continue;
        const bool twoLines = std::string(flags[i].label).find('\n') != std::string::npos;
        d.Add(p, flags[i].id, EDialogControl::kCheck, {x, y, right, y + (twoLines ? 34 : 20)}, flags[i].label);
        y += twoLines ? 38 : 24;
    }
}

// A labelled slider with its value text: the label (or check box) left,
// the track, the text right.
void AddSliderRow(CDialogModel& d, int32_t p, int32_t labelId, EDialogControl labelKind, const char* label,
                  int32_t slider, int32_t text, int32_t y, int32_t trackLeft = 110) {
    // A plain label sits 3 lower than the track, level with the value text, while a check box
    // starts at the track's top. Only the left end of the track varies between pages; it ends at
    // 232 everywhere, which keeps the value texts in one column.
    d.Add(p, labelId, labelKind, {8, labelKind == EDialogControl::kCheck ? y : y + 3, trackLeft, y + 20}, label);
    d.Add(p, slider, EDialogControl::kSlider, {trackLeft, y, 232, y + 22});
    d.Add(p, text, EDialogControl::kLabel, {236, y + 3, 286, y + 19});
}

void SetupSliders(CDialogModel& d, int32_t p, std::initializer_list<int32_t> ids) {
    // These sliders share the range 0 to 100, whatever their value's own scale. The message
    // handlers convert back: times 0.1 for speeds, times 0.01 for voice volumes and opacity, and
    // unchanged for the system volumes.
    for (int32_t id : ids) d.SetupSlider(p, id, 0, 100, 1, 10, 10);
}

// ---- 基本設定 ----

struct CVolumeRow {
    // One row ties three controls to two members of the system configuration, so building, loading
    // and message handling can all loop over the same table. A new volume needs a new row and
    // space in the group box.
    int32_t check, slider, text;
    bool CSystemSettings::*play;
    int32_t CSystemSettings::*volume;
    const char* label;
};
constexpr CVolumeRow kVolumes[] = {
    {1523, 1240, 1257, &CSystemSettings::IsPlayMaster, &CSystemSettings::MasterVolume, "全体"},
    {1524, 1226, 1251, &CSystemSettings::IsPlayBGM, &CSystemSettings::BGMVolume, "音楽"},
    {1525, 1227, 1252, &CSystemSettings::IsPlaySE, &CSystemSettings::SEVolume, "効果音"},
    {1526, 1228, 1253, &CSystemSettings::IsPlaySystem, &CSystemSettings::SystemVolume, "操作音"},
    {1527, 1239, 1256, &CSystemSettings::IsPlayVoice, &CSystemSettings::VoiceVolume, "音声"},
};

struct CSpeedRow {
    int32_t slider, text;
    double CGameConfig::*value;
    // The bounds apply when a slider is read, not when a value is loaded. They are needed because
    // the slider itself reaches position 0, which would otherwise store a speed of 0.0 even where
    // the minimum is 0.5 or 1.0.
    double min, max;
    bool showsMax; // "MAX" at exactly 10
    const char* label;
};
constexpr CSpeedRow kSpeeds[] = {
    {1229, 1262, &CGameConfig::MessageSpeed, 0.5, 10.0, true, "メッセージ速度"},
    {1230, 1254, &CGameConfig::ActionSpeed, 0.5, 10.0, true, "アクション速度"},
    {1231, 1255, &CGameConfig::AutoWait, 0.0, 10.0, false, "オート待ち時間"},
    {1241, 1258, &CGameConfig::BattleSpeed, 1.0, 10.0, false, "戦闘速度"},
};

constexpr CFlag kBasicFlags[] = {
    Game(1233, &CGameConfig::IsSystemEffect, true, "システム画面の演出を省略する"),
    Game(1235, &CGameConfig::IsADVEffect, true, "アドベンチャー画面の演出を省略する"),
    Game(1237, &CGameConfig::IsFullSkip, false, "未読箇所もスキップ可能にする"),
    Game(1238, &CGameConfig::IsAutoSkip, false, "既読個所を自動的にスキップする"),
    Game(1278, &CGameConfig::IsShortSkipAll, false, "クリックで全ての演出をとばす"),
    Game(1272, &CGameConfig::IsVoiceContinue, false, "音声をキーウェイト後も継続する"),
    Game(1273, &CGameConfig::IsMissionCheck, false, "ミッションの実行可能判定をする"),
    Game(1275, &CGameConfig::IsBattleDetail, false, "戦闘時の情報を詳細にする"),
};

constexpr int32_t kScreenModeCombo = 1232, kVoicePlayCombo = 1236, kVoiceWaitCombo = 1234;

void BuildBasic(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    d.Add(p, 0, EDialogControl::kGroup, {0, 0, 290, 150}, "音量");
    // Five rows at a step of 25 put the last one at 120, with its track ending at 142 inside the
    // box that ends at 150. A sixth row would start at 145 and run out of it.
    int32_t y = 20;
    for (const CVolumeRow& v : kVolumes) {
        AddSliderRow(d, p, v.check, EDialogControl::kCheck, v.label, v.slider, v.text, y, 88);
        y += 25;
    }
    d.Add(p, 0, EDialogControl::kGroup, {0, 156, 290, 270}, "速度");
    // Four rows at a step of 23 end at 267, just inside the box's lower edge at 270, so another
    // row needs a taller box and a lower screen mode line.
    y = 176;
    for (const CSpeedRow& s : kSpeeds) {
        AddSliderRow(d, p, 0, EDialogControl::kLabel, s.label, s.slider, s.text, y);
        y += 23;
    }
    d.Add(p, 0, EDialogControl::kLabel, {0, 285, 110, 301}, "スクリーンモード");
    d.Add(p, kScreenModeCombo, EDialogControl::kCombo, {110, 282, 286, 304});
    d.Add(p, 0, EDialogControl::kLabel, {304, 3, 400, 19}, "音声再生");
    d.Add(p, kVoicePlayCombo, EDialogControl::kCombo, {400, 0, 590, 22});
    d.Add(p, 0, EDialogControl::kLabel, {304, 31, 400, 47}, "音声待ち");
    d.Add(p, kVoiceWaitCombo, EDialogControl::kCombo, {400, 28, 590, 50});
    AddChecks(d, p, kBasicFlags, std::size(kBasicFlags), 304, 64, 590);
}

void InitBasic(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    for (const CVolumeRow& v : kVolumes) SetupSliders(d, p, {v.slider});
    for (const CSpeedRow& s : kSpeeds) SetupSliders(d, p, {s.slider});
    // The last argument is the value kept in the configuration. LoadBasic selects by this value
    // and SaveBasic reads it back, so items can be reordered or renamed freely, but changing a
    // number changes the meaning of stored settings.
    d.AddComboItem(p, kScreenModeCombo, "ウィンドウ", 1);
    d.AddComboItem(p, kScreenModeCombo, "フルスクリーン", 6);
    d.AddComboItem(p, kScreenModeCombo, "フルスクリーン(仮想)", 5);
    d.AddComboItem(p, kVoicePlayCombo, "常に再生", 3);
    d.AddComboItem(p, kVoicePlayCombo, "等速の時だけ再生", 2);
    d.AddComboItem(p, kVoicePlayCombo, "再生しない", 1);
    d.AddComboItem(p, kVoiceWaitCombo, "常に待つ", 3);
    d.AddComboItem(p, kVoiceWaitCombo, "等速の時だけ待つ", 2);
    d.AddComboItem(p, kVoiceWaitCombo, "待たない", 1);
}

// Shows the dialog's copies in the controls, without writing to them. The value texts are made
// here too, so they follow a slider only when the page is loaded again after the move.
void LoadBasic(CSettingsDialogBase& settings, int32_t p) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    const CSystemSettings& system = s.GetSystemSettings();
    const CGameConfig& game = s.GetGameConfig();
    for (const CVolumeRow& v : kVolumes) {
        d.SetCheck(p, v.check, system.*v.play);
        d.SetSliderPos(p, v.slider, system.*v.volume);
        d.SetText(p, v.text, PercentText(system.*v.volume));
    }
    for (const CSpeedRow& r : kSpeeds) {
        const double value = game.*r.value;
        d.SetSliderPos(p, r.slider, SliderPosition(value, 10.0));
        // The exact comparison can hold after a drag, because position 100 times 0.1 gives 10.0 in
        // double arithmetic. A battle speed of 10.0 still shows as a number, as its row does not
        // set showsMax.
        d.SetText(p, r.text, r.showsMax && value == 10.0 ? std::string("MAX") : SpeedText(value));
    }
    LoadFlags(s, p, kBasicFlags, std::size(kBasicFlags));
    d.SelectComboData(p, kScreenModeCombo, system.ScreenMode);
    d.SelectComboData(p, kVoicePlayCombo, game.VoicePlay);
    d.SelectComboData(p, kVoiceWaitCombo, game.VoiceWait);
}

void SaveBasic(CSettingsDialogBase& settings, int32_t p) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    // The references point into the dialog's copies, and each current value is passed along with
    // the query for its combo box. Only the combo boxes are stored here; MessageBasic has already
    // stored sliders and check boxes as they changed.
    int32_t& mode = s.GetSystemSettings().ScreenMode;
    mode = static_cast<int32_t>(d.GetComboData(p, kScreenModeCombo, mode));
    int32_t& play = s.GetGameConfig().VoicePlay;
    play = static_cast<int32_t>(d.GetComboData(p, kVoicePlayCombo, play));
    int32_t& wait = s.GetGameConfig().VoiceWait;
    wait = static_cast<int32_t>(d.GetComboData(p, kVoiceWaitCombo, wait));
}

// Stores a change in the copies at once and returns true when the message belonged to a control of
// this page. False leaves the message to the caller.
bool MessageBasic(CSettingsDialogBase& settings, int32_t p, UINT message, WPARAM wParam, LPARAM) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    if (message == WM_HSCROLL) {
        CSystemSettings& system = s.GetSystemSettings();
        // The message is not traced to one slider; all of them are read again. This relies on
        // LoadBasic having set their positions before, otherwise moving one slider would overwrite
        // the values behind the others.
        for (const CVolumeRow& v : kVolumes) system.*v.volume = d.GetSliderPos(p, v.slider);
        for (const CSpeedRow& r : kSpeeds) {
            // Positions become tenths within the row's bounds: 25 gives 2.5, while 3 gives 0.3,
            // which is raised to 0.5 for the message speed and to 1.0 for the battle speed.
            s.GetGameConfig().*r.value = std::clamp(d.GetSliderPos(p, r.slider) * 0.1, r.min, r.max);
        }
        return true;
    }
    if (message != WM_COMMAND) return false;
    const int32_t id = LowWord(wParam);
    if (id == kScreenModeCombo || id == kVoicePlayCombo || id == kVoiceWaitCombo) {
        // Storing all three combo boxes is harmless when only one changed, since the other two
        // still show their stored values.
        SaveBasic(settings, p);
        return true;
    }
    for (const CVolumeRow& v : kVolumes) {
        if (v.check != id) continue;
        bool& value = s.GetSystemSettings().*v.play;
        value = !value;
        return true;
    }
    return FlipFlag(s, kBasicFlags, std::size(kBasicFlags), id);
}

// ---- ボイス詳細設定 ----

struct CGroupRow {
    // Control ids count only within a page, as every call also names the page: 1252 is the slider
    // of a group here but a value text on the basic page. Within one page an id must stay unique.
    int32_t check, slider, text;
    CVoiceSetting CGameConfig::*group;
    const char* label;
};
constexpr CGroupRow kGroups[] = {
    {1504, 1248, 246, &CGameConfig::femaleGroup, "女性全体"},
    {1515, 1249, 1283, &CGameConfig::maleGroup, "男性全体"},
    {1516, 1252, 1285, &CGameConfig::otherGroup, "その他全体"},
    {1521, 1250, 1284, &CGameConfig::background, "バックグラウンド"},
};
constexpr int32_t kUnitList = 1561, kUnitName = 1356, kUnitCheck = 1507, kUnitSlider = 1240, kUnitText = 1268;

// The selected unit's setting, when a unit is selected and the
// configuration holds one for it.
CVoiceSetting* SelectedSetting(CSettingsDialog& s) {
    // The result points into the dialog's copy of the configuration, so writing through it edits
    // that copy. Callers must handle null, which covers both no selection and a selected unit
    // without an entry; no entry is created here.
    if (s.SelectedUnit().empty()) return nullptr;
    auto found = s.GetGameConfig().voices.find(s.SelectedUnit());
    return found == s.GetGameConfig().voices.end() ? nullptr : &found->second;
}

const CVoiceUnitInfo* UnitOfRow(CSettingsDialog& s, int32_t p, int32_t row) {
    const CVoiceUnitSource* voices = s.GetVoiceDefinitions();
    if (!voices) return nullptr;
    // The row's data is the unit's index in the definitions, not the row number, because InitVoice
    // leaves out units that are not visible. With units 0, 1 and 2 and unit 1 hidden, row 1
    // carries index 2. A negative index or one beyond the units gives null.
    const int64_t index = s.GetDialog()->GetListData(p, kUnitList, row, -1);
    const std::vector<CVoiceUnitInfo>& units = voices->GetUnits();
    return index >= 0 && index < static_cast<int64_t>(units.size()) ? &units[static_cast<size_t>(index)] : nullptr;
}

void BuildVoice(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    d.Add(p, 0, EDialogControl::kGroup, {0, 0, 290, 128}, "グループ");
    int32_t y = 20;
    for (const CGroupRow& g : kGroups) {
        AddSliderRow(d, p, g.check, EDialogControl::kCheck, g.label, g.slider, g.text, y);
        y += 26;
    }
    d.Add(p, 0, EDialogControl::kGroup, {0, 138, 290, 224}, "個別設定");
    d.Add(p, kUnitName, EDialogControl::kLabel, {8, 160, 286, 176});
    // The shorter label lets the track start at 70. BuildVoice only creates the controls; the
    // unit's name is filled in by LoadVoice once a unit is selected.
    AddSliderRow(d, p, kUnitCheck, EDialogControl::kCheck, "再生", kUnitSlider, kUnitText, 186, 70);
    d.Add(p, kUnitList, EDialogControl::kList, {300, 0, 592, 384});
}

void InitVoice(CSettingsDialogBase& settings, int32_t p) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    for (const CGroupRow& g : kGroups) SetupSliders(d, p, {g.slider});
    SetupSliders(d, p, {kUnitSlider});
    d.AddListColumn(p, kUnitList, "名前", 130);
    d.AddListColumn(p, kUnitList, "再生", 40);
    d.AddListColumn(p, kUnitList, "音量", 50);
    const CVoiceUnitSource* voices = s.GetVoiceDefinitions();
    // Without definitions the list keeps its columns but has no rows, and the group sliders still
    // work.
    if (!voices) return;
    const CVisibleVoiceUnits* visible = s.GetVisibleUnits();
    const std::vector<CVoiceUnitInfo>& units = voices->GetUnits();
    for (size_t i = 0; i < units.size(); ++i) {
        // The visibility source may be missing; then only the units marked as always visible are
        // listed.
        if (units[i].alwaysVisible || (visible && visible->IsVisible(units[i].id))) {
            // Only the name and the index are set here. LoadVoice fills the other two columns,
            // because those change while the dialog is open.
            d.AddListRow(p, kUnitList, units[i].name, static_cast<int64_t>(i));
        }
    }
}

void LoadVoice(CSettingsDialogBase& settings, int32_t p) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    const CGameConfig& game = s.GetGameConfig();
    for (const CGroupRow& g : kGroups) {
        const CVoiceSetting& setting = game.*g.group;
        // Volumes are fractions, so 1.0 stands for the full slider. The text is made from the
        // rounded position and not from the fraction, which keeps it in step with the slider.
        const int32_t position = SliderPosition(setting.volume, 100.0);
        d.SetCheck(p, g.check, setting.play);
        d.SetSliderPos(p, g.slider, position);
        d.SetText(p, g.text, PercentText(position));
    }
    // The selection is kept as an id, so the name has to be looked up in the definitions again; it
    // stays empty when no unit has that id.
    const CVoiceSetting* selected = SelectedSetting(s);
    if (selected) {
        std::string name;
        if (const CVoiceUnitSource* voices = s.GetVoiceDefinitions()) {
            for (const CVoiceUnitInfo& unit : voices->GetUnits()) {
                if (unit.id == s.SelectedUnit()) name = unit.name;
            }
        }
        const int32_t position = SliderPosition(selected->volume, 100.0);
        d.SetText(p, kUnitName, name);
        d.SetCheck(p, kUnitCheck, selected->play);
        d.SetSliderPos(p, kUnitSlider, position);
        d.SetText(p, kUnitText, PercentText(position));
    } else {
        d.SetCheck(p, kUnitCheck, false);
        d.SetSliderPos(p, kUnitSlider, 0);
        d.SetText(p, kUnitText, "---%");
    }
    // Enabling goes by the selected id, not by whether a setting was found. A selected unit
    // without a setting therefore shows an empty box and "---%" in controls that can still be
    // used, and MessageVoice has to cope with a click on them.
    for (int32_t id : {kUnitName, kUnitCheck, kUnitSlider, kUnitText}) d.Enable(p, id, !s.SelectedUnit().empty());
    const CDialogItem* list = d.Find(p, kUnitList);
    const int32_t rows = list ? static_cast<int32_t>(list->itemTexts.size()) : 0;
    for (int32_t row = 0; row < rows; ++row) {
        const CVoiceUnitInfo* unit = UnitOfRow(s, p, row);
        CVoiceSetting setting;
        // The setting is looked up in the configuration for each row. A row whose unit cannot be
        // found, or that has no setting, keeps its two cells as they are.
        if (!unit || !game.FindVoiceSetting(unit->id, setting)) continue;
        d.SetListCell(p, kUnitList, row, 1, setting.play ? "○" : "×");
        // The list truncates where the sliders round.
        d.SetListCell(p, kUnitList, row, 2, PercentText(TruncatedPercent(setting.volume)));
    }
}

void SaveVoice(CSettingsDialogBase& settings, int32_t p) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    // Only the play flags are taken from the controls. Volumes are left to the WM_HSCROLL branch
    // of MessageVoice, which stores them as the sliders move.
    for (const CGroupRow& g : kGroups) (s.GetGameConfig().*g.group).play = d.GetCheck(p, g.check);
    if (CVoiceSetting* selected = SelectedSetting(s)) selected->play = d.GetCheck(p, kUnitCheck);
}

bool MessageVoice(CSettingsDialogBase& settings, int32_t p, UINT message, WPARAM wParam, LPARAM lParam) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    CGameConfig& game = s.GetGameConfig();
    if (message == WM_NOTIFY) {
        // For WM_NOTIFY the caller must pass the address of a CDialogNotify in lParam, as it is
        // read without any check.
        const auto* notify = reinterpret_cast<const CDialogNotify*>(lParam);
        if (notify->id != kUnitList || notify->code != LVN_ITEMCHANGING) return false;
        const CVoiceUnitInfo* unit = UnitOfRow(s, p, notify->item);
        if (!unit) return false;
        // Storing the id makes the row the target of the single-unit controls: SelectedSetting,
        // and with it LoadVoice, SaveVoice and the branches below, work on this unit from now on.
        s.SelectedUnit() = unit->id;
        return true;
    }
    if (message == WM_HSCROLL) {
        // Every group slider is read, whichever one moved, and position 75 is stored as 0.75. The
        // unit's slider is read only when the selected unit has a setting.
        for (const CGroupRow& g : kGroups) (game.*g.group).volume = d.GetSliderPos(p, g.slider) * 0.01;
        if (CVoiceSetting* selected = SelectedSetting(s)) selected->volume = d.GetSliderPos(p, kUnitSlider) * 0.01;
        return true;
    }
    if (message != WM_COMMAND) return false;
    const int32_t id = LowWord(wParam);
    for (const CGroupRow& g : kGroups) {
        if (g.check != id) continue;
        bool& play = (game.*g.group).play;
        // As with the other check boxes, the stored flag is turned around instead of being read
        // from the control. The group's flag changes alone; the settings of single units stay as
        // they are.
        play = !play;
        return true;
    }
    if (id == kUnitCheck) {
        CVoiceSetting* selected = SelectedSetting(s);
        if (!selected) return true; // shows the cleared box again
        selected->play = !selected->play;
        return true;
    }
    return false;
}

// ---- 拡張設定 ----

constexpr CFlag kExtraFlags[] = {
    Game(1273, &CGameConfig::IsMessageRim, false, "メッセージに縁取りをつける"),
    {1240, nullptr, &CSystemSettings::IsHideCursor, false, "マウスを一定時間操作しなかったら\nマウスカーソルを消去する"},
    Game(1241, &CGameConfig::IsHideControl, false, "アドベンチャー画面で一定時間\n操作しなかったらコントロールを消去する"),
    Game(1251, &CGameConfig::IsHideArrow, false, "オート・スキップ時に矢印を表示しない"),
    Game(1272, &CGameConfig::IsAutoShortSkip, false, "オート中もショートスキップを可能にする"),
    Game(1270, &CGameConfig::IsDetailLogVoice, true, "バックログボイスに詳細設定を反映しない"),
    Game(1275, &CGameConfig::IsAutoSave, true, "オートセーブを行わない"),
};
// The confirmations the game asks before each action.
constexpr CFlag kCautionFlags[] = {
    Game(1242, &CGameConfig::IsCautionEndGame, false, "ゲームを終了する"),
    Game(1243, &CGameConfig::IsCautionGoTitle, false, "タイトルへ戻る"),
    Game(1250, &CGameConfig::IsCautionQuickLoad, false, "クイックロードする"),
    Game(1244, &CGameConfig::IsCautionSave, false, "データをセーブする"),
    Game(1245, &CGameConfig::IsCautionOverwrite, false, "データを上書きする"),
    Game(1246, &CGameConfig::IsCautionLoad, false, "データをロードする"),
    Game(1247, &CGameConfig::IsCautionDelete, false, "データを削除する"),
    Game(1248, &CGameConfig::IsCautionPlayScene, false, "シーンを閲覧する"),
    Game(1249, &CGameConfig::IsCautionGoGallery, false, "ギャラリーへ戻る"),
    Game(1254, &CGameConfig::IsCautionInitialize, false, "設定を初期化する"),
    // Not on this page; a page that has them handles them alike.
    Game(1320, &CGameConfig::IsCautionRestart, false, nullptr),
    Game(1321, &CGameConfig::IsCautionReturn, false, nullptr),
    Game(1322, &CGameConfig::IsCautionReselect, false, nullptr),
};
// The ids of the two sliders and their texts must differ from those in both flag tables, since all
// of them share this page.
constexpr int32_t kFpsSlider = 1239, kFpsText = 1365, kOpaqueSlider = 1253, kOpaqueText = 1030;

void BuildExtra(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    AddSliderRow(d, p, 0, EDialogControl::kLabel, "ベースFPS", kFpsSlider, kFpsText, 0, 126);
    AddSliderRow(d, p, 0, EDialogControl::kLabel, "ウィンドウ 不透明度", kOpaqueSlider, kOpaqueText, 30, 126);
    AddChecks(d, p, kExtraFlags, std::size(kExtraFlags), 8, 66, 296);
    d.Add(p, 0, EDialogControl::kGroup, {304, 0, 592, 272}, "確認メッセージの表示");
    AddChecks(d, p, kCautionFlags, std::size(kCautionFlags), 314, 22, 586);
}

void InitExtra(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    // One position stands for 5 FPS, so the range 0 to 12 covers values up to 60.
    d.SetupSlider(p, kFpsSlider, 0, 12, 1, 1, 1);
    SetupSliders(d, p, {kOpaqueSlider});
}

void LoadExtra(CSettingsDialogBase& settings, int32_t p) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    const int32_t fps = s.GetSystemSettings().BaseFPS;
    // The integer division rounds down: 60 gives position 12, and 32 gives position 6 although the
    // text still says 32FPS.
    d.SetSliderPos(p, kFpsSlider, fps / 5);
    d.SetText(p, kFpsText, std::to_string(fps) + "FPS");
    const int32_t opaque = SliderPosition(s.GetGameConfig().WindowOpaque, 100.0);
    d.SetSliderPos(p, kOpaqueSlider, opaque);
    d.SetText(p, kOpaqueText, PercentText(opaque));
    LoadFlags(s, p, kExtraFlags, std::size(kExtraFlags));
    LoadFlags(s, p, kCautionFlags, std::size(kCautionFlags));
}

bool MessageExtra(CSettingsDialogBase& settings, int32_t p, UINT message, WPARAM wParam, LPARAM) {
    CSettingsDialog& s = Frame(settings);
    CDialogModel& d = *settings.GetDialog();
    if (message == WM_HSCROLL) {
        // The lower bound keeps the frame rate from becoming 0: position 0 stores 5, which the
        // next load shows at position 1. Both sliders are read on any move, so an FPS value
        // between the steps, such as 32, becomes 30 even when only the opacity was dragged.
        s.GetSystemSettings().BaseFPS = std::clamp(d.GetSliderPos(p, kFpsSlider) * 5, 5, 60);
        s.GetGameConfig().WindowOpaque = d.GetSliderPos(p, kOpaqueSlider) * 0.01;
        return true;
    }
    if (message != WM_COMMAND) return false;
    const int32_t id = LowWord(wParam);
    // The second table is searched only when the first has no such id. The two share no ids, so
    // the order does not matter now, but an id added to both would reach only the first.
    return FlipFlag(s, kExtraFlags, std::size(kExtraFlags), id) ||
           FlipFlag(s, kCautionFlags, std::size(kCautionFlags), id);
}

// Build, init and load serve different steps: build places the controls, init gives them ranges,
// items and rows, and load shows the current values. Load relies on the other two having run, as
// it sets positions and selections in what they prepared.
CSettingsPage MakePage(const char* title, CSettingsPage::Callback build, CSettingsPage::Callback init,
                       CSettingsPage::Callback load, CSettingsPage::Callback save,
                       CSettingsPage::MessageCallback message) {
    CSettingsPage page;
    page.title = title;
    page.build = build;
    page.init = init;
    page.load = load;
    page.save = save;
    page.message = message;
    return page;
}

} // namespace

CSettingsPage MakeBasicSettingsPage() {
    // The title index must match the place at which CSettingsDialog::BuildPages adds the page,
    // because the titles are listed in tab order.
    return MakePage(CSettingsDialog::kPageTitles[0], &BuildBasic, &InitBasic, &LoadBasic, &SaveBasic, &MessageBasic);
}

CSettingsPage MakeVoiceSettingsPage() {
    return MakePage(CSettingsDialog::kPageTitles[1], &BuildVoice, &InitVoice, &LoadVoice, &SaveVoice, &MessageVoice);
}

CSettingsPage MakeExtraSettingsPage() {
    // Every value is current as soon as it changes: nothing to save.
    return MakePage(CSettingsDialog::kPageTitles[2], &BuildExtra, &InitExtra, &LoadExtra, nullptr, &MessageExtra);
}
