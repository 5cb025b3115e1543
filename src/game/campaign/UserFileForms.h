#pragma once
#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Container forms of the user files, beside those of the play-state blocks:
// an int32 count, then the elements in ascending order. Counts are checked
// against the bytes left before anything is built.

void TransferIntSet(CBinaryStream& stream, std::set<int32_t>& set);

inline void TransferKey(CBinaryStream& stream, int32_t& key) { stream.Transfer(key); }
inline void TransferKey(CBinaryStream& stream, std::string& key) { stream.TransferString(key); }

// A map whose values `transfer` moves; each stored entry takes at least
// `minEntryBytes` bytes. Reading empties the map first; a repeated key keeps
// the value read last.
template <class Key, class Value, class Transfer>
void TransferKeyedMap(CBinaryStream& stream, std::map<Key, Value>& map, int minEntryBytes, Transfer&& transfer) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(map.size()), minEntryBytes);
    if (stream.IsWriting()) {
        for (auto& [key, value] : map) {
            Key copy = key;
            TransferKey(stream, copy);
            transfer(stream, value);
        }
        return;
    }
    map.clear();
    for (int32_t i = 0; i < count; ++i) {
        Key key{};
        TransferKey(stream, key);
        Value value{};
        transfer(stream, value);
        map[key] = std::move(value);
    }
}
