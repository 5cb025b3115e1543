// The map's panels during the strategy phase: the spot menu, the lists, the
// power and equipment settings with their dialogs, and the system menu
// with its go-to-title and end-game dialogs; their decor events, the right
// button that presses each panel's exit, and the dialogs' input.
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/map/CMapScene.h"
#include "game/scenes/map/MapListSupport.h"
#include "game/scenes/map/MapLists.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"

#include <iterator>

namespace {


std::string StringOf(const CCommand& order, const char* name) {
    std::string value;
    GetParams(order, {ParamString(name, value), ParamEnd()});
    return value;
}

int32_t IntOf(const CCommand& order, const char* name) {
    int32_t value = 0;
    GetParams(order, {ParamInt(name, value), ParamEnd()});
    return value;
}

CCommand WithString(const char* function, const char* name, const std::string& value) {
    CCommand command(function);
    command.AddStringParam(name, value);
    return command;
}

// The sort states of the play, by list.
enum : int { kUnitSort = 0, kItemSort = 1, kCitySort = 2, kMissionSort = 3, kSpotMenuSort = 4 };

// The lists: their modes, the begin and end functions and the name a list
// gives as "old" when the player switches from it to another.
struct CListPanel {
    int32_t mode;
    const char* event;
    const char* begin;
    const char* end;
    const char* old;
};
constexpr CListPanel kLists[] = {
    {CMapScene::kPowerList, "PowerList", "Action_ListPowerBegin", "Action_ListPowerEnd", "Unit"},
    {CMapScene::kEquipList, "EquipList", "Action_ListEquipBegin", "Action_ListEquipEnd", "Equip"},
    {CMapScene::kCityList, "CityList", "Action_ListCityBegin", "Action_ListCityEnd", "City"},
    {CMapScene::kMissionList, "MissionList", "Action_ListMissionBegin", "Action_ListMissionEnd", "Mission"},
};

const CListPanel* ListOfMode(int32_t mode) {
    for (const CListPanel& list : kLists) {
        if (list.mode == mode) return &list;
    }
    return nullptr;
}

const CListPanel* ListOfEvent(const std::string& name) {
    for (const CListPanel& list : kLists) {
        if (name == list.event) return &list;
    }
    return nullptr;
}

// The exit button a right click presses, by mode.
struct CExitButton {
    int32_t mode;
    const char* path;
};
constexpr CExitButton kExitButtons[] = {
    {CMapScene::kSpotMenu, "SpotMenu/Menu/Exit"},   {CMapScene::kPowerList, "PowerList/Exit"},
    {CMapScene::kEquipList, "EquipList/Exit"},      {CMapScene::kCityList, "CityList/Exit"},
    {CMapScene::kMissionList, "MissionList/Exit"},  {CMapScene::kPowerPanel, "PowerPanel/Exit"},
    {CMapScene::kSlotWindow, "SlotWindow/Exit"},    {CMapScene::kEquipItem, "ItemList/Exit"},
    {CMapScene::kRecoverAllDialog, "Caution/Back/No"}, {CMapScene::kRemoveAllDialog, "Caution/Back/No"},
    {CMapScene::kMissionConfirm, "Caution/Back/No"},   {CMapScene::kQuestPlan, "MissionPlan/Exit"},
};

// Every event some panel takes; the base's requests are none of them.
bool IsPanelEventName(const std::string& name) {
    static const char* const kNames[] = {
        "Spot", "PowerList", "EquipList", "CityList", "MissionList", "System", "End", "ShowMapSpotFlag",
        "ShowMapSpotName", "ShowMapSpotInfo", "ShowMapMiniMap", "Exit", "ListMoved", "SelectItem", "PowerRecoverAll",
        "SelectSlotDirect", "EquipRemoveAll", "ListSpot", "SelectMissionListItem", "SelectSpotMenuItem", "SelectSlot",
        "SelectItemListItem", "EquipRemove", "Yes", "No", "Cancel", "Save", "Load", "BackLog", "Config", "GoTitle",
        "EndGame"};
    for (const char* known : kNames) {
        if (name == known) return true;
    }
    return false;
}

bool IsUnder(const std::string& name, const char* decor) {
    const std::string prefix = std::string(decor) + "/";
    return name == decor || name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// The handlers, one per panel mode; each answers true for the events it
// takes.
struct CMapPanels {
    using Handler = bool (*)(CMapScene& scene, const CCommand& order);

    static void PressExit(CMapScene& scene, const char* path) {
        CCommand push("ButtonPush");
        TraceDecorCommand(scene, path, push);
        SendButtonPushByPath(scene, path);
    }

    static bool Strategy(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "Spot") {
            const std::string spot = StringOf(order, "id");
            ScenePlay().SetSelectSpot(spot);
            scene.ChangeMode(WithString("Action_SpotMenuBegin", "spot", spot), CMapScene::kSpotMenu);
            return true;
        }
        if (const CListPanel* list = ListOfEvent(name)) {
            EnterList(list->mode);
            scene.PushModeByName(list->mode, list->begin);
            return true;
        }
        if (name == "System") {
            scene.PushModeByName(CMapScene::kSystemMenu, "Action_System_MenuBegin");
            return true;
        }
        if (name == "End") {
            // A button that asks ("ask") puts a question first while action
            // points are left: a stray click must not throw a turn away.
            if (maplists::BoolOf(order, "ask") && ScenePlay().player.actionPointNow > 0) {
                scene.ChangeModeByName(CMapScene::kTurnEndDialog, "Action_Dialog_TurnEndBegin");
                return true;
            }
            EndStrategy(scene, "Action_PlayerStrategyEnd");
            return true;
        }
        CPlayData& play = ScenePlay();
        bool* const switches[] = {&play.showMapSpotFlag, &play.showMapSpotName, &play.showMapSpotInfo,
                                  &play.showMapMiniMap};
        const char* const names[] = {"ShowMapSpotFlag", "ShowMapSpotName", "ShowMapSpotInfo", "ShowMapMiniMap"};
        for (size_t i = 0; i < std::size(names); ++i) {
            if (name != names[i]) continue;
            *switches[i] = !*switches[i];
            if (CMainWindowLink* window = GetMainWindowLink()) (void)window->SendMessage(WM_CONFIG_CHANGED, 0, 0);
            TraceScene(TraceSceneName(scene) + " " + name + " " + (*switches[i] ? "on" : "off"));
            return true;
        }
        return false;
    }

    // The equipment list opens in the equipment order, whatever order the
    // power list, whose sort state it shares, was left in: sorted by power
    // there, 装備 opened a list that read as 兵力's own. Leaving it gives the
    // power list its order back, so each list opens as the player left it.
    // The power list only lends its sort state: a save made while 装備 is
    // open stores the power list's own order.
    static void EnterList(int32_t mode) {
        CPlayData& play = ScenePlay();
        if (mode != CMapScene::kEquipList || play.IsListSortLent(kUnitSort)) return;
        play.LendListSort(kUnitSort);
        CListSortState& state = play.listSort[kUnitSort];
        state.sortKind = static_cast<uint16_t>(UnitSortKindFromName("Equip"));
        state.repeatCount = 0;
    }
    static void LeaveList(int32_t mode) {
        CPlayData& play = ScenePlay();
        if (mode != CMapScene::kEquipList || !play.IsListSortLent(kUnitSort)) return;
        play.ReturnListSort();
    }

    // What the four lists share; the list's own events after it.
    static bool List(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        const CListPanel& here = *ListOfMode(scene.GetCurrentMode());
        if (name == "Exit") {
            LeaveList(here.mode);
            scene.PopModeByName(here.end);
            return true;
        }
        if (const CListPanel* other = ListOfEvent(name)) {
            LeaveList(here.mode);
            EnterList(other->mode);
            scene.ChangeMode(WithString(other->begin, "old", here.old), other->mode);
            return true;
        }
        if (name == "System") {
            scene.PushModeByName(CMapScene::kSystemMenu, "Action_System_MenuBegin");
            return true;
        }
        const int sort = here.mode == CMapScene::kCityList      ? kCitySort
                         : here.mode == CMapScene::kMissionList ? kMissionSort
                                                                : kUnitSort;
        if (ListMoved(order, sort)) return true;
        switch (here.mode) {
        case CMapScene::kPowerList: return PowerList(scene, order);
        case CMapScene::kEquipList: return EquipList(scene, order);
        case CMapScene::kCityList: return CityList(scene, order);
        default: return MissionList(scene, order);
        }
    }

    // "ListMoved": the list's position is kept with the play.
    static bool ListMoved(const CCommand& order, int sort) {
        if (order.GetName() != "ListMoved") return false;
        ScenePlay().listSort[static_cast<size_t>(sort)].position = IntOf(order, "index");
        return true;
    }

    static bool PowerList(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        CPlayData& play = ScenePlay();
        if (name == "SelectItem") {
            const std::string unit = StringOf(order, "id");
            scene.m_powerUnit = unit;
            if (GetGameData().GetDefinitions().GetUnit(unit).powerAsHitPoints) {
                scene.ForceChangeMode(WithString("Action_SettingPowerHP", "unit", unit), CMapScene::kPowerList);
            } else {
                scene.PushMode(CMapScene::kPowerPanel, WithString("Action_SettingPowerBegin", "unit", unit));
            }
            return true;
        }
        if (name == "PowerRecoverAll") {
            const int32_t cost = play.GetRecoverCostAll();
            CCommand begin("Action_PowerRecoverAllBegin");
            begin.AddIntParam("cost", cost);
            begin.AddIntParam("money", play.player.money);
            // Nothing to pay for, or too little money: the script says why.
            if (cost != 0 && play.player.money >= cost) scene.PushMode(CMapScene::kRecoverAllDialog, begin);
            else scene.ForceChangeMode(begin, CMapScene::kPowerList);
            return true;
        }
        return false;
    }

    static bool EquipList(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "SelectItem") {
            scene.m_equipUnit = StringOf(order, "id");
            scene.m_equipSlot = 0;
            scene.PushMode(CMapScene::kSlotWindow, WithString("Action_SettingSlotBegin", "unit", scene.m_equipUnit));
            return true;
        }
        if (name == "SelectSlotDirect") {
            SelectSlot(scene, order, true);
            return true;
        }
        if (name == "EquipRemoveAll") {
            const int32_t count = ScenePlay().CountEquippedItems();
            CCommand begin("Action_EquipRemoveAllBegin");
            begin.AddIntParam("equip_num", count);
            if (count > 0) scene.PushMode(CMapScene::kRemoveAllDialog, begin);
            else scene.ForceChangeMode(begin, CMapScene::kEquipList);
            return true;
        }
        return false;
    }

