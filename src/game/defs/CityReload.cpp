/*
 * Reloads cities in two passes over one list. The entry handler reads and checks each "city" entry
 * and only collects its keys; once the whole file has been read, the collected changes are written
 * to the play. Writing to the play from the handler would leave earlier cities changed when a
 * later entry is refused.
 */
#include "game/defs/CityReload.h"

#include "core/CPath.h"
#include "core/DataPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CPlayDataLink.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/RecordSupport.h"

#include <vector>

namespace {
constexpr int kSource = kMapSource;

// Travels through the context's untyped `scratch` pointer, so the handler's cast must name exactly
// this type.
struct CCityReload {
    CPlayDataLink* play = nullptr;
    std::vector<CCityKeys> changes;
};

int OnCityReloadEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&,
                      DefinitionLoadContext& context, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "city") return 0;
    CCityKeys keys;
    ReadCityKeys(entry, keys);
    // The spot is only tested; the turns have no effect.
    RequireRecord(database.spots, "spot", WithId(keys.spot, keys.id), kSource, 461);
    CCityReload& reload = *static_cast<CCityReload*>(context.scratch);
    // The owner must be a country of the definitions and of the campaign.
    if (!database.countries.count(keys.country) || !reload.play->HasCountryState(keys.country))
        DefinitionSyntaxFault(kSource, 465,
                              "the owner " + keys.country + " of the city " + keys.id +
                                  " is no country of the definitions and the play");
    // The completed id is stored back, so the field that is checked here is the same one that is
    // applied later.
    keys.field = WithId(keys.field, keys.id);
    RequireRecord(database.battleFields, "battle field", keys.field, kSource, 469);
    // An unknown city is the lookup's own box, before anything changes.
    (void)database.GetCity(keys.id);
    if (!reload.play->HasCityState(keys.id))
        DefinitionSyntaxFault(kSource, 473, "the city " + keys.id + " has no state in the play");
    // Moves the keys away, so it has to come after every check that reads them.
    reload.changes.push_back(std::move(keys));
    return 1;
}
} // namespace

void ReloadCityFile(CDefinitionDatabase& database, CPlayDataLink& play, const std::string& fileName) {
    const std::string path = ResolveDataPath("ZELGame\\Define\\", fileName);
    // An empty path means the file name was not resolved; this stops before anything is read.
    if (path.empty()) DefinitionLoadFault(kReaderSource, 1011, 1, fileName);
    CCityReload reload;
    reload.play = &play;
    DefinitionLoadContext context;
    context.database = &database;
    context.scratch = &reload;
    ReadDefinitionFile(database, CPath(path), context, OnCityReloadEntry);
    // Applied in file order, so if two collected changes name the same city, say with money 100
    // and then 300, the later one stands.
    for (const CCityKeys& change : reload.changes) {
        play.SetCityCountry(change.id, change.country);
        play.SetCityMoney(change.id, change.money);
        play.SetCityWall(change.id, change.wall);
        play.SetCityBattleField(change.id, change.field);
    }
}
