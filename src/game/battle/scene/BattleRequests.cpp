// The requests only the battle scene answers: effects, the field's panels,
// the stand-by list, ranges, attribute hints, bonuses, the retry and the
// thread wait.
#include "game/battle/scene/CBattleScene.h"

#include "decor/CDecor.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/UserData.h"
#include "game/scenes/SceneTrace.h"

#include <set>

namespace {
// The requests the battle consumes; the others go on to the base, which
// names them in the trace itself.
bool IsConsumed(const std::string& name) {
    // This list decides only what ExecuteSystemOrder traces; HandleRequest decides what is
    // handled. A new request that HandleRequest answers with true needs its name here too, or it
    // leaves no trace. RetryData and BreakBattleShotSkip are absent because they go on to the
    // base.
    static const std::set<std::string> kNames = {
        "ExecuteBattle", "BattleEffect", "HealingSelf", "CreateField", "InitPieceList", "InitAllPieceList",
        "CreateSelectRange", "DeleteSelectRange", "CreateEffectRange", "DeleteEffectRange", "CreateAbilityRange",
        "DeleteAbilityRange", "CreateAttributeInfo", "DeleteAttributeInfo", "WinBonus", "GreatBonus", "MedalBonus",
        "ThreadWait"};
    return kNames.count(name) != 0;
}

// The mode events whose answer the script reads back at once, and the
// requests that are no mode events at all.
bool IsAnsweredAtOnce(const std::string& name) {
    // The list holds the events that may wait, and the test is inverted: a name not found here
    // counts as answered at once. MenuUndo may be deferred, while CreateField and any unknown name
    // may not.
    static const std::set<std::string> kModeEvents = {
        "SelectCommand", "MenuInfo", "MenuRetry", "MenuEscape", "MenuUndo", "MenuSystem", "CommandCancel", "System",
        "PieceSelectDown", "PieceSelectUp", "SortPieceList", "CheckSortValid", "ListMoved", "Exit", "Remove",
        "MenuStart", "LoseRetry", "LoseEscape", "LoseUndo", "LoseLoad", "LoseGoTitle", "AdvEnd", "Yes", "No",
        "Cancel", "Save", "Load", "BackLog", "Config", "GoTitle", "EndGame"};
    return kModeEvents.count(name) == 0;
}

std::string Target(const CCommand& request) {
    std::string target;
    GetParams(request, {ParamString("target", target), ParamEnd()});
    return target;
}
} // namespace

// Sends one command per cell, in one of two forms. With enemiesOf set, only cells holding a piece
// of the side opposite to player get one, carrying the attribute; otherwise each visible cell gets
// one with its panel id, and player and attribute are unused.
void CBattleScene::SendCellCommands(const std::string& target, const std::string& name, bool enemiesOf, bool player,
                                    const std::string& attribute) {
    for (int32_t y = 0; y < kFieldRows; ++y) {
        for (int32_t x = 0; x < kVisibleColumns; ++x) {
            // Built anew for each cell, so parameters of the previous cell do not pile up.
            CCommand command(name);
            if (enemiesOf) {
                const CBattlePiece* piece = m_battle.GetPieceAt(x, y);
                if (!piece || piece->side == player) continue;
                command.AddStringParam("attribute", attribute);
            } else {
                // Mind the order: the panel is asked for by row and column, the piece above by
                // column and row.
                command.AddStringParam("id", m_battle.GetFieldPanelId(y, x));
            }
            command.AddIntParam("x", x);
            command.AddIntParam("y", y);
            SendToPath(target, command);
        }
    }
}

void CBattleScene::ExecuteSystemOrder(const CCommand& order) {
    // The current mode's handler first. A change of mode the script asked
    // for waits for the end of the frame's update, so the script that sent
    // it is not stopped under its own feet; what the script reads back
    // ("result") is answered at once.
    if (!IsAnsweredAtOnce(order.GetName()) && GetCurrentMode() > 100 && DeferDuringUpdate(order)) return;
    // An order the mode takes ends here, so neither HandleRequest nor the base sees it.
    if (HandleModeEvent(order)) {
        TraceScene(TraceSceneName(*this) + " event " + order.ToText());
        return;
    }
    // Traced before it is handled, so the request stands in the trace ahead of whatever it causes,
    // even when it ends in a fault as ExecuteBattle does.
    if (IsConsumed(order.GetName())) TraceRequest(*this, order);
    if (HandleRequest(order)) return;
    CGameScene::ExecuteSystemOrder(order);
}

