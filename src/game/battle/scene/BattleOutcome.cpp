// What decides and closes a battle: the story events of the battle's
// timings, the end test with the victory terms, the report and the result
// with the lose menu, retry, escape, stop, undo and the return to the caller.
#include "game/battle/scene/CBattleScene.h"
#include "game/battle/scene/BattleTerms.h"

#include "core/ErrorCause.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "script/runtime/CExprNode.h"

namespace {

[[noreturn]] void OutcomeFault(int line, const std::string& cause) { BattleFault(kBattleModeSource, line, cause); }

constexpr int32_t kFirstTiming = 1000, kLastTiming = 1006;

// The step each battle timing resumes after its event.
int32_t ResumedMode(int32_t timing) {
    switch (timing) {
    case 1000: return CBattleScene::kModeSetupBegin;
    case 1001: return CBattleScene::kModeSetupForm;
    case 1002: return CBattleScene::kModeTurnBegin;
    case 1003: return CBattleScene::kModeReport;
    case 1004: return CBattleScene::kModeActing;
    case 1005: return CBattleScene::kModeNextTurn;
    case 1006: return CBattleScene::kModeResult;
    default: return 0;
    }
}

std::string TermString(const CCommand& terms, const char* name) {
    std::string value;
    GetParams(terms, {ParamString(name, value), ParamEnd()});
    return value;
}

int32_t TermInt(const CCommand& terms, const char* name, int32_t fallback) {
    int32_t value = fallback;
    GetParams(terms, {ParamInt(name, value), ParamEnd()});
    return value;
}

} // namespace

// ---- events

bool CBattleScene::StartTimingEvent(int32_t timing) {
    if (m_skipEventCheck) {
        m_skipEventCheck = false;
        return false;
    }
    bool ended = false;
    bool criticalOnly = false;
    if (!m_eventId.empty()) {
        const std::string endedId = m_eventId;
        m_eventTiming = 0;
        m_eventId.clear();
        m_eventRecord = nullptr;
        ended = true;
        const auto& events = GetGameData().GetDefinitions().events;
        const auto found = events.find(endedId);
        if (found == events.end() || !found->second || !found->second->critical) {
            EndEvent(*this);
            return false;
        }
        criticalOnly = true;
    }
    if (timing < kFirstTiming || timing > kLastTiming) {
        OutcomeFault(3824, "a battle event was looked for at timing " + std::to_string(timing));
    }
    const CEventDefinition* event = FindDueEvent(m_setup.battleSet, *this, timing, false, criticalOnly);
    if (!event) {
        if (ended) EndEvent(*this);
        return false;
    }
    m_eventRecord = event;
    m_eventTiming = timing;
    m_eventId = event->id;
    CCommand transition("Action_EventBegin");
    transition.AddStringParam("event", event->id);
    transition.AddStringParam("timing", GetEventTimingName(timing));
    TraceScene(TraceSceneName(*this) + " event " + event->id + " at " + GetEventTimingName(timing));
    ChangeMode(transition, kModeEvent);
    return true;
}

void CBattleScene::StepEvent() {
    m_speedUp = false;
    m_effectiveSpeed = 1.0;
    if (m_eventRecord && !m_eventRecord->script.IsEmpty()) StartEvent(*m_eventRecord, *this, false, false);
    else FinishEvent();
}

void CBattleScene::FinishEvent() {
    const auto& events = GetGameData().GetDefinitions().events;
    const auto found = events.find(m_eventId);
    if (found == events.end() || !found->second) {
        OutcomeFault(3850, "the running battle event " + m_eventId + " is not defined");
    }
    const CEventDefinition& event = *found->second;
    GetGameData().GetPlay().SetEventClear(event.id);
    for (const CExpression& expression : event.operate) (void)EvaluateInScene(expression);
    CCommand transition("Action_EventEnd");
    transition.AddStringParam("event", event.id);
    transition.AddStringParam("timing", GetEventTimingName(event.timing));
    ChangeMode(transition, kModeEventEnd);
}

