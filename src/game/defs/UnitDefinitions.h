#pragma once
#include "core/CPath.h"
#include "game/defs/StartStates.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Unit classes.
enum : int32_t { kUnitMain = 1, kUnitSub = 2, kUnitTemp = 3 };

struct CModelDefinition {
    std::string id;
    std::string attribute;
    CPath standingPicture;
    CPath secondPicture;
    CCommand piece;
    CCommand troop;
    CCommand ai;
    std::string voiceSet;
    std::list<std::string> techs;
    std::list<std::string> abilities;
    int32_t critical = 10;
    int32_t recover = 10;
    bool powerAsHitPoints = false;
    bool purge = false;
    bool movable = true;
};

// One numbered group of clear actions: "Tech", "Item", "Ability", "Slot",
// "Param" and "Skill" commands in text order.
class CClearActionGroup {
public:
    virtual ~CClearActionGroup() = default;
    std::vector<CCommand> actions;
};
using CClearActionTable = std::map<int32_t, std::unique_ptr<CClearActionGroup>>;

class CUnitDefinition {
public:
    virtual ~CUnitDefinition() = default;

    std::string id;
    int32_t unitClass = kUnitSub;
    std::string name;
    std::string reading;
    std::string model;
    CPath icon;
    CPath standingPicture;
    CPath secondPicture;
    CPath missionFace;
    CCommand piece;
    CCommand troop;
    CCommand ai;
    std::string voiceSet;
    int32_t recovery = 0;
    int32_t reinforcement = 0;
    bool powerAsHitPoints = false;
    bool purge = false;
    bool movable = true;
    // No key fills these two yet: the like maximum stays 0 and the linked
    // unit of a purge empty.
    int32_t likeMax = 0;
    std::string linkedUnit;
    CClearActionTable clearActions; // the like rewards, by level
    CUnitState initialState;
    int32_t ordinal = 0;
};
