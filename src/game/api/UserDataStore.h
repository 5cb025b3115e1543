#pragma once
#include "game/api/GameDataContext.h"
#include "game/api/StoryRegistry.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"

// The game data of a run: the definitions, the per-user objects and the
// story registry's stand-in (no voices, characters or galleries until the
// story's own files are read). The built-ins' play is the current play
// record's, their record of what was met is the share data's.
class CUserDataStore : public CGameDataContext {
public:
    CPlayData& GetPlay() override { return user.current.play; }
    CShareCollection& GetCollection() override { return user.share.collection; }
    CDefinitionDatabase& GetDefinitions() override { return definitions; }
    CUserData* FindUserData() override { return &user; }
    CStoryRegistry* FindStory() override { return &story; }

    CDefinitionDatabase definitions;
    CUserData user;
    CStoryRegistry story;
};
