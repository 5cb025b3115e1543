/*
 * Lets the user pick a file name in the folder it starts in or below it, and saves a screen
 * picture under the name picked. Choose builds the control model and RunDialog then feeds a CSink,
 * which holds the folder shown and its entries. Each change of folder or file type goes through
 * Fill, which rebuilds the list rows and m_entries together because the rows carry indexes into
 * m_entries. Accept is the one place that gives chosenPath a value, and the outcome goes back to
 * the caller through the owner's public fields. Names and folders are kept as CP932 engine paths,
 * with folders ending in a backslash; native UTF-8 paths are made to look at the disk and to show
 * the user where things are.
 */
#include "app/CFileNameDialog.h"

#include "core/CDateTime.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFolderList.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"

#include <algorithm>

namespace {

// Build derives the right-hand edges and the buttons' positions from the width, while its vertical
// positions are plain numbers that do not follow the height.
constexpr int32_t kWidth = 520;
constexpr int32_t kHeight = 340;

// Changes ASCII letters only. It works byte by byte, so it is meant for extensions: the second
// byte of a double-byte character can also lie in the range A to Z and would be altered.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The extension of a CP932 name (after its last dot, outside double-byte
// characters), lower-cased; empty when none.
std::string ExtensionOf(const std::string& name) {
    size_t dot = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        // Steps over the second byte, so that only whole characters are compared with the dot.
        if (IsSjisLeadByte(name[i]) && i + 1 < name.size()) {
            ++i;
        } else if (name[i] == '.') {
            dot = i;
        }
    }
    // The last dot wins: "a.b.PNG" gives "png". A name ending in its dot gives the empty string,
    // just as one without a dot does.
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// A name the dialog accepts: no folder separators, no control bytes, not
// "." or "..", and every double-byte character whole.
bool IsPlainName(const std::string& name) {
    // The length counts CP932 bytes, so a name of double-byte characters may have 127 of them at
    // most.
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsSjisLeadByte(name[i])) {
            // A lead byte at the very end is half a character, so the name is refused. Otherwise
            // the second byte is skipped unchecked, since it may equal a backslash or a bar
            // without being one: 表 is 0x95 0x5C.
            if (i + 1 >= name.size()) return false;
            ++i;
            continue;
        }
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|') {
            return false;
        }
    }
    return true;
}

// The folder above an engine folder path ending with "\".
std::string ParentOf(const std::string& folder) {
    if (folder.size() < 2) return folder;
    size_t cut = std::string::npos;
    // The loop stops before the last byte, so the closing backslash is not taken for the cut.
    // "user\shot\" gives "user\", while "user\" has no earlier separator and comes back unchanged.
    for (size_t i = 0; i + 1 < folder.size(); ++i) {
        if (IsSjisLeadByte(folder[i]) && i + 1 < folder.size()) {
            ++i;
        } else if (folder[i] == '\\') {
            cut = i;
        }
    }
    return cut == std::string::npos ? folder : folder.substr(0, cut + 1);
}

} // namespace

void CFileNameDialog::Build(CDialogModel& dialog, bool save) {
    dialog.Add(0, 0, EDialogControl::kLabel, {10, 12, 60, 28}, save ? "保存先:" : "場所:");
    // Display only: Fill writes the folder here and nothing reads it back, the folder in use being
    // m_folder.
    CDialogItem& folder = dialog.Add(0, kFolderId, EDialogControl::kEdit, {64, 8, kWidth - 78, 30});
    folder.readOnly = true;
    dialog.Add(0, kUpId, EDialogControl::kButton, {kWidth - 72, 8, kWidth - 10, 30}, "上へ");
    dialog.Add(0, kListId, EDialogControl::kList, {10, 38, kWidth - 10, 264});
    dialog.AddListColumn(0, kListId, "名前", 380);
    dialog.AddListColumn(0, kListId, "種類", 100);
    dialog.Add(0, 0, EDialogControl::kLabel, {10, 278, 110, 294}, "ファイル名:");
    dialog.Add(0, kNameId, EDialogControl::kEdit, {114, 274, kWidth - 110, 296});
    dialog.Add(0, 0, EDialogControl::kLabel, {10, 310, 110, 326}, "ファイルの種類:");
    dialog.Add(0, kTypeId, EDialogControl::kCombo, {114, 306, kWidth - 110, 328});
    dialog.Add(0, IDOK, EDialogControl::kDefaultButton, {kWidth - 100, 274, kWidth - 10, 298}, save ? "保存" : "開く");
    dialog.Add(0, IDCANCEL, EDialogControl::kButton, {kWidth - 100, 306, kWidth - 10, 330}, "キャンセル");
    dialog.SetInitialFocus(0, kNameId);
}

