#pragma once
#include "core/CRandom.h"
#include "game/battle/CBattle.h"
#include "game/battle/CBattleSceneLink.h"
#include "game/scenes/BattleEntry.h"
#include "game/scenes/CGameScene.h"
#include "script/value/CScriptStruct.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CScriptClass;

class CEventDefinition;
class CImage;
class CPlayRecord;
struct CListSortState;
struct CTechDefinition;
struct CUnitDefinition;
struct CUnitState;

// Source-file number of the effect resolution's faults (the scene's own are
// kBattleSceneSource).
constexpr int kBattleEffectSource = 40221;
// Source-file number of the battle's modes: the turn cycle, formation,
// events, results and dialogs.
constexpr int kBattleModeSource = 40223;

// What an attack comes to once the script's formulas and the pieces' traits
// and modifiers have had their say.
struct AttackOutcome {
    int32_t damage = 0;
    bool critical = false;
    double attributeRate = 1.0;
    int32_t brave = 0; // negative: balls for the other side
    int32_t attackerVolatileGain = 0;
    int32_t attackerAccumulatedGain = 0;
    int32_t targetVolatileLoss = 0;
    bool cancelPreparation = false;
};

// One unit's deeds in this battle. Sums are 64-bit and read saturated.
struct PieceStats {
    int64_t dealt = 0;
    int64_t healing = 0;
    int64_t destroys = 0;
    int64_t supports = 0;
    bool down = false;
    int64_t taken = 0;
};

// What a unit's deeds score toward the MVP, and the weights of a felled foe
// and a support beside the troops dealt and healed.
constexpr int64_t kMvpPerFelled = 10;
constexpr int64_t kMvpPerSupport = 20;
int64_t MvpScore(const PieceStats& stats);

struct MedalProgress {
    int64_t areaSum = 0;
    int64_t areaBest = 0;
    std::string areaUnit;
    int32_t firstAttack = -1; // -1 undecided, 0 the player's side, 1 the enemy's
    std::string firstAttacker;
    int32_t overkillThreshold = 0;
    std::string overkillUnit;
    int64_t confusion = 0;
    std::string braveFinishUnit;
    std::string heroFinishUnit;
    std::map<std::string, PieceStats> stats; // by unit id
    std::map<std::string, bool> won;
};

// An action a piece will take when its wait runs out.
struct ReservedAction {
    int32_t wait = 0;
    std::string tech;
    int32_t x = 0;
    int32_t y = 0;
};

// The scene that fights one battle over "ZELSysGame/Script/Battle.txt": it
// owns the model and its set-up block, keeps the play as it was for a retry,
// resolves the script's effects through the script's formulas, answers its
// requests, keeps the statistics and medals and fills the stand-by list.
// The modes of the turn cycle are laid over it.
class CBattleScene : public CGameScene, public CBattleSceneLink, public CBattleEntry {
public:
    static constexpr int32_t kSceneKind = 2;
    static constexpr int32_t kStartMode = 100, kSetupMode = 101, kWaitMode = 113;
    // The battle's modes; the numbers are the script's to see in traces.
    enum : int32_t {
        kModeSetupBegin = 101, kModeSetupForm = 102, kModeFormation = 103, kModeBattleBegin = 104,
        kModeTurnBegin = 105, kModeActing = 106, kModeCommand = 107, kModeTarget = 108, kModeCommandUse = 109,
        kModeCommandEffect = 110, kModeAfterTarget = 111, kModeTurnEnd = 113, kModeNextTurn = 114,
        kModeReport = 115, kModeFieldInfo = 116, kModePieceInfo = 117, kModeUndo = 118, kModeRetry = 119,
        kModeEscape = 120, kModeStop = 121, kModeResult = 122, kModeEnd = 124, kModeSummon = 125,
        kModeEvent = 126, kModeEventEnd = 127, kModeRetryDialog = 128, kModeEscapeDialog = 129,
        kModeUndoDialog = 130, kModeSystemMenu = 131, kModeGoTitle = 132, kModeEndGame = 133, kModeSave = 135,
        kModeLoad = 136, kModeBackLog = 137, kModeConfig = 138, kModeGoTitleDialog = 139,
        kModeEndGameDialog = 140,
    };
    // Steps entered synchronously within one frame before the rest waits for
    // the next: a script without transitions cannot hold the frame forever.
    static constexpr int32_t kStepsPerFrame = 4096;

