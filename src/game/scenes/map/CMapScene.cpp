/*
 * Runs the campaign map as a chain of modes: each mode has a step, which usually names a script
 * function and the mode that follows it. Enter sets up the play and picks the first mode: a
 * replay, a loaded position, the title after a battle, or the map's beginning. From there
 * EnterMode runs the steps one after another, orders from panels go through a row of handlers, and
 * results of called scenes come back in OnCalleeReturned. The state of the play itself is in the
 * shared user data, while the scene's members hold only what the current visit needs.
 */
#include "game/scenes/map/CMapScene.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/MapLists.h"
#include "game/scenes/map/MapModule.h"
#include "game/scenes/map/StandInBattle.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Made for each scene: a path keeps the full name it was first resolved to,
// and the data folder may change between scenes (tests, tools).

// The timings a map event may have been saved in.
bool IsMapEventTiming(int32_t timing) {
    // ResumeAfterLoad tests a saved timing with this before it loads the event. The ranges have
    // gaps: 204 passes, 205 and 103 do not.
    return timing == 100 || timing == 101 || timing == 102 || (timing >= 200 && timing <= 204) || timing == 300;
}

class CMapFactory : public CMapSceneFactory {
public:
    // Gives null when memory runs out instead of throwing.
    CStage* CreateMapScene(CStage&) override { return new (std::nothrow) CMapScene(); }
};

} // namespace

CMapScene::CMapScene() : CGameScene(CPath(kMapScript), CCommand("Main")) {}

// m_inStep and m_queuedStep are left out, as they belong to a step in progress in the other scene;
// Enter sets both anyway. m_currentEvent is copied as a pointer, so both scenes refer to the same
// event definition. A new member that must survive Clone has to be added here by hand.
CMapScene::CMapScene(const CMapScene& other) : CGameScene(other.GetPath(), other.GetCall()) {
    SetSystemResult(other.GetSystemResult());
    m_autoSavePending = other.m_autoSavePending;
    m_spotMenuMissions = other.m_spotMenuMissions;
    m_powerUnit = other.m_powerUnit;
    m_equipUnit = other.m_equipUnit;
    m_equipSlot = other.m_equipSlot;
    m_equipDirect = other.m_equipDirect;
    m_currentEvent = other.m_currentEvent;
    m_eventResumed = other.m_eventResumed;
    m_skipEventCheck = other.m_skipEventCheck;
    m_enemyEventPending = other.m_enemyEventPending;
    m_missionCleared = other.m_missionCleared;
    m_invasionTeamIndex = other.m_invasionTeamIndex;
    m_invadeTeam = other.m_invadeTeam;
    m_invadeFrom = other.m_invadeFrom;
    m_invadeTarget = other.m_invadeTarget;
    for (int i = 0; i < static_cast<int>(EList::kCount); ++i) m_rows[i] = other.m_rows[i];
    m_missionListSelect = other.m_missionListSelect;
    m_savedMissionListSelect = other.m_savedMissionListSelect;
    m_replayMode = other.m_replayMode;
    m_replayScripts = other.m_replayScripts;
    m_replayIndex = other.m_replayIndex;
    m_replayAdvName = other.m_replayAdvName;
    m_replayMemory = other.m_replayMemory;
    m_eventAllowSave = other.m_eventAllowSave;
    m_mixGalleryList = other.m_mixGalleryList;
    m_mixUnlocked = other.m_mixUnlocked;
    for (int i = 0; i < 3; ++i) m_mixValues[i] = other.m_mixValues[i];
    m_shopMoney = other.m_shopMoney;
    m_shopSells = other.m_shopSells;
    m_savedAdvData = other.m_savedAdvData;
}

CMapScene::~CMapScene() = default;

CStageBase* CMapScene::Clone() const { return new (std::nothrow) CMapScene(*this); }

