#pragma once
#include "core/CPath.h"
#include "game/defs/StartStates.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <string>
#include <vector>

// The records of the strategy map: spot areas, kinds and backgrounds, spots,
// map groups, cities and the routes between them. Every record begins with
// its id (CDefinitionRecord); `order` is the number of records its table held
// when it was added.
class CDefinitionRecord {
public:
    virtual ~CDefinitionRecord() = default;
    std::string id;
};

class CSpotAreaDefinition : public CDefinitionRecord {
public:
    CPath icon;
    int32_t order = 0;
};

// No key sets a kind's icon: it stays empty (the map's built-ins read it).
class CSpotKindDefinition : public CDefinitionRecord {
public:
    CPath icon;
    int32_t order = 0;
};

class CSpotBackDefinition : public CDefinitionRecord {
public:
    CCommand window;
    CPath missionImage;
    std::string battle; // battle background id
};

class CSpotDefinition : public CDefinitionRecord {
public:
    std::string name;
    std::string ruby; // "(" name "/" reading ")" or the name alone
    CPath logo;       // no key sets it
    std::string area;
    std::string kind;
    std::string back;
    CCommand symbol;
    int32_t x = 0;
    int32_t y = 0;
    std::string group; // map group id or empty
    CSpotState initialState;
    std::string city;                  // set by the city reader; at most one
    std::vector<std::string> missions; // appended by the mission readers
    int32_t order = 0;
};

class CMapGroupDefinition : public CDefinitionRecord {};

class CRouteDefinition;
class CCityDefinition;

// One route that ends at a city, with the city at its other end.
struct CRouteLink {
    const CRouteDefinition* route = nullptr;
    const CCityDefinition* neighbour = nullptr;
};

class CCityDefinition : public CDefinitionRecord {
public:
    std::string spot;
    std::string battleField; // the field read at start-up; a reload keeps its own in the play state
    CCityState initialState; // its battle field stays empty: the definition's
    std::vector<CRouteLink> links; // in reading order of the routes
    int32_t order = 0;
};

class CRouteDefinition : public CDefinitionRecord {
public:
    std::string city1;
    std::string city2;
    CVariant symbol; // false when not given, a command or a path
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    std::string group;
    CRouteState initialState;
};
