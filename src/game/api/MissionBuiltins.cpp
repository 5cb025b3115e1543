// Missions: what their definitions ask, when they appeared and were
// cleared, how often, whether the player can run them, the mission chosen
// on the map with the units chosen for it, and their skill totals.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/ForceOdds.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <list>
#include <map>

namespace {
using namespace game_codes;

// Turns since `since`, or -1 while it has not happened.
int32_t Elapse(int32_t since) { return since == -1 ? -1 : SaturateToInt32(int64_t{Play().turn} - since); }

// Builds the totals afresh from the play state on every call, so nothing here can go stale. The
// map is ordered by skill name; the index built-ins below rely on that order to match a kind with
// its level.
std::map<std::string, int32_t> TotalSkills() {
    std::map<std::string, int32_t> totals;
    Play().GetTotalSkill(totals);
    return totals;
}

// Takes the mission id from argument 0, so a built-in that calls this must have the id as its
// first script argument. The result is a reference into the definitions, not a copy.
const CMissionDefinition& Mission(const CGameCall& call) { return Definitions().GetMission(call.Str(0)); }

// Uses find because the mission is const and a lookup must not add an entry. A skill the mission
// does not ask for reads as 0, the same as one listed with level 0.
int32_t NeedSkillLevel(const CMissionDefinition& mission, const std::string& skill) {
    auto found = mission.needSkills.find(skill);
    return found == mission.needSkills.end() ? 0 : found->second;
}

// Each command is wrapped in a variant, since that is what a script vector holds. The element type
// must agree with the one CheckCommandList announces; a mission without actions gives an empty
// vector.
void GetMissionClearAction(CGameCall& call) {
    CScriptVector actions{CTypeInfo(C)};
    for (const CCommand& action : Mission(call).action) {
        CVariant value;
        value.SetCommand(action);
        actions.PushBack(value);
    }
    call.result.SetVector(actions, CTypeInfo(C));
}

// CheckCodes names plain result codes, while this result is a vector of commands, so the container
// type is built by hand after the single string argument is checked.
void CheckCommandList(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {S});
    result = CTypeInfo::MakeContainerType(kTypeVector, C);
}

// The needs come from the definition and the answer from the play state. The step count is only
// there because the call takes it; scripts get the bool alone.
void IsMissionRunnable(CGameCall& call) {
    int32_t steps = 0;
    call.result.SetBool(Play().IsMissionRunnable(call.Str(0), MissionNeeds(Mission(call)), steps));
}

// The team the search proposes, required units first; none when the check
// ends before the search.
void GetMissionBestMember(CGameCall& call) {
    std::list<std::string> members;
    // Both counters and the verdict of the check are dropped. An empty list therefore does not say
    // why there is no team; IsMissionRunnable gives the yes or no.
    int32_t steps = 0, seen = 0;
    (void)Play().CheckMissionRunnable(MissionNeeds(Mission(call)), &members, steps, seen);
    SetStringList(call.result, members);
}

} // namespace

