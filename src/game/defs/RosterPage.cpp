/*
 * Writes the loaded definitions out as the text of a script page: one global array per column,
 * with entries of the same index belonging together. Each section walks a database table, fills
 * its group of parallel vectors and leaves the writing to the final return. Because the arrays are
 * matched by index, a row must be added to each vector of its group or to none, so missing
 * references become empty strings or the whole row is skipped. The database is only read, and its
 * tables must be fully loaded first.
 */
#include "game/defs/RosterPage.h"

#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/ScriptPageText.h"

#include <algorithm>
#include <vector>

namespace {
// Rows of cell symbols, "/" between rows.
std::string DiagramText(const CRangeDiagram& diagram) {
    // The position in this list is the cell value, so the order matters.
    static const char* const kCells[] = {"□", "■", "○", "●"};
    std::string text;
    for (int32_t y = 0; y < diagram.height; ++y) {
        if (y > 0) text += "/";
        for (int32_t x = 0; x < diagram.width; ++x) {
            // Cells are stored row by row: at width 3, the cell x = 2, y = 1 has index 5. A 2 by 2
            // diagram with the cells 0, 1, 2, 3 gives "□■/○●".
            const int32_t cell = diagram.cells[static_cast<size_t>(y * diagram.width + x)];
            // The mask keeps the index within the four symbols whatever the cell holds; a 5 is
            // shown like a 1.
            text += kCells[cell & 3];
        }
    }
    return text;
}
} // namespace

