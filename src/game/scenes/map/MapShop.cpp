// The shop of a Shop mission: its start (mode 133), the buy or sell list
// (134) and the confirmation of one purchase or sale (135). The scene
// gives the rows and their order and forwards the player's choice; the
// script's own functions pay and hand over the item.
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/MapListSupport.h"
#include "game/scenes/map/MapLists.h"

using namespace maplists;

namespace {

CCommand ShopChoice(const std::string& item, bool buy) {
    CCommand choice("Action_Mission_ShopSelectItem");
    choice.AddStringParam("ItemID", item);
    choice.AddBoolParam("Buy", buy);
    return choice;
}

// A sort the player asks for, and the shop's opening, weigh the rows
// against the money now; a purchase, which rebuilds the list, does not.
void HoldShopMoney(CMapScene& scene) { CMapListAccess::ShopMoney(scene) = ScenePlay().player.money; }

bool ShopListEvent(CMapScene& scene, const CCommand& order) {
    const std::string& name = order.GetName();
    CListSortState& state = SortState(kShopListSort);
    if (name == "Exit") {
        if (CMapListAccess::Defer(scene, order)) return true;
        CMapListAccess::EventAllowSave(scene) = true;
        scene.ChangeModeByName(BackMode(scene), "Action_Mission_ShopBuyCancel");
        return true;
    }
    if (name == "SortShopList") {
        std::string kind;
        std::string target;
        GetParams(order, {ParamString("kind", kind), ParamString("target", target), ParamEnd()});
        SelectSortKind(state, static_cast<uint16_t>(ItemSortKindFromName(kind)));
        HoldShopMoney(scene);
        SortItemPanel(scene, target, kShopListSort, EItemList::kShop);
        return true;
    }
    if (name == "ListMoved") {
        state.position = IntOf(order, "index");
        return true;
    }
    if (name == "CheckSortValid") {
        ToggleSortFlag(state);
        HoldShopMoney(scene);
        SortItemPanel(scene, StringOf(order, "target"), kShopListSort, EItemList::kShop);
        return true;
    }
    if (name == "SelectItem") {
        if (CMapListAccess::Defer(scene, order)) return true;
        std::string item;
        bool buy = false;
        GetParams(order, {ParamString("item", item), ParamBool("buy", buy), ParamEnd()});
        scene.ChangeMode(ShopChoice(item, buy), kMapShopDialog);
        return true;
    }
    if (name == "ModeChange") {
        SendTo(scene, StringOf(order, "target"), CCommand("ModeChange"));
        return true;
    }
    return false;
}

bool ShopDialogEvent(CMapScene& scene, const CCommand& order) {
    const std::string& name = order.GetName();
    if (name == "OK" || name == "Cancel") {
        if (CMapListAccess::Defer(scene, order)) return true;
        std::string target;
        std::string item;
        bool buy = false;
        if (name == "OK") {
            GetParams(order, {ParamString("target", target), ParamString("item", item), ParamBool("buy", buy),
                              ParamEnd()});
            CCommand ok("OK");
            ok.AddStringParam("id", item);
            ok.AddBoolParam("buy", buy);
            SendTo(scene, target, ok);
        } else {
            SendTo(scene, StringOf(order, "target"), CCommand("Cancel"));
        }
        scene.ChangeModeByName(kMapShopList, "Action_Mission_ShopSelectExit");
        return true;
    }
    if (name == "ListMoved") {
        SortState(kShopListSort).position = IntOf(order, "index");
        return true;
    }
    return false;
}

} // namespace

std::vector<std::string> ShopBuyRows(CPlayData& play) {
    std::vector<std::string> rows;
    std::vector<std::string> owned;
    for (const std::string& id : play.player.lineUpItems) {
        // A hero's first equipment is among the owned (a new game makes it
        // the player's), so it is not offered again either.
        if (play.HasItem(id)) owned.push_back(id);
        else rows.push_back(id);
    }
    // Bought since the list was last built: off the line-up for good.
    for (const std::string& id : owned) play.RemoveLineUpItem(id);
    return rows;
}

std::vector<std::string> ShopSellRows(CPlayData& play) {
    return {play.player.items.begin(), play.player.items.end()};
}

bool HandleMapShopEvent(CMapScene& scene, const CCommand& order) {
    switch (scene.GetCurrentMode()) {
    case kMapShopList: return ShopListEvent(scene, order);
    case kMapShopDialog: return ShopDialogEvent(scene, order);
    default: return false;
    }
}

void StepShopStart(CMapScene& scene) {
    CMapListAccess::EventAllowSave(scene) = false;
    if (scene.CheckEvents(203)) return;
    CMapListAccess::MissionListSelect(scene) = CMapListAccess::SavedMissionListSelect(scene);
    // The shop opens by name; the repeat, the line and the check stay.
    SortState(kShopListSort).sortKind = 2;
    HoldShopMoney(scene);
    scene.ChangeModeByName(kMapShopList, "Action_Mission_ShopBuyBegin");
}
