/*
 * Builds one small, fixed definition database the first time it is asked for and hands the same
 * object to every caller. Readers of stored play data can then resolve the one-letter ids that
 * their input names. Countries are made before units, because each unit is also entered in the
 * unit set of country a.
 */
#pragma once
#include "game/defs/CDefinitionDatabase.h"

#include <memory>

// A few records of each kind a stored play names.
inline CDefinitionDatabase& PlayStateWorld() {
    // The database is never deleted, so the reference stays valid until the process ends. A change
    // made by one caller is seen by the next.
    static CDefinitionDatabase* world = [] {
        auto* database = new CDefinitionDatabase();
        for (const char* id : {"a", "b"}) {
            auto country = std::make_unique<CCountryDefinition>();
            country->id = id;
            database->countries[id] = std::move(country);
            database->countryOrder.push_back(id);
        }
        for (const char* id : {"u", "v", "w"}) {
            auto unit = std::make_unique<CUnitDefinition>();
            unit->id = id;
            unit->unitClass = kUnitMain;
            unit->initialState.country = "a";
            unit->initialState.powerMax = unit->initialState.powerNow = 100;
            // Relies on the loop above having stored country a.
            database->countries["a"]->initialState.units.insert(id);
            database->units[id] = std::move(unit);
        }
        for (const char* id : {"i", "j"}) {
            auto item = std::make_unique<CItemDefinition>();
            item->id = id;
            database->items[id] = std::move(item);
        }
        for (const char* id : {"c", "d"}) {
            auto city = std::make_unique<CCityDefinition>();
            city->id = id;
            database->cities[id] = std::move(city);
        }
        return database;
    }();
    return *world;
}
