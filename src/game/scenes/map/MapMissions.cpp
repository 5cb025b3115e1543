// Missions started from the spot menu and the mission list: a quest is
// planned and run through its events, an invasion is fought against the
// city's defender or taken at once, an event mission runs its events, a
// shop or item mixing opens its panels. A start costs an action point and
// the mission's money and keeps the play as it was in the snapshot, so a
// battle can be undone; every mission ends with its report, after which
// the missions it made valid come up.
#include "core/CRandom.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/BattleEntry.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/CMapScene.h"
#include "game/scenes/map/MapLists.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"

#include <limits>
#include <set>
#include <vector>

namespace {

[[noreturn]] void MissionFault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kMapTurnFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

CDefinitionDatabase& MissionDefinitions() { return GetGameData().GetDefinitions(); }

// The modes a shop and an item mixing start in; their steps belong to the
// lists.
constexpr int32_t kShopStartMode = 133;
constexpr int32_t kMixStartMode = 137;
// The quest plan's sort state among the play's list sort states.
constexpr size_t kMissionUnitSort = 5;

const CMissionDefinition& SelectedMission() {
    const CPlayData& play = ScenePlay();
    if (play.selectMission.empty()) MissionFault(2000, "a mission step ran without a selected mission");
    return MissionDefinitions().GetMission(play.selectMission);
}

std::string FormCause(const CMissionDefinition& mission, const char* what) {
    return "the mission " + mission.id + " has the form " + std::to_string(mission.type) + ", " + what;
}

// The city of the selected spot, for an Invade mission.
std::string SelectedCity(int line) {
    const CPlayData& play = ScenePlay();
    const std::string& city = MissionDefinitions().GetSpot(play.selectSpot).city;
    if (city.empty()) MissionFault(line, "the Invade mission " + play.selectMission + " is at the spot " +
                                             play.selectSpot + ", which has no city");
    return city;
}

CCommand ReportCommand(bool invade, bool success, int32_t wallOld) {
    CCommand report("Action_MissionReportBegin");
    report.AddBoolParam("invade", invade);
    report.AddBoolParam("invade_success", success);
    report.AddIntParam("wall_old", wallOld);
    return report;
}

} // namespace

uint32_t DefenderSeed(int32_t turn, int32_t countryIndex, int32_t actionPoint, int32_t playSeed) {
    return static_cast<uint32_t>(turn) * 1000u + static_cast<uint32_t>(countryIndex) * 10u +
           static_cast<uint32_t>(actionPoint) + static_cast<uint32_t>(playSeed);
}

std::string ChooseCityDefender(CPlayData& play, const std::string& city, const CInvasionRules& rules) {
    const std::string owner = play.GetCityState(city).country;
    if (owner.empty()) return std::string();
    std::set<std::string> defenders;
    play.CollectTeamsCoveringCity(city, "防衛", defenders);
    const CDefinitionDatabase& definitions = *play.definitions;
    int32_t best = std::numeric_limits<int32_t>::min();
    std::vector<std::string> candidates;
    for (const std::string& team : defenders) {
        const CTeamDefinition& definition = definitions.GetTeam(team);
        if (!play.GetTeamState(owner, team).active || definition.priority < best) continue;
        if (!definition.condition.IsEmpty() && !rules.conditionHolds(definition.condition)) continue;
        if (!rules.canFight(team, owner)) continue;
        if (definition.priority > best) {
            candidates.clear();
            best = definition.priority;
        }
        candidates.push_back(team);
    }
    if (candidates.empty()) return std::string();
    CRandom random;
    random.Seed(DefenderSeed(play.turn, play.countryTurn, play.player.actionPointNow, play.playSeed));
    // The defender is the generator's next output, taken unsigned (all 32
    // bits), modulo their number.
    const auto pick = random.NextWord() % static_cast<uint32_t>(candidates.size());
    return candidates[pick];
}

namespace {
// What a mission started without a plan needs besides its action point:
// the money it costs (paid at the start) and the heroes and skills it names
// (its battle would be lost before a piece could be placed). One that names
// no hero or skill needs no particular unit.
bool NamedNeedsMet(CPlayData& play, const CMissionDefinition& mission) {
    if (play.player.money < mission.needMoney) return false;
    if (mission.needUnits.empty() && mission.needSkills.empty()) return true;
    int32_t steps = 0;
    int32_t seen = 0;
    return play.CheckMissionRunnable(MissionNeeds(mission), nullptr, steps, seen);
}
} // namespace