    static void SelectSlot(CMapScene& scene, const CCommand& order, bool direct) {
        std::string unit;
        int32_t index = 0;
        GetParams(order, {ParamString("unit", unit), ParamInt("index", index), ParamEnd()});
        scene.m_equipUnit = unit;
        scene.m_equipSlot = index;
        scene.m_equipDirect = direct;
        scene.PushMode(CMapScene::kEquipItem, EquipCommand(scene, "Action_SettingEquipBegin"));
    }

    static CCommand EquipCommand(CMapScene& scene, const char* function) {
        CCommand command(function);
        command.AddStringParam("unit", scene.m_equipUnit);
        command.AddIntParam("slot_index", scene.m_equipSlot);
        command.AddBoolParam("direct", scene.m_equipDirect);
        return command;
    }

    static bool CityList(CMapScene& scene, const CCommand& order) {
        if (order.GetName() != "ListSpot") return false;
        const std::string spot = StringOf(order, "id");
        ScenePlay().SetSelectSpot(spot);
        CCommand end("Action_ListCityEnd");
        end.AddBoolParam("IsCallCityList", true);
        (void)scene.CallSceneFunctionNow(end);
        // The city list stays on the mode stack below the spot menu.
        scene.ForceChangeMode(WithString("Action_SpotMenuBegin", "spot", spot), CMapScene::kSpotMenu);
        return true;
    }

