// A country's definition and state, its units and cities, and the teams it
// fields.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"

namespace {
using namespace game_codes;

// The country id must be argument 0 of each built-in that uses this. The reference leads into the
// definitions database, so handlers read the record in place.
CCountryDefinition& Definition(const CGameCall& call) { return Definitions().GetCountry(call.Str(0)); }
// This hands out a mutable reference into the current play: CountryActivate and CountryRelationSet
// assign through it directly, while the main city and the power rate are changed through
// CPlayData's own setters.
CCountryState& State(const CGameCall& call) { return Play().GetCountryState(call.Str(0)); }

// The flag pictures in the record's order: detail, map, mini map, spot,
// battle, action order, list, country turn.
template <int Use>
void Flag(CGameCall& call) {
    // The index is fixed at compile time, so each flag built-in is a plain function pointer.
    // Flag<2>, registered as GetCountryFlag_MiniMap, answers flags[2]. A change to the record's
    // order must be matched in the registrations below.
    call.result.SetPath(Definition(call).flags[Use]);
}

// The size is narrowed because script integers are 32 bits wide.
void CityCount(CGameCall& call) { call.result.SetInt(static_cast<int32_t>(State(call).cities.size())); }

void SetMainCity(CGameCall& call) { Play().SetCountryMainCity(call.Str(0), call.Str(1)); }

// The level conditions run with the calling scene's built-ins and variables.
void GetCountryBattleLevel(CGameCall& call) {
    // The environment is a local made anew for each call, so nothing may hold on to it once the
    // level has been worked out.
    CScriptEnvironment environment(&call.host.GetFunctionProvider(), &call.host.GetVariableProvider());
    call.result.SetInt(Play().GetCountryBattleLevel(call.Str(0), environment));
}

// A team is found by country id and team id together, so these take arguments 0 and 1 and a team
// built-in's own value starts at argument 2.
CTeamState& Team(const CGameCall& call) { return Play().GetTeamState(call.Str(0), call.Str(1)); }

} // namespace

