/*
 * Runs a tabbed dialog whose pages are sets of optional callbacks working on one private copy of
 * the settings. Prepare copies the record, lets the derived class list its pages, then builds,
 * initialises and loads them in that order. Messages from a page's panel go to that page, while
 * those of panel 0 drive the tabs and the shared buttons. OK runs the pages' save callbacks before
 * the dialog ends, and the edited copy stays readable through GetSystemSettings.
 */
#include "app/CSettingsDialogBase.h"

#include "core/ArchiveReader.h"
#include "core/CPath.h"
#include "engine/EngineServices.h"
#include "platform/PlatformMessageBox.h"

#include <algorithm>

namespace {

// The display area of the tab control, where the pages lie.
constexpr CIntRect kTabRect{8, 8, CSettingsDialogBase::kWidth - 8, CSettingsDialogBase::kHeight - 44};
// Inset from the tab control by 6 at the sides and bottom and by 26 at the top: {8, 8, 612, 426}
// gives {14, 34, 606, 420}.
constexpr CIntRect kPageArea{kTabRect.left + 6, kTabRect.top + 26, kTabRect.right - 6, kTabRect.bottom - 6};

} // namespace

int32_t& CSettingsDialogBase::CurrentPageStorage() {
    static int32_t page = 0;
    return page;
}

int32_t& CSystemSettingsDialog::CurrentPageStorage() {
    static int32_t page = 0;
    return page;
}

void CSettingsDialogBase::Prepare(CDialogModel& dialog, const CSystemConfig& config) {
    m_system = config.settings;
    m_pages.clear();
    BuildPages(m_pages);
    m_dialog = &dialog;
    dialog.Add(0, kTabId, EDialogControl::kTab, kTabRect);
    for (CSettingsPage& page : m_pages) {
        dialog.AddTab(0, kTabId, page.title);
        // The panel has to exist before the build callback runs, because the page's controls go
        // into it.
        page.panel = dialog.AddPanel(kPageArea);
        if (page.build) page.build(*this, page.panel);
    }
    const int32_t w = kWidth, h = kHeight;
    dialog.Add(0, kResetId, EDialogControl::kButton, {8, h - 34, 140, h - 8}, "初期設定に戻す");
    dialog.Add(0, IDOK, EDialogControl::kDefaultButton, {w - 208, h - 34, w - 112, h - 8}, "適用");
    dialog.Add(0, IDCANCEL, EDialogControl::kButton, {w - 104, h - 34, w - 8, h - 8}, "キャンセル");
    dialog.SetInitialFocus(0, IDOK);
    for (CSettingsPage& page : m_pages) {
        if (page.init) page.init(*this, page.panel);
    }
    LoadAll();
    const int32_t count = static_cast<int32_t>(m_pages.size());
    // The remembered tab may lie beyond this list: with two pages a stored 5 becomes 1. An empty
    // list is handled apart, since clamp needs an upper bound not below the lower one.
    ShowPage(count == 0 ? 0 : std::clamp(CurrentPageStorage(), 0, count - 1));
}

int32_t CSettingsDialogBase::Run(const CSystemConfig& config) {
    CDialogModel dialog("詳細設定", kWidth, kHeight);
    Prepare(dialog, config);
    const int32_t result = RunDialog(dialog, *this);
    // The model is a local of this call, so the pointer must not outlive it; ShowPage tests it for
    // null.
    m_dialog = nullptr;
    if (result == -1) {
        ShowPlatformMessageBox("エラー", "設定ダイアログの生成に失敗しました。", MessageBoxStyle::kOkError);
    }
    return result;
}

void CSettingsDialogBase::ShowPage(int32_t index) {
    CurrentPageStorage() = index;
    if (!m_dialog) return;
    if (CDialogItem* tab = m_dialog->Find(0, kTabId)) tab->selection = index;
    for (size_t i = 0; i < m_pages.size(); ++i) m_dialog->ShowPanel(m_pages[i].panel, static_cast<int32_t>(i) == index);
}

void CSettingsDialogBase::LoadAll() {
    for (CSettingsPage& page : m_pages) {
        if (page.load) page.load(*this, page.panel);
    }
}

void CSettingsDialogBase::Reset() {
    // Both modes are set aside here and put back before the pages load again, so the controls show
    // the kept values.
    const int32_t screenMode = m_system.ScreenMode;
    const int32_t fullMode = m_system.FullMode;
    const int32_t width = GetOffScreenSetting().OffScreenWidth, height = GetOffScreenSetting().OffScreenHeight;
    const CScreenSize size{width, height};
    // The size is passed on when both sides are positive; 640 by 0 gives null.
    CSystemConfig::SetDefaults(m_system, width > 0 && height > 0 ? &size : nullptr);
    // Only the packed defaults count here, not a loose file.
    if (ExistsInArchive(CPath("System/DefaultConfig.ini"))) (void)CSystemConfig::LoadDefaults(m_system);
    ResetExtra();
    m_system.ScreenMode = screenMode;
    m_system.FullMode = fullMode;
    LoadAll();
}

bool CSettingsDialogBase::OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
    if (panel > 0) {
        for (CSettingsPage& page : m_pages) {
            if (page.panel != panel || !page.message) continue;
            if (page.message(*this, panel, message, wParam, lParam) && page.load) page.load(*this, panel);
        }
        return false;
    }
    if (message == WM_NOTIFY) {
        const auto* notify = reinterpret_cast<const CDialogNotify*>(lParam);
        if (notify->id == kTabId && notify->code == TCN_SELCHANGE) ShowPage(dialog.GetSelection(0, kTabId));
        return true;
    }
    if (message != WM_COMMAND) return false;
    switch (LowWord(wParam)) {
    case IDOK:
        for (CSettingsPage& page : m_pages) {
            if (page.save) page.save(*this, page.panel);
        }
        dialog.EndDialog(IDOK);
        return true;
    case IDCANCEL: dialog.EndDialog(IDCANCEL); return true;
    case kResetId:
        // The second button is the default, so a hasty Enter does not discard the settings.
        if (ShowPlatformMessageBox("初期化確認", "すべての設定を初期設定に戻します。\nよろしいですか？",
                                   MessageBoxStyle::kYesNoWarning, MessageBoxDefault::kSecond) == kAnswerYes) {
            Reset();
        }
        return true;
    default: return false;
    }
}
