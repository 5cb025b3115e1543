// The story's progress as the episode's conditions and the map's scripts
// ask for it: whether an event is cleared and how many turns ago, and
// whether a mission may be offered now.
#include "core/Saturate.h"
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"

int32_t EventClearElapse(const std::string& event) {
    const int32_t turn = Play().GetEventClearTurn(event);
    return turn == -1 ? -1 : SaturateToInt32(int64_t{Play().turn} - turn);
}

namespace {
using namespace game_codes;

// The mission's own condition runs with the calling scene's built-ins and
// variables.
void IsMissionValid(CGameCall& call) {
    CScriptEnvironment environment(&call.host.GetFunctionProvider(), &call.host.GetVariableProvider());
    call.result.SetBool(Play().IsMissionValid(call.Str(0), environment));
}

} // namespace

void RegisterMissionValidBuiltin() { AddGameBuiltin("IsMissionValid", CheckCodes<B, S>, IsMissionValid, false); }

void RegisterStoryProgressBuiltins() {
    AddGameBuiltin("IsEventClear", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(Play().IsEventClear(c.Str(0))); },
                   false);
    AddGameBuiltin("IsEventClearElapse", CheckCodes<B, S, I>,
                   [](CGameCall& c) { c.result.SetBool(EventClearElapse(c.Str(0)) >= c.Int(1)); }, false);
}
