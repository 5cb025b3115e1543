// Item mixing of a Mix mission: the start (mode 137), the base screen with
// its two ingredient slots (138), the ingredient list (139), the
// confirmation (140), the running mix (141), its result (142) and the
// catalogue of mixable items by pages with their "new" marks (143). The
// scene gives the rows, their order and the pages and forwards the
// player's choices; the script mixes through its built-ins.
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/map/MapListSupport.h"
#include "game/scenes/map/MapLists.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CVariant.h"
#include "stage/CStage.h"

#include <algorithm>
#include <climits>

using namespace maplists;

namespace {

// The catalogue page shown and the number of pages, for the run.
int32_t g_mixPage = 0;
// Both values live outside the scene, so they outlast a visit to the catalogue. The count stays 0
// until StepMixCatalogue sets it, and ShowMixPage shows no page while it is 0.
int32_t g_mixPageCount = 0;

// Pages from 1 to 9 are remembered with the play.
void RememberPage(int32_t page) {
    // A later page leaves the earlier value standing: turning from page 9 to 10 still remembers 9.
    if (page >= 1 && page <= 9) ScenePlay().player.itemMixPage = page;
}

std::string Formatted(const char* prefix, int32_t number) { return prefix + std::to_string(number); }

// The parameter names are passed in because the receivers differ: the scene's mode functions get
// "ItemID1" and "ItemID2", while the decor command sent on OK gets "id1" and "id2".
CCommand MixCommand(const char* function, const char* a, const std::string& first, const char* b,
                    const std::string& second) {
    CCommand command(function);
    command.AddStringParam(a, first);
    command.AddStringParam(b, second);
    return command;
}

CCommand SlotCommand(const char* function, int32_t slot, const std::string& item) {
    CCommand command(function);
    command.AddIntParam("Slot", slot);
    command.AddStringParam("ItemID", item);
    return command;
}

// "exitreturn" tells the script that the base is reopened after a cancel or from the catalogue.
// StepMixStart and MixResultEvent open it without the flag.
CCommand BaseReturn() {
    CCommand command("Action_Mission_MixBaseScene");
    command.AddBoolParam("exitreturn", true);
    return command;
}

// The item-mix entries of the gallery definitions, in definition order.
const std::vector<CUnlockGalleryEntry>* MixGalleryEntries() {
    CFilePathRegistry* story = GetGameData().FindStory();
    return story ? &story->gallery.itemMixes : nullptr;
}

// Null without user data. The catalogue then counts entries that have no condition as locked, and
// every unlocked entry as new.
CShareData* Share() {
    CUserData* user = GetGameData().FindUserData();
    return user ? &user->share : nullptr;
}

// Rebuilds the scene's id list and its unlocked flags side by side: index i means the same entry
// in both, and the panels and the "new" marks use that index too. Both lists must therefore grow
// together, locked entries included.
void BuildMixCatalogue(CMapScene& scene) {
    int32_t& unlockedCount = CMapListAccess::MixUnlockedCount(scene);
    int32_t& total = CMapListAccess::MixTotal(scene);
    unlockedCount = 0;
    total = 0;
    int32_t perPage = 1;
    (void)scene.CallSceneFunctionForInt(CCommand("GetSetting_ItemMixMatrixSize"), perPage);
    // A page holds at least one entry, whatever the script says.
    CMapListAccess::MixPerPage(scene) = std::max(perPage, 1);
    std::vector<std::string>& ids = scene.GetMixGalleryList();
    std::vector<bool>& unlocked = CMapListAccess::MixUnlocked(scene);
    // Cleared before the entries are looked up, so a reopened catalogue doesn't list its entries
    // twice and one without a story is empty.
    ids.clear();
    unlocked.clear();
    const std::vector<CUnlockGalleryEntry>* entries = MixGalleryEntries();
    if (!entries) return;
    const CShareData* share = Share();
    for (const CUnlockGalleryEntry& entry : *entries) {
        bool open = false;
        // An entry with a condition is decided by that alone; the shared record of mixed ids is
        // read only for entries without one.
        if (entry.useCondition) {
            const CVariant value = scene.EvaluateInScene(entry.condition);
            // Only a real bool is accepted. A condition that yields a number, for example, is
            // reported as a fatal error with the entry's id instead of being read as true or
            // false.
            if (value.GetCode() != kTypeBool) {
                SetErrorCause("the condition of the item-mix catalogue's entry " + entry.id + " gives no bool");
                ThrowFatalError(kMapTurnFile, 1198, 0, "Internal Error", "内部で不正な処理を行いました");
            }
            open = value.GetBool();
        } else {
            open = share && share->itemMixIds.count(entry.id) != 0;
        }
        ids.push_back(entry.id);
        unlocked.push_back(open);
        if (total < INT32_MAX) ++total;
        if (open && unlockedCount < INT32_MAX) ++unlockedCount;
    }
}

// Pages count from 1, but panels count from 0 through the whole catalogue. With 12 entries a page
// and 20 in all, page 2 covers the indices 12 to 19: the end would be 24 and is cut to the list's
// size.
void MarkMixPanelsNew(CMapScene& scene, int32_t page) {
    const int64_t perPage = CMapListAccess::MixPerPage(scene);
    const std::vector<bool>& unlocked = CMapListAccess::MixUnlocked(scene);
    const CShareData* share = Share();
    // Worked out in 64 bits, since a page number times the page size can exceed 32 bits.
    const int64_t first = std::max<int64_t>(0, (int64_t{page} - 1) * perPage);
    const int64_t end = std::min<int64_t>(int64_t{page} * perPage, static_cast<int64_t>(unlocked.size()));
    for (int64_t i = first; i < end; ++i) {
        const auto index = static_cast<int32_t>(i);
        // The marks are stored by catalogue position, not by item id, so changing the order of the
        // gallery definitions moves existing marks to other entries.
        const bool fresh = unlocked[static_cast<size_t>(i)] && !(share && share->itemMixMarks.count(index));
        SendTo(scene, Formatted("ItemMixList/List/Panel", index) + "/Node/New", CCommand(fresh ? "Show" : "Hide"));
    }
}

// The order matters: the catalogue gives the total and the page size, these give the page count,
// and ShowMixPage checks its page against that count.
void StepMixCatalogue(CMapScene& scene) {
    g_mixPage = ScenePlay().player.itemMixPage;
    BuildMixCatalogue(scene);
    g_mixPageCount = MixPageCount(CMapListAccess::MixTotal(scene), CMapListAccess::MixPerPage(scene));
    // The remembered page can lie past the end, because PushMixPageButton remembers a page without
    // comparing it with the count. A remembered 5 with 3 pages opens page 1.
    if (g_mixPage < 1 || g_mixPage > g_mixPageCount) g_mixPage = 1;
    CCommand mode("Action_ModeItemMix");
    // Here "page" carries the number of pages; in Action_CreatePage_ItemMix the same name carries
    // the page to build.
    mode.AddIntParam("page", g_mixPageCount);
    mode.AddStringParam("kind", "");
    (void)scene.CallSceneFunctionNow(mode);
    ShowMixPage(scene, g_mixPage);
}

bool MixBaseEvent(CMapScene& scene, const CCommand& order) {
    const std::string& name = order.GetName();
    // This only passes a command on to a decor and leaves the mode alone, so it isn't put through
    // Defer as the mode changes below are.
    if (name == "MixRun_OK") {
        SendTo(scene, StringOf(order, "target"), CCommand("MixRun"));
        return true;
    }
    static const char* const kChanges[] = {"Exit", "MixItemSelect", "MixedRun", "ItemMixList"};
    // Unknown names are turned away before Defer, so an order meant for another handler is never
    // held back here.
    if (std::none_of(std::begin(kChanges), std::end(kChanges), [&](const char* known) { return name == known; })) {
        return false;
    }
    if (CMapListAccess::Defer(scene, order)) return true;
    if (name == "Exit") {
        // Undoes the ban on saving that StepMixStart set; an exit from mixing that skipped this
        // would leave the flag false.
        CMapListAccess::EventAllowSave(scene) = true;
        scene.ChangeModeByName(BackMode(scene), "Action_Mission_MixCancel");
    } else if (name == "MixItemSelect") {
        std::string id;
        int32_t slot = 0;
        GetParams(order, {ParamString("id", id), ParamInt("slot", slot), ParamEnd()});
        scene.ChangeMode(SlotCommand("Action_Mission_MixItemSelect", slot, id), kMapMixSelect);
    } else if (name == "MixedRun") {
        std::string first;
        std::string second;
        GetParams(order, {ParamString("id1", first), ParamString("id2", second), ParamEnd()});
        scene.ChangeMode(MixCommand("Action_Mission_MixConfirm", "ItemID1", first, "ItemID2", second), kMapMixConfirm);
    } else {
        scene.ChangeModeByName(kMapMixCatalogue, "Action_Mission_MixList");
    }
    return true;
}

bool MixSelectEvent(CMapScene& scene, const CCommand& order) {
    const std::string& name = order.GetName();
    // Both names return to the base with the slot and item the order carries, so the script tells
    // them apart by the item alone.
    if (name == "Exit" || name == "SelectItem") {
        if (CMapListAccess::Defer(scene, order)) return true;
        int32_t slot = 0;
        std::string item;
        GetParams(order, {ParamInt("slot", slot), ParamString("item", item), ParamEnd()});
        scene.ChangeMode(SlotCommand("Action_Mission_MixBaseReturn", slot, item), kMapMixBase);
        return true;
    }
    if (name == "SortItemMixList") {
        std::string kind;
        std::string target;
        GetParams(order, {ParamString("kind", kind), ParamString("target", target), ParamEnd()});
        // The choice is kept in the play data, so it survives trips between the base and the list
        // until StepMixStart resets it.
        SelectSortKind(SortState(kMixListSort), static_cast<uint16_t>(ItemSortKindFromName(kind)));
        SortItemPanel(scene, target, kMixListSort, EItemList::kMix);
        return true;
    }
    if (name == "CheckSortValid") {
        // Mixing never puts what the money buys first.
        SortState(kMixListSort).sortToggle = true;
        SortItemPanel(scene, StringOf(order, "target"), kMixListSort, EItemList::kMix);
        return true;
    }
    return false;
}

// The dialog works in two stages: "OK" only sends a command to a decor and keeps the mode, and the
// later "MixedRunning" order moves on to the running mix.
bool MixConfirmEvent(CMapScene& scene, const CCommand& order) {
    const std::string& name = order.GetName();
    if (name == "OK") {
        std::string target;
        std::string command;
        std::string first;
        std::string second;
        GetParams(order, {ParamString("target", target), ParamString("order", command), ParamString("id1", first),
                          ParamString("id2", second), ParamEnd()});
        // The command's name comes from the order's own "order" parameter, so the script decides
        // what the target receives.
        SendTo(scene, target, MixCommand(command.c_str(), "id1", first, "id2", second));
        return true;
    }
    if (name != "Cancel" && name != "MixedRunning") return false;
    if (CMapListAccess::Defer(scene, order)) return true;
    if (name == "Cancel") {
        std::string target;
        std::string command;
        GetParams(order, {ParamString("target", target), ParamString("order", command), ParamEnd()});
        SendTo(scene, target, CCommand(command));
        scene.ChangeMode(BaseReturn(), kMapMixBase);
    } else {
        std::string first;
        std::string second;
        GetParams(order, {ParamString("id1", first), ParamString("id2", second), ParamEnd()});
        scene.ChangeMode(MixCommand("Action_Mission_MixRunning", "ItemID1", first, "ItemID2", second), kMapMixRunning);
    }
    return true;
}

// Hands the mixed item and both ingredients on to the result screen. The item is renamed from
// "mixed" to "ItemID", but the ingredients keep "id1" and "id2" here.
bool MixRunningEvent(CMapScene& scene, const CCommand& order) {
    if (order.GetName() != "MixedResult") return false;
    if (CMapListAccess::Defer(scene, order)) return true;
    std::string mixed;
    std::string first;
    std::string second;
    GetParams(order, {ParamString("mixed", mixed), ParamString("id1", first), ParamString("id2", second), ParamEnd()});
    CCommand result("Action_Mission_MixResult");
    result.AddStringParam("ItemID", mixed);
    result.AddStringParam("id1", first);
    result.AddStringParam("id2", second);
    scene.ChangeMode(result, kMapMixResult);
    return true;
}

bool MixResultEvent(CMapScene& scene, const CCommand& order) {
    if (order.GetName() != "MixedRestart") return false;
    if (CMapListAccess::Defer(scene, order)) return true;
    scene.ChangeModeByName(kMapMixBase, "Action_Mission_MixBaseScene");
    return true;
}

bool MixCatalogueEvent(CMapScene& scene, const CCommand& order) {
    const std::string& name = order.GetName();
    if (name == "Exit") {
        if (CMapListAccess::Defer(scene, order)) return true;
        scene.ChangeMode(BaseReturn(), kMapMixBase);
        return true;
    }
    // Turning a page stays in the same mode, so it is done at once without Defer. An order without
    // a number gives -1 and leaves the shown page alone.
    if (name == "Page") {
        const int32_t number = IntOf(order, "number", -1);
        if (number != -1) ShowMixPage(scene, number);
        return true;
    }
    return false;
}

} // namespace

