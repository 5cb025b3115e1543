#pragma once
#include "game/api/GameDataContext.h"
#include "game/api/StoryRegistry.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"

// Game data that owns its parts: the definitions, the story data (a
// stand-in without voices, characters or galleries until the story's own
// files are read) and the per-user records. The play is the current play
// record's, the record of what was met across plays the share data's.
class CGameDataStore : public CGameDataContext {
public:
    CPlayData& GetPlay() override { return user.current.play; }
    CShareCollection& GetCollection() override { return user.share.collection; }
    CDefinitionDatabase& GetDefinitions() override { return definitions; }
    CUserData* FindUserData() override { return &user; }
    CStoryRegistry* FindStory() override { return &story; }

    CDefinitionDatabase definitions;
    CStoryRegistry story;
    CUserData user;
};