// The combo data is the index into the owner's filters. With no type selected the lookup gives -1
// and the result is empty, which Fill takes as "show every file". Lower case makes it comparable
// with ExtensionOf.
std::string CFileNameDialog::CSink::CurrentExtension(const CDialogModel& dialog) const {
    const int64_t index = dialog.GetComboData(0, kTypeId, -1);
    if (index >= 0 && index < static_cast<int64_t>(m_owner.filters.size()))
        return Lower(m_owner.filters[static_cast<size_t>(index)].extension);
    return {};
}

// Rebuilds the list from the disk for m_folder and the selected type. A folder that cannot be
// resolved or read leaves the list with no entries but keeps the parent row, so the user can still
// go back.
void CFileNameDialog::CSink::Fill(CDialogModel& dialog) {
    m_entries.clear();
    CDialogItem* list = dialog.Find(0, kListId);
    if (!list) return;
    list->itemTexts.clear();
    list->itemData.clear();
    list->cells.clear();
    list->selection = -1;
    list->scroll = 0;
    // At the root there is no parent row and the up button is disabled. Each call of ParentOf
    // depends on this flag, which keeps the walk from climbing above the starting folder.
    m_hasParentRow = m_folder != m_root;
    if (m_hasParentRow) {
        // The data -1 marks the parent row; real entries carry 0 and up, and lookups use -2 for
        // "no such row".
        dialog.AddListRow(0, kListId, "..", -1);
        dialog.SetListCell(0, kListId, 0, 1, "上のフォルダ");
    }
    std::string native;
    std::vector<std::string> names;
    if (GetNativePath(CPath(m_folder), PathAccess::kRead, native)) (void)ListNativeFolder(native, names);
    const std::string extension = CurrentExtension(dialog);
    std::vector<CEntry> folders, files;
    for (const std::string& name : names) {
        // The limit counts the folders and files accepted so far together, not the names read.
        if (folders.size() + files.size() >= kMaxEntries) break;
        // A name the engine cannot spell cannot be chosen. Plain ASCII is
        // the same in both (and most names are).
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
        std::string cp932 = ascii ? name : std::string();
        if ((!ascii && !TryUtf8ToCp932(name, cp932)) || !IsPlainName(cp932)) continue;
        const NativeEntryKind kind = StatNative(native + "/" + name).kind;
        // Folders are listed whatever the type is, since a matching file may lie inside them.
        if (kind == NativeEntryKind::kFolder) {
            folders.push_back({cp932, true});
        } else if (kind == NativeEntryKind::kFile && (extension.empty() || ExtensionOf(cp932) == extension)) {
            files.push_back({cp932, false});
        }
    }
    // Folders come before files, and within each group the order of the folder listing is kept.
    // The indexes are given out only after the two are joined, so they match m_entries.
    m_entries = std::move(folders);
    m_entries.insert(m_entries.end(), files.begin(), files.end());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        dialog.AddListRow(0, kListId, m_entries[i].name, static_cast<int64_t>(i));
        // Cells are addressed by row, not by data: below a parent row, entry 0 sits in row 1.
        dialog.SetListCell(0, kListId, static_cast<int32_t>(i) + (m_hasParentRow ? 1 : 0), 1,
                           m_entries[i].folder ? "フォルダ" : "ファイル");
    }
    // The folder as the desktop names it.
    dialog.SetText(0, kFolderId, native.empty() ? ShownPath(m_folder) : Utf8ToCp932(native));
    dialog.Enable(0, kUpId, m_hasParentRow);
}

// The folder must be set before Fill, which reads it for the listing, the parent row and the path
// shown.
void CFileNameDialog::CSink::Enter(CDialogModel& dialog, const std::string& folder) {
    m_folder = folder;
    Fill(dialog);
}