std::string MakeRosterPage(const CDefinitionDatabase& database) {
    std::vector<std::string> units, unitIcons, unitFlags, unitCountries;
    for (const auto& [id, unit] : database.units) {
        // Skipped before anything is pushed, so the four unit vectors stay the same length.
        if (unit->unitClass == kUnitTemp) continue;
        units.push_back(unit->reading);
        unitIcons.push_back(ScriptPathText(unit->icon));
        auto country = database.countries.find(unit->initialState.country);
        // A unit whose country is not found still gets an empty flag and an empty country name,
        // which keeps its row in line with its reading and icon.
        const bool known = country != database.countries.end();
        unitFlags.push_back(known ? ScriptPathText(country->second->flags[6]) : std::string());
        unitCountries.push_back(known ? country->second->name : std::string());
    }
    std::vector<std::string> techs, techChoices, techReaches;
    for (const auto& [id, tech] : database.techs) {
        techs.push_back(tech->name);
        techChoices.push_back(DiagramText(tech->selectionRange));
        techReaches.push_back(DiagramText(tech->effectRange));
    }
    std::vector<std::string> items, itemIcons, itemPrices, itemBases;
    for (const auto& [id, item] : database.items) {
        items.push_back(item->name);
        itemIcons.push_back(ScriptPathText(item->icon));
        // A negative price is shown as "-", while 0 is printed as the number.
        itemPrices.push_back(item->price < 0 ? std::string("-") : std::to_string(item->price));
        auto base = database.items.find(item->base);
        // The base item is shown by its name; an item whose base is not in the table gets an empty
        // string.
        itemBases.push_back(base != database.items.end() ? base->second->name : std::string());
    }
    // The rate grid: a heading row of the defending attributes, then one row
    // per attacking attribute led by its name.
    const auto columns = static_cast<size_t>(std::max(database.defenceAttributeCount, 0));
    // Negative counts are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned sizes.
    const auto rows = static_cast<size_t>(std::max(database.attackAttributeCount, 0));
    std::vector<std::string> rates;
    // The size test guarantees that r * columns + c below stays inside attributeRates. If the
    // table is too small, g_rosterRates is written empty.
    if (columns > 0 && rows > 0 && database.attributeRates.size() >= rows * columns) {
        std::vector<std::string> defenders(columns), attackers(rows);
        // Places each name by its column and row number, not by the order of the table. An
        // attribute may appear on one side, both or neither, and a column or row that no attribute
        // claims keeps an empty name.
        for (const auto& [id, attribute] : database.attributes) {
            if (attribute->defenceColumn >= 0 && static_cast<size_t>(attribute->defenceColumn) < columns) {
                defenders[static_cast<size_t>(attribute->defenceColumn)] = attribute->name;
            }
            if (attribute->attackRow >= 0 && static_cast<size_t>(attribute->attackRow) < rows) {
                attackers[static_cast<size_t>(attribute->attackRow)] = attribute->name;
            }
        }
        // The dot fills the corner above the attackers' names, so that the heading has as many
        // fields as the rows below it.
        std::string heading = "・";
        for (const std::string& name : defenders) heading += " " + name;
        rates.push_back(heading);
        for (size_t r = 0; r < rows; ++r) {
            std::string row = attackers[r];
            for (size_t c = 0; c < columns; ++c) {
                // Rates are factors, shown as whole percentages: 1.5 becomes "150%".
                row += " " + std::to_string(RoundToInt(database.attributeRates[r * columns + c] * 100)) + "%";
            }
            rates.push_back(row);
        }
    }
    std::vector<std::string> formation;
    // Shows one sample, the first formation of the first team as the tables are ordered. Without
    // one the array stays empty.
    if (!database.teams.empty() && !database.teams.begin()->second->formations.empty()) {
        const CFormation& form = *database.teams.begin()->second->formations.begin()->second;
        for (int r = 0; r < CFormation::kRows; ++r) {
            std::string row;
            for (int c = 0; c < form.width; ++c) {
                // The stride is kColumns, not form.width: slots are laid out for the full column
                // count even when the formation is narrower. Using the width here would read the
                // wrong slots from the second row on.
                const CFormationSlot& slot = form.slots[static_cast<size_t>(r * CFormation::kColumns + c)];
                const std::string mark = slot.mark == kMarkTwoStars ? "★★" : slot.mark == kMarkStar ? "★" : "";
                // An empty slot shows a dot without its mark. A row of an empty slot and a starred
                // unit X reads "・ | ★X".
                row += (c ? " | " : "") + (slot.unit.empty() ? std::string("・") : mark + database.GetUnitDisplayName(slot.unit));
            }
            formation.push_back(row);
        }
    }
    // The map: each spot at its place with its owner's spot flag (none
    // without a city), each route from its first city's spot to its second's.
    std::vector<std::string> spots, spotFlags;
    // Spots and routes form two separate groups: spotX and spotY match the spots, while the five
    // route vectors match one another.
    std::vector<int32_t> spotX, spotY, routeX1, routeY1, routeX2, routeY2, routeShown;
    for (const auto& [id, spot] : database.spots) {
        spots.push_back(spot->ruby);
        spotX.push_back(spot->x);
        spotY.push_back(spot->y);
        std::string flag;
        // The owner is found in two steps, spot to city to country. If either step fails, the flag
        // stays empty but is still pushed, so the index keeps matching the spot.
        if (auto city = database.cities.find(spot->city); city != database.cities.end()) {
            auto owner = database.countries.find(city->second->initialState.country);
            if (owner != database.countries.end()) flag = ScriptPathText(owner->second->flags[3]);
        }
        spotFlags.push_back(flag);
    }
    for (const auto& [id, route] : database.routes) {
        auto from = database.cities.find(route->city1);
        auto to = database.cities.find(route->city2);
        // A route with an end that cannot be traced to a spot is left out before its first push,
        // so the five route vectors stay equally long.
        if (from == database.cities.end() || to == database.cities.end()) continue;
        auto spot1 = database.spots.find(from->second->spot);
        auto spot2 = database.spots.find(to->second->spot);
        if (spot1 == database.spots.end() || spot2 == database.spots.end()) continue;
        routeX1.push_back(spot1->second->x);
        routeY1.push_back(spot1->second->y);
        routeX2.push_back(spot2->second->x);
        routeY2.push_back(spot2->second->y);
        // Hidden routes are written as well, marked 0, which leaves it to the page how to treat
        // them.
        routeShown.push_back(route->initialState.visible ? 1 : 0);
    }
    // The story: missions in the order they were defined with their kind and
    // spot, events with their timing, and each with its valid condition as
    // its tree prints; each episode's start and clear conditions.
    // The page's texts are marked up, where "(" after a kanji opens a ruby
    // and "&&" stands for one "&": the conditions show their brackets
    // full-width and their "&" doubled.
    auto shown = [](std::string text) {
        // A condition text "f(a) && b" becomes "f（a） &&&& b", which the page shows with two "&"
        // again.
        SjisReplaceAll(text, "&", "&&");
        SjisReplaceAll(text, "(", "（");
        SjisReplaceAll(text, ")", "）");
        return text;
    };
    std::vector<const CMissionDefinition*> missions;
    // The pointers are borrowed from the database and sorted here, which leaves the table itself
    // untouched.
    for (const auto& [id, mission] : database.missions) missions.push_back(mission.get());
    std::sort(missions.begin(), missions.end(),
              [](const CMissionDefinition* a, const CMissionDefinition* b) { return a->order < b->order; });
    std::vector<std::string> missionLines, missionConditions, eventLines, eventConditions, episodeLines;
    for (const CMissionDefinition* mission : missions) {
        const auto spot = database.spots.find(mission->spot);
        missionLines.push_back(mission->name + "  " + mission->kind + " @ " +
                               (spot != database.spots.end() ? spot->second->name : mission->spot));
        missionConditions.push_back(shown(mission->condition.ToText()));
    }
    for (const auto& [id, event] : database.events) {
        // An event with the id E1, the timing 200 and the key M1 gives "E1  MissionEntry M1".
        // Without a key the line ends after the timing.
        eventLines.push_back(id + "  " + GetEventTimingName(event->timing) + (event->key.empty() ? "" : " " + event->key));
        eventConditions.push_back(shown(event->condition.ToText()));
    }
    for (const auto& [id, episode] : database.episodes) {
        episodeLines.push_back(id + ": " + shown(episode->startCondition.ToText()) + " → " +
                               shown(episode->clearCondition.ToText()));
    }
    // The array names are the interface to the script that uses this page, so renaming one here
    // means renaming it there too.
    return "// The roster of the definitions, written by quenmarch-defs --page.\r\n" + ScriptStringArray("g_rosterUnits", units) +
           ScriptStringArray("g_rosterUnitIcons", unitIcons) + ScriptStringArray("g_rosterUnitFlags", unitFlags) +
           ScriptStringArray("g_rosterUnitCountries", unitCountries) + ScriptStringArray("g_rosterTechs", techs) +
           ScriptStringArray("g_rosterTechChoices", techChoices) + ScriptStringArray("g_rosterTechReaches", techReaches) +
           ScriptStringArray("g_rosterItems", items) + ScriptStringArray("g_rosterItemIcons", itemIcons) +
           ScriptStringArray("g_rosterItemPrices", itemPrices) + ScriptStringArray("g_rosterItemBases", itemBases) +
           ScriptStringArray("g_rosterRates", rates) + ScriptStringArray("g_rosterFormation", formation) + ScriptStringArray("g_rosterSpots", spots) +
           ScriptStringArray("g_rosterSpotFlags", spotFlags) + ScriptIntArray("g_rosterSpotX", spotX) + ScriptIntArray("g_rosterSpotY", spotY) +
           ScriptIntArray("g_rosterRouteX1", routeX1) + ScriptIntArray("g_rosterRouteY1", routeY1) +
           ScriptIntArray("g_rosterRouteX2", routeX2) + ScriptIntArray("g_rosterRouteY2", routeY2) +
           ScriptIntArray("g_rosterRouteShown", routeShown) + ScriptStringArray("g_rosterMissions", missionLines) +
           ScriptStringArray("g_rosterMissionConditions", missionConditions) + ScriptStringArray("g_rosterEvents", eventLines) +
           ScriptStringArray("g_rosterEventConditions", eventConditions) + ScriptStringArray("g_rosterEpisodes", episodeLines);
}
