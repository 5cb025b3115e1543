#pragma once
// The map's list panels: the rows of the unit, item, city and mission
// lists, the spot menu, the shop and the item-mix ingredients, their sort
// kinds, keys and labels; the requests that build them and the panels'
// sort events; the shop (modes 133-135) and item mixing (137-143).
#include "core/FunctionView.h"
#include "game/campaign/ListSort.h"
#include "platform/WindowMessages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CCommand;
class CMapScene;
class CMissionDefinition;
class CPlayData;
struct CListSortState;

// The modes of the shop and item mixing.
enum : int32_t {
    kMapShopStart = 133,
    kMapShopList = 134,
    kMapShopDialog = 135,
    kMapMixStart = 137,
    kMapMixBase = 138,
    kMapMixSelect = 139,
    kMapMixConfirm = 140,
    kMapMixRunning = 141,
    kMapMixResult = 142,
    kMapMixCatalogue = 143,
};

// ---- Kind tables: the key names a panel's sort buttons send. A name
// outside the table is the "Internal Error" box.
int32_t UnitSortKindFromName(const std::string& name);
int32_t ItemSortKindFromName(const std::string& name);
int32_t CitySortKindFromName(const std::string& name);
int32_t MissionSortKindFromName(const std::string& name);

// ---- The sorts, over the play and its definitions. Each builds one record
// per id (its values computed once), orders them and sends the order.
void SortUnitRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                  SortCommandSink send);
// Which list sorts items: the item list (kinds 1-5), the shop's buy or
// sell list (2, 4, 5, 6) or the mix ingredients' (2, 4, 5). The buy list
// and the mix list put what the money buys first; every row of the sell
// list can be sold, so none waits on the money.
enum class EItemList { kItems, kShop, kSell, kMix };
// `money`: what the shop's and the mix list's rows are weighed against
// (the play's money now when none is given).
void SortItemRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state, EItemList list,
                  SortCommandSink send, std::optional<int32_t> money = std::nullopt);
// Whether a list sorted again keeps where its units' records lie while no
// unit was added or removed (on by default; off forgets them); tests
// compare it with the sort that finds them every time.
void SetUnitPlacesKept(bool on);
// Whether the tech, equip and ability kinds sort by keys made once per row
// (on by default); tests compare them with the comparisons at every step.
void SetUnitSortKeyed(bool on);
// `validMissions` counts a spot's valid missions (shops and mixes not
// counted).
void SortCityRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                  FunctionView<int32_t(const std::string& spot)> validMissions, SortCommandSink send);
// `missionCheck`: the configuration's switch that lets runnable missions
// come first, judged by MissionStartsNow at the sort, as each row's mark
// is. Rows the order finds equal keep the order of `ids`.
void SortMissionRows(CPlayData& play, const std::vector<std::string>& ids, const CListSortState& state,
                     bool missionCheck, SortCommandSink send);
// Whether the map would start `mission` now, as a click on its row does: a
// shop or a workshop always opens; any other wants an action point and the
// money it costs, an attack a free unit, a quest a team that fits its
// needs, and a mission that names heroes or skills those free.
bool MissionStartsNow(CPlayData& play, const CMissionDefinition& mission);

// What the Skill and Need kinds chose last; kept for the run.
const std::string& GetUnitSortSkill();
int32_t GetMissionNeedMode();
const std::string& GetMissionNeedSkill();

// ---- Row builders over the play (the scene's Init operations).
std::vector<std::string> UnitListRows(CPlayData& play);
std::vector<std::string> ItemListRows(CPlayData& play);
// The buy rows: the line-up without what the play owns; owned items leave
// the line-up for good.
std::vector<std::string> ShopBuyRows(CPlayData& play);
std::vector<std::string> ShopSellRows(CPlayData& play);
// The owned items that take part in some recipe (`item` empty), or that
// `item` can be mixed with; each once, at the place of its last addition.
std::vector<std::string> MixIngredientRows(CPlayData& play, const std::string& item);
bool IsSameItemName(CPlayData& play, const std::string& a, const std::string& b);

// The first mission in table order that has not come up yet and is valid
// now (its condition evaluated in `scene`); null when there is none.
const CMissionDefinition* FindNewValidMission(CMapScene& scene);

// ---- The item-mix catalogue's pages.
// Pages of `entries` at `perPage` a page (below 1 counts as 1): at least 1.
int32_t MixPageCount(int32_t entries, int32_t perPage);
// The page `step` pages on from `page`, wrapping at both ends.
int32_t WrapMixPage(int32_t page, int32_t step, int32_t pageCount);

// ---- The scene's side (MapLists.cpp, MapShop.cpp, MapItemMix.cpp).
// The list requests ("InitSpotMenu" ... "CreateMissionList", "CreateMap",
// "ListMoved") and the panels' sort events of the list modes: true when
// taken.
bool HandleMapListRequest(CMapScene& scene, const CCommand& order);
// The shop's and item mixing's decor events (modes 134-143).
bool HandleMapShopEvent(CMapScene& scene, const CCommand& order);
bool HandleMapMixEvent(CMapScene& scene, const CCommand& order);
// Their input; 1 when taken.
int32_t HandleMapListInput(CMapScene& scene, UINT message, WPARAM wParam, LPARAM lParam);
// The starts of the shop and of item mixing (modes 133 and 137), also run
// by a Shop or Mix mission's run.
void StepShopStart(CMapScene& scene);
void StepMixStart(CMapScene& scene);
// The steps of modes 133, 137 and 143; false for another mode.
bool RunMapListStep(CMapScene& scene, int32_t mode);
// The catalogue's page turns (mode 143).
void TurnMixPage(CMapScene& scene, int32_t step);
void PushMixPageButton(CMapScene& scene, int32_t page);
void ShowMixPage(CMapScene& scene, int32_t page);
int32_t GetMixPage();
int32_t GetMixPageCount();