void RegisterCountryBuiltins() {
    // The first code is the result's type and the rest are the arguments', so c.Str(0) matches the
    // second code. The last parameter tells whether the built-in changes state.
    AddGameBuiltin("GetCountryName", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Definition(c).name); },
                   false);
    AddGameBuiltin("GetCountryNameRuby", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(Definition(c).reading); }, false);
    AddGameBuiltin("GetCountryFlag_Detail", CheckCodes<P, S>, Flag<0>, false);
    AddGameBuiltin("GetCountryFlag_Map", CheckCodes<P, S>, Flag<1>, false);
    AddGameBuiltin("GetCountryFlag_MiniMap", CheckCodes<P, S>, Flag<2>, false);
    AddGameBuiltin("GetCountryFlag_Spot", CheckCodes<P, S>, Flag<3>, false);
    AddGameBuiltin("GetCountryFlag_Battle", CheckCodes<P, S>, Flag<4>, false);
    AddGameBuiltin("GetCountryFlag_Order", CheckCodes<P, S>, Flag<5>, false);
    AddGameBuiltin("GetCountryFlag_List", CheckCodes<P, S>, Flag<6>, false);
    AddGameBuiltin("GetCountryFlag_Turn", CheckCodes<P, S>, Flag<7>, false);
    AddGameBuiltin("GetCountryTurnEffect", CheckCodes<C, S>,
                   [](CGameCall& c) { c.result.SetCommand(Definition(c).turnPresentation); }, false);
    AddGameBuiltin("GetCountryFocusPosX", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Definition(c).x); },
                   false);
    AddGameBuiltin("GetCountryFocusPosY", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Definition(c).y); },
                   false);
    AddGameBuiltin("IsCountryActive", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(State(c).active); },
                   false);
    // Scripts pass the country first and the unit second, but CPlayData takes the unit first,
    // hence the swapped indexes. Both are strings, so the compiler would not notice a mix-up.
    AddGameBuiltin("IsCountryHaveUnit", CheckCodes<B, S, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().CountryHasUnit(c.Str(1), c.Str(0))); }, false);
    AddGameBuiltin("IsCountryHaveCity", CheckCodes<B, S, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().CountryHasCity(c.Str(1), c.Str(0))); }, false);
    AddGameBuiltin("GetCountryUnitNum", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(State(c).units.size())); }, false);
    // Positions count from 0: with three units, 0 to 2 answer an id, while 3 or -1 ends in the
    // fault numbered 262. GetCountryUnitNum gives the bound.
    AddGameBuiltin("GetCountryUnitID", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(State(c).units, c.Int(1), 262)); }, false);
    AddGameBuiltin("GetCountryCityNum", CheckCodes<I, S>, CityCount, false);
    AddGameBuiltin("GetCityNum", CheckCodes<I, S>, CityCount, false);
    // The fault number differs from that of GetCountryUnitID so that an error tells which list was
    // overrun.
    AddGameBuiltin("GetCountryCityID", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(State(c).cities, c.Int(1), 263)); }, false);
    AddGameBuiltin("GetCountryMainCityID", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(State(c).mainCity); },
                   false);
    // CountryMainCitySet below shares this handler, so a change to it reaches scripts that use
    // either name.
    AddGameBuiltin("SetCountryMainCityID", CheckCodes<V, S, S>, SetMainCity, true);
    // The relation crosses to scripts as a name, not as a number; CountryRelationSet parses such a
    // name back into the stored value.
    AddGameBuiltin("GetCountryRelation", CheckCodes<S, S>,
                   [](CGameCall& c) { c.result.SetString(CountryRelationName(State(c).relation)); }, false);
    AddGameBuiltin("GetCountryPowerRate", CheckCodes<F, S>, [](CGameCall& c) { c.result.SetFloat(State(c).powerRate); },
                   false);
    AddGameBuiltin("GetCountryBattleLevel", CheckCodes<I, S>, GetCountryBattleLevel, false);
    AddGameBuiltin("CountryActivate", CheckCodes<V, S, B>, [](CGameCall& c) { State(c).active = c.Bool(1); }, true);
    AddGameBuiltin("CountryRelationSet", CheckCodes<V, S, S>,
                   [](CGameCall& c) { State(c).relation = ParseCountryRelation(c.Str(1)); }, true);
    AddGameBuiltin("CountryMainCitySet", CheckCodes<V, S, S>, SetMainCity, true);
    // Again the unit goes first to CPlayData, though the script names the country first.
    AddGameBuiltin("CountryUnitAdd", CheckCodes<V, S, S>, [](CGameCall& c) { Play().SetUnitCountry(c.Str(1), c.Str(0)); },
                   true);
    // The country argument is not used: the unit leaves whatever country holds it.
    AddGameBuiltin("CountryUnitRemove", CheckCodes<V, S, S>, [](CGameCall& c) { Play().ReleaseUnit(c.Str(1)); }, true);
    AddGameBuiltin("CountryPowerRateSet", CheckCodes<V, S, F>,
                   [](CGameCall& c) { Play().SetCountryPowerRate(c.Str(0), c.Float(1)); }, true);
    // The sum goes through the same setter as CountryPowerRateSet, so both follow its rules. A
    // rate of 1.0 with 0.5 added calls it with 1.5, and a negative amount lowers the rate.
    AddGameBuiltin("CountryPowerRateAdd", CheckCodes<V, S, F>,
                   [](CGameCall& c) { Play().SetCountryPowerRate(c.Str(0), State(c).powerRate + c.Float(1)); }, true);
    AddGameBuiltin("TeamActivate", CheckCodes<V, S, S, B>, [](CGameCall& c) { Team(c).active = c.Bool(2); }, true);
    AddGameBuiltin("TeamFormSet", CheckCodes<V, S, S, S>,
                   [](CGameCall& c) { Play().SetTeamForm(c.Str(0), c.Str(1), c.Str(2)); }, true);
    // The script's order is country, team, territory, but CPlayData wants the territory first;
    // TeamTerritoryRemove reorders its arguments the same way.
    AddGameBuiltin("TeamTerritoryAdd", CheckCodes<V, S, S, S>,
                   [](CGameCall& c) { Play().AddTeamTerritory(c.Str(2), c.Str(0), c.Str(1)); }, true);
    AddGameBuiltin("TeamTerritoryRemove", CheckCodes<V, S, S, S>,
                   [](CGameCall& c) { Play().RemoveTeamTerritory(c.Str(2), c.Str(0), c.Str(1)); }, true);
}
