#include "TurnFile.h"

#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionReader.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CCommand.h"

#include <climits>
#include <list>

namespace {
struct CTurnRun {
    CPlayData* play = nullptr;
    CScriptEnvironment* context = nullptr;
    const std::function<void(const std::string&, const CEntryReport&)>* after = nullptr;
    // Whether a player turn is in progress (none before the first turn entry).
    bool turnBegun = false;
};

// Each mission that has not come up in this play and is valid now comes up,
// the first in id order each time: one coming up may make another valid.
// The selection holds each while it comes up and is empty afterwards.
void EnterMissions(CPlayData& play, CScriptEnvironment& context) {
    for (bool entered = true; entered;) {
        entered = false;
        for (const auto& [id, mission] : play.definitions->missions) {
            if (play.IsMissionEntry(id) || !play.IsMissionValid(id, context)) continue;
            play.SetMissionEntry(id);
            play.SetSelectMission(id);
            entered = true;
            break;
        }
    }
    play.selectMission.clear();
    play.selectMissionUnits.clear();
    play.ClearRunnableCache();
}

// The missions the strategy phase offers, with their marks, and the spots
// that offer them.
void MarkMissions(CPlayData& play, CScriptEnvironment& context, CEntryReport& report) {
    report.marks.clear();
    report.offers.clear();
    for (const auto& [id, mission] : play.definitions->missions) {
        if (!play.IsMissionValid(id, context)) continue;
        CMissionMark mark;
        mark.id = id;
        mark.fresh = play.IsMissionNew(id, mission->type);
        int32_t steps = 0, seen = 0;
        mark.runnable = play.IsMissionRunnable(id, MissionNeeds(*mission), steps);
        (void)play.CheckMissionRunnable(MissionNeeds(*mission), &mark.team, steps, seen);
        report.marks.push_back(std::move(mark));
    }
    for (const auto& [id, spot] : play.definitions->spots) {
        CSpotOffer offer;
        offer.spot = id;
        play.GetSpotValidMissionList(id, context, offer.missions);
        if (offer.missions.empty()) continue;
        offer.valid = play.GetSpotValidMissionNum(id, context);
        offer.fresh = play.GetSpotNewValidMissionNum(id, context);
        report.offers.push_back(std::move(offer));
    }
}

// One turn of the strategy map without its scripts and events: the turn in
// progress ends (the other countries take theirs and the count goes up) and
// the player's next one begins, with its income and the missions that come
// up in it, as the game begins it. The entries that follow are that turn's
// doings, so a mission waiting N turns after an event is offered in the
// listing of the very turn the game offers it. A new game has no turn in
// progress: its first turn entry begins turn 1.
void PlayTurn(CTurnRun& run, CEntryReport& report) {
    CPlayData& play = *run.play;
    if (run.turnBegun) {
        const std::vector<std::string>& order = play.definitions->countryOrder;
        for (size_t k = 1; k < order.size(); ++k) {
            if (order[k] == play.player.country) continue;
            play.countryTurn = static_cast<int32_t>(k);
            play.BeginCountryTurn();
        }
        play.turn = play.turn == INT32_MAX ? INT32_MAX : play.turn + 1;
    }
    play.countryTurn = 0;
    play.ClearRunnableCache();
    play.BeginPlayerTurn();
    EnterMissions(play, *run.context);
    MarkMissions(play, *run.context, report);
    run.turnBegun = true;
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
    CEntryReport report;
    if (name == "turn") {
        if (count > kMostTurnsPerEntry) {
            // Refused as an entry the reader cannot use: its box names the file and line.
            SetErrorCause("turn count = " + std::to_string(count) + " is more than the " +
                          std::to_string(kMostTurnsPerEntry) + " turns one entry may play");
            return 0;
        }
        for (int32_t i = 0; i < count; ++i) PlayTurn(run, report);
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
    else if (name == "like_add") {
        // As the script's UnitLikeAdd: a huge value stops at the int's end.
        // An unknown unit is the definitions' fault, named as the other
        // entries name theirs.
        (void)database.GetUnit(unit);
        CUnitState& state = play.GetUnitState(unit);
        state.likeNow = SaturateToInt32(int64_t{state.likeNow} + value);
    }
    else if (name == "likes" && action == "save") play.SaveUnitLike();
    else if (name == "likes" && action == "load") play.LoadUnitLike();
    else if (name == "items" && action == "save") play.SaveOwnedItems();
    else if (name == "items" && action == "load") play.LoadOwnedItems();
    else if (name != "runnable") return 0; // the reader reports the unknown entry
    if (name == "runnable") {
        // A mission's record, or needs written inline.
        const CMissionNeeds needs = mission.empty() ? ReadNeeds(database, entry) : MissionNeeds(database.GetMission(mission));
        std::list<std::string> team;
        int32_t steps = 0, seen = 0;
        const bool runnable = play.CheckMissionRunnable(needs, &team, steps, seen);
        // The answer and the team go into the selection, where the trace shows them.
        play.selectMission = runnable ? "runnable" : "not runnable";
        play.selectMissionUnits = team;
        report.detail = (mission.empty() ? "" : database.GetMission(mission).name + ": ") + NeedsText(database, needs);
    }
    (*run.after)(name, report);
    return 1;
}
} // namespace

void PlayTurnFile(CDefinitionDatabase& database, CPlayData& play, CScriptEnvironment& conditions, const CPath& path,
                  const std::function<void(const std::string& entry, const CEntryReport& report)>& after) {
    CTurnRun run;
    run.play = &play;
    run.context = &conditions;
    run.after = &after;
    DefinitionLoadContext loading;
    loading.database = &database;
    loading.scratch = &run;
    ReadDefinitionFile(database, path, loading, &OnTurnEntry);
}