// True ends the order here; false passes it to the base scene, even where a branch has already
// done work of its own.
bool CBattleScene::HandleRequest(const CCommand& request) {
    const std::string& name = request.GetName();
    if (name == "ExecuteBattle") BattleFault(kBattleSceneSource, 1735, "a battle cannot start another battle");
    if (name == "BreakBattleShotSkip") return false;
    if (name == "BattleEffect" || name == "HealingSelf") {
        CCommand effect;
        GetParams(request, {ParamCommand("effect", effect), ParamEnd()});
        if (name == "BattleEffect") ApplyBattleEffect(effect);
        else ApplySelfHealing(effect);
        return true;
    }
    if (name == "CreateField") {
        SendCellCommands(Target(request), "AddPanel", false, false, {});
        return true;
    }
    if (name == "InitPieceList" || name == "InitAllPieceList") {
        if (name == "InitPieceList") InitPieceList(Target(request));
        else InitAllPieceList(Target(request));
        return true;
    }
    // Both ranges share one reading of the parameters, but sample is used only by the select
    // range.
    if (name == "CreateSelectRange" || name == "CreateEffectRange") {
        std::string target, tech;
        int32_t x = 0, y = 0;
        bool player = false, sample = false;
        GetParams(request, {ParamString("target", target), ParamString("tech", tech), ParamInt("x", x), ParamInt("y", y),
                            ParamBool("player", player), ParamBool("sample", sample), ParamEnd()});
        if (name == "CreateSelectRange") CreateSelectRange(target, tech, x, y, player, sample);
        else CreateEffectRange(target, tech, x, y, player);
        return true;
    }
    if (name == "DeleteSelectRange") {
        std::string target;
        bool sample = false;
        GetParams(request, {ParamString("target", target), ParamBool("sample", sample), ParamEnd()});
        CCommand command("OnBattleSystem_DeleteSelectRange");
        command.AddBoolParam("sample", sample);
        SendToPath(target, command);
        return true;
    }
    if (name == "DeleteEffectRange" || name == "DeleteAbilityRange") {
        const std::string target = Target(request);
        // This branch sends the command as text straight through the root, so it writes its own
        // trace line first. Both build the name from the request: DeleteAbilityRange becomes
        // OnBattleSystem_DeleteAbilityRange.
        TraceDecorCommand(*this, target, CCommand("OnBattleSystem_" + name));
        GetRoot().SendCommandTextByPath(target, "OnBattleSystem_" + name);
        return true;
    }
    if (name == "CreateAbilityRange") {
        std::string target, ability;
        int32_t x = 0, y = 0;
        bool player = false;
        GetParams(request, {ParamString("target", target), ParamString("ability", ability), ParamInt("x", x),
                            ParamInt("y", y), ParamBool("player", player), ParamEnd()});
        CreateAbilityRange(target, ability, x, y, player);
        return true;
    }
    if (name == "CreateAttributeInfo") {
        std::string target, attribute;
        bool player = false;
        GetParams(request, {ParamString("target", target), ParamString("attribute", attribute),
                            ParamBool("player", player), ParamEnd()});
        // The request's player flag names the side whose foes are marked: with true, the pieces
        // whose side is false get the command.
        SendCellCommands(target, "OnBattleSystem_CreateAttributeInfo", true, player, attribute);
        return true;
    }
    if (name == "DeleteAttributeInfo") {
        SendToPath(Target(request), CCommand("OnBattleSystem_DeleteAttributeInfo"));
        return true;
    }
    if (name == "WinBonus" || name == "GreatBonus" || name == "MedalBonus") {
        // WinBonus and GreatBonus use this 10 as it stands; only MedalBonus reads num from the
        // request.
        int32_t num = 10;
        if (name == "MedalBonus") GetParams(request, {ParamInt("num", num), ParamEnd()});
        // WinBonus passes false for all three flags, GreatBonus true for the first only, and
        // MedalBonus true for all.
        GiveBonus(num, name != "WinBonus", name == "MedalBonus", name == "MedalBonus");
        return true;
    }
    if (name == "RetryData") {
        CUserData* user = GetGameData().FindUserData();
        // The saved data has to be back in place before SetupBattle, so that the battle is set up
        // from it. Without user data or a retry copy the setup still runs, on the data as it is.
        // The false below lets the base answer the request as well.
        if (user && m_retry) user->current.Assign(*m_retry);
        SetupBattle();
        return false;
    }
    if (name == "ThreadWait") {
        bool wait = false;
        GetParams(request, {ParamBool("wait", wait), ParamEnd()});
        // A request with wait false, or with none given, is consumed without a change of mode.
        if (wait) ChangeModeNow(kWaitMode);
        return true;
    }
    return false;
}
