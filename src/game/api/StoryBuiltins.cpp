// The story's progress beyond the clear tests: an event's actions and when
// it was cleared, the episodes' conditions, the bonuses a play can take,
// the successions a new play may take over and the trophy points.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/UserData.h"
#include "game/defs/BonusDefinition.h"
#include "game/defs/CDefinitionDatabase.h"
#include "core/ErrorBox.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"
#include "script/value/ScriptContainers.h"

#include <algorithm>
#include <climits>

namespace {
using namespace game_codes;

// Source-file number of the episode conditions' fault, which the game
// scenes share with the user data.
constexpr int kEpisodeConditionFile = 40203;

int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

CScriptEnvironment CallerEnvironment(CGameCall& call) {
    return CScriptEnvironment(&call.host.GetFunctionProvider(), &call.host.GetVariableProvider());
}

// ---- Events and episodes.

void CheckActions(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {S});
    result = CTypeInfo::MakeContainerType(kTypeVector, C);
}

void GetEventClearAction(CGameCall& call) {
    CScriptVector actions{CTypeInfo(C)};
    for (const CCommand& action : Definitions().GetEvent(call.Str(0)).action) {
        CVariant value;
        value.SetCommand(action);
        actions.PushBack(value);
    }
    call.result.SetVector(actions, CTypeInfo(C));
}

