/*
 * Builds a battle from the campaign and runs it as a stage: set-up, frame timing and the return
 * from scenes called over it. The set-up block m_setup has to be filled before Enter, because
 * Enter calls SetupBattle, which hands the play to the model and fills the stand-by list before
 * the base scene is entered. Start then puts the old screen under the root and changes to the
 * set-up mode. After that UpdateFrame enters a held step and passes scaled time to the base, while
 * OnChildResult picks the way back by the current mode.
 */
#include "game/battle/scene/CBattleScene.h"

#include "core/EngineMessages.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorImage.h"
#include "game/api/GameDataContext.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/scene/BattleModule.h"
#include "game/battle/scene/BattleScenes.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneDialogs.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CExprNode.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {
constexpr uint32_t kSpeedUpFactor = 32;
// The same numbers as kModeEvent, kModeSave, kModeLoad, kModeBackLog and kModeConfig in the class;
// a change there must be made here too.
constexpr int32_t kEventMode = 126, kSaveMode = 135, kLoadMode = 136, kBackLogMode = 137, kConfigMode = 138;

// Keeps a speed within 1 to 10: 0.5 gives 1.0, 25 gives 10.0.
double ClampSpeed(double speed) {
    if (!(speed >= 1.0)) return 1.0; // NaN too
    return std::min(speed, 10.0);
}

double ConfiguredBattleSpeed() {
    CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    return user ? user->config.BattleSpeed : 1.0;
}
} // namespace

CBattleScene::CBattleScene(const CPath& script) : CGameScene(script, CCommand("Main")) {}

CBattleScene::~CBattleScene() {
    // The model's pieces name this scene as their link: they go first.
    m_battle.Clear();
}

// Carries over only the script path, not the set-up or the battle; null when the allocation fails.
CStageBase* CBattleScene::Clone() const { return new (std::nothrow) CBattleScene(GetPath()); }

void CBattleScene::SetOldScreen(std::unique_ptr<CImage> picture) { m_oldScreen = std::move(picture); }

const CModuleMap* CBattleScene::GetSceneModule() const { return &GetBattleModule(); }

// ---- set-up

void CBattleScene::SetupTeamFormation(bool playerSide, const std::string& country, const std::string& team,
                                      const std::string& formation, int32_t level, CScriptEnvironment& context) {
    CPlayData& play = GetGameData().GetPlay();
    auto countryState = play.countries.find(country);
    const CTeamState* teamState = nullptr;
    if (countryState != play.countries.end()) {
        auto found = countryState->second.teams.find(team);
        if (found != countryState->second.teams.end()) teamState = &found->second;
    }
    // The code below dereferences teamState, so it relies on this fault not returning; the same
    // holds for `chosen` further down.
    if (!teamState) BattleFault(kBattleSceneSource, 1598, "country " + country + " has no team " + team);
    const CDefinitionDatabase& definitions = GetGameData().GetDefinitions();
    // An empty formation name means the form the team currently has in the play.
    const std::string& name = formation.empty() ? teamState->form : formation;
    const CFormation* chosen = nullptr;
    auto teamDefinition = definitions.teams.find(team);
    if (teamDefinition != definitions.teams.end() && teamDefinition->second) {
        auto found = teamDefinition->second->formations.find(name);
        if (found != teamDefinition->second->formations.end()) chosen = found->second.get();
    }
    if (!chosen) BattleFault(kBattleSceneSource, 1603, "team " + team + " has no formation " + name);
    FillFormationSlots(playerSide, *chosen, level, context);
}

