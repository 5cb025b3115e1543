#pragma once
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CKeyMap.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CReadTextRecord.h"
#include "game/campaign/CShareData.h"

#include <string>
#include <vector>

// The per-user objects of a run: key assignments, read text, share data,
// game configuration, and the current and snapshot play records.
struct CUserData {
    CKeyMap keyMap;
    CReadTextRecord readText;
    CShareData share;
    CGameConfig config;
    CPlayRecord current{true};
    CPlayRecord snapshot;
};

// The files of the share-data folder.
constexpr const char* kKeyMapFile = "ZELKeyMap.dat";
constexpr const char* kReadTextFile = "ZELPass.dat";
constexpr const char* kShareFile = "ZELShare.dat";
constexpr const char* kConfigFile = "ZELConfig.ini";
// Numbers 1 (the newest) to 20 of the quick and auto saves' rotations.
constexpr int kRotationGenerations = 20;

// The second half of the one-time load: the temporary files a killed save
// left are removed; the configuration, then the key
// map, the read text and the share data, each read when its file exists.
// A damaged one shows its Yes/No box: No throws CException_Abort (the run
// ends), Yes keeps the damaged file as "name.bak" and resets the object.
// Then the current record becomes a new game and the boot count grows.
void LoadUserFiles(CUserData& data, const CStorySource& source, const std::vector<std::string>* voiceUnits);
// Writes the share data, the read text, the configuration and the key map,
// each failure reported with its "Save Error" box; the next file is still
// written. Answers how many failed.
int SaveUserData(CUserData& data);
