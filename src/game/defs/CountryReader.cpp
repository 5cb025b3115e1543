/*
 * Reads country entries into the database and translates relation words to codes and back.
 * OnCountryEntry ignores entries of other names, gathers the parameters, refuses a repeated id and
 * fills the record together with its starting state. Battle kinds must already be loaded, as the
 * entry's battle kind is looked up on the spot.
 */
#include "core/CPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"

#include <array>
#include <iterator>
#include <utility>

namespace {
constexpr int kSource = kUnitSource;

// Searched in both directions, by word when reading and by code when naming, so each word and each
// code may appear only once.
const std::array<std::pair<const char*, int32_t>, 6> kRelations{{
    {"自国", 1}, {"敵対", 2}, {"緊張", 3}, {"平常", 4}, {"友好", 5}, {"同盟", 6},
}};

// Stands in the order of CCountryDefinition::flags, since key i fills flag i. The assertion below
// checks the number of keys but cannot notice two that are swapped.
const char* const kFlagKeys[] = {"旗_詳細", "旗_地図", "旗_ミニ地図", "旗_スポット",
                                 "旗_戦闘", "旗_行動順", "旗_リスト", "旗_国ターン"};
static_assert(std::size(kFlagKeys) == std::tuple_size_v<decltype(CCountryDefinition::flags)>);
} // namespace

int32_t ParseCountryRelation(const std::string& word) {
    for (const auto& [name, code] : kRelations) {
        if (word == name) return code;
    }
    DefinitionSyntaxFault(kSource, 1538, "the relation " + word + " is none of 自国, 敵対, 緊張, 平常, 友好, 同盟");
}

std::string CountryRelationName(int32_t code) {
    for (const auto& [name, value] : kRelations) {
        if (value == code) return name;
    }
    DefinitionSyntaxFault(kSource, 1552, "the relation code " + std::to_string(code) + " has no word");
}

int OnCountryEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                   DefinitionLoadContext& context, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "country") return 0;
    // An entry without 関係 keeps 敵対, which ParseCountryRelation turns into 2.
    std::string id, name, ruby, battle, relation = "敵対", capital, level2, level3;
    std::array<std::string, 8> flags;
    CCommand turn;
    bool active = false;
    int32_t x = 0, y = 0;
    GetParams(entry, {ParamString("id", id), ParamString("名前", name), ParamString("ルビ", ruby),
                      ParamString(kFlagKeys[0], flags[0]), ParamString(kFlagKeys[1], flags[1]),
                      ParamString(kFlagKeys[2], flags[2]), ParamString(kFlagKeys[3], flags[3]),
                      ParamString(kFlagKeys[4], flags[4]), ParamString(kFlagKeys[5], flags[5]),
                      ParamString(kFlagKeys[6], flags[6]), ParamString(kFlagKeys[7], flags[7]),
                      ParamCommand("国ターン演出", turn), ParamString("戦闘", battle), ParamBool("活動", active),
                      ParamString("関係", relation), ParamString("首都", capital), ParamInt("x", x),
                      ParamInt("y", y), ParamString("レベル２", level2), ParamString("レベル３", level3)});
    RequireNewRecord(database.countries, "country", id, kSource, 1412);
    // Read before the insertion, so the first country gets 0.
    const auto ordinal = static_cast<int32_t>(database.countries.size());
    CCountryDefinition& country = InsertRecord(database.countries, id);
    country.ordinal = ordinal;
    country.name = WithId(name, id);
    if (country.name.empty()) MissingKeyFault(kSource, 1427, "名前");
    // Without a ruby text the reading is the name itself.
    country.reading = ruby.empty() ? country.name : MakeReading(country.name, WithId(ruby, id));
    for (size_t i = 0; i < flags.size(); ++i) country.flags[i] = ResolveDefinitionPath(basePath, WithId(flags[i], id));
    // A command with an empty name means that the key was not given, since turn starts out empty.
    if (turn.GetName().empty()) MissingKeyFault(kSource, 1478, "国ターン演出");
    country.turnPresentation = turn;
    RequireRecord(database.battleKinds, "battle kind", battle, kSource, 1483);
    country.battleKind = battle;
    country.initialState.active = active;
    country.initialState.relation = ParseCountryRelation(relation);
    country.initialState.mainCity = capital;
    country.x = x;
    country.y = y;
    // A level without text gets no map entry, so whoever looks up level 2 or 3 must allow for a
    // missing one.
    if (!level2.empty())
        country.levelConditions[2] =
            CompileDefinitionCondition(context.sceneVariables, context.sceneFunctions, level2);
    if (!level3.empty())
        country.levelConditions[3] =
            CompileDefinitionCondition(context.sceneVariables, context.sceneFunctions, level3);
    country.initialState.powerRate = 1.0;
    // Keeps the order of reading apart from the table's own order. The id is added last, after the
    // checks above, so an entry that faults never appears in the list.
    database.countryOrder.push_back(id);
    return 1;
}
