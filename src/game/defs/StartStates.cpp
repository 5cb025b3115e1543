/*
 * Moves the campaign's state records between memory and a binary stream, one function serving both
 * directions. Each Serialize fixes the stored order of its fields, which have no tags, so adding,
 * dropping or swapping a transfer changes the format and shifts all that follows. The container
 * helpers store a count first and, on reading, replace what the container held.
 */
#include "game/defs/StartStates.h"

#include "game/defs/StateArchive.h"

#include <atomic>

void TransferBool(CBinaryStream& stream, bool& value) {
    uint8_t byte = value ? 1 : 0;
    stream.Transfer(byte);
    value = byte != 0;
}

void TransferStringSet(CBinaryStream& stream, std::set<std::string>& set) {
    // The last argument is the least size of an item, used to check the count: an empty string
    // still takes its 0 byte.
    const int32_t count = TransferCount(stream, static_cast<int32_t>(set.size()), 1);
    if (stream.IsWriting()) {
        // Items of a set are const, so they are written as raw bytes; the + 1 takes in the 0 byte
        // that c_str() ends with.
        for (const std::string& item : set) stream.WriteBytes(item.c_str(), static_cast<int64_t>(item.size()) + 1);
        return;
    }
    set.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string item;
        stream.TransferString(item);
        // Written from a set, the items come in ascending order: each goes
        // at the end without a search (any other place is still found).
        set.emplace_hint(set.end(), std::move(item));
    }
}

void TransferStringList(CBinaryStream& stream, std::list<std::string>& list) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(list.size()), 1);
    if (stream.IsWriting()) {
        for (std::string& item : list) stream.TransferString(item);
        return;
    }
    list.clear();
    for (int32_t i = 0; i < count; ++i) stream.TransferString(list.emplace_back());
}

void TransferStringVector(CBinaryStream& stream, std::vector<std::string>& vector) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(vector.size()), 1);
    if (stream.IsReading()) vector.assign(static_cast<size_t>(count), std::string());
    for (std::string& item : vector) stream.TransferString(item);
}

void TransferIntMap(CBinaryStream& stream, std::map<std::string, int32_t>& map) {
    // At least 5 bytes an entry: the key's 0 byte and the 4 bytes of the value.
    const int32_t count = TransferCount(stream, static_cast<int32_t>(map.size()), 5);
    if (stream.IsWriting()) {
        for (auto& [key, value] : map) {
            stream.WriteBytes(key.c_str(), static_cast<int64_t>(key.size()) + 1);
            int32_t copy = value;
            stream.Transfer(copy);
        }
        return;
    }
    map.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string key;
        int32_t value = 0;
        stream.TransferString(key);
        stream.Transfer(value);
        // Ascending as written: at the end without a search; a repeated key
        // takes the value read last.
        map.insert_or_assign(map.end(), std::move(key), value);
    }
}

void CUnitState::Serialize(CBinaryStream& stream) {
    stream.TransferString(country);
    TransferBool(stream, active);
    TransferBool(stream, used);
    for (int32_t* field : {&down, &powerNow, &powerMax, &attack, &defense, &speed, &critical, &recover}) {
        stream.Transfer(*field);
    }
    stream.TransferString(attribute);
    TransferStringList(stream, techs);
    TransferStringList(stream, abilities);
    stream.Transfer(likeNow);
    TransferIntMap(stream, skills);
    stream.Transfer(slotNum);
    TransferStringVector(stream, equips);
    // The slots were just filled from the stream; Touch marks them as changed, so effects resolved
    // from the former items are not taken for theirs.
    if (!stream.IsWriting()) equips.Touch();
    for (int32_t* field : {&sortieCount, &diedCount, &destroyCount, &touchCount, &favorite}) stream.Transfer(*field);
    TransferBool(stream, charaMakeDone);
}

void CTeamState::Serialize(CBinaryStream& stream) {
    TransferBool(stream, active);
    stream.TransferString(form);
    TransferStringSet(stream, territories);
}

void CCountryState::Serialize(CBinaryStream& stream) {
    TransferBool(stream, active);
    stream.Transfer(relation);
    stream.TransferString(mainCity);
    stream.Transfer(powerRate);
    TransferStringSet(stream, cities);
    TransferStringSet(stream, units);
    if (!stream.IsWriting()) units.Touch();
    // 6 is the smallest team body: 1 byte for active, 1 for an empty form's 0 byte and 4 for the
    // count of territories.
    TransferRecordMap(stream, teams, 6);
}

void CCityState::SerializeVersion(CBinaryStream& stream, int32_t version) {
    stream.TransferString(country);
    for (int32_t* field : {&productMoney, &productNeed, &productElapse, &wallMax, &wallNow, &hadTurn}) {
        stream.Transfer(*field);
    }
    // A body older than 103 ends with hadTurn; battleField then keeps the value it had before the
    // call.
    if (version >= kStateVersionCityField) stream.TransferString(battleField);
}

void CSpotState::Serialize(CBinaryStream& stream) { TransferBool(stream, visible); }
void CRouteState::Serialize(CBinaryStream& stream) { TransferBool(stream, visible); }
void CEventState::Serialize(CBinaryStream& stream) { stream.Transfer(clearTurn); }

void CMissionState::Serialize(CBinaryStream& stream) {
    stream.Transfer(entryTurn);
    stream.Transfer(clearTurn);
}

void CBonusState::Serialize(CBinaryStream& stream) {
    stream.Transfer(getTurn);
    TransferBool(stream, effect);
}

void CListSortState::Serialize(CBinaryStream& stream) {
    // The kind fills the low 16 bits and the toggle is bit 16: kind 3 with the toggle on is
    // 0x10003. When writing, the unpacking below gives back the same values.
    int32_t word = static_cast<int32_t>(sortKind) | (sortToggle ? 0x10000 : 0);
    stream.Transfer(word);
    sortKind = static_cast<uint16_t>(word & 0xFFFF);
    sortToggle = (word & 0x10000) != 0;
    stream.Transfer(repeatCount);
    stream.Transfer(position);
}

void CBattleUnitEntry::Serialize(CBinaryStream& stream) {
    stream.TransferString(unit);
    stream.Transfer(power);
}

// Starts at 1, and the atomic count gives no two callers the same number, even across threads and
// containers.
uint64_t NextContainerVersion() noexcept {
    static std::atomic<uint64_t> s_version{0};
    return ++s_version;
}

