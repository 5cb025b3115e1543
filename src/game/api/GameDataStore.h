#pragma once
#include "game/api/GameDataContext.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/defs/CDefinitionDatabase.h"

// Game data that owns its parts: the definitions, the record of what was
// met across plays, and the play.
class CGameDataStore : public CGameDataContext {
public:
    CPlayData& GetPlay() override { return play; }
    CShareCollection& GetCollection() override { return share; }
    CDefinitionDatabase& GetDefinitions() override { return definitions; }

    CDefinitionDatabase definitions;
    CShareCollection share;
    CPlayData play;
};
