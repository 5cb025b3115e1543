#pragma once
// What a battle's foes bring against what the player can send: the troops a
// battle set fields as its battle would place them, and how far short of
// them a force falls. The map weighs a mission with these before it starts,
// so a lone worn unit is not sent against a far stronger force unwarned.
#include <cstdint>
#include <optional>
#include <string>

class CPlayData;

// The factor a battle of power mode `mode` gives a foe's troops taken from
// its definition (a unit of the campaign fights at its own troops); none
// for a mode no battle knows.
std::optional<double> EnemyPowerFactor(CPlayData& play, int32_t mode, const std::string& enemyCountry);

// The troops the foes of battle set `set` bring, summed over the pieces its
// formation (its own, or its team's at the play's turn) would place; a slot
// with a condition counts, as the map cannot yet tell whether it holds.
int64_t BattleSetTroops(CPlayData& play, const std::string& set);

// How a force of `ours` troops stands against `theirs`: even or stronger,
// weaker, or far weaker (under half of theirs, or nothing at all against a
// foe).
enum class ForceOdds { Even, Weaker, FarWeaker };
ForceOdds CompareForces(int64_t ours, int64_t theirs);
