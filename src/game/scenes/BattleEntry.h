#pragma once
#include "game/battle/CBattleSceneLink.h"

#include <cstdint>
#include <memory>
#include <string>

class CImage;
class CScriptEnvironment;
class CStage;
struct CFormation;

// The set-up block whoever starts a battle fills before the battle scene
// starts (the map from a battle set or an invasion, the runner from a battle
// set). The model reads its CBattleSetupBlock part; the scene the rest.
struct BattleSetup : CBattleSetupBlock {
    std::string battleKind;  // 種類: the kind's victory terms and music
    std::string countryName; // 国名: the enemy's name as the battle shows it
    int32_t pieceLimit = 6;  // 人数
    int32_t strength = 0;    // 兵力
    bool attackBattle = false;
    bool decisive = false;
    bool escapable = false;
    bool loseContinue = false;
    // Every unit of the player's country may enter, not only the mission's.
    bool freeTeam = false;
    // The units that fought become busy afterwards.
    bool unitsBusy = false;
    std::string dropItem;
    int32_t dropTurnLimit = 0;
    float dropRate = 1.0f; // 1.0 is certain
};

// The battle scene as its starter sees it between creation and the push.
class CBattleEntry {
public:
    virtual ~CBattleEntry() = default;
    virtual BattleSetup& GetSetup() = 0;
    // One side's slots from a country's team: `formation` empty takes the
    // formation the team uses now; `level` −1 is the current turn + 1.
    // Conditions of the formation's entries are evaluated in `context`.
    virtual void SetupTeamFormation(bool playerSide, const std::string& country, const std::string& team,
                                    const std::string& formation, int32_t level, CScriptEnvironment& context) = 0;
    virtual void FillFormationSlots(bool playerSide, const CFormation& formation, int32_t level,
                                    CScriptEnvironment& context) = 0;
    // The starter's screen as it was; shown under the battle until it covers it.
    virtual void SetOldScreen(std::unique_ptr<CImage> picture) = 0;
    // The stage to push (CGameScene::PushScene). Pushing hands it to the
    // stage manager: release the unique_ptr that held this entry first.
    virtual CStage& GetStage() = 0;
};

// Builds battle scenes. The program installs the battle's own; until then,
// and in tests, a stand-in that records the block and answers a result.
class CBattleSceneFactory {
public:
    virtual ~CBattleSceneFactory() = default;
    // A new battle scene, not yet started, or null when none can be built.
    virtual std::unique_ptr<CBattleEntry> CreateBattleScene() = 0;
};

// Null uninstalls; the factory must outlive every battle it builds.
void SetBattleSceneFactory(CBattleSceneFactory* factory);
CBattleSceneFactory* GetBattleSceneFactory();

