#include "Saves.h"

#include "core/CPath.h"
#include "core/NativePath.h"
#include "engine/UserFolders.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/ScriptPageText.h"
#include "graphics/image/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// The resume point of a play saved in the map's strategy phase.
constexpr int32_t kStrategyResumePoint = 1;

void FixedLocalTime(CDateTime& time) {
    time = CDateTime();
    time.year = 126;
    time.month = 0;
    time.dayOfMonth = 1;
    time.hour = 12;
}

// Bars of the turn and the money on a dark ground, so each slot looks apart.
void DrawThumbnail(CImage& image, int32_t turn, int32_t money) {
    if (image.CreateFilled(kThumbnailWidth, kThumbnailHeight, 0xFF203040U) != 0) return;
    const int turnWidth = std::min(kThumbnailWidth - 8, 8 + turn * 20);
    const int moneyWidth = static_cast<int>(std::min<int64_t>(kThumbnailWidth - 8, 8 + money / 50));
    image.FillRect(4, 12, 4 + turnWidth, 32, 0xFFE0C040U);
    image.FillRect(4, 44, 4 + moneyWidth, 64, 0xFF40C080U);
}

bool UseFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string engine = NativeTextToEngine(fs::absolute(folder, ec).string());
    ResetFolderRegistry();
    for (int32_t id : {1, 2}) SetFolderEntry(id, FolderKind::kCustom, engine);
    if (SelectUserFolderKind(kShareFile, "Quenmarch") != 0 || GetShareDataFolder().empty()) return false;
    return CreateUserDataFolder(GetShareDataFolder());
}
} // namespace

std::unique_ptr<CPlayRecord> CatchSlot(const CPlayData& play, const std::string& title) {
    auto record = std::make_unique<CPlayRecord>(false);
    record->play.Assign(play);
    // Caught between turns, at the next strategy phase: where the map's own
    // saves stand, so a load takes the play up there (0 would start a new
    // play at turn 1).
    record->play.resumePoint = kStrategyResumePoint;
    record->title = title;
    DrawThumbnail(record->thumbnail, play.turn, play.player.money);
    return record;
}

int WriteSaves(const std::string& folder, CDefinitionDatabase& database, CShareCollection& share,
               std::vector<std::unique_ptr<CPlayRecord>>& slots, const CPlayData& current) {
    if (!UseFolder(folder)) {
        std::fprintf(stderr, "cannot use the folder %s\n", folder.c_str());
        return 1;
    }
    SetLocalTimeHook(&FixedLocalTime);
    CUserData data;
    data.share.Reset(nullptr, &database);
    data.share.collection = share;
    int failed = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i]->slotId = data.share.SaveNum++;
        // A play slot holds the play and the snapshot the game goes back to
        // on a reload; a slot without the second record does not load. The
        // tool saves between turns, where the two are the same.
        CPlayRecord snapshot;
        snapshot.CopyFrom(*slots[i]);
        failed += WritePlayFile(MakeUserFilePath("ZELPlay%04d.dat", static_cast<int>(i + 1)), *slots[i], &snapshot) != 0;
    }
    data.current.play.Assign(current);
    data.current.play.resumePoint = kStrategyResumePoint;
    data.current.title = "Quick";
    DrawThumbnail(data.current.thumbnail, current.turn, current.player.money);
    data.snapshot.CopyFrom(data.current);
    const CRotationContext context{&data.current, &data.snapshot, &data.share, nullptr};
    failed += RotateAndSavePlay("ZELQuick%04d.dat", 20, 1, false, context) != 0;
    failed += RotateAndSavePlay("ZELAuto%04d.dat", 20, 1, true, context) != 0;
    failed += SaveUserData(data) != 0;
    SetLocalTimeHook(nullptr);
    if (failed) std::fprintf(stderr, "%d files could not be written\n", failed);
    return failed ? 1 : 0;
}

int WriteSlotsPage(const std::string& folder, CDefinitionDatabase& database, const std::string& page) {
    if (!UseFolder(folder)) {
        std::fprintf(stderr, "cannot use the folder %s\n", folder.c_str());
        return 1;
    }
    CShareData share;
    share.Reset(nullptr, &database);
    const CStorySource source{&database, nullptr};
    std::vector<std::string> titles, names;
    std::vector<int32_t> turns, money;
    const fs::path pageFolder = fs::absolute(page).parent_path();
    for (int slot = 1; slot <= 3; ++slot) {
        CPlayRecord record;
        const int code = ReadPlayFileSummary(record, &source, &share, MakeUserFilePath("ZELPlay%04d.dat", slot));
        if (code != 0) {
            std::fprintf(stderr, "slot %d: code %d\n", slot, code);
            return 1;
        }
        // The page lists only slots the game can load: the play and its
        // snapshot whole.
        CPlayRecord whole, snapshot;
        if (const int loaded = LoadPlayFile(&share, &source, whole, MakeUserFilePath("ZELPlay%04d.dat", slot), &snapshot);
            loaded != 0) {
            std::fprintf(stderr, "slot %d does not load: code %d\n", slot, loaded);
            return 1;
        }
        titles.push_back(record.title);
        turns.push_back(record.play.turn);
        money.push_back(record.play.player.money);
        names.push_back(record.play.player.name);
        const fs::path picture = pageFolder / ("Slot" + std::to_string(slot) + ".png");
        std::vector<uint8_t> png;
        std::ofstream file(picture, std::ios::binary);
        if (!record.thumbnail.HasPixels() || EncodePng(record.thumbnail, png) != 0 || !file ||
            !file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
            std::fprintf(stderr, "slot %d: cannot write %s\n", slot, picture.string().c_str());
            return 1;
        }
    }
    const std::string text = ScriptStringArray("SlotTitles", titles) + ScriptIntArray("SlotTurns", turns) +
                             ScriptIntArray("SlotMoney", money) + ScriptStringArray("SlotNames", names);
    std::ofstream out(page, std::ios::binary);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
        std::fprintf(stderr, "cannot write %s\n", page.c_str());
        return 1;
    }
    return 0;
}
