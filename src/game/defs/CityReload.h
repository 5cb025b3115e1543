#pragma once
#include <string>

class CDefinitionDatabase;
class CPlayDataLink;

// Re-reads "ZELGame\Define\" + `fileName` (entries "city" only) into the
// running campaign: each city's owner, money, wall and the battle field it
// is fought on. The field goes into the city's play state, never into the
// shared definition (which a new game reads again). Every entry is checked
// before anything is applied, so a fault leaves the campaign as it was;
// every fault is a fatal box.
void ReloadCityFile(CDefinitionDatabase& database, CPlayDataLink& play, const std::string& fileName);
