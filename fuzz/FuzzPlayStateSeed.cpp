// Seeds of fuzz_play_state (a played state's blocks and a filled collection,
// over the harness's world) and of the user-file readers (one small file of
// each kind).
#include "PlayStateWorld.h"
#include "core/CBinaryStream.h"
#include "game/campaign/CAdvData.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CKeyMap.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CReadTextRecord.h"
#include "game/campaign/CShareData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/PlayArchive.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {
// Builds one played state and one collection over PlayStateWorld() and serializes them as seeds.
// The play goes to played.bin and, assigned to a CPlayRecord, into the play file too; that
// record's adv and backlog are then written again as bare blocks. The first pair lands in
// play_state, the rest goes through put into a folder for each target. A failed write skips the
// later ones and makes the final result false.
bool WriteSeed(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so the file is closed even when the write was short; its own failure also
    // counts, since buffered bytes may only reach the disk there.
    return std::fclose(out) == 0 && ok;
}
} // namespace

bool WritePlayStateSeeds(const std::filesystem::path& root) {
    const std::filesystem::path folder = root / "play_state";
    std::filesystem::create_directories(folder);
    CShareCollection share;
    share.definitions = &PlayStateWorld();
    CPlayData play;
    play.NewGame(PlayStateWorld(), share);
    play.player.country = "a";
    play.SetCityCountry("c", "a");
    play.SetCityCountry("d", "b");
    play.SetUnitSlotNum("u", 2);
    play.AddItem("i");
    play.EquipItem("u", 1, "i");
    play.SetUnitCountry("w", "b");
    share.MarkUnit("u");
    share.MarkItem("j");
    share.SetUnitLike("v", 7);
    std::vector<uint8_t> blocks, collection;
    {
        // Summary and state share one stream in this order, because the fuzz target reads them
        // back to back from one.
        CBinaryStream stream(true, &blocks);
        SerializeSummary(stream, play);
        SerializeState(stream, play);
    }
    {
        // Each stream has its own scope, so it is gone before its bytes are written out.
        CBinaryStream stream(true, &collection);
        share.Serialize(stream);
    }
    bool ok = WriteSeed(folder / "played.bin", blocks) && WriteSeed(folder / "collection.bin", collection);

    // ok is captured by reference: after a failure later calls still make their folder but write
    // nothing, and the failure stays.
    auto put = [&](const char* target, const char* name, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(root / target);
        ok = ok && WriteSeed(root / target / name, bytes);
    };
    CKeyMap map;
    put("key_map", "ZELKeyMap.dat", BuildKeyMapFile(map));
    CReadTextRecord read;
    read.MarkRead({"script\\a.txt", 1, "name", 2});
    read.MarkRead({"script\\b.txt", 3, "", 4});
    put("read_text", "ZELPass.dat", BuildReadTextFile(read));
    CShareData shareData;
    shareData.Reset(nullptr, &PlayStateWorld());
    shareData.MarkGalleryItem(1, 2);
    shareData.itemMixIds = {"i"};
    shareData.collection.MarkUnit("u");
    put("share_data", "ZELShare.dat", BuildShareData(shareData));
    CPlayRecord record;
    record.play.Assign(play);
    record.thumbnail.Free();
    record.adv.AddLabelEntry(1, 0);
    record.adv.AddTextEntry("x", 0, true);
    record.backlog.entries.resize(2);
    record.backlog.entries[1].kind = kBackLogBorder;
    // Both lengths match the two entries the backlog was resized to above.
    record.playVariables.backlogLength = record.checkpointVariables.backlogLength = 2;
    put("play_file", "ZELPlay0001.dat", BuildPlayFile(record, &record));
    CGameConfig config;
    const std::string text = FormatConfigIni(config) + "Voice_a_Volume = 0.5\r\n";
    put("config_ini", "ZELConfig.ini", std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<uint8_t> adv, backlog;
    {
        CBinaryStream stream(true, &adv);
        record.adv.Serialize(stream);
    }
    {
        CBinaryStream stream(true, &backlog);
        record.backlog.Serialize(stream);
    }
    put("adv_data", "adv.bin", adv);
    put("backlog", "backlog.bin", backlog);
    return ok;
}
