/*
 * Keeps the cross-play collection as sets of ids, with a first-value-wins map of likes beside
 * them. A mark or test first passes its id through the linked definitions, then touches its own
 * set, so the definitions have to be linked before either is called. The likes and the stored form
 * go without that lookup, which lets a collection be read or written while nothing is linked.
 */
#include "game/campaign/CShareCollection.h"

#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/StateArchive.h"

// CampaignFault never returns, so the dereference below is reached only with a linked database. A
// test on an unlinked collection therefore faults too, instead of answering false.
const CDefinitionDatabase& CShareCollection::Definitions() const {
    // Marks come from a running play, which links the definitions first.
    if (!definitions) CampaignFault(kShareSource, 30);
    return *definitions;
}

// The lookup is made for its effect alone and stands before the insert, so an id it throws on
// leaves the set as it was. Marking the same id twice changes nothing.
void CShareCollection::MarkUnit(const std::string& unit) {
    (void)Definitions().GetUnit(unit);
    units.insert(unit);
}
bool CShareCollection::IsUnitMarked(const std::string& unit) const {
    (void)Definitions().GetUnit(unit);
    return units.count(unit) != 0;
}
void CShareCollection::MarkItem(const std::string& item) {
    (void)Definitions().GetItem(item);
    items.insert(item);
}
bool CShareCollection::IsItemMarked(const std::string& item) const {
    (void)Definitions().GetItem(item);
    return items.count(item) != 0;
}
void CShareCollection::MarkMission(const std::string& mission) {
    (void)Definitions().GetMission(mission);
    missions.insert(mission);
}
bool CShareCollection::IsMissionMarked(const std::string& mission) const {
    (void)Definitions().GetMission(mission);
    return missions.count(mission) != 0;
}
void CShareCollection::MarkEvent(const std::string& event) {
    (void)Definitions().GetEvent(event);
    events.insert(event);
}
bool CShareCollection::IsEventMarked(const std::string& event) const {
    (void)Definitions().GetEvent(event);
    return events.count(event) != 0;
}
void CShareCollection::MarkBonus(const std::string& bonus) {
    (void)Definitions().GetBonus(bonus);
    bonuses.insert(bonus);
}
bool CShareCollection::IsBonusMarked(const std::string& bonus) const {
    (void)Definitions().GetBonus(bonus);
    return bonuses.count(bonus) != 0;
}
// Kept apart from the owned items although both take item ids: an item put on sale does not count
// as met by IsItemMarked.
void CShareCollection::MarkLineUpItem(const std::string& item) {
    (void)Definitions().GetItem(item);
    lineUpItems.insert(item);
}
bool CShareCollection::IsLineUpItemMarked(const std::string& item) const {
    (void)Definitions().GetItem(item);
    return lineUpItems.count(item) != 0;
}
void CShareCollection::MarkTrophy(const std::string& trophy) {
    (void)Definitions().GetTrophy(trophy);
    trophies.insert(trophy);
}
bool CShareCollection::IsTrophyMarked(const std::string& trophy) const {
    (void)Definitions().GetTrophy(trophy);
    return trophies.count(trophy) != 0;
}
// Clearing a trophy that was not marked does nothing.
void CShareCollection::ClearTrophy(const std::string& trophy) {
    (void)Definitions().GetTrophy(trophy);
    trophies.erase(trophy);
}
void CShareCollection::MarkMixedItem(const std::string& item) {
    (void)Definitions().GetItem(item);
    mixedItems.insert(item);
}
bool CShareCollection::IsMixedItemMarked(const std::string& item) const {
    (void)Definitions().GetItem(item);
    return mixedItems.count(item) != 0;
}

// With 5 stored, a later call with 8 leaves 5; ClearUnitLikes has to run first for new values to
// take hold.
void CShareCollection::SetUnitLike(const std::string& unit, int32_t like) { unitLikes.emplace(unit, like); }

// A unit without an entry and a unit stored with 0 both answer 0.
int32_t CShareCollection::GetUnitLike(const std::string& unit) const {
    auto found = unitLikes.find(unit);
    return found == unitLikes.end() ? 0 : found->second;
}

void CShareCollection::Clear() {
    for (std::set<std::string>* set : {&units, &items, &missions, &events, &bonuses, &mixedItems, &lineUpItems,
                                       &trophies, &savedItems, &savedLineUpItems}) {
        set->clear();
    }
    unitLikes.clear();
    destroyCount = 0;
    definitions = nullptr;
}

void CShareCollection::Serialize(CBinaryStream& stream) {
    int32_t version = 100;
    stream.Transfer(version);
    // This order is the file's order. The sets share one form, so swapping two of them would still
    // read without an error but put the ids under the wrong kind.
    for (std::set<std::string>* set : {&units, &items, &missions, &events, &bonuses, &mixedItems, &lineUpItems,
                                       &trophies}) {
        TransferStringSet(stream, *set);
    }
    stream.Transfer(destroyCount);
    TransferIntMap(stream, unitLikes);
    TransferStringSet(stream, savedItems);
    TransferStringSet(stream, savedLineUpItems);
}