int32_t CMapScene::MissionBackMode() const { return m_missionListSelect ? kMissionList : kSpotMenu; }

void CMapScene::StartMission(const std::string& id) {
    CPlayData& play = ScenePlay();
    play.SetSelectMission(id);
    TraceScene(TraceSceneName(*this) + " mission " + id + " chosen");
    const CMissionDefinition& mission = MissionDefinitions().GetMission(id);
    switch (mission.type) {
    case kMissionQuest: ChangeModeByName(kQuestPlan, "Action_Mission_QuestPlanBegin"); return;
    case kMissionInvade:
    case kMissionEventInvade:
        if (play.player.actionPointNow != 0 && play.GetUsableUnitNum() != 0 && NamedNeedsMet(play, mission)) {
            ChangeModeByName(kMissionConfirm, "Action_Mission_InvadeStartBegin");
        } else {
            ForceChangeModeByName(GetCurrentMode(), "Action_Mission_InvadeStartError");
        }
        return;
    case kMissionEvent:
        if (play.player.actionPointNow != 0 && NamedNeedsMet(play, mission)) {
            ChangeModeByName(kMissionConfirm, "Action_Mission_EventStartBegin");
        } else {
            ForceChangeModeByName(GetCurrentMode(), "Action_Mission_EventStartError");
        }
        return;
    case kMissionShop:
    case kMissionMix: {
        m_savedMissionListSelect = m_missionListSelect;
        const bool shop = mission.type == kMissionShop;
        CCommand begin(shop ? "Action_Mission_ShopStartBegin" : "Action_Mission_MixADVScene");
        begin.AddStringParam("spot", mission.spot);
        ChangeMode(begin, shop ? kShopStartMode : kMixStartMode);
        return;
    }
    default: MissionFault(2018, FormCause(mission, "none of the six a mission starts in"));
    }
}

void CMapScene::StepQuestPlan() { (void)CheckEvents(202); }

void CMapScene::StepMissionConfirm() {
    const CPlayData& play = ScenePlay();
    // The confirmation waits for its answer while an action point is left.
    if (play.player.actionPointNow > 0) return;
    const CMissionDefinition& mission = SelectedMission();
    if (mission.type == kMissionQuest) ChangeModeNow(kQuestPlan);
    else if (mission.type >= kMissionInvade && mission.type <= kMissionEvent) ChangeModeNow(MissionBackMode());
    else MissionFault(2230, FormCause(mission, "which asks no confirmation"));
}

void CMapScene::CommitMissionStart(const char* okFunction) {
    CUserData& user = SceneUser();
    // The snapshot is the play as it was before the start, with no mission
    // selected: a battle's undo falls back to it.
    user.snapshot.Assign(user.current);
    user.snapshot.play.selectMission.clear();
    user.snapshot.play.selectMissionUnits.clear();
    user.current.backlog.Clear();
    CPlayData& play = user.current.play;
    play.StartSelectMission(MissionNeeds(MissionDefinitions().GetMission(play.selectMission)));
    TraceScene(TraceSceneName(*this) + " mission " + play.selectMission + " started");
    ChangeModeByName(kMissionRun, okFunction);
}

bool CMapScene::HandleMissionEvent(const CCommand& order) {
    const int32_t mode = GetCurrentMode();
    if (mode != kQuestPlan && mode != kMissionConfirm) return false;
    static const char* const kNames[] = {"Yes",          "No",           "Exit",      "MissionStart", "SortUnitList",
                                         "CheckSortValid", "ListMoved", "AutoSelect", "Reset"};
    bool known = false;
    for (const char* name : kNames) known |= order.GetName() == name;
    if (!known) return false;
    // A change waits for the end of the frame's update when the script
    // sent the event.
    if (DeferDuringUpdate(order)) return true;
    return mode == kQuestPlan ? OnQuestPlanEvent(order) : OnMissionConfirmEvent(order);
}

