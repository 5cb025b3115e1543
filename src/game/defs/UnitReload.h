#pragma once
#include <string>

class CDefinitionDatabase;
class CPlayDataLink;

// Re-reads "ZELGame\Define\" + `fileName` (entries "unit" only) and applies
// each entry to the running campaign. Every entry is checked before anything
// is applied, so a fault leaves the campaign as it was; every fault is a
// fatal box.
void ReloadUnitFile(CDefinitionDatabase& database, CPlayDataLink& play, const std::string& fileName);
