// Cities, spots, routes and map groups: what their definitions say, their
// run-time owner, production, wall and visibility, and the changes scripts
// make to them.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CityReload.h"
#include "decor/CDecor.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"

#include <set>

namespace {
using namespace game_codes;

// Returns a changeable reference into the play state: writing through it changes the running play,
// while the definitions below are const.
CCityState& City(const CGameCall& call) { return Play().GetCityState(call.Str(0)); }
const CCityDefinition& CityDefinition(const CGameCall& call) { return Definitions().GetCity(call.Str(0)); }
const CSpotDefinition& Spot(const CGameCall& call) { return Definitions().GetSpot(call.Str(0)); }
// Follows the city's definition to the spot it stands on, which lets CSpotOf serve cities and
// spots with the same code.
const CSpotDefinition& CitySpot(const CGameCall& call) { return Definitions().GetSpot(CityDefinition(call).spot); }
const CRouteDefinition& Route(const CGameCall& call) { return Definitions().GetRoute(call.Str(0)); }

// The field is a template argument, so each use becomes a function of its own with the signature a
// built-in needs, and no field has to be chosen at run time.
template <int32_t CCityState::*Field>
void CityInt(CGameCall& call) {
    call.result.SetInt(City(call).*Field);
}

// A spot's own values, read for the spot named or for the city's spot.
template <const CSpotDefinition& (*Place)(const CGameCall&)>
struct CSpotOf {
    static void Name(CGameCall& c) { c.result.SetString(Place(c).name); }
    // The icon is stored with the spot's kind, so this takes a second lookup; spots of one kind
    // share it.
    static void Icon(CGameCall& c) { c.result.SetPath(Definitions().GetSpotKind(Place(c).kind).icon); }
    // The image is the window command of the spot's back record, whereas the symbol below is a
    // command held by the spot itself.
    static void Image(CGameCall& c) { c.result.SetCommand(Definitions().GetSpotBack(Place(c).back).window); }
    static void Symbol(CGameCall& c) { c.result.SetCommand(Place(c).symbol); }
    static void PosX(CGameCall& c) { c.result.SetInt(Place(c).x); }
    static void PosY(CGameCall& c) { c.result.SetInt(Place(c).y); }
};
using CCitySpot = CSpotOf<CitySpot>;
using CSpot = CSpotOf<Spot>;

// The field the city is fought on: the one a reload or a script gave its
// play state, else its definition's.
void GetCityBattleField(CGameCall& call) {
    const CCityDefinition& city = CityDefinition(call);
    // An empty name in the play state means that nothing has replaced the definition's field. If
    // the definition says "plain", an empty state answers "plain" and a state of "snow" answers
    // "snow".
    const std::string& field = City(call).battleField;
    call.result.SetString(field.empty() ? city.battleField : field);
}

// The field lives in the city's play state, so a saved play keeps it and
// the next play starts from the definition again.
void CityBattleFieldChange(CGameCall& call) {
    (void)CityDefinition(call);
    // Storing an empty name undoes an earlier change, because GetCityBattleField then falls back
    // to the definition.
    City(call).battleField = call.Str(1);
}

// The direct neighbours reached by a visible route whose other city stands
// on a visible spot, ordered by id.
std::set<std::string> LinkedCities(const CGameCall& call) {
    // A set makes a neighbour reached by two routes count once, and gives GetCityLinkID a fixed
    // order to index.
    std::set<std::string> linked;
    Play().CollectCityLinks(call.Str(0), linked, false);
    return linked;
}

// The spot's missions that are valid now: their conditions run with the
// calling scene's built-ins and variables.
CScriptEnvironment CallerEnvironment(CGameCall& call) {
    // The environment is built from the addresses of the calling host's providers, so it is made
    // for one call and must not be kept after it.
    return CScriptEnvironment(&call.host.GetFunctionProvider(), &call.host.GetVariableProvider());
}

// The conditions are run anew for each question. Nothing is remembered here, so two calls can
// differ when the scene's variables change in between.
void GetSpotValidMissionNum(CGameCall& call) {
    CScriptEnvironment environment = CallerEnvironment(call);
    call.result.SetInt(Play().GetSpotValidMissionNum(call.Str(0), environment));
}

void GetSpotNewValidMissionNum(CGameCall& call) {
    CScriptEnvironment environment = CallerEnvironment(call);
    call.result.SetInt(Play().GetSpotNewValidMissionNum(call.Str(0), environment));
}

// The missions are gathered in a local vector first and then turned into the script's list; when
// none is valid the list is empty.
void GetSpotValidMissionList(CGameCall& call) {
    CScriptEnvironment environment = CallerEnvironment(call);
    std::vector<std::string> valid;
    Play().GetSpotValidMissionList(call.Str(0), environment, valid);
    SetStringList(call.result, valid);
}

// Invadable and visible are one test: the city's spot can be seen.
void IsCityVisible(CGameCall& call) { call.result.SetBool(Play().GetSpotState(CityDefinition(call).spot).visible); }

// The symbol is assigned whole, with the type it already has. That is why its built-in is
// registered with code A, while the spot and city symbols use C.
void GetRouteSymbol(CGameCall& call) { call.result = Route(call).symbol; }

// Shows or hides every spot and route of the group and answers the first
// city of its first route in id order; a group without routes answers "".
void MapGroupShow(CGameCall& call) {
    // The call does the showing or hiding and also returns the id of the group's first route, so
    // it must run even if a script ignores the answer.
    const std::string first = Play().ShowMapGroup(call.Str(0), call.Bool(1));
    // The empty id has to be sorted out before GetRoute, since there is no route to look up for
    // it.
    call.result.SetString(first.empty() ? std::string() : Definitions().GetRoute(first).city1);
}

// Every visible spot but the named one tells the decors on the path to
// redraw its flag.
void UpdateCitySpot(CGameCall& call) {
    CDecor* root = call.host.GetRootDecor();
    // The loop below dereferences root, so a missing root decor is caught first.
    if (!root) GameApiFault(2750);
    // Walks the definitions for the ids and asks the play state whether each spot is visible.
    for (const auto& [id, spot] : Definitions().spots) {
        if (id == call.Str(1) || !Play().GetSpotState(id).visible) continue;
        // A new command is made for each spot, so that it carries one id and no parameter left
        // from the spot before.
        CCommand command("UpdateFlag");
        // The id sent is the key of the spot table, under the parameter name "city" that the
        // receiving decors have to read.
        command.AddStringParam("city", id);
        root->SendCommandByPath(call.Str(0), command);
    }
}

} // namespace

