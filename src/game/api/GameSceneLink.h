#pragma once
#include <cstdint>
#include <set>
#include <string>

class CCommand;
class CScriptHost;
class CVariant;

// What the game built-ins ask of the scene they are called through.
class CGameSceneLink {
public:
    virtual ~CGameSceneLink() = default;
    // 0 a plain game scene, 1 the strategy map, 2 a battle, 3 an adventure.
    virtual int32_t GetSceneKind() const = 0;
    virtual const CVariant& GetSystemResult() const = 0;
    // The decors the scene's script registered: 0 backgrounds, 1
    // characters, 2 sprites, 3 faces; paths relative to the scene's root.
    virtual const std::set<std::string>& GetNameSet(int set) const;
    // Runs the scene script's function named by the command, with its
    // parameters, when the script has one.
    virtual void HandToScript(const CCommand&) {}
};

// `name` as seen from the decor at `caller` (both relative to the scene's
// root; an empty caller is the root): "../" for each level up to the part
// they share, then the rest of the name. Double-byte characters are
// stepped over whole.
std::string RelativeDecorName(const std::string& caller, const std::string& name);

// The calling scene of a game built-in. Only game scenes reach the game
// module, so any other host is an internal fault.
CGameSceneLink& CallingScene(CScriptHost& host);
