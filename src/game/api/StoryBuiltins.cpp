// The story's progress beyond the clear tests: when an event was cleared,
// how many of a list are, cancelling a clear, and the bonuses a play can
// take.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/BonusDefinition.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"

#include <algorithm>
#include <climits>

namespace {
using namespace game_codes;

// Turns since the clear, or -1 while the event is not cleared; the
// difference saturates.
int32_t ClearElapse(const std::string& event) {
    const int32_t cleared = Play().GetEventClearTurn(event);
    if (cleared == -1) return -1;
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Play().turn} - cleared, INT32_MIN, INT32_MAX));
}

// A bonus record; a record of another kind under a bonus id is an internal
// fault of whoever filled the table.
const CBonusDefinition& Bonus(const CGameCall& call) {
    const auto* bonus = dynamic_cast<const CBonusDefinition*>(&Definitions().GetBonus(call.Str(0)));
    if (!bonus) GameApiFault(3010);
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
    CScriptEnvironment environment(&call.host.GetFunctionProvider(), &call.host.GetVariableProvider());
    call.result = EvaluateExpression(environment, bonus.condition);
}

} // namespace

void RegisterStoryBuiltins() {
    AddGameBuiltin("GetEventClearTurn", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetEventClearTurn(c.Str(0))); }, false);
    AddGameBuiltin("GetEventClearElapse", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(ClearElapse(c.Str(0))); },
                   false);
    AddGameBuiltin("GetEventClearCount", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetEventClearCount(c.Str(0))); }, false);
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
    AddGameBuiltin("EventClearCancel", CheckCodes<V, S>, [](CGameCall& c) { Play().CancelEventClear(c.Str(0)); },
                   true);
}
