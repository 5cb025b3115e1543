#pragma once

class CDefinitionDatabase;
class CPlayData;
class CShareCollection;
class CFilePathRegistry;
struct CUserData;

// What the game built-ins read and change: the current play, the record of
// what the player has met across plays, and the definitions. The game's
// start-up installs the real one; tests install their own small play.
class CGameDataContext {
public:
    virtual ~CGameDataContext() = default;
    virtual CPlayData& GetPlay() = 0;
    virtual CShareCollection& GetCollection() = 0;
    virtual CDefinitionDatabase& GetDefinitions() = 0;
    // The per-user records (configuration, share data, current play record)
    // and the story data; a context without them answers null, and the
    // built-ins that need them end in their "Internal Error".
    virtual CUserData* FindUserData() { return nullptr; }
    virtual CFilePathRegistry* FindStory() { return nullptr; }
};

// Null uninstalls. The context must outlive every call through it.
void SetGameDataContext(CGameDataContext* context);
// The installed context; without one, a handler's "Internal Error".
CGameDataContext& GetGameData();
bool HasGameData();
