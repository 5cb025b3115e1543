/*
 * Changes units of a running campaign from a definition file in two passes. ReloadUnitFile runs
 * the reader with OnReloadEntry as handler, which checks each "unit" entry and queues it as a
 * CUnitChange without touching the campaign. CPlannedPlay holds the countries and worn items the
 * queued entries will lead to, so later entries are checked against earlier ones. After the whole
 * file is read, Apply writes the queued changes in file order. Both passes share one CReload,
 * which reaches the handler through the context's scratch pointer.
 */
#include "game/defs/UnitReload.h"

#include "core/CPath.h"
#include "core/DataPath.h"
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CPlayDataLink.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/UnitKeys.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int kSource = kUnitSource;

// One entry's changes, checked while the file is read.
struct CUnitChange {
    std::string unit;
    // Empty means the unit stays in its country.
    std::string country;
    // kNotGiven marks a missing key, so that 0 can still be set as a real value.
    int32_t power = kNotGiven, attack = kNotGiven, defense = kNotGiven, speed = kNotGiven, critical = kNotGiven;
    std::vector<std::string> techs, abilities, equips;
    std::map<std::string, int32_t> skills;
    int32_t slots = kNotGiven;
    bool purge = false;
    bool rebuildClearActions = false;
    CClearActionTable clearActions;
};

// The campaign as the entries read so far will leave it, as far as the
// later checks need it: each unit's country and what each unit wears.
// Applying the entries then meets no fault the checks did not see.
class CPlannedPlay {
public:
    explicit CPlannedPlay(CPlayDataLink& play) : m_play(play) {}

    CPlayDataLink& Play() { return m_play; }

    void MoveUnit(const std::string& unit, const CUnitState& state, const std::string& country) {
        // Leaving the player's country empties the unit's slots.
        if (Country(unit, state) == m_play.GetPlayerCountryId()) Strip(unit, state);
        m_countries[unit] = country;
    }
    void SetSlotCount(const std::string& unit, const CUnitState& state, int32_t count) {
        std::vector<std::string>& worn = Worn(unit, state);
        // Items in the slots cut off go back to being free before resize drops them. With four
        // slots worn and a count of 2, slots 2 and 3 are released and slots 0 and 1 stay. The
        // count must not be negative, since the cast would turn it into a huge size.
        for (size_t slot = static_cast<size_t>(count); slot < worn.size(); ++slot) Release(worn[slot]);
        worn.resize(static_cast<size_t>(count));
    }
    void Strip(const std::string& unit, const CUnitState& state) {
        for (std::string& item : Worn(unit, state)) Release(item);
    }
    // False when another unit wears `item`, or this one wears it twice.
    bool Wear(const std::string& unit, const CUnitState& state, size_t slot, const std::string& item) {
        if (!Wearer(item).empty()) return false;
        std::vector<std::string>& worn = Worn(unit, state);
        if (worn.size() <= slot) worn.resize(slot + 1);
        worn[slot] = item;
        m_wearers[item] = unit;
        return true;
    }

private:
    std::string Country(const std::string& unit, const CUnitState& state) const {
        auto found = m_countries.find(unit);
        // A planned move hides the live country, which stays unchanged until Apply.
        return found != m_countries.end() ? found->second : state.country;
    }
    std::vector<std::string>& Worn(const std::string& unit, const CUnitState& state) {
        // The live equipment is copied only on the first touch of a unit. From then on the plan's
        // own copy is the one that counts. The returned reference stays good while other units are
        // added, as a std::map does not move its elements.
        auto [found, added] = m_worn.try_emplace(unit);
        if (added) found->second = state.equips;
        return found->second;
    }
    // Gives the unit wearing the item, or an empty string when it is free. The plan is asked
    // first: an item released there has an empty entry, which overrules the campaign, where the
    // item may still be worn.
    std::string Wearer(const std::string& item) {
        auto found = m_wearers.find(item);
        if (found != m_wearers.end()) return found->second;
        std::string unit;
        int32_t slot = 0;
        return m_play.FindItemEquipper(item, unit, slot) ? unit : std::string();
    }
    void Release(std::string& item) {
        if (item.empty()) return;
        // The wearer entry is emptied rather than erased, or Wearer() would fall back to the
        // campaign. It comes before item.clear() because the item's text is the key.
        m_wearers[item].clear();
        item.clear();
    }

    CPlayDataLink& m_play;
    std::map<std::string, std::string> m_countries;
    std::map<std::string, std::vector<std::string>> m_worn;
    std::map<std::string, std::string> m_wearers; // item -> unit, empty when taken off
};

// Lives on the stack of ReloadUnitFile for the length of one reload, and holds the plan and the
// queue together.
struct CReload {
    explicit CReload(CPlayDataLink& play) : planned(play) {}
    CPlannedPlay planned;
    std::vector<CUnitChange> changes;
};

// The ids of a comma list, each one a record of `table` (`kind` names the
// table in the cause of an unknown one).
template <class Table>
std::vector<std::string> CheckedIds(const Table& table, const char* kind, const std::string& text, int line) {
    std::vector<std::string> ids;
    // An empty text gives an empty list, which Apply takes as "leave as it is", so an empty key
    // does not clear a unit's list.
    if (text.empty()) return ids;
    for (std::string& id : SjisSplit(text, ',')) {
        RequireRecord(table, kind, id, kSource, line);
        ids.push_back(std::move(id));
    }
    return ids;
}

