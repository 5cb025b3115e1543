#pragma once
#include "core/CPath.h"
#include "game/campaign/CAdvData.h"
#include "game/scenes/CGameScene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBattleEntry;
struct BattleSetup;
class CDefinitionDatabase;
class CEventDefinition;
class CExpression;
class CPlayData;

// Source-file numbers of the map's own faults: the scene, and its turn,
// panels and invasions.
constexpr int kMapSceneFile = 40224;
constexpr int kMapTurnFile = 40227;
// The script the map runs.
inline constexpr const char* kMapScript = "ZELSysGame\\Script\\Map.txt";

// The strategy map: runs "ZELSysGame/Script/Map.txt" over the current play.
// The campaign turn is a chain of numbered modes (the player's turn with
// its missions and events, the strategy phase with its panels, then each
// enemy country's turn with its invasions); each step does the campaign's
// work and changes mode through an "Action_" function of the script, which
// shows the phase. The play's ResumePoint (0, 1 strategy phase, 2 a map
// event running) is saved with it, so a loaded play comes back where it was.
class CMapScene : public CGameScene {
public:
    // The modes; the numbers are the script's to see in traces.
    enum : int32_t {
        kMapBegin = 100, kTurnBegin = 101, kPlayerTurnBegin = 102, kNextTurn = 103, kPlayerSetup = 104,
        kMissionCheck = 105, kMissionEntry = 106, kMissionEntryEnd = 107, kStrategy = 108, kPlayerTurnEnd = 109,
        kEnemyTurnsBegin = 110, kSpotMenu = 111, kEnemySetup = 112, kEnemyAdvance = 113, kEnemyEvents = 114,
        kEnemyInvasion = 115, kInvasionBattle = 116, kNextEnemy = 117, kPowerList = 118, kEquipList = 119,
        kCityList = 120, kMissionList = 121, kPowerPanel = 122, kSlotWindow = 123, kEquipItem = 124,
        kRecoverAllDialog = 125, kRemoveAllDialog = 126, kQuestPlan = 127, kMissionConfirm = 128, kMissionRun = 129,
        kMissionReportEnd = 130, kEventRun = 131, kEventEnd = 132, kSystemMenu = 144, kGoTitle = 145,
        kEndGame = 146, kSave = 148, kLoad = 149, kBackLog = 150, kConfig = 151, kGoTitleDialog = 152,
        kEndGameDialog = 153, kTurnEndDialog = 154,
    };
    // Ctrl held runs the map this many times as fast.
    static constexpr uint32_t kSpeedUp = 32;

    CMapScene();
    CMapScene(const CMapScene& other);
    ~CMapScene() override;
    CStageBase* Clone() const override;

    // Replay mode: the gallery's scene replay plays `scripts` one after the
    // other in the event layer and returns; no turn runs. Set before start.
    void SetReplay(std::vector<CPath> scripts, const std::string& advName, bool memory);

    void Enter(CStageManager& manager) override;
    void UpdateFrame(uint32_t elapsedMs) override;
    // The current mode's panel first, then the base's requests.
    void ExecuteSystemOrder(const CCommand& order) override;
    void OnCalleeReturned(CStageBase* returned, const std::string& result) override;
    int32_t GetSceneKind() const override { return 1; }
    bool CanQuickSave() const override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- The turn (MapTurn.cpp) ----------------------------------------------
    // Looks for a due event of `timing` and, when one is found, starts its
    // run (mode 131): true then.
    bool CheckEvents(int32_t timing);
    // Ends the running map event: cleared, its end expressions, then
    // "Action_EventEnd".
    void FinishEvent();
    // Writes the pending autosave.
    void AutoSave();

    // ---- Requests (MapRequests.cpp) ------------------------------------------
    // The requests the map answers itself, after the current mode's panel
    // and before the base's: true when answered.
    bool HandleRequest(const CCommand& order);
    // The battle of battle set `id`, pushed over the map.
    void ExecuteMapBattle(const std::string& id);
    // The list panels' requests (rows, order, the map's spot decors) and the
    // quest plan's sort events: true when answered.
    bool HandleListRequest(const CCommand& order);

