// What the map script asks of its scene beyond the panels' events: battles
// from battle sets, movies and script scenes over the map, the quest plan's
// units, the end of the game, the steps of a replay, and the list panels'
// rows (answered by the lists).
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/BattleEntry.h"
#include "game/scenes/BattleSetFill.h"
#include "game/scenes/CMovieScene.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/CMapScene.h"
#include "game/scenes/map/MapLists.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CScriptEnvironment.h"

#include <algorithm>
#include <new>

namespace {

[[noreturn]] void RequestFault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kMapTurnFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}


// The requests the list panels answer: their rows, their order and the map's
// spot decors.
bool IsListRequestName(const std::string& name) {
    static const char* const kNames[] = {
        "InitSpotMenu",    "CreateSpotMenu",    "InitUnitList",  "CreateUnitList",  "InitItemList",
        "CreateItemList",  "InitShopList",      "InitShopListSell", "CreateShopList", "InitItemMixList",
        "CreateItemMixList", "ListMoved",       "InitCityList",  "CreateCityList",  "InitMissionList",
        "CreateMissionList", "CreateMap"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* known) { return name == known; });
}

} // namespace

BattleUnitFlags MapBattleFlags(const CPlayData& play, const CDefinitionDatabase& definitions) {
    // Outside a mission every unit of the player's may fight and none tires.
    if (play.selectMission.empty()) return {true, false};
    const int32_t timing = play.runningEventTiming;
    if ((timing >= 100 && timing <= 102) || (timing >= 200 && timing <= 202) || timing == 204 || timing == 300) {
        return {true, false};
    }
    if (timing != 203) {
        RequestFault(236, "a battle was started in a map event of timing " + std::to_string(timing) +
                              " while the mission " + play.selectMission + " was selected");
    }
    // A mission's own battle: a quest fights with the units it planned.
    const int32_t form = definitions.GetMission(play.selectMission).type;
    if (form == kMissionQuest) return {false, false};
    if (form >= kMissionInvade && form <= kMissionEvent) return {true, true};
    RequestFault(263, "the mission " + play.selectMission + " of form " + std::to_string(form) +
                          " fights a battle in its main event; only quests, invasions and event missions do");
}

bool CMapScene::HandleRequest(const CCommand& order) {
    const std::string& name = order.GetName();
    if (name == "ExecuteBattle") {
        TraceRequest(*this, order);
        std::string id;
        GetParams(order, {ParamString("id", id), ParamEnd()});
        ExecuteMapBattle(id);
        return true;
    }
    if (name == "ExecuteMovie") {
        // The base builds the movie stage; the first frame over it is one
        // fixed step.
        SetStageSwitched();
        return false;
    }
    if (name == "ExecuteScript") {
        TraceRequest(*this, order);
        std::string script;
        CCommand call("Main");
        bool skip = false;
        GetParams(order, {ParamString("script", script), ParamCommand("call", call), ParamBool("skip", skip),
                          ParamEnd()});
        auto* scene = new (std::nothrow) CMovieScene(call, CPath(script));
        if (!scene) return true;
        scene->skipAllowed = skip;
        scene->speedUpAllowed = true;
        SetStageSwitched();
        PushScene(scene);
        return true;
    }
    if (name == "SelectMissionUnit") {
        TraceRequest(*this, order);
        std::string unit;
        GetParams(order, {ParamString("id", unit), ParamEnd()});
        CPlayData& play = GetGameData().GetPlay();
        // The same unit chosen again leaves the plan.
        if (std::find(play.selectMissionUnits.begin(), play.selectMissionUnits.end(), unit) !=
            play.selectMissionUnits.end()) {
            play.RemoveMissionMember(unit);
        } else {
            play.AddMissionMember(unit);
        }
        return true;
    }
    if (name == "GameOver") {
        TraceRequest(*this, order);
        if (m_replayMode) EndReplay();
        else GoTitle(*this);
        return true;
    }
    if (name == "AdvEnd") {
        if (!m_replayMode) return false;
        TraceRequest(*this, order);
        NextReplayScript();
        return true;
    }
    if (IsListRequestName(name)) return HandleListRequest(order);
    return false;
}

void CMapScene::NextReplayScript() {
    CUserData& user = SceneUser();
    user.current.ClearAdvData();
    if (m_replayIndex < INT32_MAX) ++m_replayIndex;
    if (m_replayIndex < 0 || static_cast<size_t>(m_replayIndex) >= m_replayScripts.size()) {
        EndReplay();
        return;
    }
    CEventStart next;
    next.script = m_replayScripts[static_cast<size_t>(m_replayIndex)];
    next.entry = CCommand("Main");
    next.saveLock = true;
    next.memory = m_replayMemory;
    StartEvent(next, *this);
}

void CMapScene::EndReplay() {
    (void)ReturnToCaller("");
}

void CMapScene::ExecuteMapBattle(const std::string& id) {
    SetStageSwitched();
    CGameDataContext& data = GetGameData();
    CPlayData& play = data.GetPlay();
    CBattleSceneFactory* factory = GetBattleSceneFactory();
    std::unique_ptr<CBattleEntry> battle = factory ? factory->CreateBattleScene() : nullptr;
    if (!battle) {
        // No battle can be fought: it counts as won.
        TraceScene(TraceSceneName(*this) + ": no battle scene for " + id);
        CPlayData::ResetBattleResult(play.battleResult);
        play.battleResult.end = 1;
        return;
    }
    battle->SetOldScreen(CaptureScreen());
    CScriptEnvironment environment(this, this);
    FillBattleFromSet(*battle, id, environment);
    const BattleUnitFlags flags = MapBattleFlags(play, data.GetDefinitions());
    BattleSetup& setup = battle->GetSetup();
    setup.freeTeam = flags.freeTeam;
    setup.unitsBusy = flags.unitsBusy;
    PushBattle(std::move(battle));
}

void CMapScene::PushBattle(std::unique_ptr<CBattleEntry> battle) {
    m_savedAdvData = SceneUser().current.adv;
    CStage& stage = battle->GetStage();
    // The manager owns the scene once it is pushed.
    (void)battle.release();
    PushScene(&stage);
}

bool CMapScene::HandleListRequest(const CCommand& order) { return HandleMapListRequest(*this, order); }
