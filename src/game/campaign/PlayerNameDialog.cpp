#include "game/campaign/PlayerNameDialog.h"

#include "game/campaign/PlayerName.h"
#include "platform/PlatformMessageBox.h"

void CPlayerNameDialog::Build(CDialogModel& dialog) {
    dialog.Add(0, -1, EDialogControl::kLabel, {10, 8, kWidth - 10, 40}, "主人公の名前を入力してください\n（8文字以内）");
    CDialogItem& field = dialog.Add(0, kNameField, EDialogControl::kEdit, {40, 48, kWidth - 40, 70});
    field.limit = static_cast<int32_t>(kPlayerNameFieldBytes);
    dialog.Add(0, kRestoreButton, EDialogControl::kButton, {40, 82, 144, 108}, "元の名前に戻す");
    dialog.Add(0, IDOK, EDialogControl::kDefaultButton, {156, 82, kWidth - 40, 108}, "決定");
    dialog.SetInitialFocus(0, kNameField);
}

int32_t CPlayerNameDialog::Run() {
    CDialogModel dialog("名前の入力", kWidth, kHeight);
    Build(dialog);
    return RunDialog(dialog, *this);
}

bool CPlayerNameDialog::OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam, LPARAM) {
    if (panel != 0) return false;
    if (message == WM_INITDIALOG) {
        dialog.SetText(0, kNameField, m_name);
        return false;
    }
    if (message != WM_COMMAND) return false;
    const int32_t id = LowWord(wParam);
    if (id == IDOK) {
        const EPlayerNameCheck check = ValidatePlayerName(dialog.GetText(0, kNameField), m_name);
        if (check == EPlayerNameCheck::kValid) dialog.EndDialog(IDOK);
        else (void)ShowPlatformMessageBox("エラー", PlayerNameMessage(check), MessageBoxStyle::kOkError);
        return true;
    }
    if (id == IDCANCEL || id == kRestoreButton) {
        // Escape with the default name already standing is the player's
        // "never mind": the box closes without a name (the new game is not
        // begun) and the name stays as it was. Otherwise (and on the
        // button) the default comes back and the box stays, so a second
        // Escape cancels.
        if (id == IDCANCEL && dialog.GetText(0, kNameField) == m_defaultName) {
            dialog.EndDialog(IDCANCEL);
            return true;
        }
        m_name = m_defaultName;
        dialog.SetText(0, kNameField, m_name);
        return true;
    }
    return false;
}
