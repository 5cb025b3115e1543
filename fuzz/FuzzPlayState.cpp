// Feeds arbitrary bytes to the readers of a stored play: the summary and the
// state block one after the other, then the cross-play collection. Reading
// must end in success or CException_IO; a crash, a sanitizer report, a box
// or any other exception is a finding.
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/PlayArchive.h"
#include "game/defs/CDefinitionDatabase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// A few records of each kind a stored play names.
CDefinitionDatabase& World() {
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
            database->countries["a"]->initialState.units.insert(id);
            database->units[id] = std::move(unit);
        }
        for (const char* id : {"i", "j"}) {
            auto item = std::make_unique<CItemDefinition>();
            item->id = id;
            database->items[id] = std::move(item);
        }
        for (const char* id : {"c", "d"}) {
            auto city = std::make_unique<CDefinitionRecord>();
            city->id = id;
            database->cities[id] = std::move(city);
        }
        return database;
    }();
    return *world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CShareCollection share;
    CPlayData play;
    play.NewGame(World(), share);
    play.player.country = "a";
    std::vector<uint8_t> bytes(data, data + size);
    try {
        CBinaryStream stream(false, &bytes);
        SerializeSummary(stream, play);
        SerializeState(stream, play);
    } catch (const CException_IO&) {
    }
    try {
        CBinaryStream stream(false, &bytes);
        share.Serialize(stream);
    } catch (const CException_IO&) {
    }
    return 0;
}
