#pragma once
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"

// Game data that owns its parts: the story registry (with the definitions
// database it owns, the scopes, the voices, the adventure tables and the
// galleries) and the per-user records. The play is the current play
// record's, the record of what was met across plays the share data's.
class CGameDataStore : public CGameDataContext {
public:
    CGameDataStore() = default;
    CGameDataStore(const CGameDataStore&) = delete;
    CGameDataStore& operator=(const CGameDataStore&) = delete;

    CPlayData& GetPlay() override { return user.current.play; }
    CShareCollection& GetCollection() override { return user.share.collection; }
    CDefinitionDatabase& GetDefinitions() override { return definitions; }
    CUserData* FindUserData() override { return &user; }
    CFilePathRegistry* FindStory() override { return &story; }

    CFilePathRegistry story;
    CDefinitionDatabase& definitions = story.definitions;
    CUserData user;
};