// Items match by name, not by id, so different ids that share a name can stand in for each other
// in a recipe.
bool IsSameItemName(CPlayData& play, const std::string& a, const std::string& b) {
    const CDefinitionDatabase& defs = *play.definitions;
    return defs.GetItem(a).name == defs.GetItem(b).name;
}

// With no item given, lists the owned items that fit any place of any recipe; with one given, only
// the owned partners that complete a recipe with it. An item that fits no recipe gives an empty
// list.
std::vector<std::string> MixIngredientRows(CPlayData& play, const std::string& item) {
    std::vector<std::string> rows;
    const auto add = [&rows](const std::string& id) {
        // A repeated id moves to the end, so rows are ordered by their last match: matches A, B, A
        // give B, A.
        rows.erase(std::remove(rows.begin(), rows.end(), id), rows.end());
        rows.push_back(id);
    };
    const std::set<std::string> owned = play.player.items;
    for (const auto& [mixed, recipe] : play.definitions->itemMixes) {
        // Either material may be the one already chosen, so each recipe is tried both ways; 1 - i
        // is the other place.
        for (int i = 0; i < 2; ++i) {
            const std::string& ingredient = recipe->materials[i];
            if (item.empty()) {
                for (const std::string& id : owned) {
                    if (IsSameItemName(play, id, ingredient)) add(id);
                }
                continue;
            }
            if (!IsSameItemName(play, item, ingredient)) continue;
            const std::string& partner = recipe->materials[1 - i];
            for (const std::string& id : owned) {
                // The chosen id can't be its own partner, though another owned id with the same
                // name can.
                if (id != item && IsSameItemName(play, id, partner)) add(id);
            }
        }
    }
    return rows;
}

