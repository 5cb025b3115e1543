#pragma once
#include <cstdint>

class CScriptHost;
class CVariant;

// What the game built-ins ask of the scene they are called through.
class CGameSceneLink {
public:
    virtual ~CGameSceneLink() = default;
    // 0 a plain game scene, 1 the strategy map, 2 a battle, 3 an adventure.
    virtual int32_t GetSceneKind() const = 0;
    virtual const CVariant& GetSystemResult() const = 0;
};

// The calling scene of a game built-in. Only game scenes reach the game
// module, so any other host is an internal fault.
CGameSceneLink& CallingScene(CScriptHost& host);
