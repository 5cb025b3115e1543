/*
 * Reads the beginning of a file into memory and shows it in a modal dialog with a single closing
 * button. Run builds the controls, gives the text to a sink, and the sink passes it to the view
 * when the dialog starts.
 */
#include "app/CTextFileDialog.h"

#include "core/CFile.h"
#include "core/SjisString.h"
#include "engine/CDialogModel.h"
#include "platform/PlatformMessageBox.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kWidth = 620;
constexpr int32_t kHeight = 430;

class CViewerSink : public CDialogSink {
public:
    explicit CViewerSink(std::string text) : m_text(std::move(text)) {}
    bool OnDialogMessage(CDialogModel& dialog, int32_t, UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_INITDIALOG) {
            // Given up with a move because the text can reach 16 MB, so a sink is good for one
            // dialog run.
            dialog.SetViewText(0, CTextFileDialog::kTextId, std::move(m_text));
            return true;
        }
        // The button, Enter and Escape all close.
        const int32_t id = LowWord(wParam);
        if (message == WM_COMMAND && (id == IDOK || id == IDCANCEL)) dialog.EndDialog(1);
        return false;
    }

private:
    std::string m_text;
};

} // namespace

void CTextFileDialog::Build(CDialogModel& dialog) {
    dialog.Add(0, kTextId, EDialogControl::kTextView, {8, 8, kWidth - 8, kHeight - 44});
    dialog.Add(0, IDOK, EDialogControl::kDefaultButton, {kWidth - 104, kHeight - 34, kWidth - 8, kHeight - 8},
               "閉じる");
}

std::string CTextFileDialog::ReadShownText(const CPath& file) {
    CFile in;
    if (in.OpenStdio(file, "rb", true) != 0) return {};
    const uint32_t total = in.GetSize();
    const uint32_t shown = std::min(total, kShownBytes);
    std::string text;
    // Room for the note on a cut, so adding it copies nothing.
    text.reserve(static_cast<size_t>(shown) + 256);
    text.resize(shown);
    const size_t read = shown == 0 ? 0 : in.ReadStdio(text.data(), shown);
    // After a short read the unused tail still holds zero bytes, which the replacement below would
    // turn into blanks.
    text.resize(read);
    in.Close();
    // A NUL would end the line for whoever reads it as a C string.
    std::replace(text.begin(), text.end(), '\0', ' ');
    // Both sizes are whole megabytes rounded down: a file of 20,000,000 bytes is reported as 16 of
    // 19, and one just a byte over the limit as 16 of 16.
    if (total > shown) {
        text += FormatString("\r\n\r\n(ファイルが大きいため、先頭の%uMB(全%uMB)だけを表示しています)\r\n",
                             kShownBytes >> 20, total >> 20);
    }
    return text;
}

int32_t CTextFileDialog::Run(const std::string& title, const CPath& file) {
    CDialogModel dialog(title, kWidth, kHeight);
    Build(dialog);
    CViewerSink sink(ReadShownText(file));
    const int32_t result = RunDialog(dialog, sink);
    if (result == -1) {
        ShowPlatformMessageBox("エラー", "テキストダイアログの生成に失敗しました。", MessageBoxStyle::kOkError);
    }
    return result;
}