int32_t MixPageCount(int32_t entries, int32_t perPage) {
    const int64_t per = std::max(perPage, 1);
    // Rounds up: 25 entries at 12 a page give (25 + 11) / 12 = 3 pages, and 24 give 2. No entries
    // still give one page.
    const int64_t pages = (std::max<int64_t>(entries, 0) + per - 1) / per;
    return static_cast<int32_t>(std::clamp<int64_t>(pages, 1, INT32_MAX));
}

// Overshooting lands on the first or last page however large the step is, not on a remainder: of 5
// pages, page 4 plus 3 gives 1, and page 1 minus 1 gives 5.
int32_t WrapMixPage(int32_t page, int32_t step, int32_t pageCount) {
    const int64_t next = int64_t{page} + step;
    if (next < 1) return pageCount;
    if (next > pageCount) return 1;
    return static_cast<int32_t>(next);
}

int32_t GetMixPage() { return g_mixPage; }
int32_t GetMixPageCount() { return g_mixPageCount; }

// The old panels go first, so a page outside the range leaves the list empty and the current page
// unchanged. A valid one is remembered, gets its button locked and is built by the script.
void ShowMixPage(CMapScene& scene, int32_t page) {
    TraceDecorCommand(scene, "ItemMixList/List/*", CCommand("Destroy"));
    scene.GetRoot().DestroyByPath("ItemMixList/List/*");
    if (page < 1 || page > g_mixPageCount) return;
    g_mixPage = page;
    RememberPage(page);
    // All page buttons are released before the shown page's is locked; the other way round, the
    // release would also reach the locked one.
    SendTo(scene, "ItemMixList/Page/*", CCommand("ButtonPressRelease"));
    SendTo(scene, Formatted("ItemMixList/Page/", page), CCommand("ButtonPressLock"));
    CCommand create("Action_CreatePage_ItemMix");
    create.AddIntParam("page", page);
    (void)scene.CallSceneFunctionNow(create);
    // Must follow the script's call, which builds the page's panels that the marks are sent to.
    MarkMixPanelsNew(scene, g_mixPage);
}