// Has to be called before the scene is entered, since Enter reads m_replayMode to choose its way.
// Enter does not reset these fields.
void CMapScene::SetReplay(std::vector<CPath> scripts, const std::string& advName, bool memory) {
    m_replayMode = true;
    m_replayScripts = std::move(scripts);
    m_replayAdvName = advName;
    m_replayMemory = memory;
}

const CModuleMap* CMapScene::GetSceneModule() const { return &GetMapModule(); }

// Clears what an earlier visit left, prepares the play, enters the base and only then starts a
// mode. The replay settings are left alone because they were made before this call.
void CMapScene::Enter(CStageManager& manager) {
    RegisterMapModule();
    m_autoSavePending = false;
    m_spotMenuMissions.clear();
    m_equipUnit.clear();
    m_equipSlot = 0;
    m_currentEvent = nullptr;
    m_eventResumed = m_skipEventCheck = m_enemyEventPending = m_missionCleared = false;
    for (std::vector<std::string>& rows : m_rows) rows.clear();
    m_missionListSelect = false;
    m_inStep = false;
    m_queuedStep = 0;
    CUserData& user = SceneUser();
    // Resume point 0 means there is no saved position to return to, so the play is set up anew
    // here. A loaded play has 1 or 2 and must keep its data.
    if (user.current.play.resumePoint == 0) {
        CPlayData& play = user.current.play;
        // The hero was named just before the map (the new game's name
        // dialog): the new play keeps that name instead of the default one.
        const std::string named = play.player.name;
        play.NewGame(GetGameData().GetDefinitions(), GetGameData().GetCollection());
        if (!named.empty()) play.player.name = named;
        // Taken after the name is put back, so the snapshot has the player's name as well.
        user.snapshot.Assign(user.current);
    }
    CGameScene::Enter(manager);
    // A replay leaves here, so neither a resume point nor a finished battle can send it elsewhere.
    if (m_replayMode) {
        StartReplay();
        return;
    }
    CPlayData& play = user.current.play;
    if (play.resumePoint != 0) {
        ResumeAfterLoad();
    } else if (play.backFromBattle) {
        // Cleared before leaving, so the flag sends the play to the title just once.
        play.backFromBattle = false;
        GoTitle(*this);
    } else {
        ChangeModeByName(kMapBegin, "Action_Begin");
    }
}

void CMapScene::StartReplay() {
    (void)CallSceneFunctionNowByName("Action_TestEvent");
    // Must stand before front(), which needs at least one script.
    if (m_replayScripts.empty()) SceneFault(kMapSceneFile, 118);
    CUserData& user = SceneUser();
    const CStorySource source{&GetGameData().GetDefinitions(), &GetPersistentDeclarations()};
    // The replay runs on a reset campaign and not on the current play. The name is set after the
    // reset, which would otherwise wipe it.
    user.current.Reset(&user.share, &source);
    user.current.play.player.name = user.share.ReplayHeroName();
    m_replayIndex = 0;
    CEventStart start;
    start.script = m_replayScripts.front();
    start.entry = CCommand("Main");
    start.saveLock = true;
    start.memory = m_replayMemory;
    // With a name given, the story position is emptied except for that name, and the event starts
    // as a resumed one. Without a name the script starts at its entry "Main".
    if (!m_replayAdvName.empty()) {
        user.current.adv.Clear();
        user.current.adv.name = m_replayAdvName;
        start.resume = true;
    }
    StartEvent(start, *this);
}