void CBattleScene::FillFormationSlots(bool playerSide, const CFormation& formation, int32_t level,
                                      CScriptEnvironment& context) {
    // Level -1 stands for the campaign's turn plus one: on turn 4 entries marked up to 5 are
    // placed. Without game data the level becomes 1, and the largest turn is kept as it is so the
    // sum cannot overflow.
    if (level == -1) {
        const int32_t turn = HasGameData() ? GetGameData().GetPlay().turn : 0;
        level = turn < INT32_MAX ? turn + 1 : turn;
    }
    if (!playerSide) m_setup.enemyLevel = level;
    const int32_t width = std::clamp(formation.width, 0, CFormation::kColumns);
    // Written for either side, so the last formation filled in decides the field's length.
    m_setup.fieldLength = width;
    // The player's side always reads three columns, whatever the formation's width; the enemy's is
    // cut to the columns left beyond them. With base 3, the enemy's entry i = 1 of row 0 lands in
    // slot 4.
    const int32_t perRow = playerSide ? 3 : std::min(width, kFieldColumns - 3);
    const int32_t base = playerSide ? 0 : 3;
    for (int32_t row = 0; row < kFieldRows; ++row) {
        for (int32_t i = 0; i < perRow; ++i) {
            const CFormationSlot& entry = formation.slots[static_cast<size_t>(row * CFormation::kColumns + i)];
            // A skipped entry leaves its slot as it was; nothing here empties it.
            if (level < entry.mark) continue;
            if (!entry.condition.IsEmpty()) {
                CVariant holds;
                entry.condition.Evaluate(holds, context);
                // Only a true boolean lets the entry in; a condition yielding a number counts as
                // not met.
                if (holds.GetCode() != kTypeBool || !holds.GetBool()) continue;
            }
            FormationSlot& slot = m_setup.slots[static_cast<size_t>(row * kFieldColumns + base + i)];
            slot.unit = entry.unit;
            slot.temporary = entry.battleSet;
            // The unit gets the entry's own mark as its level, not the level asked for.
            slot.level = entry.mark;
        }
    }
}

void CBattleScene::Enter(CStageManager& manager) {
    // What the script's Main may already read: the module, the speed, the
    // retry copy and the battle itself.
    RegisterBattleBuiltins();
    m_autoStart = false;
    m_configuredSpeed = ConfiguredBattleSpeed();
    m_effectiveSpeed = 1.0;
    m_speedUp = false;
    if (CUserData* user = GetGameData().FindUserData()) {
        // Copied before SetupBattle runs, since that resets the play's battle result.
        m_retry = std::make_unique<CPlayRecord>();
        m_retry->Assign(user->current);
    }
    SetupBattle();
    CGameScene::Enter(manager);
}

void CBattleScene::Start() {
    if (m_oldScreen) {
        auto owned = std::make_unique<CDecorImage>(0, 0, 0, CPath(), 1, false);
        GetRoot().AddChild("OldScreen", owned.get());
        // Released only after AddChild has returned, so an exception there still frees the decor.
        CDecorImage* decor = owned.release();
        decor->AttachImage(std::move(m_oldScreen));
    }
    // Enter left the effective speed at 1.0; the configured one takes hold here.
    ClampBattleSpeed();
    SetStartMode(kStartMode);
    ChangeModeByName(kSetupMode, "Action_SetupEntry");
}

void CBattleScene::SetupBattle() {
    m_formation = FormationState{};
    m_targetCell = {1, 1};
    m_summonCell = {1, 1};
    m_currentTech.clear();
    m_eventId.clear();
    m_eventRecord = nullptr;
    m_eventTiming = 0;
    m_skipEventCheck = false;
    m_effectTarget.clear();
    m_selectRange.clear();
    m_effectPieces.clear();
    m_effectCells.clear();
    m_reserved.clear();
    m_reservedResult = 0;
    CGameDataContext& data = GetGameData();
    CPlayData& play = data.GetPlay();
    m_battle.Setup(&play, &data.GetDefinitions(), this);
    // Derived from the battle's seed, so the same seed repeats the same shuffles, while the
    // changed bits keep this generator from starting on the battle's own seed.
    m_orderRandom.Seed(m_battle.GetBattleSeed() ^ 0x5EEDu);
    CPlayData::ResetBattleResult(play.battleResult);
    ResetMedalProgress();
    CBattleSide& side = m_battle.GetSide(true);
    const auto countryState = play.countries.find(m_setup.playerCountry);
    if (countryState != play.countries.end()) {
        const std::list<std::string>& chosen = play.selectMissionUnits;
        // A copy: creating pieces may touch the country's unit list.
        const std::set<std::string> units = countryState->second.units;
        // The set is ordered, so units join the stand-by list in the order of their ids.
        for (const std::string& unit : units) {
            // Unless the team is free, only units selected for the mission may stand by.
            if (!m_setup.freeTeam && std::find(chosen.begin(), chosen.end(), unit) == chosen.end()) continue;
            // A unit the formation already placed keeps its piece.
            if (m_battle.FindPiece("P" + unit)) continue;
            // A unit whose piece cannot be created is left off the list.
            if (m_battle.CreatePiece("P" + unit, unit, true, -1, -1, false)) side.standBy.push_back("P" + unit);
        }
    }
    side.listLock = false;
    side.freedIds.clear();
}

// ---- speed

void CBattleScene::ClampBattleSpeed() {
    m_effectiveSpeed = ClampSpeed(m_configuredSpeed);
    m_speedUp = true;
}