// Handles OK in order: an empty name, "..", a bad name, a folder, then a file. Only a file that
// passes the last checks closes the dialog; the other outcomes leave it open for another try.
void CFileNameDialog::CSink::Accept(CDialogModel& dialog) {
    std::string name = dialog.GetText(0, kNameId);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    const int32_t row = dialog.GetSelection(0, kListId);
    if (name.empty()) {
        // Nothing typed: a chosen folder is entered.
        const int64_t data = dialog.GetListData(0, kListId, row, -2);
        if (data == -1) Enter(dialog, ParentOf(m_folder));
        else if (data >= 0 && m_entries[static_cast<size_t>(data)].folder) Enter(dialog, m_folder + m_entries[static_cast<size_t>(data)].name + "\\");
        return;
    }
    // Needs its own case before IsPlainName, which refuses "..". At the root the text is just
    // cleared.
    if (name == "..") {
        if (m_hasParentRow) Enter(dialog, ParentOf(m_folder));
        dialog.SetText(0, kNameId, "");
        return;
    }
    if (!IsPlainName(name)) {
        ShowPlatformMessageBox(m_owner.title, "ファイル名が正しくありません。", MessageBoxStyle::kOkWarning);
        return;
    }
    std::string native;
    // A typed folder name is entered rather than chosen, and this is tested before an extension is
    // added, which would hide the match.
    if (GetNativePath(CPath(m_folder + name), PathAccess::kRead, native) &&
        StatNative(native).kind == NativeEntryKind::kFolder) {
        Enter(dialog, m_folder + name + "\\");
        dialog.SetText(0, kNameId, "");
        return;
    }
    // A name with some extension is left alone, even when it differs from the selected type.
    // Otherwise the type's extension is added, or the default one for a type without any: "shot"
    // under "All Files" becomes "shot.png" when the default is "png".
    if (ExtensionOf(name).empty()) {
        const std::string extension = CurrentExtension(dialog);
        const std::string added = extension.empty() ? m_owner.defaultExtension : extension;
        if (!added.empty()) name += "." + added;
    }
    const std::string path = m_folder + name;
    // Looked up again because the name may just have gained an extension; the question about
    // overwriting must concern the final name.
    const bool exists = GetNativePath(CPath(path), PathAccess::kRead, native);
    if (!m_save && !exists) {
        ShowPlatformMessageBox(m_owner.title, FormatString("%s\nファイルが見つかりません。", name.c_str()),
                               MessageBoxStyle::kOkWarning);
        return;
    }
    // The prompt is on by default, as 0x200006 contains the bit 0x2. The second answer is
    // preselected, and anything but yes returns to the dialog with the name still in its field.
    if (m_save && exists && (m_owner.flags & kOverwritePrompt) &&
        ShowPlatformMessageBox(m_owner.title, FormatString("%s は既に存在します。\n上書きしますか?", name.c_str()),
                               MessageBoxStyle::kYesNoWarning, MessageBoxDefault::kSecond) != kAnswerYes) {
        return;
    }
    m_owner.chosenPath = path;
    // The data counts from 0 and the result from 1, so the third type gives 3.
    m_owner.chosenFilterIndex = static_cast<int32_t>(dialog.GetComboData(0, kTypeId, 0)) + 1;
    dialog.EndDialog(IDOK);
}

bool CFileNameDialog::CSink::OnDialogMessage(CDialogModel& dialog, int32_t, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    const int32_t id = LowWord(wParam);
    const int32_t code = static_cast<int16_t>(HighWord(wParam));
    switch (message) {
    case WM_INITDIALOG: {
        // The types and their selection must be in place before Enter, because Fill filters by the
        // selected type.
        for (size_t i = 0; i < m_owner.filters.size(); ++i)
            dialog.AddComboItem(0, kTypeId, m_owner.filters[i].label, static_cast<int64_t>(i));
        const int32_t count = static_cast<int32_t>(m_owner.filters.size());
        // Turns the 1-based setting into a valid row: with four types, 0 and 1 give row 0, 3 gives
        // row 2, and 9 is held at row 3.
        dialog.SetSelection(0, kTypeId, std::clamp(m_owner.filterIndex - 1, 0, std::max(count - 1, 0)));
        m_root = m_owner.folder;
        if (!m_root.empty() && m_root.back() != '\\') m_root += '\\';
        dialog.SetText(0, kNameId, m_owner.defaultName);
        Enter(dialog, m_root);
        return true;
    }
    case WM_NOTIFY: {
        const auto* notify = reinterpret_cast<const CDialogNotify*>(lParam);
        if (notify->id != kListId || notify->code != LVN_ITEMCHANGING) return false;
        // The new row's data decides what goes into the name field. A folder or the parent row
        // empties it, which is what lets Accept enter the selected row.
        const int64_t data = dialog.GetListData(0, kListId, notify->item, -2);
        // A file fills the name; a folder is entered by OK or its name.
        if (data >= 0 && !m_entries[static_cast<size_t>(data)].folder)
            dialog.SetText(0, kNameId, m_entries[static_cast<size_t>(data)].name);
        else if (data >= 0 || data == -1) dialog.SetText(0, kNameId, "");
        return true;
    }
    case WM_COMMAND:
        if (id == kTypeId && code == CBN_SELCHANGE) Fill(dialog);
        if (id == kUpId && m_hasParentRow) Enter(dialog, ParentOf(m_folder));
        if (id == IDOK) Accept(dialog);
        if (id == IDCANCEL) dialog.EndDialog(IDCANCEL);
        return true;
    default: return false;
    }
}