bool CMapScene::OnMissionConfirmEvent(const CCommand& order) {
    const std::string& name = order.GetName();
    if (name != "Yes" && name != "No") return false;
    TraceRequest(*this, order);
    const CMissionDefinition& mission = SelectedMission();
    if (name == "Yes") {
        switch (mission.type) {
        case kMissionQuest: CommitMissionStart("Action_Mission_QuestStartOK"); return true;
        case kMissionInvade:
        case kMissionEventInvade: CommitMissionStart("Action_Mission_InvadeStartOK"); return true;
        case kMissionEvent: CommitMissionStart("Action_Mission_EventStartOK"); return true;
        default: MissionFault(2285, FormCause(mission, "which is not confirmed"));
        }
    }
    switch (mission.type) {
    case kMissionQuest: ChangeModeByName(kQuestPlan, "Action_Mission_QuestStartCancel"); return true;
    case kMissionInvade:
    case kMissionEventInvade: ChangeModeByName(MissionBackMode(), "Action_Mission_InvadeStartCancel"); return true;
    case kMissionEvent: ChangeModeByName(MissionBackMode(), "Action_Mission_EventStartCancel"); return true;
    default: MissionFault(2315, FormCause(mission, "which is not confirmed"));
    }
}

bool CMapScene::OnQuestPlanEvent(const CCommand& order) {
    const std::string& name = order.GetName();
    CPlayData& play = ScenePlay();
    if (name == "Exit") {
        ChangeModeByName(MissionBackMode(), "Action_Mission_QuestPlanCancel");
        return true;
    }
    if (name == "MissionStart") {
        TraceRequest(*this, order);
        // The start is judged as the mission's row is: an action point, the
        // mission's money, and the heroes and skills it names free now. A
        // plan reached while its row stood refused (an event that ran under
        // it, a mode returned to) started a quest without its hero.
        const CMissionDefinition& mission = SelectedMission();
        if (!MissionStartsNow(play, mission)) {
            const bool paid = play.player.actionPointNow > 0 && play.player.money >= mission.needMoney;
            TraceScene(TraceSceneName(*this) + " mission " + mission.id + " cannot start: " +
                       (paid ? std::string("the heroes or skills it names are not free")
                             : std::to_string(play.player.actionPointNow) + " action points, money " +
                                   std::to_string(play.player.money) + " of " + std::to_string(mission.needMoney)));
            return true;
        }
        CommitMissionStart("Action_Mission_QuestStartOK");
        return true;
    }
    if (name == "SortUnitList" || name == "CheckSortValid") {
        // The unit panel's order is the lists' business.
        (void)HandleListRequest(order);
        return true;
    }
    if (name == "ListMoved") {
        int32_t index = 0;
        GetParams(order, {ParamInt("index", index), ParamEnd()});
        play.listSort[kMissionUnitSort].position = index;
        return true;
    }
    if (name == "AutoSelect") {
        ForceChangeModeByName(kQuestPlan, "Action_Mission_QuestPlanAuto");
        return true;
    }
    if (name == "Reset") {
        ForceChangeModeByName(kQuestPlan, "Action_Mission_QuestPlanReset");
        return true;
    }
    return false;
}

void CMapScene::StepMissionRun() {
    m_missionListSelect = false;
    const CMissionDefinition& mission = SelectedMission();
    switch (mission.type) {
    case kMissionQuest:
    case kMissionEventInvade:
    case kMissionEvent: RunMissionMain(); return;
    case kMissionInvade: StartInvadeMission(); return;
    case kMissionShop: RunStep(kShopStartMode); return;
    case kMissionMix: RunStep(kMixStartMode); return;
    default: MissionFault(2356, FormCause(mission, "which does not run"));
    }
}

void CMapScene::RunMissionMain() {
    // After its MissionMain events the map comes back here with the check
    // skipped. The events may fight the mission's battle: the result of a
    // battle fought before them must not decide this mission, so its run
    // starts from none.
    CPlayData& play = ScenePlay();
    if (!m_skipEventCheck) CPlayData::ResetBattleResult(play.battleResult);
    if (CheckEvents(203)) return;
    // A battle lost or left by retreat leaves the mission open, to be tried
    // again; its MissionAfter events wait for the clear.
    if (play.battleResult.end == 2 || play.battleResult.end == 3) {
        m_missionCleared = false;
        CCommand report("Action_MissionReportBegin");
        report.AddBoolParam("failed", true);
        ChangeMode(report, kMissionReportEnd);
        return;
    }
    ApplyMissionClear(play.selectMission);
    m_missionCleared = true;
    ChangeModeByName(kMissionReportEnd, "Action_MissionReportBegin");
}