void CBattleScene::StepEventEnd() {
    if (m_reservedResult != 0) {
        const int32_t result = m_reservedResult;
        m_reservedResult = 0;
        if (result < 1 || result > 4) OutcomeFault(3872, "a reserved battle result " + std::to_string(result));
        // An event reserved the end: its layer closes with it.
        m_eventId.clear();
        m_eventRecord = nullptr;
        m_eventTiming = 0;
        EndEvent(*this);
        m_battle.RecordResult(result);
        if (result == 3) ChangeModeByName(kModeEscape, "Action_Escape");
        else ChangeModeByName(kModeReport, "Action_BattleEnd");
        return;
    }
    const int32_t timing = m_eventTiming;
    if (StartTimingEvent(timing)) return;
    const int32_t mode = ResumedMode(timing);
    if (mode == 0) OutcomeFault(3896, "a battle event ended at timing " + std::to_string(timing));
    ClampBattleSpeed();
    m_skipEventCheck = true;
    ChangeModeByName(mode, "Action_EventEndAll");
}

bool CBattleScene::OnEventRunEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name == "AdvEnd") {
        FinishEvent();
        return true;
    }
    if (name == "Battle_FinishReserve") {
        m_reservedResult = ParseBattleResult(TermString(event, "result"));
        return true;
    }
    return false;
}

// ---- the end test

bool CBattleScene::CheckVictoryTerms(const CCommand& terms, bool& lose, std::string& kind) {
    lose = false;
    kind = terms.GetName();
    const std::string battleId = m_setup.battleSet;
    const int32_t turn = m_battle.turn;
    auto targetPiece = [&](int line) -> CBattlePiece& {
        const std::string target = TermString(terms, "target");
        CBattlePiece* piece = m_battle.FindPieceByUnit(TermsTargetUnit(m_battle, battleId, target));
        if (!piece) piece = m_battle.FindPieceByUnit(target);
        if (!piece) {
            OutcomeFault(line, "the victory target " + target + " of battle " + battleId + " has no piece");
        }
        return *piece;
    };
    if (kind == "撃破戦") return targetPiece(3185).powerNow <= 0;
    if (kind == "電撃戦") {
        // The target felled on the limit's own turn wins; once that turn
        // has ended with it standing the battle is lost there, before a
        // turn past the limit is played (a charged blow released on it
        // felled the target and still lost).
        if (targetPiece(3203).powerNow <= 0) return true;
        lose = turn >= TermInt(terms, "turn", 0);
        return false;
    }
    if (kind == "防衛戦") {
        // Without a turn the terms never decide: the field does.
        if (!terms.HasParam("turn")) return false;
        return turn >= TermInt(terms, "turn", 0);
    }
    if (kind == "護衛戦") {
        const std::string target = TermString(terms, "target");
        if (!GetGameData().GetPlay().units.count(target)) {
            OutcomeFault(3236, "the escort target " + target + " of battle " + battleId + " is no unit of the campaign");
        }
        const CBattlePiece& piece = targetPiece(3239);
        if (piece.powerNow <= 0) {
            lose = true;
            return false;
        }
        return turn >= TermInt(terms, "turn", 0);
    }
    if (kind == "制圧戦") {
        for (const CBattlePiece* piece : m_battle.GetPieceList()) {
            if (!piece->side || !piece->IsOnField()) continue;
            if (m_battle.GetFieldObjectId(piece->row, piece->column) == "的") return true;
        }
        return false;
    }
    return false;
}

bool CBattleScene::CheckBattleEnd() {
    // A side is beaten when none of its pieces stands on the field, wherever
    // they stand: a piece that stepped into the other half (onto a 制圧戦's
    // target, say) still fights for its side. Counting the cells of each
    // half instead lost the battle of a lone piece that advanced, and kept
    // alive an enemy whose last foe stood among the player's cells.
    auto sideOnField = [this](bool side) {
        for (const CBattlePiece* piece : m_battle.GetPieceList()) {
            if (piece->side == side && piece->IsOnField()) return true;
        }
        return false;
    };
    std::string kind;
    if (!m_setup.battleSet.empty()) {
        const auto& sets = GetGameData().GetDefinitions().battleSets;
        const auto found = sets.find(m_setup.battleSet);
        if (found != sets.end() && found->second) {
            bool lose = false;
            if (CheckVictoryTerms(found->second->victoryTerms, lose, kind)) {
                m_battle.RecordResult(1);
                return true;
            }
            if (lose) {
                m_battle.RecordResult(2);
                return true;
            }
        }
    }
    if (kind != "制圧戦" && !sideOnField(false)) {
        m_battle.RecordResult(1);
        return true;
    }
    if (!sideOnField(true)) {
        m_battle.RecordResult(2);
        return true;
    }
    return false;
}

