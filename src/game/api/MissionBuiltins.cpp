// Missions: when they appeared and were cleared, how often, the mission
// chosen on the map with the units chosen for it, and their skill totals.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"

#include <algorithm>
#include <map>

namespace {
using namespace game_codes;

// Turns since `since`, or -1 while it has not happened.
int32_t Elapse(int32_t since) { return since == -1 ? -1 : SaturateToInt32(int64_t{Play().turn} - since); }

std::map<std::string, int32_t> TotalSkills() {
    std::map<std::string, int32_t> totals;
    Play().GetTotalSkill(totals);
    return totals;
}

} // namespace

void RegisterMissionBuiltins() {
    RegisterMissionValidBuiltin();
    AddGameBuiltin("IsMissionEntry", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().IsMissionEntry(c.Str(0))); }, false);
    AddGameBuiltin("GetMissionEntryTurn", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetMissionEntryTurn(c.Str(0))); }, false);
    AddGameBuiltin("GetMissionEntryElapse", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Elapse(Play().GetMissionEntryTurn(c.Str(0)))); }, false);
    AddGameBuiltin("GetMissionEntryCount", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetMissionEntryCount(c.Str(0))); }, false);
    AddGameBuiltin("IsMissionClear", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().IsMissionClear(c.Str(0))); }, false);
    AddGameBuiltin("IsMissionClearElapse", CheckCodes<B, S, I>, [](CGameCall& c) {
        c.result.SetBool(Elapse(Play().GetMissionClearTurn(c.Str(0))) >= c.Int(1));
    }, false);
    AddGameBuiltin("GetMissionClearTurn", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetMissionClearTurn(c.Str(0))); }, false);
    AddGameBuiltin("GetMissionClearElapse", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Elapse(Play().GetMissionClearTurn(c.Str(0)))); }, false);
    AddGameBuiltin("GetMissionClearCount", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetMissionClearCount(c.Str(0))); }, false);
    AddGameBuiltin("GetTotalSkillNum", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(TotalSkills().size())); }, false);
    AddGameBuiltin("GetTotalSkillKind", CheckCodes<S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(TotalSkills(), c.Int(0), 3370).first); }, false);
    AddGameBuiltin("GetTotalSkillLevel", CheckCodes<I, I>,
                   [](CGameCall& c) { c.result.SetInt(ElementAt(TotalSkills(), c.Int(0), 3394).second); }, false);
    AddGameBuiltin("GetTotalSkillLevelByKind", CheckCodes<I, S>, [](CGameCall& c) {
        const std::map<std::string, int32_t> totals = TotalSkills();
        auto found = totals.find(c.Str(0));
        c.result.SetInt(found == totals.end() ? 0 : found->second);
    }, false);
    AddGameBuiltin("IsSelectMission", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().selectMission == c.Str(0)); }, false);
    AddGameBuiltin("IsSelectMissionUnit", CheckCodes<B, S>, [](CGameCall& c) {
        const std::list<std::string>& units = Play().selectMissionUnits;
        c.result.SetBool(std::find(units.begin(), units.end(), c.Str(0)) != units.end());
    }, false);
    AddGameBuiltin("MissionClearAdd", CheckCodes<V, S>, [](CGameCall& c) { Play().AddMissionClearCount(c.Str(0)); },
                   true);
    // Any id: one never counted gets its entry of 0.
    AddGameBuiltin("GetMissionClear", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().missionClearCounts[c.Str(0)]); }, false);
}
