#pragma once
#include "game/api/GameDataStore.h"

class CGameConfig;
class CScriptHost;
class CScriptStruct;

// The one-time load of a run, built with the first game scene (`scene`
// gives the built-ins and variables the definitions' conditions compile
// against): registers the game module, reads the share and play
// declarations, loads the definitions, then the per-user files (a damaged
// one offers its reset), starts a new play on them and counts the start-up;
// the store becomes the built-ins' data. A failure while loading the
// definitions ends the run: the box it showed, or the "Internal Error" box
// when it showed none.
void InitUserData(CGameDataStore& store, CScriptHost& scene);
// Run by each InitUserData before the story loads, so that what was built
// from the files of an earlier load (compiled flows) is forgotten. Null:
// none.
void SetUserDataResetHook(void (*hook)());

// The part of that load before the user files, in its order: the story
// registry (Data scopes, voices, the six tables), the configuration (when
// `config` is given), the temp scope, the resource classes, the galleries
// and the definitions database; the store becomes the built-ins' data.
// Faults throw as the readers do.
void LoadStoryData(CGameDataStore& store, CScriptHost& scene, CGameConfig* config);

// The run's temporary variables, which scenes find after the play and share
// variables: InitUserData fills them with a copy of the story's temp scope.
CScriptStruct& RunTempVariables();

// The store of the program's run (made on first use, kept to the end).
CGameDataStore& GetRunUserData();

// The program's game: the first stage is the title scene (the first game
// scene's build loads the run's user data, the last one's end saves the
// per-user files).
void InstallGameSubsystem();
