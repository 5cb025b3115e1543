// The 操作設定 page: what each mouse button, the wheel and each key does.
#include "app/settings/CSettingsDialog.h"

#include <string>

namespace {

struct CAction {
    const char* label;
    // The code is both the data of the list item and the value kept in the key map, so changing
    // one changes what saved assignments mean.
    int32_t code;
};
// In the order of the drop lists.
constexpr CAction kActions[] = {
    {"なし", 1},          {"送り", 2},           {"キャンセル", 3},      {"オート(加速)", 4},   {"オート(減速)", 6},
    {"オート(×1)", 22},  {"オート(×32)", 5},   {"スキップ", 7},        {"メッセージ消去", 10}, {"音声をリプレイ", 21},
    {"クイックセーブ", 19}, {"クイックロード", 20}, {"システム", 8},        {"セーブ", 11},         {"ロード", 12},
    {"バックログ", 9},    {"コンフィグ", 13},    {"タイトルに戻る", 14}, {"ゲーム終了", 15},
};

struct CKeyRow {
    // Serves as the control's number on the page. Build, Init, Load and Save all find the same
    // drop list through it, so it must be unique within the table.
    int32_t combo;
    const char* label;
};
// One row per entry of the key assignments, in their order.
constexpr CKeyRow kKeys[] = {
    {1113, "左クリック"}, {1112, "中クリック"}, {1111, "右クリック"}, {1274, "ﾎｲｰﾙ奥"},   {1115, "ﾎｲｰﾙ前"},
    {1120, "Enter"},      {1114, "Space"},      {1100, "Ctrl"},       {1101, "Shift"},    {1106, "PageUp"},
    {1107, "PageDown"},   {1108, "Home"},       {1109, "End"},        {1104, "Insert"},   {1102, "Delete"},
    {1103, "BackSpace"},  {1105, "ESC"},        {1110, "Application"}, {1083, "F1"},      {1084, "F2"},
    {1085, "F3"},         {1086, "F4"},         {1087, "F5"},         {1088, "F6"},       {1089, "F7"},
    {1090, "F8"},         {1091, "F9"},         {1092, "F10"},        {1093, "F11"},      {1094, "F12"},
    {1116, "↑"},          {1117, "↓"},          {1118, "←"},          {1119, "→"},
};
// Load and Save use the row number as the index into the entries. A row too many would reach past
// them, and one too few would leave an assignment without a list.
static_assert(std::size(kKeys) == CKeyMap::kEntryCount);

constexpr int32_t kRowsPerColumn = 12;

// The cast is unchecked, so this page may only be added to a dialog that really is a
// CSettingsDialog.
CKeyMap& Keys(CSettingsDialogBase& settings) { return static_cast<CSettingsDialog&>(settings).GetKeyMap(); }

void Build(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKeys)); ++i) {
        // Rows run down a column before the next one starts: row 13 is column 1, place 1, so x =
        // 198 and y = 30. The 34 rows fill columns of 12, 12 and 10.
        const int32_t x = (i / kRowsPerColumn) * 198, y = (i % kRowsPerColumn) * 30;
        d.Add(p, 0, EDialogControl::kLabel, {x, y + 3, x + 76, y + 19}, kKeys[i].label);
        d.Add(p, kKeys[i].combo, EDialogControl::kCombo, {x + 76, y, x + 190, y + 22});
    }
}

// Needs the drop lists from Build. Each list gets its own full set of actions, so several keys may
// share one action.
void Init(CSettingsDialogBase& settings, int32_t p) {
    CDialogModel& d = *settings.GetDialog();
    for (const CKeyRow& key : kKeys) {
        for (const CAction& action : kActions) d.AddComboItem(p, key.combo, action.label, action.code);
    }
}

// Selects by action code, not by position in the list, so the items must already have been added
// by Init.
void Load(CSettingsDialogBase& settings, int32_t p) {
    const CKeyMap& keys = Keys(settings);
    for (size_t i = 0; i < std::size(kKeys); ++i) settings.GetDialog()->SelectComboData(p, kKeys[i].combo, keys.entries[i]);
}

void Save(CSettingsDialogBase& settings, int32_t p) {
    CKeyMap& keys = Keys(settings);
    // An entry whose code is in no list (an old or damaged file) keeps it.
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        keys.entries[i] = static_cast<int32_t>(settings.GetDialog()->GetComboData(p, kKeys[i].combo, keys.entries[i]));
    }
}

} // namespace

CSettingsPage MakeKeySettingsPage() {
    CSettingsPage page;
    page.title = CSettingsDialog::kPageTitles[3];
    page.build = &Build;
    page.init = &Init;
    page.load = &Load;
    page.save = &Save;
    // Changes take effect only when the dialog is confirmed.
    page.message = nullptr;
    return page;
}