// ---- report and result

void CBattleScene::StepReport() {
    if (StartTimingEvent(1003)) return;
    ClampBattleSpeed();
    ChangeModeByName(kModeResult, "Action_Report");
}

void CBattleScene::StepResult() {
    const int32_t result = m_battle.GetRecord().end;
    if (result != 1 && result != 4 && !m_setup.loseContinue) {
        // The lose menu waits at normal speed.
        m_speedUp = false;
        m_effectiveSpeed = 1.0;
        return;
    }
    if (StartTimingEvent(1006)) return;
    CPlayData& play = GetGameData().GetPlay();
    StoreBattleResult(play);
    ChangeModeByName(kModeEnd, "Action_End");
}

bool CBattleScene::OnLoseMenuEvent(const CCommand& event) {
    const std::string& name = event.GetName();
    if (name == "LoseRetry") {
        ClampBattleSpeed();
        ChangeModeByName(kModeSetupBegin, "Action_Lose_Retry");
    } else if (name == "LoseEscape") {
        PushModeByName(kModeEscapeDialog, "Action_Dialog_EscapeBegin");
    } else if (name == "LoseUndo") {
        PushModeByName(kModeUndoDialog, "Action_Dialog_UndoBegin");
    } else if (name == "LoseLoad") {
        OpenLoadScene(*this);
    } else if (name == "LoseGoTitle") {
        CUserData* user = GetGameData().FindUserData();
        if (user && user->config.IsCautionGoTitle) PushModeByName(kModeGoTitleDialog, "Action_Dialog_GoTitleBegin");
        else PushModeByName(kModeGoTitle, "Action_System_GoTitleInstant");
    } else {
        return false;
    }
    return true;
}

void CBattleScene::StoreBattleResult(CPlayData& play) {
    CPlayData::CopyBattlePair(m_battle.GetRecord(), play.battleResult);
    m_battle.WriteBackPower();
    // A battle with a result counts in the play; a retry before it does
    // not, so the battle tried again draws as it did.
    if (play.battleNumber < INT32_MAX) ++play.battleNumber;
}

void CBattleScene::StepEscape() {
    m_battle.RecordResult(3);
    CPlayData& play = GetGameData().GetPlay();
    StoreBattleResult(play);
    if (play.withdrawalCount < INT32_MAX) ++play.withdrawalCount;
    ChangeModeByName(kModeEnd, "Action_End");
}

void CBattleScene::StepStop() {
    m_battle.RecordResult(4);
    CPlayData& play = GetGameData().GetPlay();
    StoreBattleResult(play);
    ChangeModeByName(kModeEnd, "Action_End");
}

void CBattleScene::ReturnToMap() {
    CUserData* user = GetGameData().FindUserData();
    if (user && &user->current != &user->snapshot) user->current.Assign(user->snapshot);
    GetGameData().GetPlay().backFromBattle = true;
    TraceScene(TraceSceneName(*this) + " undo: back to the map's snapshot");
    if (EnterMapScene(*this) == EMapEntry::kNoMap) {
        // Nobody to return to: the battle still ends, as a plain return.
        if (CStageManager* manager = GetManager()) manager->PopStage(std::string());
    }
}

void CBattleScene::CloseResult() {
    TraceScene(TraceSceneName(*this) + " ends with result " + std::to_string(m_battle.GetRecord().end));
    if (CStageManager* manager = GetManager()) manager->PopStage(std::string());
}