// Point 1 returns to the strategy phase, point 2 into a running map event; any other value raises
// a fault. Enter calls this only when the point is not 0. No return follows the faults in case 2,
// so the code below them counts on SceneFault not coming back.
void CMapScene::ResumeAfterLoad() {
    CPlayData& play = SceneUser().current.play;
    switch (play.resumePoint) {
    case 1:
        play.ClearRunnableCache();
        ChangeModeByName(kStrategy, "Action_LoadStrategy");
        return;
    case 2: {
        const int32_t timing = play.runningEventTiming;
        // Timing and id are both checked before the definitions are asked, so a bad save is
        // reported with its own cause.
        if (!IsMapEventTiming(timing)) {
            SetErrorCause("the play was saved in a map event of timing " + std::to_string(timing) +
                          ", which the map does not run");
            SceneFault(kMapSceneFile, 2539);
        }
        if (play.runningEvent.empty()) {
            SetErrorCause("the play was saved in a map event without its id");
            SceneFault(kMapSceneFile, 2516);
        }
        // Set before the mode change, because the event's step may already run inside ChangeMode.
        m_eventResumed = true;
        m_currentEvent = &GetGameData().GetDefinitions().GetEvent(play.runningEvent);
        CCommand load("Action_LoadEvent");
        load.AddStringParam("timing", GetEventTimingName(timing));
        ChangeMode(load, kEventRun);
        return;
    }
    default:
        SetErrorCause("the play's resume point " + std::to_string(play.resumePoint) + " is none of 0, 1 and 2");
        SceneFault(kMapSceneFile, 2546);
    }
}

void CMapScene::UpdateFrame(uint32_t elapsedMs) {
    // The product is taken in 64 bits and capped, so a very long frame cannot wrap round to a
    // short one.
    if (IsSpeedUpHeld()) elapsedMs = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{elapsedMs} * kSpeedUp, UINT32_MAX));
    CGameScene::UpdateFrame(elapsedMs);
}

bool CMapScene::CanQuickSave() const {
    // Quick save needs a point that ResumeAfterLoad could return to. HasGameData is asked first
    // because GetGameData is used right after it.
    return HasGameData() && GetGameData().GetPlay().resumePoint != 0;
}

void CMapScene::EnterMode(int32_t mode) {
    // Entering a mode from inside a step (a transition without a function,
    // or one that returned at once) runs its step after that step returns.
    if (m_inStep) {
        // There is a single slot and 0 means empty: if a step asks for two modes, only the later
        // one runs.
        m_queuedStep = mode;
        return;
    }
    // The flag is cleared by a destructor, so it also goes down when a step throws. Otherwise
    // later modes would be queued and not run.
    m_inStep = true;
    struct CStepEnd {
        bool& flag;
        ~CStepEnd() { flag = false; }
    } end{m_inStep};
    // If kTurnBegin's function returns at once, kPlayerTurnBegin is queued during this call and
    // run by the loop below. A long chain of such modes therefore does not pile up on the stack.
    RunStep(mode);
    while (m_queuedStep != 0) RunStep(std::exchange(m_queuedStep, 0));
}

// In ChangeModeByName the first argument is the mode that follows once the named function is done.
// kEnemySetup, for one, runs Action_EnemySetupBegin and goes on to kEnemyAdvance, which leads to
// kEnemyEvents in the same way.
void CMapScene::RunStep(int32_t mode) {
    switch (mode) {
    case kMapBegin: StepMapBegin(); return;
    case kTurnBegin: ChangeModeByName(kPlayerTurnBegin, "Action_TurnBegin"); return;
    case kPlayerTurnBegin: StepPlayerTurnBegin(); return;
    case kNextTurn: StepNextTurn(); return;
    case kPlayerSetup: ChangeModeByName(kMissionCheck, "Action_PlayerSetupBegin"); return;
    case kMissionCheck: StepMissionCheck(); return;
    case kMissionEntry: StepMissionEntry(); return;
    case kMissionEntryEnd: StepMissionEntryEnd(); return;
    case kStrategy: StepStrategyPhase(); return;
    case kPlayerTurnEnd: StepPlayerTurnEnd(); return;
    case kEnemyTurnsBegin:
    case kNextEnemy: StepEnemyTurnBegin(); return;
    case kEnemySetup: ChangeModeByName(kEnemyAdvance, "Action_EnemySetupBegin"); return;
    case kEnemyAdvance: ChangeModeByName(kEnemyEvents, "Action_EnemyAdvanceBegin"); return;
    case kEnemyEvents: StepEnemyEvents(); return;
    case kEnemyInvasion: StepEnemyInvasion(); return;
    case kInvasionBattle: StartInvasionBattle(); return;
    case kMissionList: {
        // Coming to the mission list drops the earlier choice of spot, mission and units. This
        // mode starts no function or further mode; it waits for the panels' orders.
        m_missionListSelect = false;
        CPlayData& play = SceneUser().current.play;
        play.selectSpot.clear();
        play.selectMission.clear();
        play.selectMissionUnits.clear();
        return;
    }
    case kQuestPlan: StepQuestPlan(); return;
    case kMissionConfirm: StepMissionConfirm(); return;
    case kMissionRun: StepMissionRun(); return;
    case kMissionReportEnd: StepMissionReportEnd(); return;
    case kEventRun: StepEventRun(); return;
    case kEventEnd: StepEventEndAll(); return;
    case kGoTitle: GoTitle(*this); return;
    case kEndGame:
    case kSave:
    case kLoad:
    case kBackLog:
    case kConfig: EnterCalledMode(mode); return;
    // Modes not named above go to the list steps, whose answer is not used.
    default: (void)RunMapListStep(*this, mode); return;
    }
}

