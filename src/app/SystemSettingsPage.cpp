// The system page of the settings dialog.
#include "app/CSettingsDialogBase.h"

#include "engine/CEngineDisplay.h"
#include "engine/EngineServices.h"

#include <algorithm>
#include <string>

namespace {

// Ties a check box to a flag of the settings record. With inverted set, the box shows the opposite
// of the flag: the "disable sound" box is ticked while IsUseSound is false.
struct CCheck {
    int32_t id;
    bool CSystemSettings::*value;
    bool inverted;
    const char* label;
};

// In the order of the page, left column first.
constexpr CCheck kChecks[] = {
    {1016, &CSystemSettings::IsLockWindowSize, false, "サイズを固定する"},
    {1365, &CSystemSettings::IsTopMost, false, "常に最前面に表示"},
    {1364, &CSystemSettings::IsSmoothScreen, false, "拡縮時に画面を滑らかに補間する"},
    {1366, &CSystemSettings::IsSyncReflesh, false, "フレーム同期を行う"},
    {1013, &CSystemSettings::IsDiagnosis, false, "起動時にシステム診断を行う"},
    {1012, &CSystemSettings::IsAutoPause, false, "非アクティブ時にシステムを一時停止する"},
    {1011, &CSystemSettings::IsAutoMute, false, "非アクティブ時にサウンドをミュートする"},
    {1010, &CSystemSettings::IsCancelScreenSave, false, "スクリーンセーバーを抑制"},
    {1009, &CSystemSettings::IsCancelMonitorOff, false, "自動モニターオフを抑制"},
    {1008, &CSystemSettings::IsCancelSleep, false, "自動サスペンドを抑制"},
    {1006, &CSystemSettings::IsValidExitDialog, false, "ウィンドウを閉じる時に終了確認を行う"},
    {1015, &CSystemSettings::IsUseSound, true, "サウンドを無効にする\n(プログラムの再起動が必要)"},
    {1014, &CSystemSettings::IsNoiseCut, false, "ノイズ対策処理を行う"},
    {1004, &CSystemSettings::IsUseMMX, false, "MMX命令を使用する"},
    {1003, &CSystemSettings::IsUseSSE, false, "SSE命令を使用する"},
    // Not on this page; a page that has them handles them alike.
    {1005, &CSystemSettings::IsReadyable, false, nullptr},
    {1007, &CSystemSettings::IsSyncable, false, nullptr},
};

// Ties an edit field and its spin control to one number. min and max bound the value, and limit is
// the text length: 4 for "9999", 5 where a minus sign may precede it.
struct CNumber {
    int32_t edit;
    int32_t spin;
    int32_t CSystemSettings::*value;
    int32_t min, max;
    int32_t limit;
};

// The order matters: Build places entries 0 and 1 as the window size and 2 to 5 as the layout
// fields, and Load enables or disables everything from 2 on as one group.
constexpr CNumber kNumbers[] = {
    {1289, 1290, &CSystemSettings::Width, 0, 9999, 4},
    {1226, 1224, &CSystemSettings::Height, 0, 9999, 4},
    {1292, 1293, &CSystemSettings::FullVirtualX, -9999, 9999, 5},
    {1227, 1225, &CSystemSettings::FullVirtualY, -9999, 9999, 5},
    {1294, 1295, &CSystemSettings::FullVirtualW, 0, 9999, 4},
    {1228, 1229, &CSystemSettings::FullVirtualH, 0, 9999, 4},
};

struct CCombo {
    int32_t id;
    int32_t CSystemSettings::*value;
};

// Same order as the captions in Build, which pairs the two lists by index.
constexpr CCombo kCombos[] = {
    {1491, &CSystemSettings::FullDisplay},
    {1490, &CSystemSettings::FullChange},
    {1492, &CSystemSettings::FullBpp},
    {1489, &CSystemSettings::FullVirtualMode},
};

constexpr int32_t kDepthCombo = 1492;
// These labels have ids of their own, unlike the others with id 0, because Load greys them out
// together with their fields.
constexpr int32_t kLayoutLabels[] = {1526, 1527, 1528, 1529};

// Adds the controls at fixed positions. Checks 0 to 3 go in the window group and 4 to 14 in the
// right column. The last two table rows have a null label and must stay out of both loops, since
// the second builds a std::string from the label.
void Build(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    auto label = [&](int32_t id, CIntRect r, const char* text) { d.Add(p, id, EDialogControl::kLabel, r, text); };
    auto number = [&](const CNumber& n, int32_t x, int32_t y, int32_t width) {
        d.Add(p, n.edit, EDialogControl::kEdit, {x, y, x + width, y + 20});
        // The spin sits directly to the right of its edit field, and buddy links it to that field.
        d.Add(p, n.spin, EDialogControl::kSpin, {x + width, y, x + width + 14, y + 20}).buddy = n.edit;
    };
    d.Add(p, 0, EDialogControl::kGroup, {0, 0, 290, 134}, "ウィンドウ");
    label(0, {10, 22, 60, 38}, "サイズ");
    number(kNumbers[0], 60, 18, 48);
    label(0, {128, 22, 142, 38}, "×");
    number(kNumbers[1], 142, 18, 48);
    int32_t y = 44;
    for (size_t i = 0; i < 4; ++i, y += 21) d.Add(p, kChecks[i].id, EDialogControl::kCheck, {10, y, 284, y + 20}, kChecks[i].label);

    d.Add(p, 0, EDialogControl::kGroup, {0, 140, 290, 384}, "フルスクリーン");
    const char* comboLabels[] = {"対象モニタ", "解像度の変更方法", "色深度", "仮想ﾌﾙｽｸﾘｰﾝﾚｲｱｳﾄ"};
    y = 162;
    for (size_t i = 0; i < 4; ++i, y += 28) {
        label(0, {10, y + 3, 130, y + 19}, comboLabels[i]);
        d.Add(p, kCombos[i].id, EDialogControl::kCombo, {130, y, 282, y + 22});
    }
    const char* layoutLabels[] = {"左", "上", "横幅", "縦幅"};
    for (size_t i = 0; i < 4; ++i) {
        // Fills a grid of two by two, row by row: i = 3 gives x 150 and row 282 + 30 = 312.
        const int32_t x = i % 2 == 0 ? 20 : 150, row = 282 + static_cast<int32_t>(i / 2) * 30;
        label(kLayoutLabels[i], {x, row + 3, x + 40, row + 19}, layoutLabels[i]);
        number(kNumbers[2 + i], x + 42, row, 56);
    }

    y = 4;
    for (size_t i = 4; i < 15; ++i) {
        // A label with a line break needs a taller box, 34 instead of 20, and moves the next one
        // down by 38 instead of 24.
        const bool twoLines = std::string(kChecks[i].label).find('\n') != std::string::npos;
        d.Add(p, kChecks[i].id, EDialogControl::kCheck, {304, y, 592, y + (twoLines ? 34 : 20)}, kChecks[i].label);
        y += twoLines ? 38 : 24;
    }
}

// Fills in what does not depend on the record: text limits and combo entries. The last argument of
// each entry is the value stored in the settings, which Load uses to select it.
void Init(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    for (const CNumber& n : kNumbers) d.SetLimit(p, n.edit, n.limit);
    d.AddComboItem(p, 1491, "ウィンドウがあるモニタ", 1);
    d.AddComboItem(p, 1491, "プライマリモニタ", 2);
    d.AddComboItem(p, 1490, "最適な方法", 1);
    d.AddComboItem(p, 1490, "画面モード変更(排他)", 2);
    d.AddComboItem(p, 1490, "デスクトップ上(協調)", 3);
    d.AddComboItem(p, 1490, "デスクトップの画面設定", 4);
    d.AddComboItem(p, kDepthCombo, "最適な色深度", 0);
    const COffScreenSetting& size = GetOffScreenSetting();
    CEngineDisplay* display = GetCurrentDisplay();
    for (int32_t depth : {16, 24, 32}) {
        // Support is asked for at the off-screen frame's size. Without a display all three depths
        // are marked as unsupported, but they are still listed, so a stored depth can be selected.
        const bool offered = display && display->HasDisplayMode(size.OffScreenWidth, size.OffScreenHeight, depth);
        d.AddComboItem(p, kDepthCombo, std::to_string(depth) + (offered ? "ビット" : "ビット(非対応)"), depth);
    }
    d.AddComboItem(p, 1489, "フィットさせる", 1);
    d.AddComboItem(p, 1489, "カットする", 2);
    d.AddComboItem(p, 1489, "全体に広げる", 3);
    d.AddComboItem(p, 1489, "拡大しない", 4);
    d.AddComboItem(p, 1489, "詳細指定", 5);
}

// Copies the record into the controls and greys out those that have no effect under the current
// settings.
void Load(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    const CSystemSettings& s = settings.GetSystemSettings();
    // Comparing with != flips inverted boxes only: a true IsUseSound gives true != true, so its
    // box is clear.
    for (const CCheck& c : kChecks) d.SetCheck(p, c.id, s.*c.value != c.inverted);
    for (const CNumber& n : kNumbers) d.SetText(p, n.edit, std::to_string(s.*n.value));
    for (const CCombo& c : kCombos) d.SelectComboData(p, c.id, s.*c.value);
    // The edit and spin ids of the window's width and height; a locked size cannot be edited.
    for (int32_t id : {1289, 1290, 1226, 1224}) d.Enable(p, id, !s.IsLockWindowSize);
    // 5 is the value of the last layout entry added in Init, the one that takes its rectangle from
    // the four fields.
    const bool layout = s.FullVirtualMode == 5;
    for (size_t i = 2; i < std::size(kNumbers); ++i) {
        d.Enable(p, kNumbers[i].edit, layout);
        d.Enable(p, kNumbers[i].spin, layout);
    }
    for (int32_t id : kLayoutLabels) d.Enable(p, id, layout);
}

// Collects numbers and combo choices. Check boxes are missing here because Message flips their
// flags in the record at the moment of the click.
void Save(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    CSystemSettings& s = settings.GetSystemSettings();
    for (const CNumber& n : kNumbers) (void)d.ReadNumber(p, n.edit, n.min, n.max, s.*n.value);
    for (const CCombo& c : kCombos) s.*c.value = static_cast<int32_t>(d.GetComboData(p, c.id, s.*c.value));
}

// Applies a control's message to the record, returning true if it belonged to one of this page's
// controls and false otherwise.
bool Message(CSettingsDialogBase& settings, int32_t p, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialogModel& d = *settings.GetDialog();
    CSystemSettings& s = settings.GetSystemSettings();
    if (message == WM_COMMAND) {
        const int32_t id = LowWord(wParam);
        const int32_t code = static_cast<int16_t>(HighWord(wParam));
        for (const CCheck& c : kChecks) {
            if (c.id == id) {
                // Flipping the flag suits inverted boxes too, as flag and box always change
                // together.
                s.*c.value = !(s.*c.value);
                return true;
            }
        }
        for (const CNumber& n : kNumbers) {
            // The notification code is not looked at, so any command from an edit field reads it
            // again.
            if (n.edit == id) {
                // A field that holds no number keeps the value, and shows it again.
                (void)d.ReadNumber(p, id, n.min, n.max, s.*n.value);
                return true;
            }
        }
        // The colour depth is left out, so a change of that combo returns false and reaches the
        // record only through Save.
        if (code == CBN_SELCHANGE && id != kDepthCombo) {
            for (const CCombo& c : kCombos) {
                if (c.id == id) {
                    s.*c.value = static_cast<int32_t>(d.GetComboData(p, id, s.*c.value));
                    return true;
                }
            }
        }
        return false;
    }
    if (message == WM_VSCROLL) {
        const int32_t code = LowWord(wParam);
        for (const CNumber& n : kNumbers) {
            // lParam carries the id of the spin control here, and is matched against the table.
            if (n.spin != static_cast<int32_t>(lParam)) continue;
            // Each step changes the value by one and stops at the bounds, so a width of 0 or 9999
            // never leaves its range.
            if (code == SB_LINEUP) s.*n.value = std::max(s.*n.value - 1, n.min);
            if (code == SB_LINEDOWN) s.*n.value = std::min(s.*n.value + 1, n.max);
            return true;
        }
    }
    return false;
}

} // namespace

// The page is a title and five plain functions without state of their own; what they work on comes
// in through the settings argument, the dialog model and the edited record.
CSettingsPage MakeSystemSettingsPage() {
    CSettingsPage page;
    page.title = "システム設定";
    page.build = &Build;
    page.init = &Init;
    page.load = &Load;
    page.save = &Save;
    page.message = &Message;
    return page;
}