    // ---- Missions (MapMissions.cpp) ------------------------------------------
    // The running mission's clear: its record and its clear actions.
    void ApplyMissionClear(const std::string& mission);

    // ---- What the panels and missions share ----------------------------------
    bool IsMissionListSelect() const { return m_missionListSelect; }
    const std::vector<std::string>& GetSpotMenuMissions() const { return m_spotMenuMissions; }
    void SetSpotMenuMissions(std::vector<std::string> missions) { m_spotMenuMissions = std::move(missions); }
    // The item-mix catalogue's gallery ids, by entry.
    std::vector<std::string>& GetMixGalleryList() { return m_mixGalleryList; }
    // The row counts of the six list panels: units, items, cities,
    // missions, shop and item mixing.
    enum class EList { kUnit, kItem, kCity, kMission, kShop, kMix, kCount };
    std::vector<std::string>& GetListRows(EList list) { return m_rows[static_cast<int>(list)]; }
    const std::string& GetInvadeTarget() const { return m_invadeTarget; }
    const std::string& GetInvadeFrom() const { return m_invadeFrom; }
    const std::string& GetInvadeTeam() const { return m_invadeTeam; }
    bool IsAutoSavePending() const { return m_autoSavePending; }

protected:
    const CModuleMap* GetSceneModule() const override;
    void GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const override;
    void EnterMode(int32_t mode) override;

private:
    // A step may enter the next mode while it runs; that step waits for the
    // one running to return, so a long chain costs no native stack.
    void RunStep(int32_t mode);
    void ResumeAfterLoad();
    void StartReplay();

    // Turn steps (MapTurn.cpp).
    void StepMapBegin();
    void StepPlayerTurnBegin();
    void StepNextTurn();
    void StepMissionCheck();
    void StepMissionEntry();
    void StepMissionEntryEnd();
    void StepStrategyPhase();
    void StepPlayerTurnEnd();
    void StepEnemyTurnBegin();
    void StepEnemyEvents();
    void StepEventRun();
    void StepEventEndAll();
    void ChangeWithEvent(int32_t mode, const char* function, const std::string& event, int32_t timing);
    void TakeCheckpoint();

    // Invasions (MapInvasion.cpp).
    void StepEnemyInvasion();
    void StartInvasionBattle();
    void EndEnemyInvasion();
    // The block of a battle over `city` against `enemy`'s team: the city's
    // battle field, 50 turns, 6 pieces, escapable, every unit free to
    // enter and busy afterwards.
    void FillCityBattle(BattleSetup& setup, const std::string& city, const std::string& kind,
                        const std::string& enemy, bool attack) const;

    // Panels, dialogs and input (MapPanels.cpp): the current mode's
    // handler of a decor event; true when it took the event.
    friend struct CMapPanels;
    friend struct CMapListAccess;
    bool HandlePanelEvent(const CCommand& order);
    // Missions started from the spot menu and the mission list.
    void StartMission(const std::string& mission);
    // Missions (MapMissions.cpp): the quest plan (127), the confirmation
    // (128), the run (129) and the report's end (130).
    bool HandleMissionEvent(const CCommand& order);
    bool OnQuestPlanEvent(const CCommand& order);
    bool OnMissionConfirmEvent(const CCommand& order);
    void CommitMissionStart(const char* okFunction);
    void StepQuestPlan();
    void StepMissionConfirm();
    void StepMissionRun();
    void StepMissionReportEnd();
    void OnMissionChildResult(CStageBase* returned);
    void RunMissionMain();
    void StartInvadeMission();
    void EndInvadeMission();
    int32_t MissionBackMode() const;
    // Requests (MapRequests.cpp).
    void NextReplayScript();
    void EndReplay();
    // Pushes a battle whose block is filled, the story position kept.
    void PushBattle(std::unique_ptr<CBattleEntry> battle);
    // The called scenes of the system menu (save, load, backlog,
    // configuration) and the program's end.
    void EnterCalledMode(int32_t mode);