// The first handler that takes an order ends its way, so the order of these tests matters when two
// of them know the same name. In a replay AdvEnd is not caught by the first test and passes on to
// the others.
void CMapScene::ExecuteSystemOrder(const CCommand& order) {
    // The current mode's handler first, then the map's own requests, then
    // the base's.
    if (GetCurrentMode() == kEventRun && order.GetName() == "AdvEnd" && !m_replayMode) {
        TraceRequest(*this, order);
        FinishEvent();
        return;
    }
    if (HandlePanelEvent(order) || HandleMissionEvent(order)) return;
    if (HandleMapShopEvent(*this, order) || HandleMapMixEvent(*this, order)) return;
    if (HandleRequest(order)) return;
    // The list panels' own sort and scroll events.
    if (HandleMapListRequest(*this, order)) return;
    CGameScene::ExecuteSystemOrder(order);
}

// Results that leave the map come first and end the matter. After that the story position is put
// back, then the event layer is told, and last the current mode goes on, so both see the restored
// position.
void CMapScene::OnCalleeReturned(CStageBase* returned, const std::string& result) {
    CModeStage::OnCalleeReturned(returned, result);
    if (result == "GoTitle") {
        GoTitle(*this);
        return;
    }
    if (result == "Load") {
        (void)EnterMapScene(*this);
        return;
    }
    // A battle leaves the story position as it was when it began.
    if (returned && returned->GetStageKind() == 23) {
        if (const auto* scene = dynamic_cast<const CGameSceneLink*>(returned); scene && scene->GetSceneKind() == 2) {
            // Cleared before the saved position is assigned, so the battle's own story data does
            // not stay behind.
            SceneUser().current.adv.Clear();
            SceneUser().current.adv.Assign(m_savedAdvData);
        }
    }
    if (CEventLayer* layer = GetEventLayer()) layer->OnChildResult(returned, result);
    switch (GetCurrentMode()) {
    case kInvasionBattle: EndEnemyInvasion(); return;
    case kMissionRun: OnMissionChildResult(returned); return;
    case kEventRun:
        // An adventure scene called from the event ends it.
        if (returned && returned->GetStageKind() == 23) {
            if (const auto* scene = dynamic_cast<const CGameSceneLink*>(returned); scene && scene->GetSceneKind() == 3) {
                FinishEvent();
            }
        }
        return;
    case kSave: PopModeByName("Action_System_SaveEnd"); return;
    // Reached when the load screen closes without a load, since the result "Load" has already
    // returned above.
    case kLoad: PopModeByName("Action_System_LoadEnd"); return;
    case kBackLog: PopModeByName("Action_System_BackLogEnd"); return;
    case kConfig: PopModeByName("Action_System_ConfigEnd"); return;
    default: return;
    }
}

void InstallMapScene() {
    // Static because only its address is handed over and it has to outlive this call.
    static CMapFactory factory;
    SetMapSceneFactory(&factory);
    InstallStandInBattleIfNone();
}
