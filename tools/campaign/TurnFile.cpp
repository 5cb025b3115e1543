#include "TurnFile.h"

#include "core/SjisString.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionReader.h"
#include "script/value/CCommand.h"

#include <list>

namespace {
struct CTurnRun {
    CPlayData* play = nullptr;
    const std::function<void(const std::string&, const std::string&)>* after = nullptr;
};

// The turn of the strategy map without its scripts and events.
void PlayTurn(CPlayData& play) {
    play.countryTurn = 0;
    play.ClearRunnableCache();
    play.BeginPlayerTurn();
    const std::vector<std::string>& order = play.definitions->countryOrder;
    for (size_t k = 1; k < order.size(); ++k) {
        if (order[k] == play.player.country) continue;
        play.countryTurn = static_cast<int32_t>(k);
        play.BeginCountryTurn();
    }
    play.countryTurn = 0;
    ++play.turn;
}

// The mission needs written inline: money, units (ids with ","), skills
// ("id:level, ..."), limit.
CMissionNeeds ReadNeeds(const CDefinitionDatabase& database, const CCommand& entry) {
    CMissionNeeds needs;
    std::string units, skills;
    GetParams(entry, {ParamInt("type", needs.type), ParamInt("money", needs.needMoney), ParamString("units", units),
                      ParamString("skills", skills), ParamInt("limit", needs.unitLimit)});
    needs.needUnits = SjisSplit(units, ',');
    ParseSkillLevelList(database, skills, needs.needSkills);
    return needs;
}

// The needs as the tour shows them: "家老・剣術4, 2人まで".
std::string NeedsText(const CDefinitionDatabase& database, const CMissionNeeds& needs) {
    std::string text;
    for (const std::string& unit : needs.needUnits) text += (text.empty() ? "" : "・") + database.GetUnitDisplayName(unit);
    for (const auto& [skill, level] : needs.needSkills) {
        text += (text.empty() ? "" : "・") + database.GetSkill(skill).name + std::to_string(level);
    }
    if (needs.needMoney > 0) text += (text.empty() ? "" : "・") + std::to_string(needs.needMoney) + "G";
    return text + ", " + std::to_string(needs.unitLimit) + "人まで";
}

int OnTurnEntry(CDefinitionDatabase& database, CCommand& entry, const std::string&, DefinitionLoadContext& context,
                CTextLexer&, const CDefaultsTable&) {
    CTurnRun& run = *static_cast<CTurnRun*>(context.scratch);
    CPlayData& play = *run.play;
    std::string id, unit, city, country, item, skill, mission, action;
    int32_t value = 0, slot = 0, count = 1;
    float rate = 0.0F;
    GetParams(entry, {ParamString("id", id), ParamString("unit", unit), ParamString("city", city),
                      ParamString("country", country), ParamString("item", item), ParamString("skill", skill),
                      ParamString("mission", mission), ParamString("action", action), ParamInt("count", count),
                      ParamInt("value", value), ParamInt("slot", slot),
                      ParamFloat("rate", rate)});
    const std::string& name = entry.GetName();
    if (name == "turn") {
        for (int32_t i = 0; i < count; ++i) PlayTurn(play);
    }
    else if (name == "money") play.AddMoney(value);
    else if (name == "unit_country") play.SetUnitCountry(unit, country);
    else if (name == "release") play.ReleaseUnit(unit);
    else if (name == "player_country") play.SetPlayerCountry(country);
    else if (name == "capture") play.CaptureCity(city, country);
    else if (name == "city_country") play.SetCityCountry(city, country);
    else if (name == "city_money") play.SetCityMoney(city, value);
    else if (name == "city_period") play.GetCityState(city).productNeed = value;
    else if (name == "city_wall") play.SetCityWall(city, value);
    else if (name == "item_add") play.AddItem(item);
    else if (name == "item_remove") play.RemoveItem(item);
    else if (name == "line_up") play.AddLineUpItem(item);
    else if (name == "equip") play.EquipItem(unit, slot, item);
    else if (name == "unequip") play.UnequipItem(unit, slot);
    else if (name == "power_max") play.SetUnitPowerMax(unit, value);
    else if (name == "power_now") play.AddUnitPowerNow(unit, value);
    else if (name == "skill_add") play.AddUnitSkill(unit, skill, value);
    else if (name == "recover_all") play.RecoverAllUsable();
    else if (name == "rate_all") play.SetAllPowerRate(rate);
    else if (name == "rate_mode") play.SetModeRate(rate);
    else if (name == "rate_country") play.SetCountryPowerRate(country, rate);
    else if (name == "play_mode") play.SetPlayMode(value);
    else if (name == "event_clear") play.SetEventClear(id);
    else if (name == "mission_entry") play.SetMissionEntry(mission);
    else if (name == "mission_clear") play.SetMissionClear(mission);
    else if (name == "bonus_clear") play.SetBonusClear(id, value != 0);
    else if (name == "like_add") play.GetUnitState(unit).likeNow += value;
    else if (name == "likes" && action == "save") play.SaveUnitLike();
    else if (name == "likes" && action == "load") play.LoadUnitLike();
    else if (name == "items" && action == "save") play.SaveOwnedItems();
    else if (name == "items" && action == "load") play.LoadOwnedItems();
    else if (name != "runnable") return 0; // the reader reports the unknown entry
    std::string detail;
    if (name == "runnable") {
        const CMissionNeeds needs = ReadNeeds(database, entry);
        std::list<std::string> team;
        int32_t steps = 0, seen = 0;
        const bool runnable = play.CheckMissionRunnable(needs, &team, steps, seen);
        // The answer and the team go into the selection, where the trace shows them.
        play.selectMission = runnable ? "runnable" : "not runnable";
        play.selectMissionUnits = team;
        detail = NeedsText(database, needs);
    }
    (*run.after)(name, detail);
    return 1;
}
} // namespace

void PlayTurnFile(CDefinitionDatabase& database, CPlayData& play, const CPath& path,
                  const std::function<void(const std::string& entry, const std::string& detail)>& after) {
    CTurnRun run;
    run.play = &play;
    run.after = &after;
    DefinitionLoadContext context;
    context.database = &database;
    context.scratch = &run;
    ReadDefinitionFile(database, path, context, &OnTurnEntry);
}