    static bool MissionList(CMapScene& scene, const CCommand& order) {
        if (order.GetName() != "SelectMissionListItem") return false;
        const std::string mission = StringOf(order, "id");
        scene.m_missionListSelect = true;
        ScenePlay().SetSelectSpot(GetGameData().GetDefinitions().GetMission(mission).spot);
        scene.StartMission(mission);
        return true;
    }

    static bool SpotMenu(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        CPlayData& play = ScenePlay();
        if (name == "Exit") {
            const std::string spot = play.selectSpot;
            play.selectSpot.clear();
            play.selectMission.clear();
            play.selectMissionUnits.clear();
            scene.ChangeMode(WithString("Action_SpotMenuEnd", "spot", spot), CMapScene::kStrategy);
            return true;
        }
        if (name == "SelectSpotMenuItem") {
            const int32_t index = IntOf(order, "index");
            // An item the menu was not built with is ignored.
            if (index >= 0 && static_cast<size_t>(index) < scene.m_spotMenuMissions.size()) {
                scene.StartMission(scene.m_spotMenuMissions[static_cast<size_t>(index)]);
            } else {
                TraceScene(TraceSceneName(scene) + " spot menu item " + std::to_string(index) + " ignored");
            }
            return true;
        }
        return ListMoved(order, kSpotMenuSort);
    }

