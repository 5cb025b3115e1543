// The campaign turn: the player's turn up to and out of the strategy phase,
// the missions coming up, the enemy countries' turns, the map's events and
// the autosave.
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/CMapScene.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"

#include <limits>

namespace {

CDefinitionDatabase& Definitions() { return GetGameData().GetDefinitions(); }

} // namespace

void CMapScene::ChangeWithEvent(int32_t mode, const char* function, const std::string& event, int32_t timing) {
    CCommand transition(function);
    transition.AddStringParam("event", event);
    transition.AddStringParam("timing", GetEventTimingName(timing));
    ForceChangeMode(transition, mode);
}

void CMapScene::TakeCheckpoint() { SceneUser().current.TakeCheckpoint(); }

void CMapScene::StepMapBegin() {
    if (!CheckEvents(100)) ChangeModeByName(kTurnBegin, "Action_MapBegin");
}

void CMapScene::StepPlayerTurnBegin() {
    CPlayData& play = ScenePlay();
    play.ClearRunnableCache();
    play.BeginPlayerTurn();
    ChangeModeByName(kPlayerSetup, "Action_PlayerTurnBegin");
}

void CMapScene::StepNextTurn() {
    CPlayData& play = ScenePlay();
    // The last turn number stays the last.
    if (play.turn < std::numeric_limits<int32_t>::max()) ++play.turn;
    play.countryTurn = 0;
    ChangeModeByName(kPlayerTurnBegin, "Action_TurnBegin");
}

void CMapScene::StepMissionCheck() {
    if (!CheckEvents(101)) ChangeModeByName(kMissionEntry, "Action_PlayerMissionCheckBegin");
}

void CMapScene::StepMissionEntry() {
    CPlayData& play = ScenePlay();
    CScriptEnvironment environment(this, this);
    // The mission table is in id order: the first new valid one comes up.
    for (const auto& [id, mission] : Definitions().missions) {
        if (play.IsMissionEntry(id) || !play.IsMissionValid(id, environment)) continue;
        m_skipEventCheck = false;
        play.SetMissionEntry(id);
        play.SetSelectMission(id);
        play.selectMissionUnits.clear();
        CCommand entry("Action_PlayerMissionEntryBegin");
        entry.AddStringParam("id", id);
        ForceChangeMode(entry, kMissionEntryEnd);
        return;
    }
    play.selectMission.clear();
    play.selectMissionUnits.clear();
    if (CheckEvents(200)) return;
    m_autoSavePending = true;
    play.ClearRunnableCache();
    ChangeModeByName(kStrategy, "Action_PlayerStrategyBegin");
}

void CMapScene::StepMissionEntryEnd() {
    if (CheckEvents(200)) return;
    CPlayData& play = ScenePlay();
    const std::string mission = play.selectMission;
    play.selectMission.clear();
    play.selectMissionUnits.clear();
    CCommand end("Action_PlayerMissionEntryEnd");
    end.AddStringParam("id", mission);
    ChangeMode(end, kMissionEntry);
}

void CMapScene::StepStrategyPhase() {
    ScenePlay().resumePoint = 1;
    TakeCheckpoint();
    AutoSave();
}

void CMapScene::AutoSave() {
    if (!m_autoSavePending) return;
    m_autoSavePending = false;
    CUserData& user = SceneUser();
    if (!user.config.IsAutoSave) return;
    MakeThumbnail(GetRoot(), user.current.thumbnail, kThumbnailWidth, kThumbnailHeight);
    // The user files go with the save, as after a quick save: a run killed
    // later still finds the share data, the read marks and the settings the
    // play had reached here.
    const CRotationContext context{&user.current, &user.snapshot, &user.share, [] {
                                       if (HasGameData()) {
                                           if (CUserData* data = GetGameData().FindUserData()) (void)SaveUserData(*data);
                                       }
                                   }};
    TraceScene(TraceSceneName(*this) + " autosave");
    // A failure has shown its "Save Error" box; the turn goes on.
    (void)RotateAndSavePlay("ZELAuto%04d.dat", kRotationGenerations, 1, true, context);
}

void CMapScene::StepPlayerTurnEnd() {
    ScenePlay().resumePoint = 0;
    if (!CheckEvents(102)) ChangeModeByName(kEnemyTurnsBegin, "Action_PlayerTurnEnd");
}

