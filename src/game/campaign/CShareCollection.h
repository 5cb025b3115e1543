#pragma once
#include "core/CSerializable.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CDefinitionDatabase;

// What the player met in any play (units that joined, items owned, mixed or
// put on sale, missions, events and bonuses cleared, trophies won, enemies
// destroyed) and what is set aside for the next play (likes, owned items,
// line-up items). Every mark and test looks its id up in the definitions
// first, so only defined ids ever enter.
class CShareCollection : public CSerializable {
public:
    void MarkUnit(const std::string& unit);
    bool IsUnitMarked(const std::string& unit) const;
    void MarkItem(const std::string& item);
    bool IsItemMarked(const std::string& item) const;
    void MarkMission(const std::string& mission);
    bool IsMissionMarked(const std::string& mission) const;
    void MarkEvent(const std::string& event);
    bool IsEventMarked(const std::string& event) const;
    void MarkBonus(const std::string& bonus);
    bool IsBonusMarked(const std::string& bonus) const;
    void MarkLineUpItem(const std::string& item);
    bool IsLineUpItemMarked(const std::string& item) const;
    void MarkTrophy(const std::string& trophy);
    bool IsTrophyMarked(const std::string& trophy) const;
    void ClearTrophy(const std::string& trophy);
    void MarkMixedItem(const std::string& item);
    bool IsMixedItemMarked(const std::string& item) const;

    // Keeps the value already stored for the unit.
    void SetUnitLike(const std::string& unit, int32_t like);
    int32_t GetUnitLike(const std::string& unit) const;
    void ClearUnitLikes() { unitLikes.clear(); }

    // Empties every set, the likes and the counter, and unlinks the
    // definitions (the owner links them again).
    void Clear();

    // Version 100, then the sets, the counter and the likes. Reading
    // replaces every member; a damaged count throws CException_IO.
    void Serialize(CBinaryStream& stream) override;

    std::set<std::string> units;
    std::set<std::string> items;
    std::set<std::string> missions;
    std::set<std::string> events;
    std::set<std::string> bonuses;
    std::set<std::string> mixedItems;
    std::set<std::string> lineUpItems;
    std::set<std::string> trophies;
    int32_t destroyCount = 0;
    std::map<std::string, int32_t> unitLikes;
    std::set<std::string> savedItems;
    std::set<std::string> savedLineUpItems;
    CDefinitionDatabase* definitions = nullptr;

private:
    const CDefinitionDatabase& Definitions() const;
};