    bool m_autoSavePending = false;
    std::vector<std::string> m_spotMenuMissions;
    std::string m_powerUnit;
    std::string m_equipUnit;
    int32_t m_equipSlot = 0;
    bool m_equipDirect = false;
    const CEventDefinition* m_currentEvent = nullptr;
    bool m_eventResumed = false;
    bool m_skipEventCheck = false;
    bool m_enemyEventPending = false;
    bool m_missionCleared = false;
    int32_t m_invasionTeamIndex = 0;
    std::string m_invadeTeam;
    std::string m_invadeFrom;
    std::string m_invadeTarget;
    std::vector<std::string> m_rows[static_cast<int>(EList::kCount)];
    bool m_missionListSelect = false;
    bool m_savedMissionListSelect = false;
    bool m_replayMode = false;
    std::vector<CPath> m_replayScripts;
    int32_t m_replayIndex = 0;
    std::string m_replayAdvName;
    bool m_replayMemory = false;
    bool m_eventAllowSave = true;
    std::vector<std::string> m_mixGalleryList;
    std::vector<bool> m_mixUnlocked;
    int32_t m_mixValues[3] = {0, 0, 0};
    // The money the shop's buy rows are weighed against while it stays
    // open: what the player held when it opened or last asked for a sort.
    int32_t m_shopMoney = 0;
    // Whether the shop's rows are the player's items to sell: a sale asks
    // no money, so no row of that list waits on it.
    bool m_shopSells = false;
    CAdvData m_savedAdvData;

    bool m_inStep = false;
    int32_t m_queuedStep = 0;
};

// The outcome of the invasion decision for one team.
struct CInvasionChoice {
    bool invade = false;
    std::string from;
    std::string target;
};
// What the decision asks of the scene: whether a team's condition gives the
// bool true, and whether the team can be sent out now (its form has power).
struct CInvasionRules {
    std::function<bool(const CExpression&)> conditionHolds;
    std::function<bool(const std::string& team, const std::string& country)> canFight;
};
// Whether team `team` of country `country` invades now, and from where to
// where. The play's turn, country position, `teamPosition` (the team's
// place in the country's list + 1) and its seed pick the draws.
CInvasionChoice DecideEnemyInvasion(CPlayData& play, const std::string& country, const std::string& team,
                                    int32_t teamPosition, const CInvasionRules& rules);
// The draws' starting value for that team and turn, in unsigned 32-bit arithmetic.
uint32_t InvasionSeed(int32_t turn, int32_t countryIndex, int32_t teamPosition, int32_t playSeed);
// The rules over the installed play, conditions evaluated in `scene`.
CInvasionRules SceneInvasionRules(CGameScene& scene);
// An invasion the enemies' turns after the player's will make.
struct CForeseenInvasion {
    std::string country;
    std::string team;
    std::string target;
    // The troops its form brings, as they stand once its country's turn has
    // recovered them.
    int32_t troops = 0;
};
// The invasions the enemies' turns of this round will make if the play
// stays as it is (their own events may still change it), in the order they
// come; `play` is left as it is.
std::vector<CForeseenInvasion> ForeseeInvasions(const CPlayData& play, CGameScene& scene);

// Whether every unit of the player's may enter a battle the map starts, and
// whether the units that fought become busy: by the running event's timing
// and, in a mission's main event, by its form.
struct BattleUnitFlags {
    bool freeTeam = true;
    bool unitsBusy = false;
};
BattleUnitFlags MapBattleFlags(const CPlayData& play, const CDefinitionDatabase& definitions);
// The defender draw's starting value, in unsigned 32-bit arithmetic.
uint32_t DefenderSeed(int32_t turn, int32_t countryIndex, int32_t actionPoint, int32_t playSeed);
// The team that defends `city` against an Invade mission: among the owner's
// alive defending teams whose condition holds and which can be sent out,
// one of the highest priority, drawn from the play's seed; "" when none.
std::string ChooseCityDefender(CPlayData& play, const std::string& city, const CInvasionRules& rules);

// Builds map scenes: the bonus selection's way to the map and a loaded
// play's.
void InstallMapScene();