void CMapScene::StepEnemyTurnBegin() {
    CPlayData& play = ScenePlay();
    const std::vector<std::string>& order = Definitions().countryOrder;
    for (;;) {
        if (play.countryTurn == 0) {
            // A turn without an action point spent counts as an idle one.
            if (play.player.actionPointNow == play.player.actionPointMax) {
                play.minLazyCount = play.minLazyCount < std::numeric_limits<int32_t>::max() ? play.minLazyCount + 1
                                                                                            : play.minLazyCount;
                play.lazyCount = play.lazyCount < std::numeric_limits<int32_t>::max() ? play.lazyCount + 1
                                                                                      : play.lazyCount;
                play.continueActionCount = 0;
            } else {
                play.minLazyCount = 0;
                play.lazyCount = 0;
            }
        }
        // A position outside the list ends the round as the last one does.
        if (play.countryTurn < 0 || static_cast<size_t>(play.countryTurn) >= order.size()) {
            play.countryTurn = static_cast<int32_t>(order.size());
            ChangeModeByName(kNextTurn, "Action_TurnEnd");
            return;
        }
        ++play.countryTurn;
        if (static_cast<size_t>(play.countryTurn) >= order.size()) {
            ChangeModeByName(kNextTurn, "Action_TurnEnd");
            return;
        }
        const std::string& country = order[static_cast<size_t>(play.countryTurn)];
        if (play.IsPlayerCountry(country)) continue;
        play.BeginCountryTurn();
        m_enemyEventPending = false;
        if (!play.GetCountryState(country).active) {
            // A fallen country takes a turn only for its own event.
            const CEventDefinition* event = nullptr;
            if (m_skipEventCheck) {
                m_skipEventCheck = false;
            } else {
                event = FindDueEvent(country, *this, 300, false, false);
            }
            if (event) {
                play.runningEventTiming = 300;
                play.runningEvent = event->id;
                m_currentEvent = event;
            }
            m_enemyEventPending = event != nullptr;
            if (!event) continue;
        }
        CCommand begin("Action_EnemyTurnBegin");
        begin.AddStringParam("id", country);
        ChangeMode(begin, kEnemySetup);
        return;
    }
}

void CMapScene::StepEnemyEvents() {
    if (m_enemyEventPending) {
        m_enemyEventPending = false;
        ChangeWithEvent(kEventRun, "Action_EventBegin", m_currentEvent->id, 300);
        return;
    }
    if (CheckEvents(300)) return;
    m_invasionTeamIndex = 0;
    ChangeModeNow(kEnemyInvasion);
}

bool CMapScene::CheckEvents(int32_t timing) {
    if (m_skipEventCheck) {
        m_skipEventCheck = false;
        return false;
    }
    CPlayData& play = ScenePlay();
    bool ended = false;
    bool criticalOnly = false;
    if (!play.runningEvent.empty()) {
        // An event has just ended: only a critical one may be followed at
        // once, by another critical one, in the same layer.
        const std::string endedId = play.runningEvent;
        play.runningEventTiming = 0;
        play.runningEvent.clear();
        ended = true;
        if (!Definitions().GetEvent(endedId).critical) {
            EndEvent(*this);
            return false;
        }
        criticalOnly = true;
    }
    std::string key;
    if (timing >= 200 && timing <= 204) key = play.selectMission;
    else if (timing == 300) key = play.GetNowCountryId();
    else if (timing < 100 || timing > 102) {
        SetErrorCause("the map looked for events of timing " + std::to_string(timing));
        SceneFault(kMapTurnFile, 3287);
    }
    m_currentEvent = FindDueEvent(key, *this, timing, timing == 200, criticalOnly);
    if (!m_currentEvent) {
        if (ended) EndEvent(*this);
        return false;
    }
    play.runningEventTiming = timing;
    play.runningEvent = m_currentEvent->id;
    ChangeWithEvent(kEventRun, "Action_EventBegin", m_currentEvent->id, timing);
    return true;
}

void CMapScene::StepEventRun() {
    ScenePlay().resumePoint = 2;
    TakeCheckpoint();
    const bool resume = m_eventResumed;
    m_eventResumed = false;
    if (m_currentEvent && !m_currentEvent->script.IsEmpty()) {
        StartEvent(*m_currentEvent, *this, resume, m_eventAllowSave);
        return;
    }
    FinishEvent();
}

void CMapScene::FinishEvent() {
    CPlayData& play = ScenePlay();
    const std::string id = play.runningEvent;
    const CEventDefinition& event = Definitions().GetEvent(id);
    play.SetEventClear(id);
    if (!event.operate.empty()) {
        CScriptEnvironment environment(this, this);
        for (const CExpression& expression : event.operate) (void)EvaluateExpression(environment, expression);
    }
    ChangeWithEvent(kEventEnd, "Action_EventEnd", id, event.timing);
}

void CMapScene::StepEventEndAll() {
    CPlayData& play = ScenePlay();
    const int32_t timing = play.runningEventTiming;
    if (CheckEvents(timing)) return;
    // A mission's events run inside the player's strategy phase, and the
    // play goes back to it: a save made there (the mission list left open
    // after a shop's first visit, a report) loads in the strategy phase.
    // With no resume point the load began the play again from its opening.
    play.resumePoint = timing >= 200 && timing <= 204 ? 1 : 0;
    int32_t next = 0;
    switch (timing) {
    case 100: next = kMapBegin; break;
    case 101: next = kMissionCheck; break;
    case 102: next = kPlayerTurnEnd; break;
    case 200: next = play.selectMission.empty() ? kMissionEntry : kMissionEntryEnd; break;
    case 201: next = kMissionConfirm; break;
    case 202: next = kQuestPlan; break;
    case 203: next = kMissionRun; break;
    case 204: next = kMissionReportEnd; break;
    case 300: next = kEnemyEvents; break;
    default:
        SetErrorCause("a map event of timing " + std::to_string(timing) + " ended");
        SceneFault(kMapTurnFile, 3368);
    }
    m_skipEventCheck = true;
    // The next step may be the mode the event ran from: entered again.
    ForceChangeModeByName(next, "Action_EventEndAll");
}
