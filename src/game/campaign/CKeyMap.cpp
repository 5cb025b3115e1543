#include "game/campaign/CKeyMap.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "game/campaign/UserFileCodec.h"

#include <cstring>

namespace {
constexpr char kMagic[8] = {'Q', 'K', '0', '1', '_', 'K', 'E', 'Y'};
constexpr int32_t kVersion = 100;
// F1 opens the menu with the page of the keys, as it does on the map and as
// Escape and Home do here: F1 means help on every screen. Load has F5.
constexpr std::array<int32_t, CKeyMap::kEntryCount> kDefaults = {
    2, 1, 10, 9, 2, 2, 2, 7, 4, 9, 1, 8, 13, 21, 10, 3, 8, 8, 8, 11, 20, 19, 12, 1, 1, 14, 15, 1, 1, 1,
    9, 2, 1, 1};

// Magic, version and the 34 entries; the check word follows them.
constexpr size_t kCheckedLength = 8 + 4 + 4 * CKeyMap::kEntryCount;

// Whether `code` is one of the actions an input may be given; 0 does
// nothing, as a key outside the table.
bool IsKeyMapAction(int32_t code) { return code >= 0 && code <= 22; }
} // namespace

void CKeyMap::SetDefaults() { entries = kDefaults; }

int32_t CKeyMap::GetAction(int32_t key) const {
    switch (key) {
    case 8: return entries[15];
    case 13: return entries[5];
    case 16: return entries[8];
    case 17: return entries[7];
    case 27: return entries[16];
    case 32: return entries[6];
    case 33: return entries[9];
    case 34: return entries[10];
    case 35: return entries[12];
    case 36: return entries[11];
    case 37: return entries[32];
    case 38: return entries[30];
    case 39: return entries[33];
    case 40: return entries[31];
    case 45: return entries[13];
    case 46: return entries[14];
    case 93: return entries[17];
    default: break;
    }
    if (key >= 96 && key <= 105 && key != 103) return 3;
    if (key >= 112 && key <= 123) return entries[static_cast<size_t>(18 + key - 112)];
    return 0;
}

void CKeyMap::Serialize(CBinaryStream& stream) {
    for (int i = 0; i < kOldEntryCount; ++i) stream.Transfer(entries[static_cast<size_t>(i)]);
    if (stream.IsReading() && stream.GetRemaining() == 0) {
        for (int i = kOldEntryCount; i < kEntryCount; ++i) entries[static_cast<size_t>(i)] = kDefaults[static_cast<size_t>(i)];
        return;
    }
    for (int i = kOldEntryCount; i < kEntryCount; ++i) stream.Transfer(entries[static_cast<size_t>(i)]);
}

int ReadKeyMapBytes(CKeyMap& map, std::vector<uint8_t> bytes) {
    try {
        CBinaryStream stream(false, &bytes);
        char magic[8];
        stream.TransferBytes(magic, sizeof magic);
        if (std::memcmp(magic, kMagic, sizeof magic) != 0) return KeyMapCode::kWrongMagic;
        int32_t version = 0;
        stream.Transfer(version);
        if (version != kVersion) return KeyMapCode::kWrongVersion;
        CKeyMap read;
        read.Serialize(stream);
        // A file written with the check word must still hold it: any changed
        // bit of it is refused, where an entry turned into another action
        // would pass the range check alone. Files of 132 or 148 bytes come
        // from before the check word and are known by their ranges only.
        if (stream.GetRemaining() == 4) {
            uint32_t check = 0;
            stream.Transfer(check);
            if (check != Crc32(bytes.data(), kCheckedLength)) return KeyMapCode::kDamaged;
        }
        if (stream.GetRemaining() != 0) return KeyMapCode::kDamaged;
        for (int32_t action : read.entries) {
            if (!IsKeyMapAction(action)) return KeyMapCode::kDamaged;
        }
        map.entries = read.entries;
        return KeyMapCode::kOk;
    } catch (const CException_IO&) {
        return KeyMapCode::kCut;
    }
}

int ReadKeyMap(CKeyMap& map, const CPath& path) {
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, path, true) != 0) return KeyMapCode::kUnreadable;
    return ReadKeyMapBytes(map, std::move(bytes));
}

std::vector<uint8_t> BuildKeyMapFile(const CKeyMap& map) {
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    stream.WriteBytes(kMagic, sizeof kMagic);
    int32_t version = kVersion;
    stream.Transfer(version);
    CKeyMap copy;
    copy.entries = map.entries;
    copy.Serialize(stream);
    uint32_t check = Crc32(bytes.data(), bytes.size());
    stream.Transfer(check);
    return bytes;
}

int WriteKeyMap(const CKeyMap& map, const CPath& path) {
    std::vector<uint8_t> bytes = BuildKeyMapFile(map);
    CBinaryStream stream(true, &bytes);
    return SaveFileSafely(path, stream);
}