    static bool PowerPanel(CMapScene& scene, const CCommand& order) {
        if (order.GetName() != "Exit") return false;
        scene.PopMode(WithString("Action_SettingPowerEnd", "unit", scene.m_powerUnit));
        return true;
    }

    static bool SlotWindow(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "Exit") {
            scene.PopMode(WithString("Action_SettingSlotEnd", "unit", scene.m_equipUnit));
            return true;
        }
        if (name == "SelectSlot") {
            SelectSlot(scene, order, false);
            return true;
        }
        return false;
    }

    static bool EquipItem(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        CPlayData& play = ScenePlay();
        if (name == "SelectItemListItem") {
            const std::string item = StringOf(order, "id");
            std::string holder;
            int32_t slot = 0;
            // Each pass empties one slot that holds the item; at most one per
            // slot of the player's units.
            while (play.FindItemEquipper(item, holder, slot)) play.UnequipItem(holder, slot);
            play.EquipItem(scene.m_equipUnit, scene.m_equipSlot, item);
        } else if (name == "EquipRemove") {
            play.UnequipItem(scene.m_equipUnit, scene.m_equipSlot);
        } else if (name != "Exit") {
            return ListMoved(order, kItemSort);
        }
        scene.PopMode(EquipCommand(scene, "Action_SettingEquipEnd"));
        return true;
    }

    static bool RecoverAllDialog(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "Yes") {
            CPlayData& play = ScenePlay();
            const int32_t cost = play.GetRecoverCostAll();
            if (play.player.money < cost) {
                SetErrorCause("the recovery of every unit costs " + std::to_string(cost) + ", the play has " +
                              std::to_string(play.player.money));
                SceneFault(kMapTurnFile, 1171);
            }
            play.AddMoney(-cost);
            play.RecoverAllUsable();
            scene.PopModeByName("Action_PowerRecoverAllOK");
            return true;
        }
        if (name == "No") {
            scene.PopModeByName("Action_PowerRecoverAllCancel");
            return true;
        }
        return false;
    }

    static bool RemoveAllDialog(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "Yes") {
            ScenePlay().UnequipAllUsable();
            scene.PopModeByName("Action_EquipRemoveAllOK");
            return true;
        }
        if (name == "No") {
            scene.PopModeByName("Action_EquipRemoveAllCancel");
            return true;
        }
        return false;
    }

    static void EndStrategy(CMapScene& scene, const char* function) {
        SceneUser().snapshot.Assign(SceneUser().current);
        scene.ChangeModeByName(CMapScene::kPlayerTurnEnd, function);
    }

    // The question before a turn ends with action points left. はい ends
    // the turn as "End" does, through Action_PlayerStrategyEnd: what the
    // script does at every turn's end is done after the question too.
    static bool TurnEndDialog(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "Yes") {
            EndStrategy(scene, "Action_PlayerStrategyEnd");
            return true;
        }
        if (name == "No") {
            scene.ChangeModeByName(CMapScene::kStrategy, "Action_Dialog_TurnEndCancel");
            return true;
        }
        return false;
    }

    static bool SystemMenu(CMapScene& scene, const CCommand& order) {
        const std::string& name = order.GetName();
        if (name == "Cancel") {
            scene.PopModeByName("Action_System_MenuEnd");
            return true;
        }
        static const struct {
            const char* name;
            int32_t mode;
            const char* function;
        } kCalled[] = {{"Save", CMapScene::kSave, "Action_System_SaveBegin"},
                       {"Load", CMapScene::kLoad, "Action_System_LoadBegin"},
                       {"BackLog", CMapScene::kBackLog, "Action_System_BackLogBegin"},
                       {"Config", CMapScene::kConfig, "Action_System_ConfigBegin"}};
        for (const auto& called : kCalled) {
            if (name != called.name) continue;
            scene.PushModeByName(called.mode, called.function);
            return true;
        }
        const CGameConfig& config = SceneUser().config;
        if (name == "GoTitle") {
            if (config.IsCautionGoTitle) scene.PushModeByName(CMapScene::kGoTitleDialog, "Action_Dialog_GoTitleBegin");
            else scene.PushModeByName(CMapScene::kGoTitle, "Action_System_GoTitleInstant");
            return true;
        }
        if (name == "EndGame") {
            if (config.IsCautionEndGame) scene.PushModeByName(CMapScene::kEndGameDialog, "Action_Dialog_EndGameBegin");
            else scene.PushModeByName(CMapScene::kEndGame, "Action_System_EndGameInstant");
            return true;
        }
        return false;
    }

    static bool Dialog(CMapScene& scene, const CCommand& order) {
        const bool title = scene.GetCurrentMode() == CMapScene::kGoTitleDialog;
        const std::string& name = order.GetName();
        if (name == "Yes") {
            if (title) scene.ChangeModeByName(CMapScene::kGoTitle, "Action_Dialog_GoTitleOK");
            else scene.ChangeModeByName(CMapScene::kEndGame, "Action_Dialog_EndGameOK");
            return true;
        }
        if (name == "No") {
            scene.PopModeByName(title ? "Action_Dialog_GoTitleCancel" : "Action_Dialog_EndGameCancel");
            return true;
        }
        return false;
    }

    static Handler HandlerOf(int32_t mode) {
        switch (mode) {
        case CMapScene::kStrategy: return Strategy;
        case CMapScene::kSpotMenu: return SpotMenu;
        case CMapScene::kPowerList:
        case CMapScene::kEquipList:
        case CMapScene::kCityList:
        case CMapScene::kMissionList: return List;
        case CMapScene::kPowerPanel: return PowerPanel;
        case CMapScene::kSlotWindow: return SlotWindow;
        case CMapScene::kEquipItem: return EquipItem;
        case CMapScene::kRecoverAllDialog: return RecoverAllDialog;
        case CMapScene::kRemoveAllDialog: return RemoveAllDialog;
        case CMapScene::kSystemMenu: return SystemMenu;
        case CMapScene::kGoTitleDialog:
        case CMapScene::kEndGameDialog: return Dialog;
        case CMapScene::kTurnEndDialog: return TurnEndDialog;
        default: return nullptr;
        }
    }

    // A left click outside the menu, or the right button, closes it.
    static int32_t SystemMenuInput(CMapScene& scene, UINT message, LPARAM lParam) {
        if (message == WM_LBUTTONDOWN) {
            std::string name;
            const double x = static_cast<int16_t>(lParam & 0xFFFF);
            const double y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
            if (scene.HitTestAt(0, name, x, y) && IsUnder(name, "SystemMenu")) return 0;
        } else if (message != WM_RBUTTONDOWN) {
            return 0;
        }
        scene.ExecuteSystemOrder(CCommand("Cancel"));
        return 1;
    }
};