    // Over the game's battle script unless told another (the script runner).
    explicit CBattleScene(const CPath& script = CPath("ZELSysGame\\Script\\Battle.txt"));
    ~CBattleScene() override;
    CStageBase* Clone() const override;

    // ---- the entry its starter sees
    BattleSetup& GetSetup() override { return m_setup; }
    void SetupTeamFormation(bool playerSide, const std::string& country, const std::string& team,
                            const std::string& formation, int32_t level, CScriptEnvironment& context) override;
    void FillFormationSlots(bool playerSide, const CFormation& formation, int32_t level,
                            CScriptEnvironment& context) override;
    void SetOldScreen(std::unique_ptr<CImage> picture) override;
    CStage& GetStage() override { return *this; }

    // ---- the scene
    int32_t GetSceneKind() const override { return kSceneKind; }
    // The module, the speed, the retry copy and the battle come before the
    // stage start, so the script's Main already sees the battle.
    void Enter(CStageManager& manager) override;
    void Start() override;
    void ResetState() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void OnChildResult(const std::string& result) override;
    void OnCalleeReturned(CStageBase* returned, const std::string& result) override;
    void ExecuteSystemOrder(const CCommand& order) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;
    int32_t HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) override;
    // (Re)builds the battle from the campaign: Start and "RetryData".
    void SetupBattle();
    // The battle's own requests; false for those the base answers.
    bool HandleRequest(const CCommand& request);

    // ---- speed
    void ClampBattleSpeed();
    void ReloadBattleSpeed();
    double GetEffectiveSpeed() const { return m_effectiveSpeed; }
    double GetConfiguredSpeed() const { return m_configuredSpeed; }
    bool IsSpeedUpActive() const { return m_speedUp; }
    void SetEffectiveSpeed(double speed) { m_effectiveSpeed = speed; }
    void SetSpeedUpActive(bool active) { m_speedUp = active; }

    // ---- the model's scene interface
    const CBattleSetupBlock& GetBattleSetup() const override { return m_setup; }
    void RunFieldCommand(const CCommand& command) override;
    void SendEffectorCommand(const CCommand& command) override;
    void AddUnitStats(const std::string& unitId) override;
    void ChooseCommand(const std::string& command) override;
    void ChooseTarget(int32_t column, int32_t row) override { (void)ChooseTargetCell(column, row); }

    // ---- the turn cycle (BattleModes.cpp)
    // The target cell of the current command; false when refused (an
    // effect range without cells).
    bool ChooseTargetCell(int32_t x, int32_t y);
    bool IsInSelectRange(int32_t x, int32_t y) const;
    // The defeat check: true when the piece was taken off the field.
    bool CheckPieceDown(CBattlePiece& piece);
    // The current mode's handler of a decor event; true when taken.
    bool HandleModeEvent(const CCommand& event);
    const std::vector<CFieldPoint>& GetSelectRange() const { return m_selectRange; }
    const std::vector<std::string>& GetEffectPieces() const { return m_effectPieces; }
    const std::vector<CFieldPoint>& GetEffectCells() const { return m_effectCells; }
    CFieldPoint GetTargetCell() const { return m_targetCell; }

    // ---- set-up and formation (BattleFormation.cpp)
    struct FormationState {
        CFieldPoint cursor{1, 1};
        CFieldPoint highlight{1, 1};
        CFieldPoint previousHighlight{1, 1};
        std::string pressedPiece;
        bool pressed = false;
        bool listDrag = false;
        bool dragging = false;
        CFieldPoint dragOrigin{1, 1};
        std::string draggedPiece;
        std::string dragDecor;
    };
    const FormationState& GetFormation() const { return m_formation; }
    // Steps the cursor over the player's cells, column by column, skipping
    // walls; with all nine walled it stays where it was.
    void StepFormationCursor(bool forward);
    // The battle starts without formation (Battle_ReserveAutoStart).
    void SetAutoStartReserved(bool reserved) { m_autoStart = reserved; }
    bool IsAutoStartReserved() const { return m_autoStart; }

    // ---- events, end test, results (BattleOutcome.cpp)
    bool StartTimingEvent(int32_t timing);
    void FinishEvent();
    bool CheckBattleEnd();
    // Whether the terms are won; `lose` when they are lost; `kind` the
    // terms' name.
    bool CheckVictoryTerms(const CCommand& terms, bool& lose, std::string& kind);
    const std::string& GetRunningEventId() const { return m_eventId; }

    // ---- effects
    void ApplyBattleEffect(const CCommand& effect);
    void ApplySelfHealing(const CCommand& effect);
    AttackOutcome ResolveAttack(const std::string& techId, CBattlePiece& attacker, CBattlePiece& target,
                                const std::string& attribute, const CCommand& option);

    // ---- statistics and medals
    void ResetMedalProgress();
    void AddDamageDealt(int64_t damage, const CBattlePiece& piece);
    void AddHealingDone(int64_t amount, const CBattlePiece& piece);
    void AddDamageTaken(int64_t damage, const CBattlePiece& piece);
    void MarkUnitDown(const std::string& unitId);
    int32_t GetTotalAttack() const;
    int32_t GetTotalDestroy() const;
    int32_t GetTotalDamage() const;
    int32_t GetTotalDied() const;
    bool IsMedalWon(const std::string& id);
    std::string GetMedalBonusText(const std::string& id) const;
    int32_t GetMedalBonusNum(const std::string& id) const;
    std::string GetMedalName(const std::string& id) const;
    std::string GetMedalExplain(const std::string& id) const;
    std::string GetMedalExistId() const { return {}; }
    bool CheckMedalFirstAttack(int32_t damage, const CBattlePiece& attacker);
    bool CheckMedalOverKill(const CBattlePiece& target, int32_t damage, const CBattlePiece& attacker);
    bool CheckMedalFinish(const CBattlePiece& target, int32_t damage, const std::string& techId,
                          const CBattlePiece& attacker);
    bool CheckMedalConfusion(int32_t count);
    bool CheckMedalAreaAttack(int32_t count, const std::string& unitId);
    bool CheckMedalAce(int32_t count, const std::string& unitId);
    bool CheckMedalReinforce(int32_t count, const std::string& unitId);
    bool CheckMedalPeaceful();
    bool CheckMedalPerfect();
    bool CheckMedalFastBreak();
    bool CheckMedalOneSide();
    std::string GetRank() const;
    std::string GetMvp() const;
    double GetRateBonus() const;
    int32_t GetMoneyBonus() const;
    std::string GetDropItem() const;
    // The end's bonuses: power for the living units on the field, money for
    // those with 資金ボーナス (unless `great`); `quiet` reports nothing.
    void GiveBonus(int32_t bonus, bool great, bool medal, bool quiet);
    const MedalProgress& GetMedalProgress() const { return m_medals; }
    MedalProgress& MedalProgressForChange() { return m_medals; }

    // ---- stand-by list and ranges
    void InitPieceList(const std::string& target);
    void InitAllPieceList(const std::string& target);
    void SortPieceList(const std::string& target, CListSortState& state);
    int32_t CountValidStandByPieces();
    bool IsValidStandByPiece(const std::string& pieceId);
    void CreateSelectRange(const std::string& target, const std::string& tech, int32_t x, int32_t y, bool player,
                           bool sample);
    void CreateEffectRange(const std::string& target, const std::string& tech, int32_t x, int32_t y, bool player);
    void CreateAbilityRange(const std::string& target, const std::string& ability, int32_t x, int32_t y,
                            bool player);
    void ReservePieceAction(const std::string& pieceId, CFieldPoint cell, const std::string& tech, int32_t wait);
    // The battle list's sort state, kept in the play.
    static CListSortState& BattleSortState();

    // ---- the command flow's fields
    CBattle& GetBattle() { return m_battle; }
    const std::string& GetCurrentTech() const { return m_currentTech; }
    void SetCurrentTech(const std::string& tech) { m_currentTech = tech; }
    const std::string& GetEffectTarget() const { return m_effectTarget; }
    void SetEffectTarget(const std::string& id) { m_effectTarget = id; }
    const std::map<std::string, ReservedAction>& GetReservedActions() const { return m_reserved; }
    int32_t GetReservedResult() const { return m_reservedResult; }
    void SetReservedResult(int32_t result) { m_reservedResult = result; }
    const CPlayRecord* GetRetryRecord() const { return m_retry.get(); }

    // ---- what the battle built-ins read and reserve
    // The selected piece is the one pressed last in formation.
    const std::string& GetSelectedPiece() const { return m_formation.pressedPiece; }
    CFieldPoint GetSummonCell() const { return m_summonCell; }
    const std::string& GetSummonUnit() const { return m_summonUnit; }
    void SetConfiguredSpeed(double speed) { m_configuredSpeed = speed; }
    // A deleted piece leaves the scene's reservations, selection and
    // effect lists with the model's.
    void DeletePiece(const std::string& pieceId);