void TurnMixPage(CMapScene& scene, int32_t step) {
    const int32_t page = WrapMixPage(g_mixPage, step, g_mixPageCount);
    // A single page wraps to itself, so no button is pushed. The current page isn't changed here;
    // ShowMixPage does that.
    if (page != g_mixPage) PushMixPageButton(scene, page);
}

void PushMixPageButton(CMapScene& scene, int32_t page) {
    RememberPage(page);
    const std::string path = Formatted("ItemMixList/Page/", page);
    TraceDecorCommand(scene, path, CCommand("ButtonPush"));
    SendButtonPushByPath(scene, path);
}

// Dispatch goes by the current mode first, because the panels share order names: "Exit" leaves
// mixing from the base but returns to the base from the list or the catalogue.
bool HandleMapMixEvent(CMapScene& scene, const CCommand& order) {
    switch (scene.GetCurrentMode()) {
    case kMapMixBase: return MixBaseEvent(scene, order);
    case kMapMixSelect: return MixSelectEvent(scene, order);
    case kMapMixConfirm: return MixConfirmEvent(scene, order);
    case kMapMixRunning: return MixRunningEvent(scene, order);
    case kMapMixResult: return MixResultEvent(scene, order);
    case kMapMixCatalogue: return MixCatalogueEvent(scene, order);
    default: return false;
    }
}