bool CMapScene::HandlePanelEvent(const CCommand& order) {
    CMapPanels::Handler handler = CMapPanels::HandlerOf(GetCurrentMode());
    if (!handler) return false;
    // A panel's change waits for the end of the frame's update when the
    // script sent the event: the script that sent it is not stopped under
    // its own feet. Only the panels' events wait.
    if (IsPanelEventName(order.GetName()) && DeferDuringUpdate(order)) return true;
    return handler(*this, order);
}

int32_t CMapScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    // Escape goes back as the right button does: it closes the panel, the
    // plan or the system menu open over the map.
    const int32_t mode = GetCurrentMode();
    const bool caution = mode == kGoTitleDialog || mode == kEndGameDialog || mode == kTurnEndDialog;
    // On the map itself, with nothing open to close, Escape is "back" as
    // everywhere else: it opens the system menu (タイトルへ, ゲーム終了), as
    // the story's Escape opens its menu.
    // F1, the key a player tries for help, opens the same menu, whose page
    // lists the keys of every screen.
    if (message == WM_KEY_PRESSED && (wParam == kVkEscape || wParam == kVkF1) && mode == kStrategy) {
        CMapPanels::PressExit(*this, "Commands/System");
        return 1;
    }
    if (message == WM_KEY_PRESSED && wParam == kVkEscape && !caution) {
        message = WM_RBUTTONDOWN;
        lParam = 0;
    }
    if (const int32_t taken = HandleMapListInput(*this, message, wParam, lParam)) return taken;
    if (caution) return HandleCautionDialogInput(*this, message, wParam, lParam);
    if (mode == kSystemMenu) return CMapPanels::SystemMenuInput(*this, message, lParam);
    if (message != WM_RBUTTONDOWN) return 0;
    for (const CExitButton& button : kExitButtons) {
        if (button.mode != mode) continue;
        CMapPanels::PressExit(*this, button.path);
        return 1;
    }
    return 0;
}

