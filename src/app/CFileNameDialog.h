#pragma once
#include "engine/CDialogModel.h"

#include <cstdint>
#include <string>
#include <vector>

// Asks for the name of a file to save or open, in a modal dialog: the
// folder and its entries, a name field, the file types. Files are written
// only inside the user-data folders, so the dialog walks the folder it
// starts in and the folders below it.
class CFileNameDialog {
public:
    struct CFilter {
        std::string label;     // CP932, shown in the type list
        std::string extension; // without the dot; empty for every file
    };
    // Asks before an existing file is chosen for saving.
    static constexpr uint32_t kOverwritePrompt = 0x2;
    static constexpr uint32_t kDefaultFlags = 0x200006;
    static constexpr size_t kMaxEntries = 20000;

    // Control ids.
    static constexpr int32_t kFolderId = 1001, kUpId = 1002, kListId = 1003, kNameId = 1004, kTypeId = 1005;

    virtual ~CFileNameDialog() = default;

    // True when the user chose a name: `chosenPath` holds it (engine path)
    // and `chosenFilterIndex` the type (1-based). Cancelled: false and an
    // empty path. -1 cases (no dialog can be shown) answer false and set
    // `failed`.
    bool ChooseSaveName();
    bool ChooseOpenName();

    // The settings, as the caller fills them.
    std::string title;
    std::vector<CFilter> filters;
    std::string defaultExtension;
    int32_t filterIndex = 0; // 1-based; 0 the first
    uint32_t flags = kDefaultFlags;
    std::string folder;      // engine path ending with "\"
    std::string defaultName; // put into the name field at first

    std::string chosenPath;
    int32_t chosenFilterIndex = 0;
    bool failed = false;

    // The dialog's model and its procedure, for tests that drive them
    // without a window: Build makes the controls, the sink behaves as the
    // running dialog's.
    static void Build(CDialogModel& dialog, bool save);
    class CSink : public CDialogSink {
    public:
        CSink(CFileNameDialog& owner, bool save) : m_owner(owner), m_save(save) {}
        bool OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam,
                             LPARAM lParam) override;
        // The rows of the list (after ".." when there is one).
        struct CEntry {
            std::string name; // CP932
            bool folder = false;
        };
        const std::vector<CEntry>& GetEntries() const { return m_entries; }
        const std::string& GetFolder() const { return m_folder; }

    private:
        void Fill(CDialogModel& dialog);
        void Enter(CDialogModel& dialog, const std::string& folder);
        void Accept(CDialogModel& dialog);
        std::string CurrentExtension(const CDialogModel& dialog) const;
        CFileNameDialog& m_owner;
        bool m_save;
        std::string m_root;
        std::string m_folder;
        std::vector<CEntry> m_entries;
        bool m_hasParentRow = false;
    };

private:
    bool Choose(bool save);
};

class CDateTime;
class CImage;

// "画面を保存": asks for a name in `folder` (the type chosen last kept for
// the run; the default name from `now`) and saves `frame` as it was when
// asked. Without a dialog the frame goes to "Screen<date>.png" there and
// the user is told where; a failed save is reported, never hidden.
void SaveScreenPicture(const CImage& frame, const std::string& folder, const CDateTime& now);
