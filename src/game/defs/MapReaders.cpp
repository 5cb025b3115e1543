/*
 * Turns the map entries of the definitions (spot areas, kinds and backs, map groups, spots,
 * cities, routes) into database records. A handler returns 0 for an entry name it does not take
 * and 1 once its record is filled. In between it reads the keys into locals, checks that the id is
 * new, inserts the record and looks up the records it names. Those lookups fix the loading order:
 * battle backs before spot backs; areas, kinds, backs and groups before spots; spots, countries
 * and battle fields before cities; cities before routes. Cities and routes also write into the
 * records they refer to.
 */
#include "core/CPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"

namespace {
constexpr int kSource = kMapSource;

// The order number is the table's size before the insertion, so the first record gets 0 and the
// third gets 2. Call it before InsertRecord; afterwards the numbers would start at 1.
template <class Table>
int32_t NextOrder(const Table& table) {
    return static_cast<int32_t>(table.size());
}
} // namespace

// Only binds the keys to the fields of `keys`. Replacing "[ID]" and checking the spot, country and
// battle field is left to the caller, as OnCityEntry does.
void ReadCityKeys(const CCommand& entry, CCityKeys& keys) {
    GetParams(entry, {ParamString("id", keys.id), ParamString("スポット", keys.spot), ParamString("所属", keys.country),
                      ParamInt("ターン", keys.turns), ParamInt("資金", keys.money), ParamInt("防壁", keys.wall),
                      ParamString("戦場", keys.field)});
}

int OnSpotAreaEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                    DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "spot_area") return 0;
    std::string id, icon;
    GetParams(entry, {ParamString("id", id), ParamString("アイコン", icon)});
    // Must come before InsertRecord, which assigns to table[id] and would replace a record already
    // stored under this id.
    RequireNewRecord(database.spotAreas, "spot area", id, kSource, 49);
    const int32_t order = NextOrder(database.spotAreas);
    CSpotAreaDefinition& area = InsertRecord(database.spotAreas, id);
    area.order = order;
    // No picture given is no picture (the empty path), not a missing file.
    if (!icon.empty()) area.icon = ResolveDefinitionPath(basePath, WithId(icon, id));
    return 1;
}

int OnSpotKindEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                    CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "spot_kind") return 0;
    std::string id;
    GetParams(entry, {ParamString("id", id)});
    RequireNewRecord(database.spotKinds, "spot kind", id, kSource, 96);
    const int32_t order = NextOrder(database.spotKinds);
    InsertRecord(database.spotKinds, id).order = order;
    return 1;
}

int OnSpotBackEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                    DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "spot_back") return 0;
    std::string id, mission, battle;
    CCommand window;
    GetParams(entry, {ParamString("id", id), ParamCommand("ウィンドウ", window), ParamString("ミッション", mission),
                      ParamString("戦闘", battle)});
    RequireNewRecord(database.spotBacks, "spot back", id, kSource, 146);
    CSpotBackDefinition& back = InsertRecord(database.spotBacks, id);
    back.window = window;
    if (!mission.empty()) back.missionImage = ResolveDefinitionPath(basePath, WithId(mission, id));
    // With battle = "bg_[ID]", the spot back "forest" looks for the battle back "bg_forest".
    // Unlike the mission picture, this key has no test for being empty, so the lookup below runs
    // in either case.
    back.battle = WithId(battle, id);
    RequireRecord(database.battleBacks, "battle back", back.battle, kSource, 161);
    return 1;
}

// Takes two entry names: "map_group", which stores nothing but its id so that spots and routes can
// refer to it, and "spot" itself.
int OnSpotEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() == "map_group") {
        std::string id;
        GetParams(entry, {ParamString("id", id)});
        RequireNewRecord(database.mapGroups, "map group", id, kSource, 310);
        InsertRecord(database.mapGroups, id);
        return 1;
    }
    if (entry.GetName() != "spot") return 0;
    std::string id, name, ruby, area, kind, back, group;
    CCommand symbol;
    int32_t x = 0, y = 0;
    bool visible = false;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("ルビ", ruby),
                      ParamString("地域", area), ParamString("種類", kind), ParamString("背景", back),
                      ParamCommand("シンボル", symbol), ParamInt("x", x), ParamInt("y", y), ParamBool("可視", visible),
                      ParamString("グループ", group)});
    RequireNewRecord(database.spots, "spot", id, kSource, 224);
    const int32_t order = NextOrder(database.spots);
    CSpotDefinition& spot = InsertRecord(database.spots, id);
    spot.order = order;
    // The name is settled first because the reading below is built from it, and it is tested only
    // after "[ID]" has been replaced.
    spot.name = WithId(name, id);
    if (spot.name.empty()) DefinitionSyntaxFault(kSource, 239, "the spot " + id + " needs a 名前");
    // Without a ルビ the plain name serves as the reading. The name 王都 with the ruby おうと gives
    // "(王都/おうと)", while a ruby that already holds a "(" is taken as written.
    spot.ruby = ruby.empty() ? spot.name : MakeReading(spot.name, WithId(ruby, id));
    RequireRecord(database.spotAreas, "spot area", area, kSource, 265);
    spot.area = area;
    RequireRecord(database.spotKinds, "spot kind", kind, kSource, 270);
    spot.kind = kind;
    RequireRecord(database.spotBacks, "spot back", back, kSource, 275);
    spot.back = back;
    spot.symbol = symbol;
    spot.x = x;
    spot.y = y;
    // The group is optional, unlike the area, kind and back above, which are looked up even when
    // the key is empty.
    if (!group.empty()) RequireRecord(database.mapGroups, "map group", group, kSource, 289);
    spot.group = group;
    spot.initialState.visible = visible;
    return 1;
}

