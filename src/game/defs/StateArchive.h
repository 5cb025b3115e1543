#pragma once
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "script/value/StoredForm.h"

#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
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

// Reads `count` keyed records into the emptied `map`, each key (a string)
// followed by the body `readBody(record)` reads. Written from a map, the
// keys come in ascending order: each record then goes at the end and is read
// where it stays. A key out of order (a repeated one above all) takes the
// record read last, as an assignment would.
template <class Record, class ReadBody>
void ReadKeyedRecords(CBinaryStream& stream, std::map<std::string, Record>& map, int32_t count, ReadBody readBody) {
    map.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string key;
        stream.TransferString(key);
        if (map.empty() || std::prev(map.end())->first < key) {
            const auto at = map.emplace_hint(map.end(), std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                                             std::forward_as_tuple());
            try {
                readBody(at->second);
            } catch (const CException_IO&) {
                map.erase(at); // as if the record had never been read
                throw;
            }
            continue;
        }
        Record record;
        readBody(record);
        map[key] = std::move(record);
    }
}

// A map of string keys to records with a Serialize body of at least
// `minBodyBytes` bytes. Reading empties the map first; a repeated key takes
// the record read last.
template <class Record>
void TransferRecordMap(CBinaryStream& stream, std::map<std::string, Record>& map, int minBodyBytes) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(map.size()), 1 + minBodyBytes);
    if (stream.IsWriting()) {
        for (auto& [key, record] : map) {
            stream.WriteBytes(key.c_str(), static_cast<int64_t>(key.size()) + 1);
            record.Serialize(stream);
        }
        return;
    }
    ReadKeyedRecords(stream, map, count, [&](Record& record) { record.Serialize(stream); });
}
