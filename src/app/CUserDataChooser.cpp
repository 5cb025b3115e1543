/*
 * Lets the user pick one of several existing user-data folders at start. Build resets the state
 * and lays out the controls; the dialog's first message then makes Init fill the combo from
 * Collect, which looks at the folders on disk, marks them and works out a default. ShowDetails
 * keeps the selected kind in step with the combo. ChooseUserFolder wraps this in a temporary
 * window display and turns the dialog's result into a folder kind.
 */
#include "app/CUserDataChooser.h"

#include "app/CApplication.h"
#include "app/CWindowDisplay.h"
#include "app/SystemInfo.h"
#include "core/NativePath.h"
#include "core/SjisString.h"
#include "engine/EngineServices.h"
#include "engine/UserFolders.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "platform/PlatformTime.h"
#include "platform/PlatformWindow.h"

#include <algorithm>
#include <memory>

namespace {

// The candidates in the order they are offered, with their labels.
struct CKindLabel {
    int32_t kind;
    const char* label;
};
constexpr CKindLabel kKinds[] = {
    {FolderKind::kBase, "インストールフォルダ"},       {FolderKind::kProgramFiles, "プログラムフォルダ(/opt)"},
    {FolderKind::kAppData, "XDGデータフォルダ"},       {FolderKind::kDocuments, "XDGドキュメントフォルダ"},
    {FolderKind::kSavedGames, "セーブデータフォルダ"}, {FolderKind::kCustom, "ユーザー指定フォルダ"},
};

// Replaces every "[AppName]" of a CP932 text, stepping over the second
// bytes of double-byte characters.
std::string ReplaceAppName(const std::string& text, const std::string& name) {
    static const std::string kMark = "[AppName]";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, kMark.size(), kMark) == 0) {
            // The inserted name is not searched again, so a name that itself contains the mark
            // cannot make the loop run forever.
            out += name;
            i += kMark.size();
            continue;
        }
        // A trail byte can be 0x5B, the code of "[", so both bytes of a character are copied
        // together and the search does not start between them. A lead byte at the very end of the
        // text counts as one byte.
        const size_t step = IsSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
        out.append(text, i, step);
        i += step;
    }
    return out;
}

} // namespace

