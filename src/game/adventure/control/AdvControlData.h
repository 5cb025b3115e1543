#pragma once
// What the control reads of the run's user data, with defaults when no
// game data is installed (a stage without a game).
class CGameConfig;
struct CUserData;

CUserData* FindAdvUser();
// The configuration, or the defaults.
const CGameConfig& AdvSettings();
