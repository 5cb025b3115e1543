#pragma once
#include "game/scenes/BattleEntry.h"

#include <cstdint>
#include <string>
#include <vector>

// The battle as the map sees it until the battle's own scene is installed,
// and in tests: a scene of kind 2 that records its set-up block and its
// sides, writes the queued result (1 win, 2 lose, 3 escape, 4 stop; a win
// when none is queued) into the play's last battle result on its first
// frame and returns "".
struct CStandInBattleRecord {
    BattleSetup setup;
    struct CSide {
        bool playerSide = false;
        std::string country;
        std::string team;
        std::string formation;
        int32_t level = 0;
    };
    std::vector<CSide> sides;
    bool oldScreen = false;
    int32_t result = 0;
};

class CStandInBattleFactory : public CBattleSceneFactory {
public:
    std::unique_ptr<CBattleEntry> CreateBattleScene() override;
};

// The result the next stand-in battle ends with; queued in order.
void QueueStandInBattleResult(int32_t result);
// The result code of "Win", "Lose", "Escape" or "Stop"; 0 for another word.
int32_t BattleResultCode(const std::string& word);
// What the stand-in battles of the run recorded, oldest first.
std::vector<CStandInBattleRecord>& GetStandInBattles();
void ClearStandInBattles();
// Installs the stand-in unless a battle scene factory is installed already.
void InstallStandInBattleIfNone();
