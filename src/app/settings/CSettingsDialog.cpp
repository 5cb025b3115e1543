/*
 * Runs the game's settings command over live records that are either installed from outside or
 * kept here. GetGameSettingsLink decides which records are in use, ShowGameSettingsDialog copies
 * them into a dialog and, after an apply, copies them back and writes the files. The installed
 * link and the fallback records live in function-local statics, so they last from one dialog to
 * the next.
 */
#include "app/settings/CSettingsDialog.h"

#include "app/SettingsCommand.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"

#include <memory>

namespace {

constexpr int kSourceFile = 27;
constexpr const char* kConfigFile = "ZELConfig.ini";
constexpr const char* kKeyMapFile = "ZELKeyMap.dat";

CGameSettingsLink& InstalledLink() {
    static CGameSettingsLink link;
    return link;
}

// The command's own records, for a program in which no game holds them.
struct COwnRecords {
    CGameConfig config;
    CKeyMap keyMap;
};
std::unique_ptr<COwnRecords>& OwnRecords() {
    static std::unique_ptr<COwnRecords> records;
    return records;
}

} // namespace

std::vector<std::string> CSettingsDialog::VoiceUnitIds() const {
    std::vector<std::string> ids;
    if (m_voices) {
        for (const CVoiceUnitInfo& unit : m_voices->GetUnits()) ids.push_back(unit.id);
    }
    return ids;
}

void CSettingsDialog::BuildPages(std::vector<CSettingsPage>& pages) {
    pages.push_back(MakeBasicSettingsPage());
    pages.push_back(MakeVoiceSettingsPage());
    pages.push_back(MakeExtraSettingsPage());
    pages.push_back(MakeKeySettingsPage());
    pages.push_back(MakeSystemSettingsPage());
}

void CSettingsDialog::ResetExtra() {
    const std::vector<std::string> ids = VoiceUnitIds();
    // The unit ids go along so that the defaults can cover the defined voices; without voice
    // definitions the list is empty.
    m_game.SetDefaults(&ids);
    m_keys.SetDefaults();
}

int32_t& CSettingsDialog::CurrentPageStorage() {
    // Being static, the page number outlives the dialog object, so the next dialog starts from the
    // same storage.
    static int32_t page = 0;
    return page;
}

// Only the pointers are stored, so the linked objects must stay alive until another link is set or
// the link is reset.
void SetGameSettingsLink(const CGameSettingsLink& link) { InstalledLink() = link; }

void ResetGameSettingsLink() {
    InstalledLink() = {};
    // Pointers to these records from an earlier GetGameSettingsLink call dangle after this.
    OwnRecords().reset();
}

CGameSettingsLink GetGameSettingsLink() {
    CGameSettingsLink link = InstalledLink();
    if (link.config && link.keyMap) return link;
    std::unique_ptr<COwnRecords>& own = OwnRecords();
    if (!own) {
        own = std::make_unique<COwnRecords>();
        const std::string folder = GetShareDataFolder();
        if (!folder.empty()) {
            // A missing or damaged file leaves the defaults; the game's own
            // start-up is what offers to keep a damaged one aside.
            (void)ReadConfigIni(own->config, CPath(folder + kConfigFile), nullptr);
            (void)ReadKeyMap(own->keyMap, CPath(folder + kKeyMapFile));
        }
    }
    // Each gap is filled by itself: with a configuration installed but no key map, the installed
    // configuration stays and only the key map is the command's own.
    if (!link.config) link.config = &own->config;
    if (!link.keyMap) link.keyMap = &own->keyMap;
    return link;
}

bool ShowGameSettingsDialog() {
    StoreWindowPlacement();
    const CGameSettingsLink link = GetGameSettingsLink();
    CSettingsDialog dialog;
    dialog.SetVoiceDefinitions(link.voices);
    dialog.SetVisibleUnits(link.visible);
    dialog.GetGameConfig() = *link.config;
    dialog.GetKeyMap().entries = link.keyMap->entries;
    // Any result other than 1 leaves here before a live record is touched, so the edited copies
    // are simply dropped.
    if (dialog.Run(GetSystemConfig()) != 1) return false;

    ApplySystemSettings(dialog.GetSystemSettings());
    *link.config = dialog.GetGameConfig();
    AnnounceSettingsChanged();
    link.keyMap->entries = dialog.GetKeyMap().entries;
    WriteSystemSettingsFile();
    const std::string folder = GetShareDataFolder();
    if (folder.empty()) return true;
    // The configuration reports its own failures.
    (void)WriteConfigIni(*link.config, CPath(folder + kConfigFile));
    const CPath keyPath(folder + kKeyMapFile);
    const int code = WriteKeyMap(*link.keyMap, keyPath);
    // Later steps of the safe save report themselves; a file that cannot be
    // created at all is reported here.
    if (code == 1) ShowSaveError(kSourceFile, 177, static_cast<uint32_t>(code), keyPath.GetFullString());
    // True means the user applied; a failed write does not change it.
    return true;
}

void InstallGameSettingsDialog() { SetSettingsDialogShower(&ShowGameSettingsDialog); }
