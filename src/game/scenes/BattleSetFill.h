#pragma once
#include <string>

class CBattleEntry;
class CScriptEnvironment;

// Source-file number of the strategy map's battle start.
constexpr int kMapBattleSource = 40227;

// Fills a battle's set-up block from the battle set `id`: the enemy country
// (the set's, else whoever holds the set's team now), the battle kind (the
// set's, the team's, then the country's), the set's own values, and the
// enemy formation (the team's, or the set's own) at the next turn's level,
// its conditions evaluated in `context`. Free team and busy are the
// starter's to decide. A set without a country or team, a team nobody
// holds, or no battle kind at all is the "Internal Error" that names the set.
void FillBattleFromSet(CBattleEntry& entry, const std::string& id, CScriptEnvironment& context);
