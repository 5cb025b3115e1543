#include "engine/UserFolders.h"

#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFolders.h"

#include <algorithm>
#include <map>

namespace {

std::map<int32_t, std::string> g_userFolders;
std::map<int32_t, std::string> g_shareFolders;
int32_t g_currentKind = 0;
UserFolderChooser g_chooser;

std::map<int32_t, std::string>* FolderMap(int32_t folderId) {
    if (folderId == 1) return &g_userFolders;
    if (folderId == 2) return &g_shareFolders;
    return nullptr;
}

// A native folder as an engine folder text with its trailing "\".
std::string EngineFolder(const std::string& native) {
    if (native.empty()) return {};
    return NativeTextToEngine(native);
}

bool NativeFolderExists(const std::string& engineFolder) {
    if (engineFolder.empty()) return false;
    return StatNative(EngineTextToNative(engineFolder)).kind == NativeEntryKind::kFolder;
}

// Without a chooser dialog: the first candidate that holds the key file
// (the one with the user's data), else the first candidate.
int32_t DefaultChooser(const std::vector<int32_t>& kinds, const std::string& keyFileName, const std::string&) {
    for (int32_t kind : kinds) {
        const std::string file = GetFolderPath(1, kind) + keyFileName;
        if (StatNative(EngineTextToNative(file)).kind == NativeEntryKind::kFile) return kind;
    }
    return kinds.empty() ? 0 : kinds.front();
}

// The user's settings file (native), empty when there is no config home.
std::string SettingsFile() {
    const std::string config = PlatformGetConfigHome();
    return config.empty() ? std::string() : config + "/Varlo/Quenmarch/settings.ini";
}

// The kind the user chose among several folders at an earlier start, or 0.
int32_t ReadChosenFolderKind() {
    const std::string file = SettingsFile();
    std::string value;
    if (file.empty() || !PlatformReadSettingValue(file, "UserDataKind", value)) return 0;
    if (value.size() != 1 || value[0] < '1' || value[0] > '9') return 0;
    return value[0] - '0';
}

} // namespace

std::string ReadCustomUserDataFolder() {
    const std::string file = SettingsFile();
    if (file.empty()) return {};
    std::string value;
    if (!PlatformReadSettingValue(file, "UserData", value)) return {};
    if (value.empty() || value[0] != '/') return {};
    return NativeTextToEngine(value);
}

std::string ResolveFolderKind(int32_t kind, const std::string& subPath) {
    std::string base;
    switch (kind) {
    case FolderKind::kProgram: base = GetProgramFolder(); break;
    case FolderKind::kBase: base = GetBaseFolder(); break;
    case FolderKind::kProgramFiles: base = EngineFolder(PlatformGetProgramsFolder()); break;
    case FolderKind::kAppData: base = EngineFolder(PlatformGetDataHome()); break;
    case FolderKind::kDocuments: base = EngineFolder(PlatformGetDocumentsFolder()); break;
    case FolderKind::kSavedGames: base.clear(); break;
    case FolderKind::kCustom: base = subPath; break;
    default: break;
    }
    if (base.empty() && kind != FolderKind::kCustom && kind >= FolderKind::kProgramFiles) return {};
    std::string path;
    if (kind == FolderKind::kCustom) {
        path = base;
    } else {
        std::string sub = subPath;
        SlashToBackslash(sub);
        if (base.empty()) {
            path = sub;
        } else {
            if (base.back() != '\\') base += '\\';
            path = ResolvePath(base, sub);
        }
    }
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

void SetFolderEntry(int32_t folderId, int32_t kind, const std::string& subPath) {
    if (auto* map = FolderMap(folderId)) (*map)[kind] = ResolveFolderKind(kind, subPath);
}

std::string GetFolderPath(int32_t folderId, int32_t kind) {
    const auto* map = FolderMap(folderId);
    if (!map) return {};
    const auto it = map->find(kind);
    return it == map->end() ? std::string() : it->second;
}

std::string GetUserDataFolder() { return GetFolderPath(1, g_currentKind); }
std::string GetShareDataFolder() { return GetFolderPath(2, g_currentKind); }
int32_t GetCurrentFolderKind() { return g_currentKind; }

void ResetFolderRegistry() {
    g_userFolders.clear();
    g_shareFolders.clear();
    g_currentKind = 0;
}

void AddExistingFolderKind(std::vector<int32_t>& kinds, int32_t kind) {
    const std::string path = GetFolderPath(1, kind);
    if (!NativeFolderExists(path)) return;
    for (int32_t listed : kinds) {
        if (GetFolderPath(1, listed) == path) return;
    }
    kinds.push_back(kind);
}

void SetUserFolderChooser(UserFolderChooser chooser) { g_chooser = std::move(chooser); }

int32_t FirstStartFolderKind() {
    // Every system this runs on has per-user folders, so the rule for
    // systems with them applies.
    for (int32_t kind : {FolderKind::kSavedGames, FolderKind::kAppData, FolderKind::kDocuments}) {
        if (!GetFolderPath(1, kind).empty()) return kind;
    }
    return FolderKind::kBase;
}

int32_t SelectUserFolderKind(const std::string& keyFileName, const std::string& appName) {
    std::vector<int32_t> kinds;
    for (int32_t kind : {FolderKind::kBase, FolderKind::kProgramFiles, FolderKind::kAppData, FolderKind::kDocuments,
                         FolderKind::kSavedGames, FolderKind::kCustom}) {
        AddExistingFolderKind(kinds, kind);
    }
    int32_t chosen = 0;
    if (kinds.empty()) {
        chosen = FirstStartFolderKind();
    } else if (kinds.size() == 1) {
        chosen = kinds.front();
    } else if (const int32_t saved = ReadChosenFolderKind();
               saved != 0 && std::find(kinds.begin(), kinds.end(), saved) != kinds.end()) {
        // Asked once: the answer stands while its folder is still there.
        chosen = saved;
    } else {
        chosen = g_chooser ? g_chooser(kinds, keyFileName, appName) : DefaultChooser(kinds, keyFileName, appName);
        if (chosen < 0) return 1;
        // A failed write only means being asked again next time.
        if (chosen > 0 && g_chooser && !SettingsFile().empty()) {
            (void)PlatformWriteSettingValue(SettingsFile(), "UserDataKind", std::to_string(chosen));
        }
        // A chooser that could not ask leaves no kind: without one every
        // per-user file would be a bare name. The rule without a dialog
        // takes over.
        if (chosen == 0) chosen = DefaultChooser(kinds, keyFileName, appName);
    }
    g_currentKind = chosen;
    return 0;
}
