// The map's list requests: the Init operations fill a row list, the Create
// operations send it to a panel ("AddItem" per row, "AddItemEnd" with the
// line to show) and sort it; the panels' sort buttons and valid-first
// check sort it again. "CreateMap" sends the spot and route markers.
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/MapListSupport.h"
#include "game/scenes/map/MapLists.h"
#include "script/runtime/CScriptEnvironment.h"

#include <algorithm>
#include <iterator>

using namespace maplists;

namespace {

using EList = CMapScene::EList;

// Returns the scene's own list by reference, so an Init operation assigns straight into it and a
// later Create or panel sort reads those same rows. An Init must therefore have run before its
// Create shows anything current.
std::vector<std::string>& Rows(CMapScene& scene, EList list) { return scene.GetListRows(list); }

// A kind still 0 (a play never set up by a new game or a load) is the
// list's first.
CListSortState& Prepared(int slot) {
    // The state is held by reference, so the default kind is written back and persists. The sort
    // helpers read SortState directly, which is why each Create operation goes through here before
    // it sorts.
    CListSortState& state = SortState(slot);
    if (state.sortKind == 0) state.sortKind = 1;
    return state;
}

bool MissionCheck() {
    CUserData* user = GetGameData().FindUserData();
    // Without user data the check counts as on, so runnable missions may still come first.
    return !user || user->config.IsMissionCheck;
}

// The unit list's state: the quest plan's while a mission is chosen.
int UnitSlot() { return ScenePlay().GetSelectMission().empty() ? kUnitListSort : kMissionUnitListSort; }

// The caller passes the slot because there are two ways to choose it: CreateUnitList goes by
// whether a mission is selected, the panel's sort events by the scene's mode.
void SortUnitPanel(CMapScene& scene, const std::string& target, int slot) {
    SortUnitRows(ScenePlay(), Rows(scene, EList::kUnit), SortState(slot),
                 [&](const CCommand& command) { SendTo(scene, target, command); });
}

void SortCityPanel(CMapScene& scene, const std::string& target) {
    // Declared before the sort because the spot callback captures it by reference and evaluates
    // mission conditions in it; it has to outlive the SortCityRows call.
    CScriptEnvironment environment(&scene, &scene);
    CPlayData& play = ScenePlay();
    SortCityRows(
        play, Rows(scene, EList::kCity), SortState(kCityListSort),
        [&](const std::string& spot) { return play.GetSpotValidMissionNum(spot, environment); },
        [&](const CCommand& command) { SendTo(scene, target, command); });
}

// The spot menu and the mission list both sort the kMission rows; the slot keeps their chosen
// kinds and flags apart.
void SortMissionPanel(CMapScene& scene, const std::string& target, int slot) {
    SortMissionRows(ScenePlay(), Rows(scene, EList::kMission), SortState(slot), MissionCheck(),
                    [&](const CCommand& command) { SendTo(scene, target, command); });
}

void CreateUnitList(CMapScene& scene, const std::string& target) {
    const int slot = UnitSlot();
    CListSortState& state = Prepared(slot);
    SendRows(scene, target, Rows(scene, EList::kUnit), slot == kUnitListSort ? state.position : 0);
    SortUnitPanel(scene, target, slot);
}

void CreateItemList(CMapScene& scene, const std::string& target) {
    CListSortState& state = Prepared(kItemListSort);
    CPlayData& play = ScenePlay();
    // SendRows is not used here because each row also carries "have": the list names every defined
    // item, so the panel has to be told which ones the play owns.
    for (const std::string& id : Rows(scene, EList::kItem)) {
        CCommand item("AddItem");
        item.AddStringParam("id", id);
        item.AddBoolParam("have", play.HasItem(id));
        SendTo(scene, target, item);
    }
    CCommand end("AddItemEnd");
    end.AddIntParam("line", state.position);
    SendTo(scene, target, end);
    SortItemPanel(scene, target, kItemListSort, EItemList::kItems);
}

std::vector<std::string> CityRows(CPlayData& play) {
    std::vector<std::string> rows;
    for (const auto& [id, city] : play.definitions->cities) {
        // A null city entry is skipped before its spot is read. Cities at spots not yet visible
        // are left out, and the rest keep the order of the definitions table.
        if (city && play.GetSpotState(city->spot).visible) rows.push_back(id);
    }
    return rows;
}

void InitSpotMenu(CMapScene& scene) {
    CPlayData& play = ScenePlay();
    CScriptEnvironment environment(&scene, &scene);
    std::vector<std::string> missions;
    for (const std::string& id : play.definitions->GetSpot(play.GetSelectSpot()).missions) {
        if (play.IsMissionValid(id, environment)) missions.push_back(id);
    }
    // The rows take a copy first and the menu then takes the vector by move. Swapping these two
    // lines would leave the row list with a moved-from vector.
    Rows(scene, EList::kMission) = missions;
    scene.SetSpotMenuMissions(std::move(missions));
}

void InitMissionList(CMapScene& scene) {
    CPlayData& play = ScenePlay();
    CScriptEnvironment environment(&scene, &scene);
    // This is the same list InitSpotMenu fills, so whichever Init ran last decides what both
    // Create operations and both sorts work on. It is a reference, hence the clear before
    // refilling.
    std::vector<std::string>& rows = Rows(scene, EList::kMission);
    rows.clear();
    for (const auto& [id, mission] : play.definitions->missions) {
        if (play.IsMissionValid(id, environment)) rows.push_back(id);
    }
}

void CreateMap(CMapScene& scene, const std::string& target) {
    const CDefinitionDatabase& defs = *ScenePlay().definitions;
    for (const auto& [id, route] : defs.routes) {
        CCommand add("AddRoute");
        add.AddStringParam("id", id);
        add.AddIntParam("x", route->x);
        add.AddIntParam("y", route->y);
        add.AddIntParam("z", route->z);
        SendTo(scene, target, add);
    }
    for (const auto& [id, spot] : defs.spots) {
        CCommand add("AddSpot");
        add.AddStringParam("id", id);
        add.AddIntParam("x", spot->x);
        add.AddIntParam("y", spot->y);
        SendTo(scene, target, add);
    }
}

// The sort state and kind table of the list panel the mode shows, for the
// panels' sort events; none for a mode without a list.
struct CPanelSort {
    // The one sort event the mode answers to, compared by its text with the request's name.
    const char* event;
    int slot;
    int32_t (*kindOf)(const std::string&);
    // A plain function pointer, so every panel's sort needs this one signature; the small wrappers
    // below adapt the panel functions to it.
    void (*sort)(CMapScene&, const std::string&, int);
};

void SortUnits(CMapScene& scene, const std::string& target, int slot) { SortUnitPanel(scene, target, slot); }
void SortItems(CMapScene& scene, const std::string& target, int slot) {
    SortItemPanel(scene, target, slot, EItemList::kItems);
}
// The slot is ignored because SortCityPanel names kCityListSort itself, the same slot PanelSortOf
// gives for the city list.
void SortCities(CMapScene& scene, const std::string& target, int) { SortCityPanel(scene, target); }
void SortMissions(CMapScene& scene, const std::string& target, int slot) { SortMissionPanel(scene, target, slot); }

// Fills `panel` only when it returns true. Shop and item-mix modes have no case here, so their
// sort events are not taken by this path.
bool PanelSortOf(int32_t mode, CPanelSort& panel) {
    switch (mode) {
    case CMapScene::kPowerList:
    // The power list and the equip list share one state, so a kind chosen in either also applies
    // to the other. The quest plan has its own.
    case CMapScene::kEquipList: panel = {"SortUnitList", kUnitListSort, UnitSortKindFromName, SortUnits}; return true;
    case CMapScene::kQuestPlan:
        panel = {"SortUnitList", kMissionUnitListSort, UnitSortKindFromName, SortUnits};
        return true;
    case CMapScene::kEquipItem: panel = {"SortItemList", kItemListSort, ItemSortKindFromName, SortItems}; return true;
    case CMapScene::kCityList: panel = {"SortCityList", kCityListSort, CitySortKindFromName, SortCities}; return true;
    case CMapScene::kMissionList:
        panel = {"SortMissionList", kMissionListSort, MissionSortKindFromName, SortMissions};
        return true;
    case CMapScene::kSpotMenu:
        panel = {"SortMissionList", kSpotMenuListSort, MissionSortKindFromName, SortMissions};
        return true;
    default: return false;
    }
}

// "Sort...List" with "kind" and "target", and "CheckSortValid" with
// "target", in a list's mode.
bool HandlePanelSort(CMapScene& scene, const CCommand& order) {
    CPanelSort panel{};
    // The mode decides before the name does. For example, "SortCityList" sent in the mission
    // list's mode matches neither name below and returns false, leaving the city state untouched.
    if (!PanelSortOf(scene.GetCurrentMode(), panel)) return false;
    const std::string& name = order.GetName();
    if (name == panel.event) {
        std::string kind;
        std::string target;
        GetParams(order, {ParamString("kind", kind), ParamString("target", target), ParamEnd()});
        // The kind is recorded before the sort runs, since the sort reads it from the same state.
        // The rows are not sent again, just their new order.
        SelectSortKind(SortState(panel.slot), static_cast<uint16_t>(panel.kindOf(kind)));
        panel.sort(scene, target, panel.slot);
        return true;
    }
    if (name == "CheckSortValid") {
        ToggleSortFlag(SortState(panel.slot));
        panel.sort(scene, StringOf(order, "target"), panel.slot);
        return true;
    }
    return false;
}

} // namespace