void CUserDataChooser::AddCandidate(const std::string& label, int32_t kind, bool recommended) {
    const std::string folder = GetFolderPath(1, kind);
    // A kind without a path, or whose path is not an existing folder, is left out of the list.
    if (folder.empty() || StatNative(EngineTextToNative(folder)).kind != NativeEntryKind::kFolder) return;
    CCandidate candidate;
    candidate.label = label;
    candidate.kind = kind;
    candidate.folder = folder;
    candidate.recommended = recommended;
    // The two texts are joined as they stand, so the folder has to bring its own trailing
    // separator.
    const std::string keyFile = EngineTextToNative(folder + m_keyFileName);
    if (!m_keyFileName.empty() && StatNative(keyFile).kind == NativeEntryKind::kFile) {
        int64_t time = 0;
        if (!ReadNativeWriteTime(keyFile, time)) {
            // The time stays 0 here, which keeps the candidate in the list but out of the contest
            // for the newest.
            candidate.dateText = "不明 (日付を取得できません)";
        } else {
            candidate.time = time;
            m_newestTime = std::max(m_newestTime, time);
            std::tm local{};
            // The file time counts nanoseconds and the conversion takes seconds:
            // 1700000000500000000 becomes 1700000000. In the result years count from 1900 and
            // months from 0, so 124 and 0 print as 2024/1.
            PlatformGetLocalTimeOf(time / 1000000000, local);
            candidate.dateText = FormatString("%d/%d/%d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        }
    } else {
        candidate.dateText = FormatString("不明 (キーファイル %s が存在しません)", m_keyFileName.c_str());
    }
    // Keyed by kind, so adding the same kind again replaces the earlier entry.
    m_candidates[kind] = std::move(candidate);
}

void CUserDataChooser::Build(CDialogModel& dialog, const std::string& keyFileName,
                             const std::string& applicationName) {
    // Everything left from an earlier run is reset, so the same chooser can be built again.
    m_keyFileName = keyFileName;
    m_applicationName = applicationName;
    m_candidates.clear();
    m_newestTime = 0;
    m_defaultKind = 0;
    m_defaultPriority = -1;
    m_selectedKind = 0;
    const int32_t w = kWidth, h = kHeight;
    dialog.Add(0, kTextId, EDialogControl::kLabel, {12, 10, w - 12, 58},
               "[AppName] の\nユーザーデータが複数の異なる場所に存在しています。\n使用するユーザーデータを選んでください。");
    dialog.Add(0, kComboId, EDialogControl::kCombo, {12, 68, w - 12, 90});
    dialog.Add(0, 0, EDialogControl::kLabel, {12, 104, 64, 120}, "場所:");
    dialog.Add(0, kFolderId, EDialogControl::kEdit, {64, 100, w - 76, 122}).readOnly = true;
    dialog.Add(0, kOpenId, EDialogControl::kButton, {w - 70, 100, w - 12, 122}, "開く");
    dialog.Add(0, 0, EDialogControl::kLabel, {12, 134, 64, 150}, "更新日:");
    dialog.Add(0, kDateId, EDialogControl::kLabel, {64, 134, w - 12, 150});
    dialog.Add(0, IDOK, EDialogControl::kDefaultButton, {w - 208, h - 34, w - 112, h - 8}, "OK");
    dialog.Add(0, IDCANCEL, EDialogControl::kButton, {w - 104, h - 34, w - 12, h - 8}, "キャンセル");
    dialog.SetInitialFocus(0, kComboId);
}

int32_t CUserDataChooser::Run(const std::string& keyFileName, const std::string& applicationName) {
    CDialogModel dialog("ユーザーデータの選択", kWidth, kHeight);
    Build(dialog, keyFileName, applicationName);
    const int32_t result = RunDialog(dialog, *this);
    if (result == -1) {
        m_selectedKind = 0;
        ShowPlatformMessageBox("エラー", "ダイアログの生成に失敗しました。", MessageBoxStyle::kOkError);
    }
    return result;
}

std::vector<std::pair<std::string, int32_t>> CUserDataChooser::Collect() {
    // Starts afresh, because Collect can run again on a chooser that already holds candidates, and
    // an old newest time would hide the present one.
    m_candidates.clear();
    m_newestTime = 0;
    m_defaultKind = 0;
    m_defaultPriority = -1;
    // Recommended is the folder a first start takes.
    const int32_t recommended = FirstStartFolderKind();
    for (const CKindLabel& k : kKinds) AddCandidate(k.label, k.kind, k.kind == recommended);
    std::vector<std::pair<std::string, int32_t>> lines;
    for (const auto& [kind, candidate] : m_candidates) {
        // Without the test for 0, candidates with no known date would all be marked newest when no
        // key file is found.
        const bool newest = candidate.time != 0 && candidate.time == m_newestTime;
        std::string line = candidate.label;
        if (newest) line += "<最新>";
        if (candidate.recommended) line += "(推奨)";
        lines.emplace_back(line, kind);
        // Among equals the first in kind order stays the default.
        const int32_t priority = newest && candidate.recommended ? 3 : newest ? 2 : candidate.recommended ? 1 : 0;
        // The date outweighs the recommendation: both marks score 3, newest alone 2, recommended
        // alone 1 and neither 0. Starting from -1 lets even an unmarked first candidate become the
        // default.
        if (priority > m_defaultPriority) {
            m_defaultPriority = priority;
            m_defaultKind = kind;
        }
    }
    return lines;
}

void CUserDataChooser::Init(CDialogModel& dialog) {
    const std::string text = dialog.GetText(0, kTextId);
    const std::string replaced = ReplaceAppName(text, m_applicationName);
    if (replaced != text) dialog.SetText(0, kTextId, replaced);
    for (const auto& [line, kind] : Collect()) dialog.AddComboItem(0, kComboId, line, kind);
    // A default of 0 means that no candidate was found; nothing is preselected then.
    if (m_defaultKind != 0) dialog.SelectComboData(0, kComboId, m_defaultKind);
    ShowDetails(dialog);
}

void CUserDataChooser::ShowDetails(CDialogModel& dialog) {
    // The kind is stored at each change of the combo, so OK can end the dialog without reading the
    // control again.
    m_selectedKind = static_cast<int32_t>(dialog.GetComboData(0, kComboId, m_selectedKind));
    const auto found = m_candidates.find(m_selectedKind);
    const bool known = found != m_candidates.end();
    // The folder as the desktop names it.
    dialog.SetText(0, kFolderId, known ? Utf8ToCp932(EngineTextToNative(found->second.folder)) : "エラー");
    dialog.SetText(0, kDateId, known ? found->second.dateText : "エラー");
}

bool CUserDataChooser::OnDialogMessage(CDialogModel& dialog, int32_t, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        Init(dialog);
        return true;
    }
    if (message != WM_COMMAND) return false;
    switch (LowWord(wParam)) {
    case kComboId: ShowDetails(dialog); return false;
    case kOpenId:
        // With no kind selected the button does nothing; a folder that fails to open is reported
        // and the dialog stays open.
        if (m_selectedKind != 0 && OpenFolderInExplorer(GetFolderPath(1, m_selectedKind)) != 0) {
            ShowPlatformMessageBox("エラー", FolderNotOpenedText(GetFolderPath(1, m_selectedKind)),
                                   MessageBoxStyle::kOkError);
        }
        return true;
    case IDOK: dialog.EndDialog(IDOK); return true;
    case IDCANCEL:
        // Cancelling here gives up the whole start, so it is confirmed first, and any answer but
        // yes returns to the dialog.
        if (ShowPlatformMessageBox("中断確認", FormatString("%s の起動を中断しますか？", m_applicationName.c_str()),
                                   MessageBoxStyle::kYesNoWarning, MessageBoxDefault::kSecond) == kAnswerYes) {
            dialog.EndDialog(IDCANCEL);
        }
        return true;
    default: return false;
    }
}

namespace {

// The main window shown and reachable before the main loop, with a display
// of its own over a plain frame, for as long as the object lives.
class CEarlyWindow {
public:
    explicit CEarlyWindow(CMainWindow* window) {
        // With no window, no native handle or a display already in place nothing is touched, and
        // the destructor then has nothing to undo.
        if (!window || !window->GetHandle() || GetCurrentDisplay()) return;
        window->GetHandle()->Show(true);
        window->Attach();
        if (!GetMainWindow()) {
            PublishMainWindow(window);
            // Remembered so that the destructor withdraws the main window just when this object
            // published it.
            m_published = true;
        }
        m_display = std::make_unique<CWindowDisplay>(window, window->GetOffscreenWidth(), window->GetOffscreenHeight());
        // The window mode: the frame's back picture, presented in the window.
        m_display->SetCooperativeNormal();
        m_display->SetScreenMode(1, 0, 0, 0);
        CImage& back = m_display->GetBackImage();
        if (back.HasPixels()) std::fill(back.GetPixels(), back.GetPixels() + back.GetPixelCount(), 0xFF283040u);
        SetCurrentDisplay(m_display.get());
    }
    ~CEarlyWindow() {
        // The current display is cleared before the object behind it is destroyed, so the global
        // pointer does not dangle. A display that someone else has set meanwhile is left in place.
        if (m_display && GetCurrentDisplay() == m_display.get()) SetCurrentDisplay(nullptr);
        m_display.reset();
        if (m_published) PublishMainWindow(nullptr);
    }
    CEarlyWindow(const CEarlyWindow&) = delete;
    CEarlyWindow& operator=(const CEarlyWindow&) = delete;

private:
    std::unique_ptr<CWindowDisplay> m_display;
    bool m_published = false;
};

} // namespace

int32_t ChooseUserFolder(const std::vector<int32_t>&, const std::string& keyFileName,
                         const std::string& applicationName) {
    // Declared ahead of the chooser and alive until the return, so the window and its display
    // outlast the dialog and its message boxes.
    CEarlyWindow early(GetStartingMainWindow());
    CUserDataChooser chooser;
    chooser.SetKeyFileName(keyFileName);
    switch (chooser.Run(keyFileName, applicationName)) {
    case IDOK: return chooser.GetSelectedKind();
    case IDCANCEL: return -1;
    // Not shown: the candidate it would have preselected.
    default:
        // A dialog that could not be made may not have reached Init, so the candidates are
        // gathered here to find the default. If no folder exists the answer is 0.
        if (chooser.GetCandidates().empty()) (void)chooser.Collect();
        return chooser.GetDefaultKind();
    }
}

void InstallUserFolderChooser() { SetUserFolderChooser(&ChooseUserFolder); }
