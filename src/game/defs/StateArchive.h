#pragma once
#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

// The container forms of the campaign's binary blocks: an int32 count, then
// the elements in container order (strings with a 0 byte after them). Every
// count is checked against the bytes that remain before anything is built,
// so a damaged count throws CException_IO instead of allocating.

// A bool as one byte; any byte other than 0 reads as true.
void TransferBool(CBinaryStream& stream, bool& value);
void TransferStringSet(CBinaryStream& stream, std::set<std::string>& set);
void TransferStringList(CBinaryStream& stream, std::list<std::string>& list);
void TransferStringVector(CBinaryStream& stream, std::vector<std::string>& vector);
void TransferIntMap(CBinaryStream& stream, std::map<std::string, int32_t>& map);

// A map of string keys to records with a Serialize body of at least
// `minBodyBytes` bytes. Reading empties the map first; a repeated key takes
// the record read last.
template <class Record>
void TransferRecordMap(CBinaryStream& stream, std::map<std::string, Record>& map, int minBodyBytes) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(map.size()), 1 + minBodyBytes);
    if (stream.IsWriting()) {
        for (auto& [key, record] : map) {
            std::string name = key;
            stream.TransferString(name);
            record.Serialize(stream);
        }
        return;
    }
    map.clear();
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        std::string key;
        stream.TransferString(key);
        record.Serialize(stream);
        map[key] = std::move(record);
    }
}
