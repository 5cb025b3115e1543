#pragma once
#include <cstdint>
#include <string>

class CStage;

// quenmarch-script --stage --game --battle SET [--seed N] [--battle-speed N]: a stand-in caller
// (a game scene, so the new play on FOLDER's definitions is made for it)
// that fills a battle from SET with every unit of the player's country free
// to enter, runs SCRIPT as that battle's script and, when the battle
// returns, prints the campaign's battle result and the units' powers. The
// player's configured battle speed is `speed` for the run.
CStage* CreateBattleRun(const std::string& script, const std::string& battleSet, uint32_t seed, int speed = 1);
// The result and powers, when no return printed them (the run ended first).
void FinishBattleRun();