void CMapScene::GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const {
    // A question the script asks over a panel of its own (出撃's before a
    // team that empties home goes) holds the keys as the questions' modes
    // do: the plan behind it kept them, and the first Left from いいえ lit
    // リセット under the question, which the next Enter pressed.
    if (GetRoot().GetChildren().contains("Caution")) {
        scope = "Caution";
        return;
    }
    switch (mode) {
    case kStrategy: return;
    // A question holds the keys on its はい and いいえ, over whatever panel
    // it was asked from.
    case kRecoverAllDialog:
    case kRemoveAllDialog:
    case kMissionConfirm:
    case kGoTitleDialog:
    case kEndGameDialog:
    case kTurnEndDialog: scope = "Caution"; return;
    case kSystemMenu: scope = "SystemMenu"; return;
    // The shop's and the workshop's questions.
    case kMapShopDialog:
    case kMapMixConfirm: scope = "Dialog"; return;
    // Every panel and phase: the map's own buttons and flags behind it
    // are out of the keys' reach until it is gone.
    default: fence = "Commands,Spots"; return;
    }
}

void CMapScene::EnterCalledMode(int32_t mode) {
    if (mode == kEndGame) {
        TraceScene(TraceSceneName(*this) + " posts the close");
        if (CMainWindowLink* window = GetMainWindowLink()) window->PostMessage(WM_CLOSE, 0, 0);
        return;
    }
    std::unique_ptr<CImage> capture;
    ECalledScene kind = ECalledScene::kConfig;
    const char* back = "Action_System_ConfigEnd";
    switch (mode) {
    case kSave: {
        // The save's thumbnail is the map as it is played: without the menu
        // over it nor the shade that dims it behind the menu (the save
        // screen's background shows the menu).
        MakeThumbnailWithout(GetRoot(), {"SystemMenu", "SystemShade"}, SceneUser().current.thumbnail,
                             kThumbnailWidth, kThumbnailHeight);
        kind = ECalledScene::kSave;
        back = "Action_System_SaveEnd";
        break;
    }
    case kLoad: kind = ECalledScene::kLoad; back = "Action_System_LoadEnd"; break;
    case kBackLog: kind = ECalledScene::kBackLog; back = "Action_System_BackLogEnd"; break;
    default: break;
    }
    CalledSceneFactory factory = GetCalledSceneFactory(kind);
    CStage* scene = factory ? factory(*this, CaptureScreen()) : nullptr;
    if (!scene) {
        // Without its screen the menu comes back at once.
        TraceScene(TraceSceneName(*this) + ": no scene to call");
        PopModeByName(back);
        return;
    }
    PushScene(scene);
}