bool CFileNameDialog::Choose(bool save) {
    // Results of an earlier use are cleared first, so the same object can be asked again.
    chosenPath.clear();
    chosenFilterIndex = 0;
    failed = false;
    CDialogModel dialog(title, kWidth, kHeight);
    Build(dialog, save);
    CSink sink(*this, save);
    const int32_t result = RunDialog(dialog, sink);
    // Sets a failure to show the dialog apart from a cancel; both answer false, and
    // SaveScreenPicture saves under the default name only in the first case.
    if (result == -1) {
        failed = true;
        ShowPlatformMessageBox("エラー", "ダイアログの生成に失敗しました。", MessageBoxStyle::kOkError);
    }
    if (result != IDOK) chosenPath.clear();
    return result == IDOK && !chosenPath.empty();
}

bool CFileNameDialog::ChooseSaveName() { return Choose(true); }
bool CFileNameDialog::ChooseOpenName() { return Choose(false); }

// Asks for a name with "画面を保存" (in the user-data folder, the type
// chosen last time kept for the run) and saves the frame as it was when
// asked. Without a dialog the frame goes to "Screen<date>.png" there and
// the user is told where; a failed save is reported, never hidden.
void SaveScreenPicture(const CImage& frame, const std::string& folder, const CDateTime& now) {
    static int32_t lastFilter = 1;
    CImage shot;
    // The copy is taken before the dialog opens, so what is drawn meanwhile does not reach the
    // picture.
    if (folder.empty() || shot.CopyFrom(frame) != 0) {
        ShowPlatformMessageBox("エラー", "画面の保存に失敗しました。", MessageBoxStyle::kOkError);
        return;
    }
    CFileNameDialog dialog;
    dialog.title = "画面を保存";
    // PNG first: the name a user types without a type gets "png".
    dialog.filters = {{"PNG File(*.png)", "png"},
                      {"BMP File(*.bmp)", "bmp"},
                      {"JPEG File(*.jpg)", "jpg"},
                      {"All Files(*.*)", ""}};
    dialog.defaultExtension = "png";
    dialog.filterIndex = lastFilter;
    dialog.folder = folder;
    // The year counts from 1900 and the month from 0, hence the two additions. Fixed widths make
    // the names sort by time.
    dialog.defaultName = FormatString("Screen%04d%02d%02d-%02d%02d%02d", now.year + 1900, now.month + 1,
                                      now.dayOfMonth, now.hour, now.minute, now.second);
    std::string path;
    if (dialog.ChooseSaveName()) {
        // Remembered only after a confirmed choice; cancelling keeps the earlier type.
        lastFilter = dialog.chosenFilterIndex;
        path = dialog.chosenPath;
    } else if (dialog.failed) {
        path = folder + dialog.defaultName + ".png";
    } else {
        return;
    }
    std::string native;
    // The name is resolved for creation first, and a failure there skips the save. It also fills
    // the native path for the message below.
    if (!GetNativePath(CPath(path), PathAccess::kCreate, native) || CImage::Save(CPath(path), shot) != 0) {
        ShowPlatformMessageBox("エラー", "画面の保存に失敗しました。", MessageBoxStyle::kOkError);
        return;
    }
    if (dialog.failed) {
        // The file as the desktop names it, so it can be found there.
        ShowPlatformMessageBox("画面を保存", "画面を次のファイルに保存しました。\n" + Utf8ToCp932(native),
                               MessageBoxStyle::kOkInfo);
    }
}