void CMapScene::ApplyMissionClear(const std::string& id) {
    CPlayData& play = ScenePlay();
    play.SetMissionClear(id);
    const CMissionDefinition& mission = MissionDefinitions().GetMission(id);
    if (mission.operate.empty()) return;
    CScriptEnvironment environment(this, this);
    for (const CExpression& expression : mission.operate) (void)EvaluateExpression(environment, expression);
}

void CMapScene::StartInvadeMission() {
    CPlayData& play = ScenePlay();
    const std::string city = SelectedCity(2429);
    const std::string owner = play.GetCityState(city).country;
    const std::string defender = ChooseCityDefender(play, city, SceneInvasionRules(*this));
    CBattleSceneFactory* factory = defender.empty() ? nullptr : GetBattleSceneFactory();
    std::unique_ptr<CBattleEntry> battle = factory ? factory->CreateBattleScene() : nullptr;
    if (battle) {
        battle->SetOldScreen(CaptureScreen());
        FillCityBattle(battle->GetSetup(), city, MissionDefinitions().GetTeam(defender).battleKind, owner, true);
        CScriptEnvironment environment(this, this);
        battle->SetupTeamFormation(false, owner, defender, std::string(), -1, environment);
        TraceScene(TraceSceneName(*this) + " " + defender + " defends " + city);
        PushBattle(std::move(battle));
        return;
    }
    if (!defender.empty()) {
        // No battle can be fought: it counts as won.
        TraceScene(TraceSceneName(*this) + ": no battle scene");
        CPlayData::ResetBattleResult(play.battleResult);
        play.battleResult.end = 1;
        EndInvadeMission();
        return;
    }
    // Nobody defends the city: it is taken, or its wall drops, at once.
    CPlayData::ResetBattleResult(play.battleResult);
    play.battleResult.end = 1;
    ApplyMissionClear(play.selectMission);
    m_missionCleared = true;
    const int32_t wallOld = play.GetCityState(city).wallNow;
    (void)play.CaptureCity(city, play.player.country);
    CCommand report = ReportCommand(SelectedMission().type == kMissionInvade, true, wallOld);
    report.AddBoolParam("none_enemy", true);
    ChangeMode(report, kMissionReportEnd);
}

void CMapScene::OnMissionChildResult(CStageBase* returned) {
    const CMissionDefinition& mission = SelectedMission();
    if (mission.type < kMissionQuest || mission.type > kMissionEvent) {
        MissionFault(2376, FormCause(mission, "whose run has no scene to return"));
    }
    if (mission.type != kMissionInvade) return;
    // Only the battle's return settles the invasion.
    const auto* scene = returned && returned->GetStageKind() == 23 ? dynamic_cast<const CGameSceneLink*>(returned)
                                                                    : nullptr;
    if (!scene || scene->GetSceneKind() != 2) return;
    EndInvadeMission();
}

void CMapScene::EndInvadeMission() {
    CPlayData& play = ScenePlay();
    const bool invade = SelectedMission().type == kMissionInvade;
    bool success = false;
    int32_t wallOld = 0;
    if (play.battleResult.end == 1) {
        ApplyMissionClear(play.selectMission);
        m_missionCleared = true;
        if (invade) {
            success = true;
            const std::string city = SelectedCity(2592);
            wallOld = play.GetCityState(city).wallNow;
            (void)play.CaptureCity(city, play.player.country);
        }
    } else {
        m_missionCleared = false;
    }
    ChangeMode(ReportCommand(invade, success, wallOld), kMissionReportEnd);
}

void CMapScene::StepMissionReportEnd() {
    // A cleared mission's MissionAfter events; the map comes back here
    // after them.
    if (m_missionCleared && CheckEvents(204)) return;
    m_skipEventCheck = false;
    m_missionCleared = false;
    CPlayData& play = ScenePlay();
    const std::string spot = play.selectSpot;
    play.selectSpot.clear();
    play.selectMission.clear();
    play.selectMissionUnits.clear();
    // The mission is over and the play is back in its strategy phase while
    // the report waits to be read: a save made under the report must load
    // there. The after page's end left no resume point, and a play saved
    // with none began again from the opening.
    play.resumePoint = 1;
    CCommand end("Action_MissionReportEnd");
    end.AddStringParam("spot", spot);
    ChangeMode(end, kMissionEntry);
}
