#pragma once
#include "engine/CDialogModel.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CMainWindow;

// "ユーザーデータの選択": asked at start when user data exist in more than
// one candidate folder. Each existing candidate is listed with its label,
// "<最新>" when its key file is the most recently written one and "(推奨)"
// when it is the folder a first start would take; the best-marked one is
// preselected, and the folder and the key file's date of the current
// choice are shown.
class CUserDataChooser : public CDialogSink {
public:
    struct CCandidate {
        std::string label;
        int32_t kind = 0;
        std::string folder;
        int64_t time = 0; // the key file's last write, ns since 1970; 0 unknown
        std::string dateText;
        bool recommended = false;
    };

    // Control ids.
    static constexpr int32_t kTextId = 1481, kComboId = 1221, kFolderId = 1381, kOpenId = 1383, kDateId = 1382;
    static constexpr int32_t kWidth = 440, kHeight = 210;

    // 1 OK, 2 cancelled (the user agreed to stop the start), -1 when the
    // dialog cannot be made (after saying so; the selected kind is 0).
    int32_t Run(const std::string& keyFileName, const std::string& applicationName);
    // Builds the dialog into `dialog` (tests run it with their own runner
    // through RunDialog).
    void Build(CDialogModel& dialog, const std::string& keyFileName, const std::string& applicationName);

    // The candidate `kind` with its key file's date, when its user-data
    // folder exists.
    void AddCandidate(const std::string& label, int32_t kind, bool recommended);
    // Every candidate that exists, in kind order, and the default among
    // them; answers the list's lines (label and marks) with their kinds.
    std::vector<std::pair<std::string, int32_t>> Collect();

    void SetKeyFileName(const std::string& name) { m_keyFileName = name; }

    bool OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) override;

    const std::map<int32_t, CCandidate>& GetCandidates() const { return m_candidates; }
    int32_t GetDefaultKind() const { return m_defaultKind; }
    int32_t GetSelectedKind() const { return m_selectedKind; }

private:
    void Init(CDialogModel& dialog);
    void ShowDetails(CDialogModel& dialog);

    std::string m_keyFileName;
    std::string m_applicationName;
    std::map<int32_t, CCandidate> m_candidates;
    int64_t m_newestTime = 0;
    int32_t m_defaultKind = 0;
    int32_t m_defaultPriority = -1;
    int32_t m_selectedKind = 0;
};

// The chooser the start asks (see SetUserFolderChooser): the dialog in the
// main window that is being started, which is shown early for it with a
// display of its own over a plain frame. Answers the chosen kind, -1 when
// the user stopped the start, or the preselected kind when the dialog could
// not be shown.
int32_t ChooseUserFolder(const std::vector<int32_t>& kinds, const std::string& keyFileName,
                         const std::string& applicationName);
void InstallUserFolderChooser();