void CBattleScene::ReloadBattleSpeed() {
    m_configuredSpeed = ConfiguredBattleSpeed();
    // Before Start sets m_speedUp, a reload changes only the configured speed.
    if (m_speedUp) m_effectiveSpeed = ClampSpeed(m_configuredSpeed);
}

void CBattleScene::UpdateScaledFrame(uint32_t elapsedMs) {
    if (IsSpeedUpHeld()) {
        // Multiplied in 64 bits and capped, so a long frame cannot wrap to a short one; 16 ms
        // becomes 512.
        elapsedMs = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{elapsedMs} * kSpeedUpFactor, UINT32_MAX));
    } else {
        // The fraction is dropped, not carried to the next frame: 17 ms at 1.5 gives 25.
        const double scaled = std::trunc(elapsedMs * m_effectiveSpeed);
        // SetEffectiveSpeed does not clamp, so both ends are bounded before the conversion, which
        // is undefined for values outside the target's range.
        elapsedMs = scaled >= double{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(std::max(scaled, 0.0));
    }
    CGameScene::UpdateFrame(elapsedMs);
}

// ---- life

void CBattleScene::ResetState() {
    m_oldScreen.reset();
    m_selectRange.clear();
    m_effectPieces.clear();
    m_effectCells.clear();
    m_reserved.clear();
    CGameScene::ResetState();
}

void CBattleScene::OnChildResult(const std::string& result) {
    if (result == "GoTitle") {
        GoTitle(*this);
        return;
    }
    if (result == "Load") {
        (void)EnterMapScene(*this);
        return;
    }
    // The called scene may have changed the configuration, so the speed is read again whatever the
    // mode.
    ReloadBattleSpeed();
    switch (GetCurrentMode()) {
    case kEventMode:
        // An adventure scene called during the event ends it; other scenes
        // were the event layer's own to hear.
        if (m_returnedKind == 3) FinishEvent();
        return;
    case kSaveMode: PopModeByName("Action_System_SaveEnd"); return;
    case kBackLogMode: PopModeByName("Action_System_BackLogEnd"); return;
    case kConfigMode: PopModeByName("Action_System_ConfigEnd"); return;
    case kLoadMode: ReturnFromLoadScene(*this); return;
    default: return;
    }
}

void CBattleScene::OnCalleeReturned(CStageBase* returned, const std::string& result) {
    const auto* scene = dynamic_cast<const CGameScene*>(returned);
    // The kind is valid only during the base call below, and -1 otherwise; a null or a stage that
    // is no game scene also gives -1.
    m_returnedKind = scene ? scene->GetSceneKind() : -1;
    CGameScene::OnCalleeReturned(returned, result);
    m_returnedKind = -1;
}

void CBattleScene::UpdateFrame(uint32_t elapsedMs) {
    m_stepsThisFrame = 0;
    // The held step is cleared before its mode is entered, so a step held anew during that call is
    // kept for the next frame.
    if (m_heldStep != 0) EnterMode(std::exchange(m_heldStep, 0));
    UpdateScaledFrame(elapsedMs);
}

// ---- the model's scene interface

void CBattleScene::SendToPath(const std::string& path, const CCommand& command) {
    TraceDecorCommand(*this, path, command);
    GetRoot().SendCommandByPath(path, command);
}

void CBattleScene::RunFieldCommand(const CCommand& command) { (void)CallSceneFunctionNow(command); }

void CBattleScene::SendEffectorCommand(const CCommand& command) { SendToPath("Effector", command); }

bool CBattleScene::EffectorListens() {
    static const std::string kEffector = "Effector";
    return IsSceneTraceOn() || GetRoot().ExistsByPath(kEffector);
}


void CBattleScene::DeletePiece(const std::string& pieceId) {
    m_battle.DeletePiece(pieceId);
    m_reserved.erase(pieceId);
    if (m_formation.pressedPiece == pieceId) m_formation.pressedPiece.clear();
    if (m_effectTarget == pieceId) m_effectTarget.clear();
    std::erase(m_effectPieces, pieceId);
}

// ---- the program's factory

std::unique_ptr<CBattleEntry> CBattleSceneBuilder::CreateBattleScene() {
    // Null when the allocation fails, so the caller has to check.
    return std::unique_ptr<CBattleEntry>(new (std::nothrow) CBattleScene());
}

void InstallBattleScenes() {
    // Static because the factory is registered by address and must outlive this call.
    static CBattleSceneBuilder builder;
    SetBattleSceneFactory(&builder);
    InstallBattleFunctionSource();
}