// The episode's start (Clear: clear) condition in the calling scene; a value
// that is not a bool is an internal fault.
template <bool Clear>
void EpisodeCondition(CGameCall& call) {
    const CEpisodeDefinition& episode = Definitions().GetEpisode(call.Str(0));
    CScriptEnvironment environment = CallerEnvironment(call);
    const CExpression& condition = Clear ? episode.clearCondition : episode.startCondition;
    const CVariant value = condition.IsEmpty() ? CVariant() : EvaluateExpression(environment, condition);
    if (value.GetCode() != kTypeBool) {
        ThrowFatalError(kEpisodeConditionFile, Clear ? 3622 : 3612, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    call.result.SetBool(value.GetBool());
}

// ---- Bonuses.

// A bonus record; a record of another kind under a bonus id is an internal
// fault of whoever filled the table.
const CBonusDefinition& Bonus(const CGameCall& call) {
    const auto* bonus = dynamic_cast<const CBonusDefinition*>(&Definitions().GetBonus(call.Str(0)));
    if (!bonus) GameApiFault(3012);
    return *bonus;
}

// The bonus's condition in the calling scene, its value as it comes; a bonus
// without a condition is never valid.
void IsBonusValid(CGameCall& call) {
    const CBonusDefinition& bonus = Bonus(call);
    if (bonus.condition.IsEmpty()) {
        call.result.SetBool(false);
        return;
    }
    CScriptEnvironment environment = CallerEnvironment(call);
    call.result = EvaluateExpression(environment, bonus.condition);
}

// ---- Successions and trophy points.

// The first succession, in id order, of that order number; null when none.
const CSuccessionDefinition* Succession(int32_t order) {
    for (const auto& [id, record] : Definitions().successions) {
        if (record->sequence == order) return record.get();
    }
    return nullptr;
}

template <class Value, Value CSuccessionDefinition::*Field>
Value SuccessionField(int32_t order) {
    const CSuccessionDefinition* record = Succession(order);
    return record ? record->*Field : Value();
}

// The offer of a succession as the bonus screen lists it: named by its id,
// with its name, explanation, points, unit and whether it can be decided
// (always when visible, else once its unit was met in some play).
void GetSuccessionCommand(CGameCall& call) {
    const CSuccessionDefinition* record = Succession(call.Int(0));
    CCommand command;
    if (record) {
        command.SetName(record->id);
        command.AddStringParam("name", record->name);
        command.AddStringParam("explain", record->explain);
        command.AddIntParam("point", record->point);
        command.AddStringParam("unit", record->unit);
        command.AddBoolParam("decide", record->visible || Collection().IsUnitMarked(record->unit));
    }
    call.result.SetCommand(command);
}

// The points of every collected trophy, summed wide; below 0 counts as 0.
int64_t TrophyTotal() {
    const CShareCollection& collection = Collection();
    int64_t total = 0;
    for (const auto& [id, trophy] : Definitions().trophies) {
        if (collection.trophies.count(id)) total += trophy->point;
    }
    return std::max<int64_t>(total, 0);
}

// Used points follow the successions taken and given back; the counter is
// not bounded, only kept from wrapping.
template <int Sign>
void ChangeUsedPoints(CGameCall& call) {
    int32_t& used = UserData().share.usedTrophyPoints;
    used = Saturated(int64_t{used} + Sign * int64_t{SuccessionField<int32_t, &CSuccessionDefinition::point>(call.Int(0))});
}

} // namespace

void RegisterStoryBuiltins() {
    AddGameBuiltin("GetEventClearAction", CheckActions, GetEventClearAction, false);
    RegisterStoryProgressBuiltins();
    AddGameBuiltin("GetEventClearTurn", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetEventClearTurn(c.Str(0))); }, false);
    AddGameBuiltin("GetEventClearElapse", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(EventClearElapse(c.Str(0))); }, false);
    AddGameBuiltin("GetEventClearCount", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetEventClearCount(c.Str(0))); }, false);
    AddGameBuiltin("IsEpisodeBegin", CheckCodes<B, S>, EpisodeCondition<false>, false);
    AddGameBuiltin("IsEpisodeClear", CheckCodes<B, S>, EpisodeCondition<true>, false);
    AddGameBuiltin("GetBonusExplain", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Bonus(c).explanation); },
                   false);
    AddGameBuiltin("GetBonusItem", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Bonus(c).item); }, false);
    AddGameBuiltin("IsBonusGetEffect", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(Bonus(c).getEffect); },
                   false);
    AddGameBuiltin("IsBonusValid", CheckCodes<B, S>, IsBonusValid, false);
    AddGameBuiltin("IsBonusClear", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(Play().IsBonusClear(c.Str(0))); },
                   false);
    AddGameBuiltin("IsBonusGet", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(Play().IsBonusGet(c.Str(0))); },
                   false);
    AddGameBuiltin("BonusClear", CheckCodes<V, S, B>, [](CGameCall& c) { Play().SetBonusClear(c.Str(0), c.Bool(1)); },
                   true);
    AddGameBuiltin("GetSuccessionNum", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Definitions().successions.size())); }, false);
    AddGameBuiltin("GetSuccessionCommand", CheckCodes<C, I>, GetSuccessionCommand, false);
    AddGameBuiltin("GetSuccessionName", CheckCodes<S, I>,
                   [](CGameCall& c) { c.result.SetString(SuccessionField<std::string, &CSuccessionDefinition::name>(c.Int(0))); },
                   false);
    AddGameBuiltin(
        "GetSuccessionExplain", CheckCodes<S, I>,
        [](CGameCall& c) { c.result.SetString(SuccessionField<std::string, &CSuccessionDefinition::explain>(c.Int(0))); },
        false);
    AddGameBuiltin("GetSuccessionPoint", CheckCodes<I, I>,
                   [](CGameCall& c) { c.result.SetInt(SuccessionField<int32_t, &CSuccessionDefinition::point>(c.Int(0))); },
                   false);
    AddGameBuiltin("GetTrophyRemainPoint", CheckCodes<I>,
                   [](CGameCall& c) {
                       const int64_t remain = TrophyTotal() - UserData().share.usedTrophyPoints;
                       c.result.SetInt(Saturated(std::max<int64_t>(remain, 0)));
                   },
                   false);
    AddGameBuiltin("GetTrophyTotalPoint", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(Saturated(TrophyTotal())); },
                   false);
    AddGameBuiltin("GetTrophyIcon", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(Definitions().GetTrophy(c.Str(0)).icon.GetFullString()); },
                   false);
    AddGameBuiltin("UseTrophyPoint", CheckCodes<V, I>, ChangeUsedPoints<1>, true);
    AddGameBuiltin("AddTrophyPoint", CheckCodes<V, I>, ChangeUsedPoints<-1>, true);
    AddGameBuiltin("EventClearCancel", CheckCodes<V, S>, [](CGameCall& c) { Play().CancelEventClear(c.Str(0)); },
                   true);
}
