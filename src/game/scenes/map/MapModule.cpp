/*
 * Builds the table of script functions that the map scene offers. Each entry pairs an argument
 * check with a plain handler, both wrapped in a function object that a script call reaches through
 * its host. The handlers keep no state of their own: they read the calling map scene, the play,
 * the definitions and the shared collection, and only the mixed-item marks are written. The table
 * is one static object, and its entries exist only once the registration at the end has run.
 */
#include "game/scenes/map/MapModule.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/api/GameDataContext.h"
#include "game/api/GameModule.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/TeamForms.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/CMapScene.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"

#include <memory>
#include <optional>

namespace {

// Short codes for the signatures below, result first and then the arguments in order:
// CheckCodes<S, S, I> returns a string and takes a string and an int. Handlers index args without
// testing its size, so the codes must cover every argument a handler reads.
constexpr int32_t B = kTypeBool, I = kTypeInt, S = kTypeString, V = kTypeVoid;

using MapHandler = void (*)(CVariant& result, CMapScene* scene, const std::vector<CVariant>& args);

// A map built-in: its handler gets the map scene that runs the script, or
// null when another host (an event layer's) calls it.
class CMapFunction : public CModuleFunction {
public:
    CMapFunction(CTableFunction::CheckFn check, MapHandler handler, bool changesState)
        : m_check(check), m_handler(handler), m_changesState(changesState) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return m_changesState; }
    void Call(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>& args) const override {
        // A handler that sets nothing, such as SetItemMix, leaves this void result, so one that
        // declares a value must set it on every path.
        result.SetVoid();
        // The cast gives null for a host that is not a map scene, so a handler must test scene
        // before using it. The recipe and collection handlers ignore it and answer the same from
        // any host.
        m_handler(result, dynamic_cast<CMapScene*>(&host), args);
    }

private:
    CTableFunction::CheckFn m_check;
    MapHandler m_handler;
    bool m_changesState;
};

CModuleMap& Module() {
    // Built on the first call rather than at program start, so GetGameBuiltins() is not needed
    // before then.
    static CModuleMap map(&GetGameBuiltins());
    return map;
}

void Add(const char* name, CTableFunction::CheckFn check, MapHandler handler, bool changesState) {
    Module().Register(name, std::make_unique<CMapFunction>(check, handler, changesState));
}

// The list is a template argument, so each instantiation is a plain function that fits MapHandler
// without a capture.
template <CMapScene::EList List>
void ListSize(CVariant& result, CMapScene* scene, const std::vector<CVariant>&) {
    result.SetInt(scene ? static_cast<int32_t>(scene->GetListRows(List).size()) : 0);
}

bool IsMixIndex(CMapScene* scene, int32_t index) {
    // The scene is tested first because the size is read through it. With 3 entries, 0 to 2 pass
    // while -1 and 3 fail.
    return scene && index >= 0 && static_cast<size_t>(index) < scene->GetMixGalleryList().size();
}

// The recipe that makes `item`, or null.
const CItemMixDefinition* RecipeOf(const std::string& item) {
    const auto& mixes = GetGameData().GetDefinitions().itemMixes;
    const auto found = mixes.find(item);
    // The pointer is borrowed from the definitions, which keep ownership. Callers must handle null
    // for an item without a recipe.
    return found == mixes.end() ? nullptr : found->second.get();
}

// The `index`-th invasion the enemies' turns will make after this one:
// none past the last (or outside a map).
std::optional<CForeseenInvasion> ComingAt(CMapScene* scene, int32_t index) {
    if (!scene || index < 0) return std::nullopt;
    // The whole forecast is made anew on each call, so a script that reads country, target, team
    // and troops of one invasion computes it four times. With 2 invasions coming, index 1 gives
    // the second and index 2 gives nothing.
    std::vector<CForeseenInvasion> coming = ForeseeInvasions(GetGameData().GetPlay(), *scene);
    if (static_cast<size_t>(index) >= coming.size()) return std::nullopt;
    return std::move(coming[static_cast<size_t>(index)]);
}

