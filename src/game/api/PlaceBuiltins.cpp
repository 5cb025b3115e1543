// Cities, spots, routes and map groups: their run-time owner, production,
// wall and visibility, and the changes scripts make to them.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "decor/CDecor.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"

namespace {
using namespace game_codes;

CCityState& City(const CGameCall& call) { return Play().GetCityState(call.Str(0)); }

template <int32_t CCityState::*Field>
void CityInt(CGameCall& call) {
    call.result.SetInt(City(call).*Field);
}

// Every visible spot but the named one tells the decors on the path to
// redraw its flag.
void UpdateCitySpot(CGameCall& call) {
    CDecor* root = call.host.GetRootDecor();
    if (!root) GameApiFault(2750);
    for (const auto& [id, spot] : Definitions().spots) {
        if (id == call.Str(1) || !Play().GetSpotState(id).visible) continue;
        CCommand command("UpdateFlag");
        command.AddStringParam("city", id);
        root->SendCommandByPath(call.Str(0), command);
    }
}

// The field lives in the city's play state, so a saved play keeps it and
// the next play starts from the definition again.
void CityBattleFieldChange(CGameCall& call) {
    (void)Definitions().GetCity(call.Str(0));
    City(call).battleField = call.Str(1);
}

} // namespace

void RegisterPlaceBuiltins() {
    AddGameBuiltin("GetCityCountry", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(City(c).country); },
                   false);
    AddGameBuiltin("GetCityProductMoney", CheckCodes<I, S>, CityInt<&CCityState::productMoney>, false);
    AddGameBuiltin("GetCityProductNeed", CheckCodes<I, S>, CityInt<&CCityState::productNeed>, false);
    AddGameBuiltin("GetCityProductElapse", CheckCodes<I, S>, CityInt<&CCityState::productElapse>, false);
    AddGameBuiltin("GetCityWallMax", CheckCodes<I, S>, CityInt<&CCityState::wallMax>, false);
    AddGameBuiltin("GetCityWallNow", CheckCodes<I, S>, CityInt<&CCityState::wallNow>, false);
    AddGameBuiltin("IsHadCity", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(City(c).hadTurn != -1); }, false);
    AddGameBuiltin("IsSpotVisible", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().GetSpotState(c.Str(0)).visible); }, false);
    AddGameBuiltin("IsRouteVisible", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().GetRouteState(c.Str(0)).visible); }, false);
    AddGameBuiltin("UpdateCitySpot", CheckCodes<V, S, S>, UpdateCitySpot, false);
    AddGameBuiltin("CityCountrySet", CheckCodes<V, S, S>,
                   [](CGameCall& c) { Play().SetCityCountry(c.Str(0), c.Str(1)); }, true);
    AddGameBuiltin("CityMoneySet", CheckCodes<V, S, I>, [](CGameCall& c) { Play().SetCityMoney(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("CityMoneyAdd", CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddCityMoney(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("CityWallSub", CheckCodes<V, S, I>, [](CGameCall& c) { Play().SubCityWall(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("CityBattleFieldChange", CheckCodes<V, S, S>, CityBattleFieldChange, true);
    AddGameBuiltin("MapSpotShow", CheckCodes<V, S, B>,
                   [](CGameCall& c) { Play().GetSpotState(c.Str(0)).visible = c.Bool(1); }, true);
    AddGameBuiltin("MapRouteShow", CheckCodes<V, S, B>,
                   [](CGameCall& c) { Play().GetRouteState(c.Str(0)).visible = c.Bool(1); }, true);
}