// Returns 0 for an entry of another name and 1 once the change is queued. Checks and plan updates
// run in the order Apply uses: country, then slot count, then equipment.
int OnReloadEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext& context,
                  CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "unit") return 0;
    CReload& reload = *static_cast<CReload*>(context.scratch);
    CUnitKeys keys(entry);
    CUnitChange change;
    change.unit = keys.id;
    // Both the definition and the campaign must know the unit.
    (void)database.GetUnit(keys.id);
    CPlannedPlay& planned = reload.planned;
    const CUnitState& state = *planned.Play().FindUnitState(keys.id, true);
    if (!keys.country.empty()) {
        if (!planned.Play().HasCountryState(keys.country)) {
            DefinitionSyntaxFault(kSource, 990, "the play has no country " + keys.country);
        }
        planned.MoveUnit(keys.id, state, keys.country);
    }
    change.country = keys.country;
    change.power = keys.power;
    change.attack = keys.attack;
    change.defense = keys.defense;
    change.speed = keys.speed;
    change.critical = keys.critical;
    change.techs = CheckedIds(database.techs, "tech", keys.techs, 996);
    change.abilities = CheckedIds(database.abilities, "ability", keys.abilities, 1017);
    ParseSkillLevelList(database, keys.skills, change.skills);
    change.slots = keys.slots;
    change.purge = keys.purge;
    change.equips = CheckedIds(database.items, "item", keys.equips, 1063);
    if (keys.slots != kNotGiven) {
        // The sign is checked before SetSlotCount, which casts the count to an unsigned size.
        if (keys.slots < 0) KeyRangeFault(kSource, 1066, "装備数", IntText(keys.slots), "0 or more");
        planned.SetSlotCount(keys.id, state, std::min(keys.slots, kMaxUnitSlots));
    }
    // Without a slot count in the entry, the limit is the live state's. For example, three items
    // with a count of 2 given are a fault, while two items fit.
    const int32_t slots = keys.slots != kNotGiven ? std::min(keys.slots, kMaxUnitSlots) : state.slotNum;
    if (static_cast<int64_t>(change.equips.size()) > slots) {
        DefinitionSyntaxFault(kSource, 1064, "the unit " + keys.id + " wears " + std::to_string(change.equips.size()) +
                                                 " items in " + std::to_string(slots) + " slots");
    }
    if (!change.equips.empty()) {
        // The unit's own items are released first, so an entry may list again what the unit
        // already wears. An item listed twice still fails, because the first Wear records this
        // unit as its wearer.
        planned.Strip(keys.id, state);
        for (size_t slot = 0; slot < change.equips.size(); ++slot) {
            if (!planned.Wear(keys.id, state, slot, change.equips[slot])) {
                DefinitionSyntaxFault(kSource, 1065, "the item " + change.equips[slot] + " cannot be worn by " + keys.id +
                                                         " (another unit wears it, or none is left)");
            }
        }
    }
    if (!keys.clearActions.empty()) {
        change.rebuildClearActions = true;
        ParseClearActions(database, keys.clearActions, change.clearActions, true);
    }
    reload.changes.push_back(std::move(change));
    return 1;
}

// Takes the change as non-const because the clear actions are moved out of it, so a change can be
// applied only once.
void Apply(CDefinitionDatabase& database, CPlayDataLink& play, CUnitChange& change) {
    const std::string& unit = change.unit;
    CUnitState& state = *play.FindUnitState(unit, true);
    if (!change.country.empty()) play.SetUnitCountry(unit, change.country);
    if (change.power != kNotGiven) play.SetUnitPowerMax(unit, change.power);
    // Out of range values are pulled to the nearest limit instead of being refused: 120 becomes 99
    // and -5 becomes 0. Critical goes up to 100.
    if (change.attack != kNotGiven) state.attack = std::clamp(change.attack, 0, 99);
    if (change.defense != kNotGiven) state.defense = std::clamp(change.defense, 0, 99);
    if (change.speed != kNotGiven) state.speed = std::clamp(change.speed, 0, 99);
    if (change.critical != kNotGiven) state.critical = std::clamp(change.critical, 0, 100);
    if (!change.techs.empty()) {
        // A given list replaces the old one as a whole; abilities work the same way.
        state.techs.clear();
        for (const std::string& tech : change.techs) play.AddUnitTech(unit, tech);
    }
    if (!change.abilities.empty()) {
        state.abilities.clear();
        for (const std::string& ability : change.abilities) play.AddUnitAbility(unit, ability);
    }
    // Skills are set one by one, so the loop touches only those the entry names.
    for (const auto& [skill, level] : change.skills) play.SetUnitSkillLevel(unit, skill, level);
    if (change.slots != kNotGiven) play.SetUnitSlotCount(unit, change.slots);
    // Purge has no "not given" state, so every applied entry writes it.
    state.purge = change.purge;
    if (!change.equips.empty()) {
        // All items come off before any goes on, so the list decides each position: "A,B" puts A
        // in slot 0 and B in slot 1.
        play.UnequipAllItems(unit);
        for (size_t slot = 0; slot < change.equips.size(); ++slot)
            play.EquipItem(unit, static_cast<int32_t>(slot), change.equips[slot]);
    }
    // Unlike the other changes, this one goes to the unit's definition in the database, not to its
    // campaign state.
    if (change.rebuildClearActions) database.GetUnit(unit).EditClearActions() = std::move(change.clearActions);
}
} // namespace

void ReloadUnitFile(CDefinitionDatabase& database, CPlayDataLink& play, const std::string& fileName) {
    const std::string path = ResolveDataPath("ZELGame\\Define\\", fileName);
    if (path.empty()) DefinitionLoadFault(kReaderSource, 1011, 1, fileName);
    CReload reload(play);
    DefinitionLoadContext context;
    context.database = &database;
    // OnReloadEntry casts this pointer back to CReload without a check, so the type must match.
    context.scratch = &reload;
    ReadDefinitionFile(database, CPath(path), context, OnReloadEntry);
    for (CUnitChange& change : reload.changes) Apply(database, play, change);
}
