#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CBinaryStream;
class CDefinitionDatabase;
class CPlayData;

// The two blocks of a stored play, each transferred in the stream's
// direction. The summary describes a slot (version 102; 100 lacks the random start value
// and the mode rate, 101 the mode rate); the state block holds the records
// (version 103; before 103 a city has no battle field).
//
// Reading the state block needs linked definitions: afterwards every stored
// id must be defined and every owner set in step with its members, or the
// load is refused with CException_IO. Units the definitions gained since
// the play was stored get their start state, scaled to the factors in force.
class CWornItems;
void SerializeSummary(CBinaryStream& stream, CPlayData& play);
// With `worn`, reading leaves the check that every equipped item is defined
// to `worn` (see CWornItems); the rest is checked as always.
void SerializeState(CBinaryStream& stream, CPlayData& play, CWornItems* worn = nullptr);

// Both blocks written one after the other: what tells whether two plays
// would be stored alike.
std::vector<uint8_t> StoredPlayBytes(CPlayData& play);

// The checks a read state block must pass; throws CException_IO.
void CheckPlayState(CBinaryStream& stream, CPlayData& play);

// The items equipped in the units of read plays: each play wears an item in
// one slot at most, and every item must be defined. Whether they are defined
// takes a walk along the item definitions, so reading the two records of a
// play file gathers both and walks once. The ids are kept as views: the
// plays stay as read until AllDefined has answered.
class CWornItems {
public:
    // The items of one play, with the definitions they are checked against;
    // false when one is in two slots.
    [[nodiscard]] bool Add(const std::vector<std::string_view>& items, const CDefinitionDatabase& definitions);
    // Whether every item added is defined.
    [[nodiscard]] bool AllDefined() const;

private:
    // An id with its first eight bytes as a number (big-endian, zero
    // padded): ordering by the number, then by the whole id on a tie, is the
    // ids' byte order, mostly without reading them again.
    struct CKeyedId {
        uint64_t key = 0;
        std::string_view id;
    };
    // The items of one play, sorted.
    struct CPlayItems {
        const CDefinitionDatabase* definitions = nullptr;
        std::vector<CKeyedId> sorted;
    };
    std::vector<CPlayItems> m_plays;
};
