#pragma once
#include "core/CSystemConfig.h"
#include "engine/CDialogModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSettingsDialogBase;

// One tab of the settings dialog: its title and four callbacks, each given
// the dialog and the page's panel. `message` answers true when a value
// changed, and the page is then loaded again.
struct CSettingsPage {
    using Callback = void (*)(CSettingsDialogBase& dialog, int32_t panel);
    using MessageCallback = bool (*)(CSettingsDialogBase& dialog, int32_t panel, UINT message, WPARAM wParam,
                                     LPARAM lParam);
    std::string title;
    // Builds the page's controls into its panel.
    Callback build = nullptr;
    Callback init = nullptr;
    Callback load = nullptr;
    Callback save = nullptr;
    MessageCallback message = nullptr;
    int32_t panel = -1;
};

// The tabbed settings dialog: it edits a copy of the system configuration
// (never the live one), shows one page per tab, and answers 1 for 適用,
// 2 for キャンセル. 初期設定に戻す resets every copy but the screen mode.
class CSettingsDialogBase : public CDialogSink {
public:
    static constexpr int32_t kTabId = 1076;
    static constexpr int32_t kResetId = 3;
    static constexpr int32_t kWidth = 620;
    static constexpr int32_t kHeight = 470;

    CSettingsDialogBase() = default;
    ~CSettingsDialogBase() override = default;

    // Copies `config`'s record, builds the pages and runs the dialog: 1, 2,
    // or -1 when it cannot be made (after saying so).
    int32_t Run(const CSystemConfig& config);
    // Builds the dialog into `dialog` without running it (the pages'
    // init and load done), for tests that drive it with their own runner.
    void Prepare(CDialogModel& dialog, const CSystemConfig& config);

    CSystemSettings& GetSystemSettings() { return m_system; }
    CDialogModel* GetDialog() { return m_dialog; }
    const std::vector<CSettingsPage>& GetPages() const { return m_pages; }

    bool OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Fills the page list.
    virtual void BuildPages(std::vector<CSettingsPage>& pages) = 0;
    // Resets the derived dialog's own copies.
    virtual void ResetExtra() = 0;
    // The tab shown last, kept for the run of the program (one per class).
    virtual int32_t& CurrentPageStorage();

private:
    void ShowPage(int32_t index);
    void LoadAll();
    void Reset();

    CSystemSettings m_system;
    std::vector<CSettingsPage> m_pages;
    CDialogModel* m_dialog = nullptr;
};

// The system page ("システム設定"): window, full-screen, start-up, sound and
// processor options of the system configuration.
CSettingsPage MakeSystemSettingsPage();

// The settings dialog the engine offers on its own: the system page.
class CSystemSettingsDialog : public CSettingsDialogBase {
protected:
    void BuildPages(std::vector<CSettingsPage>& pages) override { pages.push_back(MakeSystemSettingsPage()); }
    void ResetExtra() override {}
    int32_t& CurrentPageStorage() override;
};