// In CheckCodes the first code is the result and the others are the arguments, which the functions
// read counting from 0: with CheckCodes<I, S, I>, c.Str(0) is the string and c.Int(1) the integer.
// The codes and the setter used on c.result have to be changed together.
void RegisterMissionBuiltins() {
    AddGameBuiltin("GetMissionName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Mission(c).name); },
                   false);
    // The icon belongs to the mission's kind, so missions of one kind share it.
    AddGameBuiltin("GetMissionIcon", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Definitions().GetMissionKind(Mission(c).kind).icon); }, false);
    AddGameBuiltin("GetMissionKind", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Mission(c).kind); },
                   false);
    AddGameBuiltin("GetMissionExplain", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Mission(c).explain); },
                   false);
    AddGameBuiltin("GetMissionNeedMoney", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Mission(c).needMoney); },
                   false);
    AddGameBuiltin("GetMissionNeedSkillNum", CheckCodes<I, S>, [](CGameCall& c) {
        c.result.SetInt(static_cast<int32_t>(Mission(c).needSkillKinds.size()));
    }, false);
    AddGameBuiltin("GetMissionNeedSkillKind", CheckCodes<S, S, I>, [](CGameCall& c) {
        c.result.SetString(ElementAt(Mission(c).needSkillKinds, c.Int(1), 3010));
    }, false);
    // Goes in two steps: the index picks a kind from needSkillKinds, then needSkills gives its
    // level. With the kinds "a" and "b" and only "b" at 3 in needSkills, "b" answers 3 and "a"
    // answers 0.
    AddGameBuiltin("GetMissionNeedSkillLevel", CheckCodes<I, S, I>, [](CGameCall& c) {
        const CMissionDefinition& mission = Mission(c);
        c.result.SetInt(NeedSkillLevel(mission, ElementAt(mission.needSkillKinds, c.Int(1), 3034)));
    }, false);
    AddGameBuiltin("GetMissionNeedSkillLevelByKind", CheckCodes<I, S, S>,
                   [](CGameCall& c) { c.result.SetInt(NeedSkillLevel(Mission(c), c.Str(1))); }, false);
    AddGameBuiltin("GetMissionNeedUnitNum", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Mission(c).needUnits.size())); }, false);
    AddGameBuiltin("GetMissionNeedUnitKind", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(Mission(c).needUnits, c.Int(1), 3082)); }, false);
    AddGameBuiltin("IsMissionNeedUnit", CheckCodes<B, S, S>,
                   [](CGameCall& c) { c.result.SetBool(Mission(c).needUnits.count(c.Str(1)) != 0); }, false);
    AddGameBuiltin("GetMissionUnitLimit", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Mission(c).unitLimit); },
                   false);
    AddGameBuiltin("GetMissionSpot", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Mission(c).spot); },
                   false);
    AddGameBuiltin("GetMissionClearAction", CheckCommandList, GetMissionClearAction, false);
    AddGameBuiltin("IsMissionBattleExist", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Mission(c).battleNum > 0); }, false);
    AddGameBuiltin("GetMissionBattleNum", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Mission(c).battleNum); },
                   false);
    // What a battle's foes bring and how a force stands against them, for
    // the warnings before a start: 0 even, 1 weaker, 2 far weaker.
    AddGameBuiltin("GetBattleSetTroops", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(SaturateToInt32(BattleSetTroops(Play(), c.Str(0)))); }, false);
    // The comparison's result is cast straight to the number scripts test, so renumbering it in
    // C++ would change what those tests mean.
    AddGameBuiltin("GetForceOdds", CheckCodes<I, I, I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(CompareForces(c.Int(0), c.Int(1)))); },
                   false);
    // IsMissionValid lives in ProgressBuiltins.cpp, with the environment its condition runs in;
    // this call registers it beside the other mission queries.
    RegisterMissionValidBuiltin();
    AddGameBuiltin("IsMissionRunnable", CheckCodes<B, S>, IsMissionRunnable, false);
    // Needs the mission's type from its definition as well as the play state, unlike
    // IsMissionEntry, which asks by id alone.
    AddGameBuiltin("IsMissionNew", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().IsMissionNew(c.Str(0), Mission(c).type)); }, false);
    AddGameBuiltin("IsMissionEntry", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().IsMissionEntry(c.Str(0))); }, false);
    AddGameBuiltin("GetMissionEntryTurn", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetMissionEntryTurn(c.Str(0))); }, false);
    // An appearance on turn 4 asked about on turn 9 gives 5, one on the current turn gives 0, and
    // -1 means it has not appeared.
    AddGameBuiltin("GetMissionEntryElapse", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Elapse(Play().GetMissionEntryTurn(c.Str(0)))); }, false);
    AddGameBuiltin("GetMissionEntryCount", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetMissionEntryCount(c.Str(0))); }, false);
    AddGameBuiltin("IsMissionClear", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().IsMissionClear(c.Str(0))); }, false);
    // A mission not cleared has an elapse of -1, so it fails for a limit of 0 or more. Cleared on
    // turn 3 and asked on turn 8, the elapse is 5: a limit of 5 passes, 6 does not.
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
    // The map is a temporary that lasts until the end of the statement, so the element has to be
    // used inside it and not kept by reference.
    AddGameBuiltin("GetTotalSkillKind", CheckCodes<S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(TotalSkills(), c.Int(0), 3370).first); }, false);
    // The same index names the same skill as in GetTotalSkillKind, as long as the totals do not
    // change between the two calls.
    AddGameBuiltin("GetTotalSkillLevel", CheckCodes<I, I>,
                   [](CGameCall& c) { c.result.SetInt(ElementAt(TotalSkills(), c.Int(0), 3394).second); }, false);
    AddGameBuiltin("GetTotalSkillLevelByKind", CheckCodes<I, S>, [](CGameCall& c) {
        // The map is kept in a local because the iterator from find points into it and is read on
        // a later line.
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
    // The id only supplies the needs to test; it is not compared here with the mission chosen on
    // the map.
    AddGameBuiltin("IsSelectMissionRunnable", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().IsSelectMissionRunnable(MissionNeeds(Mission(c)))); }, false);
    AddGameBuiltin("GetMissionBestMember", CheckStringList<S>, GetMissionBestMember, false);
    // Registered with true as its last argument, unlike the plain queries above, because it
    // changes the play.
    AddGameBuiltin("MissionClearAdd", CheckCodes<V, S>, [](CGameCall& c) { Play().AddMissionClearCount(c.Str(0)); },
                   true);
    // Any id: one never counted gets its entry of 0.
    AddGameBuiltin("GetMissionClear", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().missionClearCounts[c.Str(0)]); }, false);
}
