#include "game/campaign/UserData.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "core/NativePath.h"
#include "engine/UserFolders.h"
#include "game/campaign/CampaignErrors.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessageBox.h"

#include <functional>
#include <string>

namespace {
CPath UserFile(const char* name) { return CPath(GetShareDataFolder() + name); }

// The most damaged copies of one file kept aside.
constexpr int kMaxBackups = 99;

// The first free name for a damaged copy of `path`: "name.bak", then
// "name.2.bak" and on, so an older copy is never overwritten; none when
// kMaxBackups copies are kept already.
bool FreeBackupName(const CPath& path, CPath& backup) {
    for (int i = 1; i <= kMaxBackups; ++i) {
        backup = CPath(path.GetFullString() + (i == 1 ? std::string() : "." + std::to_string(i)) + ".bak");
        if (!PathExists(backup)) return true;
    }
    return false;
}

// The box offering to reset a damaged file. No ends the run; Yes keeps the
// damaged file beside as "name.bak" (or the next free number, see
// FreeBackupName; so the next save does not destroy what the user might
// still recover) and resets the object.
void OfferReset(const char* name, const char* text, const std::function<int()>& read,
                const std::function<void()>& reset) {
    const CPath path = UserFile(name);
    if (!IsPlainFile(path)) return;
    if (read() == 0) return;
    if (ShowPlatformMessageBox("エラー", text, MessageBoxStyle::kYesNoError) != kAnswerYes) throw CException_Abort("");
    CPath backup;
    if (FreeBackupName(path, backup)) (void)CopyFileWithRetry(path, backup, true);
    reset();
}
// The temporary files a save leaves beside its name when the run is killed
// before it renames them into place (the old file under the name is whole:
// see SaveFileSafely and RotateAndSavePlay): removed at the next start, so
// none stays behind for good. Only the names the program itself writes.
void RemoveStrayTemporaries() {
    auto remove = [](const CPath& path) {
        const CPath temporary(path.GetFullString() + ".tmp");
        std::string native;
        if (IsPlainFile(temporary) && GetNativePath(temporary, PathAccess::kCreate, native)) {
            (void)RemoveNativeFile(native);
        }
    };
    for (const char* name : {kShareFile, kReadTextFile, kConfigFile, kKeyMapFile}) remove(UserFile(name));
    for (const char* pattern : {"ZELQuick%04d.dat", "ZELAuto%04d.dat"}) {
        for (int n = 1; n <= kRotationGenerations; ++n) remove(MakeUserFilePath(pattern, n));
    }
}
} // namespace

void LoadUserFiles(CUserData& data, const CStorySource& source, const std::vector<std::string>* voiceUnits) {
    RemoveStrayTemporaries();
    (void)ReadConfigIni(data.config, UserFile(kConfigFile), voiceUnits);
    OfferReset(kKeyMapFile,
               "キーマップデータファイルを開けません\nファイルが壊れているか、バージョンが異なります\n"
               "キーマップデータを初期化して処理を続行しますか？\n処理を続けた場合、現在のキーボードの操作設定情報は失われます",
               [&] { return ReadKeyMap(data.keyMap, UserFile(kKeyMapFile)); }, [&] { data.keyMap.SetDefaults(); });
    OfferReset(kReadTextFile,
               "既読データファイルを開けません\nファイルが壊れているか、バージョンが異なります\n"
               "既読データを初期化して処理を続行しますか？\n処理を続けた場合、現在の既読判定情報は失われます",
               [&] { return LoadReadTextRecord(data.readText, UserFile(kReadTextFile)); },
               [&] { data.readText.Reset(); });
    data.share.Reset(source.declarations, source.definitions);
    OfferReset(kShareFile,
               "シェアデータファイルを開けません\nファイルが壊れているか、バージョンが異なります\n"
               "シェアデータを初期化して処理を続行しますか？\n処理を続けた場合、現在のシェア情報は失われます",
               [&] { return LoadShareData(UserFile(kShareFile), data.share); },
               [&] { data.share.Reset(source.declarations, source.definitions); });
    data.current.Reset(&data.share, &source);
    if (data.share.BootNum < INT32_MAX) ++data.share.BootNum;
}

int SaveUserData(CUserData& data) {
    struct CStep {
        const char* name;
        int line;
        std::function<int(const CPath&)> save;
        // The step shows its own box for every failure (the settings file).
        bool reportsItself;
    };
    const CStep steps[] = {
        {kShareFile, 1857, [&](const CPath& path) { return SaveShareData(data.share, path); }, false},
        {kReadTextFile, 1860, [&](const CPath& path) { return SaveReadTextRecord(data.readText, path); }, false},
        {kConfigFile, 1863, [&](const CPath& path) { return WriteConfigIni(data.config, path); }, true},
        {kKeyMapFile, 1866, [&](const CPath& path) { return WriteKeyMap(data.keyMap, path); }, false},
    };
    int failed = 0;
    for (const CStep& step : steps) {
        const CPath path = UserFile(step.name);
        const int code = step.save(path);
        if (code == 0) continue;
        ++failed;
        if (!step.reportsItself && IsSafeSaveFailureUntold(code)) {
            ShowSaveError(kShareSource, step.line, static_cast<uint32_t>(code), path.GetFullString());
        }
    }
    return failed;
}