// Besides filling the city, this links it both ways: the spot learns its city, and the country's
// starting set of cities gains the id. Code that moves or renames a city has to keep both sides in
// step.
int OnCityEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext&,
                CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "city") return 0;
    CCityKeys keys;
    ReadCityKeys(entry, keys);
    RequireNewRecord(database.cities, "city", keys.id, kSource, 362);
    const int32_t order = NextOrder(database.cities);
    CCityDefinition& city = InsertRecord(database.cities, keys.id);
    city.order = order;
    // A スポット of "[ID]" puts the city on the spot that shares its id.
    const std::string spotId = WithId(keys.spot, keys.id);
    auto spot = database.spots.find(spotId);
    if (spot == database.spots.end()) UnknownRecordFault(database.spots, "spot", spotId, kSource, 378);
    // A spot holds at most one city, and an empty `city` marks it as free. The iterator is used
    // straight after the lookup, so this relies on UnknownRecordFault not returning.
    if (!spot->second->city.empty()) {
        DefinitionSyntaxFault(kSource, 380, "the spot " + spotId + " already holds the city " + spot->second->city);
    }
    city.spot = spotId;
    spot->second->city = keys.id;
    auto country = database.countries.find(keys.country);
    if (country == database.countries.end()) UnknownRecordFault(database.countries, "country", keys.country, kSource, 387);
    country->second->initialState.cities.insert(keys.id);
    city.initialState.country = keys.country;
    city.initialState.productElapse = 0;
    city.initialState.productNeed = keys.turns;
    city.initialState.productMoney = keys.money;
    // The wall starts at full strength: 防壁 = 500 sets both the maximum and the current value to
    // 500.
    city.initialState.wallMax = city.initialState.wallNow = keys.wall;
    city.battleField = WithId(keys.field, keys.id);
    RequireRecord(database.battleFields, "battle field", city.battleField, kSource, 405);
    return 1;
}

// The route is stored first and joined to its two cities last, so both cities must already be
// loaded.
int OnRouteEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                 DefinitionLoadContext&, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "route") return 0;
    std::string id, first, second, group;
    int32_t x = 0, y = 0, z = 0;
    bool visible = false;
    CVariant pictureValue;
    GetParams(entry, {ParamString("id", id), ParamString("１", first), ParamString("２", second), ParamInt("x", x),
                      ParamInt("y", y), ParamInt("z", z), ParamBool("可視", visible), ParamString("グループ", group),
                      ParamValue("画像", pictureValue)});
    if (first == second) DefinitionSyntaxFault(kSource, 531, "a route joins two cities, not " + first + " to itself");
    // An entry without an id is named after its ends: １ = A and ２ = B give "A_B". The reversed
    // name "B_A" is checked too, so the same pair written the other way round is refused as a
    // duplicate.
    if (id.empty()) {
        id = first + "_" + second;
        RequireNewRecord(database.routes, "route", second + "_" + first, kSource, 539);
    }
    RequireNewRecord(database.routes, "route", id, kSource, 547);
    CRouteDefinition& route = InsertRecord(database.routes, id);
    // Both iterators are kept, since the links at the end are written through them.
    auto city1 = database.cities.find(first);
    if (city1 == database.cities.end()) UnknownRecordFault(database.cities, "city", first, kSource, 561);
    route.city1 = first;
    auto city2 = database.cities.find(second);
    if (city2 == database.cities.end()) UnknownRecordFault(database.cities, "city", second, kSource, 567);
    route.city2 = second;
    route.x = x;
    route.y = y;
    route.z = z;
    // 画像 is a picture file or a symbol command; without it no symbol.
    const CVariant* picture = entry.HasParam("画像") ? &pictureValue : nullptr;
    if (!picture) {
        route.symbol.SetBool(false);
    } else if (picture->GetCode() == kTypeCommand) {
        route.symbol = *picture;
    } else if (picture->GetCode() == kTypeString) {
        // The route's final id goes into the file name, so "[ID].png" on the unnamed route from A
        // to B becomes "A_B.png".
        route.symbol.SetPath(ResolveDefinitionPath(basePath, WithId(picture->GetString(), id)));
    } else {
        DefinitionSyntaxFault(kSource, 585, "画像 of a route is a picture file or a symbol command");
    }
    if (!group.empty()) RequireRecord(database.mapGroups, "map group", group, kSource, 602);
    route.group = group;
    route.initialState.visible = visible;
    // Each city gets the route paired with the city at the other end. These are plain pointers
    // that own nothing; they stay valid while the tables grow because the records are held by
    // unique_ptr, but not if a record is removed or replaced. Linking comes after the checks, so a
    // route that faults above leaves no link behind.
    city1->second->links.push_back({&route, city2->second.get()});
    city2->second->links.push_back({&route, city1->second.get()});
    return 1;
}
