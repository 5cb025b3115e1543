#pragma once
#include "game/battle/CBattle.h"
#include "game/battle/CBattleSceneLink.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A scene that records what the model tells it, one line per call.
class CRecordingScene : public CBattleSceneLink {
public:
    const CBattleSetupBlock& GetBattleSetup() const override { return setup; }
    void RunFieldCommand(const CCommand& command) override { calls.push_back("field " + command.ToText()); }
    void SendEffectorCommand(const CCommand& command) override { calls.push_back("effector " + command.ToText()); }
    void AddUnitStats(const std::string& unitId) override { calls.push_back("stats " + unitId); }
    void ChooseCommand(const std::string& command) override {
        chosen = command;
        calls.push_back("command " + command);
    }
    void ChooseTarget(int32_t column, int32_t row) override {
        calls.push_back("target " + std::to_string(column) + "," + std::to_string(row));
    }
    std::string Take();

    CBattleSetupBlock setup;
    std::vector<std::string> calls;
    std::string chosen;
};

// A small world built in code: attributes 火, 水 (both kinds) and 鎧
// (defence), tech kinds of each category, techs with near and far ranges,
// states of every kind word, units of the player's country "自国" and of
// "敵国" (AI Total and Random), and a ten-column field with a wall, a 的
// and an effect panel.
void BuildBattleWorld(CDefinitionDatabase& database);

// Adds a state whose effect is `effect` (kind = its id unless given).
CBattleStateDefinition& AddState(CDefinitionDatabase& database, const std::string& id, const CCommand& effect,
                                 const std::string& kind = {});
CCommand StatusEffect(const std::string& kind, int32_t add, float ratePercent = 100.0F, const std::string& need = {});
CCommand TraitEffect(const std::string& kind, bool isVolatile = false, const std::string& need = {});
CCommand PreparationEffect(const std::string& kind, int32_t add);
CCommand PreparationPercent(const std::string& kind, float percent);
// A unit in the definitions with its default state; `ai` empty: Total with
// default weights. Player units also get a campaign state.
CUnitDefinition& AddUnit(CDefinitionDatabase& database, const std::string& id, const std::string& country,
                         int32_t power, const CCommand& ai = CCommand("Total"));
CCommand TotalAi(const std::string& mode, const CCommand& attack);
CCommand CategoryWeights(const std::vector<std::pair<const char*, float>>& weights, bool evaluateMax = false);

class CBattleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fresh campaign states of the player's units from their definitions.
    void NewPlay();
    // Setup with the recorder; slot (column, row) per unit.
    void SetupBattle(const std::vector<std::tuple<std::string, int32_t, int32_t, bool>>& formation = {});
    static uint32_t FixedSeed(uint32_t drawnSeed);

    CDefinitionDatabase m_database;
    CPlayData m_play;
    CRecordingScene m_scene;
    CBattle m_battle;
};
