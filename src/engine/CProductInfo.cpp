/*
 * Keeps the one product record and derives its identifier and version text at start-up. The
 * constructor fills in the fixed texts, and InstallProductInfo must run before the derived ones
 * are read. The title stage and the settings dialog come through function pointers that other code
 * sets.
 */
#include "engine/CProductInfo.h"

#include "engine/CStageBase.h"
#include "engine/UserFolders.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"

#include <new>

namespace {

CProductInfo g_productInfo;
bool g_installed = false;

constexpr const char* kUserFolderSubPath = "Varlo/Quenmarch/UserData";

// Reads the record at call time, so it gives the current identifier.
std::string ProgramIdentifier() { return g_productInfo.GetProgramIdentifier(); }

} // namespace

CProductInfo::CProductInfo() {
    m_versionNumber = "1.03c";
    m_productTitle = "Quenmarch";
    m_windowTitle = m_productTitle;
    m_engineBanner = "Varlo System version 1.000";
    m_creditLine = "Program and scenario: Varlo";
    m_legalNotice = "(C) Varlo. All rights reserved.";
    m_windowClassName = "QuenmarchMainWindow";
    m_menuId = 300;
}

void CProductInfo::RegisterUserFolders(int32_t folderId) const {
    SetFolderEntry(folderId, FolderKind::kProgram, "UserData");
    SetFolderEntry(folderId, FolderKind::kBase, "UserData");
    for (int32_t kind : {FolderKind::kDocuments, FolderKind::kAppData, FolderKind::kSavedGames,
                         FolderKind::kProgramFiles}) {
        SetFolderEntry(folderId, kind, kUserFolderSubPath);
    }
    const std::string custom = ReadCustomUserDataFolder();
    // The custom kind gets an entry only when a folder is configured.
    if (!custom.empty()) SetFolderEntry(folderId, FolderKind::kCustom, custom);
}

namespace {
TitleStageFactory g_titleStageFactory = nullptr;
SettingsDialogShower g_settingsDialog = nullptr;
} // namespace

void SetSettingsDialogShower(SettingsDialogShower shower) { g_settingsDialog = shower; }
bool HasSettingsDialog() { return g_settingsDialog != nullptr; }

// False also when no shower is set.
bool CProductInfo::ShowSettingsDialog() const { return g_settingsDialog && g_settingsDialog(); }

void SetTitleStageFactory(TitleStageFactory factory) { g_titleStageFactory = factory; }

// The fallback stage is null when memory runs out, so callers must check.
CStageBase* CProductInfo::CreateTitleStage() const {
    if (g_titleStageFactory) return g_titleStageFactory();
    return new (std::nothrow) CEmptyStage();
}

void InstallProductInfo() {
    // Later calls change nothing.
    if (g_installed) return;
    g_productInfo = CProductInfo();
    CFile probe;
    // An OpenRead result of 0 counts as found. The version then gains a "1", so "1.03c" becomes
    // "1.03c1" in both the identifier and the version text.
    const bool second = probe.OpenRead(CPath("ZELTolvane/Define/Main.txt"), true) == 0;
    g_productInfo.m_secondProduct = second;
    const std::string version = g_productInfo.m_versionNumber + (second ? "1" : "");
    g_productInfo.m_programIdentifier = "QK02-" + version;
    g_productInfo.m_versionText = g_productInfo.m_productTitle + " version " + version;
    SetProgramIdentifierProvider(&ProgramIdentifier);
    g_installed = true;
}

const CProductInfo& GetProductInfo() { return g_productInfo; }
