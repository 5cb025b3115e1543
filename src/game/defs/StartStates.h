#pragma once
#include "core/CSerializable.h"
#include "game/defs/VersionedContainer.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The run-time state records of a campaign. The definitions hold the start
// of the unit, country (with its teams), city, spot and route states; a new
// campaign copies those, and the campaign keeps, saves and changes its
// copies. Every record has one binary body (Serialize, reading or writing as
// the stream says); copies are deep.

// What the play state resolves from a unit's slots (defined by the campaign).
struct CUnitSlotEffects;
struct CCountryUnitList;

// The members are not in stored order (Serialize gives that): what a turn
// start reads of every unit (flags, powers, recovery, the slots' version and
// their resolved effects) comes first, together in two cache lines.
struct CUnitState : CSerializable {
    bool active = true;
    bool used = false;
    int32_t down = 0;
    int32_t powerNow = 0;
    int32_t powerMax = 0;
    int32_t recover = 0;
    int32_t slotNum = 0;
    // One item id per slot, "" = empty; versioned: the campaign keeps the
    // slots' effects beside them.
    CVersionedVector<std::string> equips;
    // Not stored: the campaign's resolved effects of the items in `equips`,
    // checked against the slots on each use and rebuilt when they differ.
    mutable std::shared_ptr<const CUnitSlotEffects> slotEffects;
    std::string country;
    int32_t attack = 0;
    int32_t defense = 0;
    int32_t speed = 0;
    int32_t critical = 0;
    std::string attribute;
    std::list<std::string> techs;
    std::list<std::string> abilities;
    int32_t likeNow = 0; // the clear-action level applied so far
    std::map<std::string, int32_t> skills;
    int32_t sortieCount = 0;
    int32_t diedCount = 0;
    int32_t destroyCount = 0;
    int32_t touchCount = 0;
    int32_t favorite = 0;
    bool charaMakeDone = false;
    bool purge = false; // not stored: the definition gives it again

    void Serialize(CBinaryStream& stream) override;
};

struct CTeamState : CSerializable {
    bool active = true;
    std::string form;
    std::set<std::string> territories; // city ids, or "*" and "+"

    void Serialize(CBinaryStream& stream) override;
};

struct CCountryState : CSerializable {
    bool active = false;
    int32_t relation = 2;
    std::string mainCity;
    double powerRate = 1.0;
    std::set<std::string> cities;
    // Versioned: the campaign keeps a list of these units' states beside it.
    CVersioned<std::set<std::string>> units;
    std::map<std::string, CTeamState> teams;
    // Not stored: the campaign's list of the states of `units`, made for one
    // version of the set and of the play's unit map.
    mutable std::shared_ptr<CCountryUnitList> unitList;

    void Serialize(CBinaryStream& stream) override;
};

// Archive versions of the state block; the city's battle field came with 103,
// the mission lists' order held for the turn with 104.
constexpr int32_t kStateVersionCurrent = 104;
constexpr int32_t kStateVersionCityField = 103;
constexpr int32_t kStateVersionHeldOrder = 104;

struct CCityState : CSerializable {
    std::string country;
    int32_t productMoney = 0;
    int32_t productNeed = 1; // period in turns
    int32_t productElapse = 0;
    int32_t wallMax = 0;
    int32_t wallNow = 0;
    int32_t hadTurn = -1; // first turn the player held it, -1 = never
    std::string battleField; // a reloaded field; empty: the definition's

    // The body of the current version.
    void Serialize(CBinaryStream& stream) override { SerializeVersion(stream, kStateVersionCurrent); }
    void SerializeVersion(CBinaryStream& stream, int32_t version);
};

struct CSpotState : CSerializable {
    bool visible = false;
    void Serialize(CBinaryStream& stream) override;
};

struct CRouteState : CSerializable {
    bool visible = false;
    void Serialize(CBinaryStream& stream) override;
};

struct CEventState : CSerializable {
    int32_t clearTurn = -1;
    void Serialize(CBinaryStream& stream) override;
};

struct CMissionState : CSerializable {
    int32_t entryTurn = -1;
    int32_t clearTurn = -1;
    void Serialize(CBinaryStream& stream) override;
};

struct CBonusState : CSerializable {
    int32_t getTurn = -1;
    bool effect = false;
    void Serialize(CBinaryStream& stream) override;
};

// The sort state of one list panel; kind and toggle share one stored word.
struct CListSortState : CSerializable {
    int32_t repeatCount = 0;
    int32_t position = 0;
    uint16_t sortKind = 0;
    bool sortToggle = false;

    void Serialize(CBinaryStream& stream) override;
};

struct CBattleUnitEntry : CSerializable {
    std::string unit;
    int32_t power = 0;
    void Serialize(CBinaryStream& stream) override;
};
