/*
 * Runs a single battle under a small calling scene and prints how it ended. CreateBattleRun stores
 * the seed and speed in file-level variables and returns the caller, whose first frame fills a
 * battle scene from the set and pushes it. The battle's return comes back through OnChildResult,
 * which prints the outcome and leaves the caller in turn. FinishBattleRun is for the end of the
 * run and prints the state reached if no return did.
 */
#include "BattleRun.h"

#include "core/SjisString.h"
#include "game/api/GameDataContext.h"
#include "game/battle/scene/BattleModule.h"
#include "game/battle/scene/CBattleScene.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/UserData.h"
#include "game/scenes/BattleSetFill.h"
#include "game/scenes/CGameScene.h"
#include "script/runtime/CScriptEnvironment.h"

#include <cstdio>
#include <new>

namespace {
uint32_t g_seed = 0;
int g_speed = 1;
// True while there is nothing left to report, so a run that ends before its battle is pushed
// prints no outcome.
bool g_reported = true;

// The offered seed is ignored: each request gets the run's number, so the same --seed gives the
// battle the same seed.
uint32_t RunSeed(uint32_t) { return g_seed; }

// Game text is CP932 and is converted for the terminal; the flush keeps the lines already printed
// if the run stops abruptly.
void PrintLine(const std::string& line) {
    std::printf("%s\n", Cp932ToUtf8(line).c_str());
    std::fflush(stdout);
}

void PrintOutcome(const std::string& how) {
    // Set before the early returns below, so the outcome is not attempted a second time.
    g_reported = true;
    if (!HasGameData()) return;
    CPlayData& play = GetGameData().GetPlay();
    const CBattleResult& result = play.battleResult;
    PrintLine("battle " + how + ": result " + std::to_string(result.end) + ", turns " + std::to_string(result.spare));
    for (int side = 0; side < 2; ++side) {
        const CBattleResultSide& record = result.side[static_cast<size_t>(side)];
        std::string line = std::string(side == 0 ? "player" : "enemy") + " " + record.country + ":";
        for (const CBattleUnitEntry& entry : record.endUnits) line += " " + entry.unit + "=" + std::to_string(entry.power);
        PrintLine(line);
    }
    const auto country = play.countries.find(play.player.country);
    // Without an entry for the player's country there are no units to list, and the result lines
    // above stand alone.
    if (country == play.countries.end()) return;
    for (const std::string& unit : country->second.units) {
        const CUnitState* state = play.FindUnitState(unit, false);
        if (state) PrintLine("unit " + unit + " " + std::to_string(state->powerNow) + "/" + std::to_string(state->powerMax));
    }
}

// Pushes the battle on its first frame and reports its return.
class CBattleCaller : public CGameScene {
public:
    CBattleCaller(const std::string& script, const std::string& battleSet)
        : CGameScene(CPath(script), CCommand()), m_script(script), m_set(battleSet) {}

    // The first call only sets up and pushes the battle; later calls go to the ordinary scene
    // update. The flag is set before the allocation, so a failed one is not tried again.
    void UpdateFrame(uint32_t elapsedMs) override {
        if (m_pushed) return CGameScene::UpdateFrame(elapsedMs);
        m_pushed = true;
        auto* battle = new (std::nothrow) CBattleScene(CPath(m_script));
        if (!battle) return;
        CScriptEnvironment context(&GetFunctionProvider(), &GetVariableProvider());
        FillBattleFromSet(*battle, m_set, context);
        battle->GetSetup().freeTeam = true;
        // The set, the free team and the seed source are all in place before PushScene hands the
        // battle over.
        battle->GetBattle().SetSeedSource(RunSeed);
        if (CUserData* user = GetGameData().FindUserData()) user->config.SetBattleSpeed(g_speed);
        // From here until OnChildResult, FinishBattleRun has an outcome to print.
        g_reported = false;
        PushScene(battle);
    }
    // The script is the battle's: the caller compiles it too (it never runs
    // it), so it knows the battle's names.
    const CModuleMap* GetSceneModule() const override { return &GetBattleModule(); }
    void OnChildResult(const std::string& result) override {
        PrintOutcome("returned \"" + result + "\"");
        ReturnToCaller(std::string());
    }

private:
    std::string m_script;
    std::string m_set;
    bool m_pushed = false;
};
} // namespace

CStage* CreateBattleRun(const std::string& script, const std::string& battleSet, uint32_t seed, int speed) {
    g_seed = seed;
    g_speed = speed;
    return new CBattleCaller(script, battleSet);
}

void FinishBattleRun() {
    if (!g_reported) PrintOutcome("still running");
}