protected:
    const CModuleMap* GetSceneModule() const override;
    void GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const override;
    void EnterMode(int32_t mode) override;

private:
    void SendToPath(const std::string& path, const CCommand& command);
    // Whether a report sent to "Effector" reaches anything: a decor of that
    // name or the scene trace. A report nobody hears need not be built.
    bool EffectorListens();
    // The script's formulas.
    enum EFormula : size_t { kAttackFormula, kBraveFormula, kHealingFormula, kFormulaCount };
    // Runs a formula with its arguments by position; false when the script
    // has no function of its name.
    bool CallFormula(EFormula formula, std::initializer_list<std::reference_wrapper<const CVariant>> arguments,
                     CVariant& result);
    // A text argument of the formulas kept in `slot` (0 the tech, 1 the
    // attribute): the same text again is passed as the value made before.
    const CVariant& FormulaText(size_t slot, const std::string& text);
    // The script's piece class, found again only when the program table
    // changed; null when the script declares none.
    CScriptClass* PieceClass();
    // A piece as the formulas see it, kept in `slot` (0 attacker, 1 target,
    // 2 healer) and changed in place from call to call.
    const CVariant& PieceValue(CBattlePiece& piece, int32_t luck, bool healerOnly, size_t slot);
    void AwardMedal(const std::string& id);
    PieceStats* StatsOf(const CBattlePiece& piece);
    void ApplyAttackEffect(const CCommand& effect);
    void ApplyHealing(const CCommand& effect, bool self);
    void ApplyKillEffect(const CCommand& effect);
    void ApplyReviveEffect(const CCommand& effect);
    void ApplyStateSetEffect(const CCommand& effect);
    void ApplyStateRemoveEffect(const CCommand& effect);
    void ApplyPreparingCancelEffect(const CCommand& effect);
    void ApplyDelayEffect(const CCommand& effect);
    void ApplyBraveBallBornEffect(const CCommand& effect);
    void ApplyOrderSwapEffect(const CCommand& effect);
    void ApplyDirectActionEffect(const CCommand& effect);
    void CancelPreparation(CBattlePiece& piece);
    bool CheckCountedMedal(const char* medal, int32_t count, const std::string& unitId, bool supports);
    void SendCellCommands(const std::string& target, const std::string& name, bool enemiesOf, bool player,
                          const std::string& attribute);

    void UpdateScaledFrame(uint32_t elapsedMs);
    // Modes (BattleModes.cpp).
    void RunStep(int32_t mode);
    void StepTurnBegin(bool first);
    void StepActingPiece();
    void StepSelectCommand();
    void StepSelectTarget();
    void StepCommandUse();
    void StepCommandEffect();
    void CheckTrophies();
    void StepTurnEnd();
    void ReportTrophy(const char* type, const std::string& piece);
    void ComputeEffectLists(const CTechDefinition& tech, int32_t x, int32_t y);
    void SendFieldText(const char* name);
    void SendFieldPiece(const char* name, const std::string& piece);
    void SendPanel(CFieldPoint cell, const char* command);
    void MoveHighlight(CFieldPoint cell);
    // The command menu of a piece: its techs, then (for a unit that may
    // move) 自由移動 with that trait, 移動 and 全軍前進, and last 待機.
    std::vector<std::string> MenuCommands(CBattlePiece& piece);
    bool OnCommandMenuEvent(const CCommand& event);
    bool OnTargetEvent(const CCommand& event);
    bool OnSummonListEvent(const CCommand& event);
    bool OnListSortEvent(const CCommand& event, int line);
    int32_t OnCommandMenuInput(UINT message, WPARAM wParam, LPARAM lParam);
    // Esc's answer where the battle has no back of its own: the menu row's
    // button at `path` takes the light (traced with `why`); false when
    // the row or the focus manager is missing.
    bool LightMenuRowButton(const char* path, const char* why);
    // Whether the keys' light stands on the decor at `path` or under it.
    bool IsLightUnder(const char* path);
    // The first Enter or Space after the mouse while a command holds the
    // light: taken, so it chooses nothing (true).
    bool IsFirstKeyTaken(WPARAM key);
    // Esc on the stand-by list while forming: the light goes back to the
    // framed cell (false when the light is elsewhere).
    bool LightChosenCellFromList();
    // F1 presses the menu row's システム; 0 when the row is not there.
    int32_t PressSystemForHelp();
    int32_t OnTargetInput(UINT message, WPARAM wParam, LPARAM lParam);
    int32_t OnSummonListInput(UINT message, WPARAM wParam, LPARAM lParam);
    // Formation and information panels (BattleFormation.cpp).
    void StepSetupBegin();
    void StepSetupForm();
    void StepFormation();
    void StepBattleBegin();
    bool OnFormationEvent(const CCommand& event);
    // An escort battle whose escorted unit waits in the stand-by list.
    bool EscortLeftOff();
    bool OnFieldInfoEvent(const CCommand& event);
    bool OnPieceInfoEvent(const CCommand& event);
    int32_t OnFormationInput(UINT message, WPARAM wParam, LPARAM lParam);
    int32_t OnFieldInfoInput(UINT message, WPARAM wParam, LPARAM lParam);
    int32_t OnPieceInfoInput(UINT message, WPARAM wParam, LPARAM lParam);
    int32_t OnFormationWheel(UINT message, WPARAM wParam, LPARAM lParam);
    bool PlayerPanelAtPoint(double x, double y, CFieldPoint& cell);
    bool IsWallCell(CFieldPoint cell);
    bool IsLockedCell(CFieldPoint cell);
    void CancelPieceSelecting();
    void CancelDrag();
    void RestoreListDepths();
    void SendDragDecorBack(int32_t time);
    void ReportFocus(const CCommand& event, bool focus, bool withOrder, bool quietInfo);
    // Events and results (BattleOutcome.cpp).
    void StepEvent();
    void StepEventEnd();
    void StepReport();
    void StepResult();
    // The result into the play, the pieces' power back to their units, and
    // one more battle finished.
    void StoreBattleResult(CPlayData& play);
    void StepEscape();
    void StepStop();
    void ReturnToMap();
    void CloseResult();
    bool OnLoseMenuEvent(const CCommand& event);
    bool OnEventRunEvent(const CCommand& event);
    // Dialogs and the system menu (BattleDialogs.cpp).
    bool OnDialogEvent(const CCommand& event);
    bool OnSystemMenuEvent(const CCommand& event);
    int32_t OnSystemMenuInput(UINT message, WPARAM wParam, LPARAM lParam);
    void EnterSystemMode(int32_t mode);
    void OpenSystemMenu();

    std::unique_ptr<CImage> m_oldScreen;
    BattleSetup m_setup;
    CBattle m_battle;
    std::unique_ptr<CPlayRecord> m_retry;
    // The command flow's fields.
    CFieldPoint m_targetCell{};
    std::string m_summonUnit;
    CFieldPoint m_summonCell{1, 1};
    std::string m_currentTech;
    std::vector<CFieldPoint> m_selectRange;
    std::vector<std::string> m_effectPieces;
    std::vector<CFieldPoint> m_effectCells;
    std::string m_effectTarget;
    const CEventDefinition* m_eventRecord = nullptr;
    int32_t m_eventTiming = 0;
    std::string m_eventId;
    bool m_skipEventCheck = false;
    bool m_autoStart = false;
    FormationState m_formation;
    int32_t m_killCount = 0;
    // The step queue: a step entering a mode runs that mode's step after
    // it returns; past the frame's budget the step waits for the next frame.
    bool m_inStep = false;
    int32_t m_queuedStep = 0;
    int32_t m_heldStep = 0;
    int32_t m_stepsThisFrame = 0;
    int32_t m_returnedKind = -1;
    int32_t m_reservedResult = 0;
    // Speed.
    double m_configuredSpeed = 1.0;
    double m_effectiveSpeed = 1.0;
    bool m_speedUp = false;
    // Whether the keys were the last input the scene saw.
    bool m_keysWereLast = false;
    MedalProgress m_medals;
    // The generator of the order shuffle, seeded from the battle's seed.
    CRandom m_orderRandom;
    std::map<std::string, ReservedAction> m_reserved;
    // The formulas' piece values and the class each was made from.
    CVariant m_pieceValues[3];
    const void* m_pieceClasses[3] = {nullptr, nullptr, nullptr};
    // What each piece value was last set from (`made` once every member
    // was set); numbers compared by their bits, so -0.0 is not taken for 0.0.
    struct PieceInputs {
        bool made = false;
        bool healerOnly = false;
        int32_t powerNow = 0;
        int32_t powerMax = 0;
        double attack = 0, defense = 0, speed = 0, critical = 0, volatileHate = 0, accumulatedHate = 0;
        std::string id;
        std::string attribute;
    };
    PieceInputs m_pieceInputs[3];
    // The piece class and the program and table generation it was found in.
    CScriptClass* m_pieceClass = nullptr;
    const void* m_pieceClassProgram = nullptr;
    uint32_t m_pieceClassGeneration = 0;
    // The formulas' text arguments and option, kept while they stay the same.
    CVariant m_formulaTexts[2];
    CVariant m_formulaOption;
    // The argument list lent to each formula call (a call inside a formula
    // takes a list of its own).
    std::vector<CVariant> m_formulaArguments;
    // Each formula's function as last found.
    std::array<CFunctionSite, kFormulaCount> m_formulaSites;
    // Where each member the scene writes into piece values and reads from
    // the formulas' results was last found.
    std::array<CMemberHint, 10> m_pieceHints;
    std::array<CMemberHint, 8> m_resultHints;
};

// The program's battle scenes (InstallBattleScenes installs one).
class CBattleSceneBuilder : public CBattleSceneFactory {
public:
    std::unique_ptr<CBattleEntry> CreateBattleScene() override;
};

// The sort labels of the stand-by list by kind and counter parity; null for
// a kind the table lacks.
const char* PieceSortLabel(int32_t kind, bool odd);
