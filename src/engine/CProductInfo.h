#pragma once
#include <cstdint>
#include <string>

class CStageBase;

// The product's texts, identifiers, folder candidates and factories. One
// object for the whole process, filled at entry.
class CProductInfo {
public:
    CProductInfo();
    virtual ~CProductInfo() = default;

    const char* GetVersionNumber() const { return m_versionNumber.c_str(); }
    // First part of every error code.
    const char* GetProgramIdentifier() const { return m_programIdentifier.c_str(); }
    const char* GetWindowTitle() const { return m_windowTitle.c_str(); }
    const char* GetVersionText() const { return m_versionText.c_str(); }
    const char* GetProductTitle() const { return m_productTitle.c_str(); }
    const char* GetEngineBanner() const { return m_engineBanner.c_str(); }
    const char* GetCreditLine() const { return m_creditLine.c_str(); }
    const char* GetLegalNotice() const { return m_legalNotice.c_str(); }
    // Names the main window's class; another copy of the program is found by it.
    const char* GetWindowClassName() const { return m_windowClassName.c_str(); }
    int32_t GetMenuId() const { return m_menuId; }

    virtual int32_t OnStart() { return 0; }
    // Registers the candidate folders of folder id 1 (user data) or 2
    // (share data).
    virtual void RegisterUserFolders(int32_t folderId) const;
    // The game's shared-data file, whose presence marks a folder in use.
    virtual const char* GetShareFileName() const { return "ZELShare.dat"; }
    // The settings dialog; true when the user confirmed changes.
    virtual bool ShowSettingsDialog() const;
    // The first stage of a run, made by the installed title-stage factory
    // (the empty stage without one); null when it cannot be made.
    virtual CStageBase* CreateTitleStage() const;

    // True when the second product's data are present.
    bool HasSecondProduct() const { return m_secondProduct; }

private:
    friend void InstallProductInfo();
    std::string m_versionNumber = "?";
    std::string m_programIdentifier = "?";
    std::string m_windowTitle = "?";
    std::string m_versionText = "?";
    std::string m_productTitle = "?";
    std::string m_engineBanner = "?";
    std::string m_creditLine = "?";
    std::string m_legalNotice = "?";
    std::string m_windowClassName = "?";
    int32_t m_menuId = 300;
    bool m_secondProduct = false;
};

// Fills the process-wide product information (once; the base folder must be
// set) and makes its identifier the first part of error codes.
void InstallProductInfo();
const CProductInfo& GetProductInfo();

// The settings dialog is built above this layer and installed at start-up;
// it answers true when the user confirmed changes. Null: no dialog.
using SettingsDialogShower = bool (*)();
void SetSettingsDialogShower(SettingsDialogShower shower);
bool HasSettingsDialog();

// The stage subsystem installs the maker of the title scene; the shell cannot
// depend on it. Null restores the empty stage.
using TitleStageFactory = CStageBase* (*)();
void SetTitleStageFactory(TitleStageFactory factory);