namespace maplists {

void SortItemPanel(CMapScene& scene, const std::string& target, int slot, EItemList list) {
    // The shop weighs its rows against the money it holds while it stays
    // open, so a purchase moves no row; what it buys back weighs nothing.
    if (list == EItemList::kShop && CMapListAccess::ShopSells(scene)) list = EItemList::kSell;
    // Money is handed over just for the shop's buy list. A selling shop has already become kSell
    // above and passes none; the mix list passes none either, so it is weighed against the play's
    // money at the time of the sort.
    const std::optional<int32_t> money =
        list == EItemList::kShop ? std::optional<int32_t>(CMapListAccess::ShopMoney(scene)) : std::nullopt;
    // Any slot other than the item list's and the shop's falls through to the mix rows, so a new
    // item list needs its own case here.
    SortItemRows(ScenePlay(), scene.GetListRows(slot == kItemListSort ? EList::kItem
                                           : slot == kShopListSort ? EList::kShop
                                                                   : EList::kMix),
                 SortState(slot), list, [&](const CCommand& command) { SendTo(scene, target, command); }, money);
}

void SendRows(CMapScene& scene, const std::string& target, const std::vector<std::string>& rows, int32_t line) {
    for (const std::string& id : rows) {
        CCommand item("AddItem");
        item.AddStringParam("id", id);
        SendTo(scene, target, item);
    }
    // Sent even when there are no rows, so the panel still learns that the list is complete. The
    // line is passed on as given, without being checked against the number of rows.
    CCommand end("AddItemEnd");
    end.AddIntParam("line", line);
    SendTo(scene, target, end);
}

} // namespace maplists

