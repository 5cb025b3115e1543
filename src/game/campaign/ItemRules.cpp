// The player's items and the shop line-up.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CShareCollection.h"
#include "game/campaign/ItemOwnership.h"
#include "game/defs/CDefinitionDatabase.h"

// Also marks the item in the cross-play collection, and that mark outlasts a later RemoveItem. The
// shop line-up is left as it is.
void CPlayData::AddItem(const std::string& item) {
    (void)Defs().GetItem(item);
    player.items.insert(item);
    Share().MarkItem(item);
}

void CPlayData::RemoveItem(const std::string& item) {
    (void)Defs().GetItem(item);
    std::string unit;
    int32_t slot = 0;
    // The item is taken off only when the wearer belongs to the player's country; a foreign wearer
    // keeps it. The country test relies on the search having filled in the unit, so it has to
    // stand second.
    if (FindItemEquipper(item, unit, slot) && GetUnitState(unit).country == player.country) UnequipItem(unit, slot);
    player.items.erase(item);
}

bool CPlayData::HasItem(const std::string& item) const {
    (void)Defs().GetItem(item);
    return player.items.count(item) != 0;
}

int32_t CPlayData::CountEquippedItems() {
    int32_t count = 0;
    for (const std::string& id : GetPlayerCountryState().units) {
        // An empty string is a free slot and adds nothing.
        for (const std::string& item : GetUnitState(id).equips) count += item.empty() ? 0 : 1;
    }
    return count;
}

void CPlayData::AddAllCollectedItems() {
    for (const auto& entry : Defs().items) {
        const std::string& id = entry.first;
        if (!Share().IsItemMarked(id)) continue;
        AddItem(id);
        std::string unit;
        int32_t slot = 0;
        if (FindItemEquipper(id, unit, slot)) UnequipItem(unit, slot);
        // An item on sale is not handed out: it was added above and is taken away again here, even
        // if the player owned it before.
        if (player.lineUpItems.count(id)) RemoveItem(id);
    }
}

void CPlayData::SaveOwnedItems() {
    CShareCollection& share = Share();
    share.savedItems.clear();
    share.savedLineUpItems.clear();
    for (const auto& entry : Defs().items) {
        // An item both owned and on sale is saved as owned only.
        if (HasItem(entry.first)) share.savedItems.insert(entry.first);
        else if (player.lineUpItems.count(entry.first)) share.savedLineUpItems.insert(entry.first);
    }
}

void CPlayData::LoadOwnedItems() {
    player.items.clear();
    for (const auto& entry : Defs().items) {
        const std::string& id = entry.first;
        if (Share().savedItems.count(id)) AddItem(id);
        std::string unit;
        int32_t slot = 0;
        // Runs for every defined item, saved or not, and whoever wears it, so units do not keep
        // wearing what the player has not been given.
        if (FindItemEquipper(id, unit, slot)) UnequipItem(unit, slot);
    }
}

void CPlayData::LoadLineUpItems() {
    player.lineUpItems.clear();
    for (const std::string& id : Share().savedLineUpItems) {
        // Skips what the player owns, so LoadOwnedItems has to run first; otherwise the test sees
        // the old items.
        if (!HasItem(id)) player.lineUpItems.insert(id);
    }
}

void CPlayData::AddLineUpItem(const std::string& item) {
    (void)Defs().GetItem(item);
    // The second member is true only for a new entry, so an item already on sale is not marked
    // again.
    if (player.lineUpItems.insert(item).second) Share().MarkLineUpItem(item);
}

void CPlayData::AddAllCollectedLineUpItems() {
    for (const auto& entry : Defs().items) {
        if (Share().IsLineUpItemMarked(entry.first) && !player.items.count(entry.first)) AddLineUpItem(entry.first);
    }
}

// The collection's mark stays, so AddAllCollectedLineUpItems can put the item back on sale.
void CPlayData::RemoveLineUpItem(const std::string& item) {
    (void)Defs().GetItem(item);
    player.lineUpItems.erase(item);
}

bool CPlayData::HasLineUpItem(const std::string& item) const {
    (void)Defs().GetItem(item);
    return player.lineUpItems.count(item) != 0;
}

void OwnWornItems(CPlayerBlock& player, const CUnitState& unit) {
    if (unit.country != player.country) return;
    // Stops at the shorter of the two bounds: with four entries and a slotNum of 2, only the first
    // two count. The signed cast makes a negative slotNum mean no slots.
    for (size_t slot = 0; slot < unit.equips.size() && static_cast<int64_t>(slot) < unit.slotNum; ++slot) {
        if (!unit.equips[slot].empty()) player.items.insert(unit.equips[slot]);
    }
}