// The last argument is true for the entries that change the play, such as the city setters and the
// map switches. It is false for the queries and for UpdateCitySpot, which only sends commands to
// decors.
void RegisterPlaceBuiltins() {
    AddGameBuiltin("GetCitySpot", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(CityDefinition(c).spot); },
                   false);
    AddGameBuiltin("GetCityBattleField", CheckCodes<S, S>, GetCityBattleField, false);
    AddGameBuiltin("GetCityCountry", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(City(c).country); },
                   false);
    AddGameBuiltin("GetCityProductMoney", CheckCodes<I, S>, CityInt<&CCityState::productMoney>, false);
    AddGameBuiltin("GetCityProductNeed", CheckCodes<I, S>, CityInt<&CCityState::productNeed>, false);
    AddGameBuiltin("GetCityProductElapse", CheckCodes<I, S>, CityInt<&CCityState::productElapse>, false);
    AddGameBuiltin("GetCityWallMax", CheckCodes<I, S>, CityInt<&CCityState::wallMax>, false);
    AddGameBuiltin("GetCityWallNow", CheckCodes<I, S>, CityInt<&CCityState::wallNow>, false);
    AddGameBuiltin("GetCityLinkNum", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(LinkedCities(c).size())); }, false);
    // Builds the neighbour set again for each index. A script that loops up to GetCityLinkNum must
    // not show or hide routes or spots on the way, or the indices shift.
    AddGameBuiltin("GetCityLinkID", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(LinkedCities(c), c.Int(1), 2480)); }, false);
    AddGameBuiltin("IsCityInvadable", CheckCodes<B, S>, IsCityVisible, false);
    // A turn of -1 marks a city never held; a real turn counts, 0 included.
    AddGameBuiltin("IsHadCity", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(City(c).hadTurn != -1); }, false);
    // This and the next five entries read the city's spot, so pointing a city's definition at
    // another spot changes its name, icon, image, symbol and position together.
    AddGameBuiltin("GetCityName", CheckCodes<S, S>, CCitySpot::Name, false);
    AddGameBuiltin("GetCityIcon", CheckCodes<P, S>, CCitySpot::Icon, false);
    AddGameBuiltin("GetCityImage", CheckCodes<C, S>, CCitySpot::Image, false);
    AddGameBuiltin("GetCitySymbol", CheckCodes<C, S>, CCitySpot::Symbol, false);
    AddGameBuiltin("GetCityPosX", CheckCodes<I, S>, CCitySpot::PosX, false);
    AddGameBuiltin("GetCityPosY", CheckCodes<I, S>, CCitySpot::PosY, false);
    AddGameBuiltin("IsCityVisible", CheckCodes<B, S>, IsCityVisible, false);
    AddGameBuiltin("GetSpotName", CheckCodes<S, S>, CSpot::Name, false);
    AddGameBuiltin("GetSpotNameRuby", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Spot(c).ruby); }, false);
    AddGameBuiltin("GetSpotLogo", CheckCodes<P, S>, [](CGameCall& c) { c.result.SetPath(Spot(c).logo); }, false);
    AddGameBuiltin("GetSpotIcon", CheckCodes<P, S>, CSpot::Icon, false);
    AddGameBuiltin("GetSpotAreaIcon", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Definitions().GetSpotArea(Spot(c).area).icon); }, false);
    AddGameBuiltin("GetSpotImage", CheckCodes<C, S>, CSpot::Image, false);
    // Comes from the same back record as GetSpotImage, but is a path where that one is a command.
    AddGameBuiltin("GetSpotMissionImage", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Definitions().GetSpotBack(Spot(c).back).missionImage); }, false);
    // The full list from the definition, with no condition run; GetSpotValidMissionList gives
    // those on offer now.
    AddGameBuiltin("GetSpotMissionList", CheckStringList<S>, [](CGameCall& c) { SetStringList(c.result, Spot(c).missions); },
                   false);
    AddGameBuiltin("GetSpotSymbol", CheckCodes<C, S>, CSpot::Symbol, false);
    AddGameBuiltin("GetSpotPosX", CheckCodes<I, S>, CSpot::PosX, false);
    AddGameBuiltin("GetSpotPosY", CheckCodes<I, S>, CSpot::PosY, false);
    AddGameBuiltin("GetSpotCity", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Spot(c).city); }, false);
    AddGameBuiltin("IsSpotVisible", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().GetSpotState(c.Str(0)).visible); }, false);
    AddGameBuiltin("GetSpotValidMissionNum", CheckCodes<I, S>, GetSpotValidMissionNum, false);
    AddGameBuiltin("GetSpotValidMissionList", CheckStringList<S>, GetSpotValidMissionList, false);
    AddGameBuiltin("GetSpotNewValidMissionNum", CheckCodes<I, S>, GetSpotNewValidMissionNum, false);
    AddGameBuiltin("GetRouteCity1", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Route(c).city1); }, false);
    AddGameBuiltin("GetRouteCity2", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(Route(c).city2); }, false);
    AddGameBuiltin("GetRouteSymbol", CheckCodes<A, S>, GetRouteSymbol, false);
    AddGameBuiltin("GetRoutePosX", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Route(c).x); }, false);
    AddGameBuiltin("GetRoutePosY", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Route(c).y); }, false);
    AddGameBuiltin("GetRouteDepth", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Route(c).z); }, false);
    AddGameBuiltin("IsRouteVisible", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Play().GetRouteState(c.Str(0)).visible); }, false);
    // Is handed both the definitions and the running play, so a reload can also reach the state of
    // a play in progress.
    AddGameBuiltin("ReLoadCityFile", CheckCodes<V, S>,
                   [](CGameCall& c) { ReloadCityFile(Definitions(), Play(), c.Str(0)); }, true);
    AddGameBuiltin("UpdateCitySpot", CheckCodes<V, S, S>, UpdateCitySpot, false);
    // Owner, money and wall changes go through CPlayData instead of writing the city's fields
    // here, so a rule about them belongs in those methods.
    AddGameBuiltin("CityCountrySet", CheckCodes<V, S, S>,
                   [](CGameCall& c) { Play().SetCityCountry(c.Str(0), c.Str(1)); }, true);
    AddGameBuiltin("CityMoneySet", CheckCodes<V, S, I>, [](CGameCall& c) { Play().SetCityMoney(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("CityMoneyAdd", CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddCityMoney(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("CityWallSub", CheckCodes<V, S, I>, [](CGameCall& c) { Play().SubCityWall(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("CityBattleFieldChange", CheckCodes<V, S, S>, CityBattleFieldChange, true);
    // Sets the flag that IsSpotVisible, IsCityVisible and UpdateCitySpot read. Hiding a city's
    // spot therefore also makes IsCityInvadable answer false for that city.
    AddGameBuiltin("MapSpotShow", CheckCodes<V, S, B>,
                   [](CGameCall& c) { Play().GetSpotState(c.Str(0)).visible = c.Bool(1); }, true);
    // Hiding a route can also take a city out of its neighbour's links, unless another visible
    // route still joins them.
    AddGameBuiltin("MapRouteShow", CheckCodes<V, S, B>,
                   [](CGameCall& c) { Play().GetRouteState(c.Str(0)).visible = c.Bool(1); }, true);
    // Unlike the two switches above, it answers a string, the city that MapGroupShow picks, so its
    // result code is S and not V.
    AddGameBuiltin("MapGroupShow", CheckCodes<S, S, B>, MapGroupShow, true);
}