std::vector<std::string> UnitListRows(CPlayData& play) {
    const std::set<std::string>& units = play.GetPlayerCountryState().units;
    // The units come from a set, so the rows start out in id order without duplicates.
    return {units.begin(), units.end()};
}

std::vector<std::string> ItemListRows(CPlayData& play) {
    std::vector<std::string> rows;
    for (const auto& entry : play.definitions->items) rows.push_back(entry.first);
    return rows;
}

const CMissionDefinition* FindNewValidMission(CMapScene& scene) {
    CPlayData& play = ScenePlay();
    CScriptEnvironment environment(&scene, &scene);
    for (const auto& [id, mission] : play.definitions->missions) {
        // The entry test stands first so that the condition is evaluated just for missions that
        // have not come up yet. The returned pointer is still owned by the definitions; the caller
        // must not delete it.
        if (!play.IsMissionEntry(id) && play.IsMissionValid(id, environment)) return mission.get();
    }
    return nullptr;
}

bool HandleMapListRequest(CMapScene& scene, const CCommand& order) {
    if (HandlePanelSort(scene, order)) return true;
    const std::string& name = order.GetName();
    // This table gates the chain below: a name missing here is refused before it is traced. A new
    // request needs both an entry here and a branch, because the last else takes whatever is left
    // as "CreateMap".
    static const char* const kRequests[] = {
        "InitUnitList",   "CreateUnitList",    "InitItemList",     "CreateItemList",  "InitCityList",
        "CreateCityList", "InitSpotMenu",      "CreateSpotMenu",   "InitMissionList", "CreateMissionList",
        "InitShopList",   "InitShopListSell",  "CreateShopList",   "InitItemMixList", "CreateItemMixList",
        "ListMoved",      "CreateMap"};
    if (std::none_of(std::begin(kRequests), std::end(kRequests), [&](const char* known) { return name == known; })) {
        return false;
    }
    TraceRequest(scene, order);
    CPlayData& play = ScenePlay();
    // A lambda, so "target" is read just in the branches that send something; the Init requests
    // never ask for it.
    const auto target = [&] { return StringOf(order, "target"); };
    if (name == "InitUnitList") {
        Rows(scene, EList::kUnit) = UnitListRows(play);
    } else if (name == "CreateUnitList") {
        CreateUnitList(scene, target());
    } else if (name == "InitItemList") {
        Rows(scene, EList::kItem) = ItemListRows(play);
    } else if (name == "CreateItemList") {
        CreateItemList(scene, target());
    } else if (name == "InitCityList") {
        Rows(scene, EList::kCity) = CityRows(play);
    } else if (name == "CreateCityList") {
        const std::string path = target();
        // Prepared runs while the arguments are evaluated, so the state already has a kind when
        // SortCityPanel reads it on the next line.
        SendRows(scene, path, Rows(scene, EList::kCity), Prepared(kCityListSort).position);
        SortCityPanel(scene, path);
    } else if (name == "InitSpotMenu") {
        InitSpotMenu(scene);
    } else if (name == "CreateSpotMenu") {
        const std::string path = target();
        (void)Prepared(kSpotMenuListSort);
        SendRows(scene, path, Rows(scene, EList::kMission), 0);
        SortMissionPanel(scene, path, kSpotMenuListSort);
    } else if (name == "InitMissionList") {
        InitMissionList(scene);
    } else if (name == "CreateMissionList") {
        const std::string path = target();
        SendRows(scene, path, Rows(scene, EList::kMission), Prepared(kMissionListSort).position);
        SortMissionPanel(scene, path, kMissionListSort);
    } else if (name == "InitShopList") {
        Rows(scene, EList::kShop) = ShopBuyRows(play);
        // Buying and selling share the kShop rows, so this flag must change together with them.
        // CreateShopList asks for kShop either way, and SortItemPanel uses the flag to switch to
        // the selling rules.
        CMapListAccess::ShopSells(scene) = false;
    } else if (name == "InitShopListSell") {
        Rows(scene, EList::kShop) = ShopSellRows(play);
        CMapListAccess::ShopSells(scene) = true;
    } else if (name == "CreateShopList") {
        const std::string path = target();
        // The panel is told to reset before the rows are added; no other Create request here sends
        // this.
        SendTo(scene, path, CCommand("AddItemReset"));
        SendRows(scene, path, Rows(scene, EList::kShop), Prepared(kShopListSort).position);
        SortItemPanel(scene, path, kShopListSort, EItemList::kShop);
    } else if (name == "InitItemMixList") {
        std::string id;
        int32_t slot = 0;
        GetParams(order, {ParamInt("slot", slot), ParamString("id", id), ParamEnd()});
        Rows(scene, EList::kMix) = MixIngredientRows(play, id);
    } else if (name == "CreateItemMixList") {
        const std::string path = target();
        SendRows(scene, path, Rows(scene, EList::kMix), Prepared(kMixListSort).position);
        SortItemPanel(scene, path, kMixListSort, EItemList::kMix);
    } else if (name == "ListMoved") {
        // Remembers how far the mix list was scrolled: after an index of 4, the next
        // "CreateItemMixList" sends 4 as the line of its "AddItemEnd".
        SortState(kMixListSort).position = IntOf(order, "index");
    } else {
        CreateMap(scene, target());
    }
    return true;
}
