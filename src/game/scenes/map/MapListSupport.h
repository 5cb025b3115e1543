#pragma once
// What the list, shop and item-mix files of the map share: the scene's
// members they keep, the parameters they read and the commands they send.
#include "decor/CDecor.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CPlayData.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/CMapScene.h"
#include "game/scenes/map/MapLists.h"
#include "script/value/CCommand.h"

#include <string>

// The scene's members the lists, the shop and item mixing keep.
struct CMapListAccess {
    static bool& EventAllowSave(CMapScene& scene) { return scene.m_eventAllowSave; }
    static bool& MissionListSelect(CMapScene& scene) { return scene.m_missionListSelect; }
    static bool SavedMissionListSelect(const CMapScene& scene) { return scene.m_savedMissionListSelect; }
    // Entries unlocked, entries and entries a page of the mix catalogue.
    static int32_t& MixUnlockedCount(CMapScene& scene) { return scene.m_mixValues[0]; }
    static int32_t& MixTotal(CMapScene& scene) { return scene.m_mixValues[1]; }
    static int32_t& MixPerPage(CMapScene& scene) { return scene.m_mixValues[2]; }
    static std::vector<bool>& MixUnlocked(CMapScene& scene) { return scene.m_mixUnlocked; }
    static int32_t& ShopMoney(CMapScene& scene) { return scene.m_shopMoney; }
    static bool& ShopSells(CMapScene& scene) { return scene.m_shopSells; }
    static bool Defer(CMapScene& scene, const CCommand& order) { return scene.DeferDuringUpdate(order); }
};

namespace maplists {

inline CListSortState& SortState(int slot) { return ScenePlay().listSort[static_cast<size_t>(slot)]; }

inline std::string StringOf(const CCommand& order, const char* name) {
    std::string value;
    GetParams(order, {ParamString(name, value), ParamEnd()});
    return value;
}
inline int32_t IntOf(const CCommand& order, const char* name, int32_t value = 0) {
    GetParams(order, {ParamInt(name, value), ParamEnd()});
    return value;
}
inline bool BoolOf(const CCommand& order, const char* name) {
    bool value = false;
    GetParams(order, {ParamBool(name, value), ParamEnd()});
    return value;
}

// Sends a command to every decor the path names, from the scene's root.
inline void SendTo(CMapScene& scene, const std::string& path, const CCommand& command) {
    TraceDecorCommand(scene, path, command);
    scene.GetRoot().SendCommandByPath(path, command);
}

// The mode the shop and item mixing return to: the mission list when the
// mission came from it, else the spot menu.
inline int32_t BackMode(CMapScene& scene) {
    return CMapListAccess::MissionListSelect(scene) ? CMapScene::kMissionList : CMapScene::kSpotMenu;
}

// Sorts one of the item lists into the panel `target`.
void SortItemPanel(CMapScene& scene, const std::string& target, int slot, EItemList list);
// Sends the rows of `rows` ("AddItem" with "id"), "AddItemEnd" with `line`.
void SendRows(CMapScene& scene, const std::string& target, const std::vector<std::string>& rows, int32_t line);

} // namespace maplists