void StepMixStart(CMapScene& scene) {
    CListSortState& state = SortState(kMixListSort);
    state.sortKind = 2;
    state.sortToggle = true;
    CMapListAccess::EventAllowSave(scene) = false;
    // When this returns true the base isn't opened in this step; saving is already off by then.
    if (scene.CheckEvents(203)) return;
    // BackMode reads this flag when the base is left, so it must be restored before the base
    // opens.
    CMapListAccess::MissionListSelect(scene) = CMapListAccess::SavedMissionListSelect(scene);
    scene.ChangeModeByName(kMapMixBase, "Action_Mission_MixBaseScene");
}

// False means that the mode has no step of its own here.
bool RunMapListStep(CMapScene& scene, int32_t mode) {
    switch (mode) {
    case kMapShopStart: StepShopStart(scene); return true;
    case kMapMixStart: StepMixStart(scene); return true;
    case kMapMixCatalogue: StepMixCatalogue(scene); return true;
    default: return false;
    }
}

namespace {

// Right-button presses of the shop and mixing panels press their exits.
struct CListExit {
    int32_t mode;
    const char* path;
};
// The running mix and its result have no row, since HandleMapListInput deals with their right
// button before it reads this table.
constexpr CListExit kListExits[] = {
    {kMapShopList, "ShopPlan/ItemList/Exit"}, {kMapShopDialog, "Dialog/Cancel"},
    {kMapMixBase, "MixBase/Base/Exit"},       {kMapMixSelect, "MixSelect/ItemList/Exit"},
    {kMapMixConfirm, "Dialog/Cancel"},        {kMapMixCatalogue, "ItemMixList/Exit"},
};

int32_t CatalogueInput(CMapScene& scene, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_MOUSEWHEEL: {
        // The wheel's turn is the signed upper half of wParam, 120 a notch; without the 16-bit
        // cast a backward turn would look like a large forward one. -240 gives -2 and still turns
        // one page, while -60 gives 0 and is left unhandled.
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / 120;
        if (notches == 0) return 0;
        // Turned toward the user: forward.
        TurnMixPage(scene, notches < 0 ? 1 : -1);
        return 1;
    }
    case WM_APP + 10:
    case WM_APP + 11: {
        // These two codes turn pages for both messages; the direct page choices below answer only
        // the first.
        if (wParam == 33 || wParam == 34) {
            TurnMixPage(scene, wParam == 33 ? -1 : 1);
            return 1;
        }
        if (message != WM_APP + 10) return 0;
        // Subtracting 48 gives the page: 49 is page 1 and 57 is page 9. The second range does the
        // same with 96, so 97 is page 1 too.
        if (wParam >= 49 && wParam <= 57) {
            PushMixPageButton(scene, static_cast<int32_t>(wParam) - 48);
            return 1;
        }
        if (wParam >= 97 && wParam <= 105) {
            PushMixPageButton(scene, static_cast<int32_t>(wParam) - 96);
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

} // namespace

// Returns 1 when the input was used and 0 when it wasn't. The running mix and its result come
// first because there a right click goes on instead of leaving.
int32_t HandleMapListInput(CMapScene& scene, UINT message, WPARAM wParam, LPARAM) {
    const int32_t mode = scene.GetCurrentMode();
    if (mode == kMapMixRunning || mode == kMapMixResult) {
        // Enter and Space go on as a click does (Escape comes here as the
        // right button).
        const bool decide = message == WM_KEY_PRESSED && (wParam == kVkEnter || wParam == kVkSpace);
        if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && !decide) return 0;
        (void)scene.CallSceneFunctionNowByName(mode == kMapMixRunning ? "Action_Mission_MixRunning_Skip"
                                                                      : "Action_Mission_MixResult_Click");
        return 1;
    }
    if (message == WM_RBUTTONDOWN) {
        for (const CListExit& exit : kListExits) {
            if (exit.mode != mode) continue;
            TraceDecorCommand(scene, exit.path, CCommand("ButtonPush"));
            // The exit's own button is pushed instead of changing the mode here, so leaving takes
            // the same path as a click on it.
            SendButtonPushByPath(scene, exit.path);
            return 1;
        }
        return 0;
    }
    return mode == kMapMixCatalogue ? CatalogueInput(scene, message, wParam) : 0;
}