// A field of the `index`-th invasion, "" past the last.
template <std::string CForeseenInvasion::*Field>
void ComingInvasion(CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
    // Set before the lookup, so that a missing invasion leaves an empty string and not the void
    // result that Call put there.
    result.SetString(std::string());
    if (const std::optional<CForeseenInvasion> coming = ComingAt(scene, args[0].GetInt()))
        result.SetString((*coming).*Field);
}

// The units of the team (args[1]) of the country (args[0]) that its form
// puts on the field now.
std::vector<std::string> TeamUnits(CMapScene* scene, const std::vector<CVariant>& args) {
    if (!scene) return {};
    CScriptEnvironment environment(scene, scene);
    // The script passes the country first and the team second, while TeamFormUnits takes the team
    // first, hence the swapped indices.
    return TeamFormUnits(GetGameData().GetPlay(), args[1].GetString(), args[0].GetString(), environment);
}

// Add registers through Module(), which is the same object as the map passed in, so the parameter
// goes unused.
void Fill(CModuleMap& map) {
    (void)map;
    Add("Map_GetUnitListSize", CheckCodes<I>, ListSize<CMapScene::EList::kUnit>, false);
    Add("Map_GetItemListSize", CheckCodes<I>, ListSize<CMapScene::EList::kItem>, false);
    Add("Map_GetCityListSize", CheckCodes<I>, ListSize<CMapScene::EList::kCity>, false);
    Add("Map_GetMissionListSize", CheckCodes<I>, ListSize<CMapScene::EList::kMission>, false);
    Add("Map_IsMissionListSelect", CheckCodes<B>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>&) {
            result.SetBool(scene && scene->IsMissionListSelect());
        },
        false);
    Add("GetItemMixListSize", CheckCodes<I>, ListSize<CMapScene::EList::kMix>, false);
    Add("IsExistItemMix", CheckCodes<B, I>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
            result.SetBool(IsMixIndex(scene, args[0].GetInt()));
        },
        false);
    Add("GetItemMixGalleryID", CheckCodes<S, I>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
            const int32_t index = args[0].GetInt();
            // An index the catalogue lacks is refused, never read past.
            if (!IsMixIndex(scene, index)) {
                // The cause is recorded before the error is raised. Outside a map the count reads
                // 0, as there is no list to measure.
                SetErrorCause("GetItemMixGalleryID(" + std::to_string(index) + "): the item-mix catalogue holds " +
                              std::to_string(scene ? scene->GetMixGalleryList().size() : 0) + " entries");
                // Control must not come back from here: the statement after the block dereferences
                // scene and indexes the list with no further check.
                ThrowFatalError(kMapSceneFile, 4021, 0, "Internal Error", "内部で不正な処理を行いました");
            }
            result.SetString(scene->GetMixGalleryList()[static_cast<size_t>(index)]);
        },
        false);
    Add("IsItemMix", CheckCodes<B, S>,
        [](CVariant& result, CMapScene*, const std::vector<CVariant>& args) {
            result.SetBool(GetGameData().GetCollection().IsMixedItemMarked(args[0].GetString()));
        },
        false);
    // The one entry registered as changing state; the others only read.
    Add("SetItemMix", CheckCodes<V, S>,
        [](CVariant&, CMapScene*, const std::vector<CVariant>& args) {
            GetGameData().GetCollection().MarkMixedItem(args[0].GetString());
        },
        true);
    Add("GetItemMixBaseID", CheckCodes<S, S, I>,
        [](CVariant& result, CMapScene*, const std::vector<CVariant>& args) {
            const CItemMixDefinition* recipe = RecipeOf(args[0].GetString());
            // Any number up to 1 picks the first material and any larger one the second: 0 and 1
            // give materials[0], 2 and 3 give materials[1]. An item without a recipe gives an
            // empty string.
            result.SetString(recipe ? recipe->materials[args[1].GetInt() <= 1 ? 0 : 1] : std::string());
        },
        false);
    Add("GetItemMixCost", CheckCodes<I, S>,
        [](CVariant& result, CMapScene*, const std::vector<CVariant>& args) {
            const CItemMixDefinition* recipe = RecipeOf(args[0].GetString());
            // A script cannot tell a missing recipe from one whose money is 0, since both answer
            // 0.
            result.SetInt(recipe ? recipe->money : 0);
        },
        false);
    Add("GetItemMixTrust", CheckCodes<I, S, I>,
        [](CVariant& result, CMapScene*, const std::vector<CVariant>& args) {
            const CItemMixDefinition* recipe = RecipeOf(args[0].GetString());
            // The second argument splits as in GetItemMixBaseID, so the same number asks for a
            // material and for its trust value.
            result.SetInt(!recipe ? 0 : args[1].GetInt() <= 1 ? recipe->trustA : recipe->trustB);
        },
        false);
    Add("GetItemMixedNum", CheckCodes<I>,
        [](CVariant& result, CMapScene*, const std::vector<CVariant>&) {
            result.SetInt(static_cast<int32_t>(GetGameData().GetCollection().mixedItems.size()));
        },
        false);
    // For the turn's end question: who will invade where.
    Add("Map_GetComingInvader", CheckCodes<S, I>, ComingInvasion<&CForeseenInvasion::country>, false);
    Add("Map_GetComingTarget", CheckCodes<S, I>, ComingInvasion<&CForeseenInvasion::target>, false);
    Add("Map_GetComingTeam", CheckCodes<S, I>, ComingInvasion<&CForeseenInvasion::team>, false);
    // Needs its own handler because ComingInvasion takes only string fields, and troops is a
    // number.
    Add("Map_GetComingTroops", CheckCodes<I, I>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
            result.SetInt(0);
            if (const std::optional<CForeseenInvasion> coming = ComingAt(scene, args[0].GetInt()))
                result.SetInt(coming->troops);
        },
        false);
    // A team's force as it stands now: the troops and the units of its form
    // that take the field (a country or team the play lacks is an error).
    Add("Map_GetTeamTroops", CheckCodes<I, S, S>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
            // Set before the early return, so a call from outside the map still yields an int.
            result.SetInt(0);
            if (!scene) return;
            CScriptEnvironment environment(scene, scene);
            int32_t now = 0, max = 0;
            // Team first, then country, the reverse of the script's order. The call fills both
            // numbers, but only the current one is returned.
            GetGameData().GetPlay().GetTeamFormPower(args[1].GetString(), args[0].GetString(), environment, now, max);
            result.SetInt(now);
        },
        false);
    Add("Map_GetTeamUnitNum", CheckCodes<I, S, S>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
            result.SetInt(static_cast<int32_t>(TeamUnits(scene, args).size()));
        },
        false);
    Add("Map_GetTeamUnit", CheckCodes<S, S, S, I>,
        [](CVariant& result, CMapScene* scene, const std::vector<CVariant>& args) {
            // The list is rebuilt on every call, so a script that walks it by index evaluates the
            // team's form once per unit. Should the form's outcome change between calls, an index
            // may name another unit or run past the end, which gives an empty string.
            const std::vector<std::string> units = TeamUnits(scene, args);
            const int32_t index = args[2].GetInt();
            result.SetString(index >= 0 && static_cast<size_t>(index) < units.size() ? units[static_cast<size_t>(index)]
                                                                                     : std::string());
        },
        false);
    Add("GetSelectStage", CheckCodes<I>,
        [](CVariant& result, CMapScene*, const std::vector<CVariant>&) { result.SetInt(0); }, false);
}

} // namespace

// Hands out the table without filling it, so RegisterMapModule must have run before a lookup here
// can find the map's entries.
const CModuleMap& GetMapModule() { return Module(); }

void RegisterMapModule() { Module().RegisterOnce(Fill); }
