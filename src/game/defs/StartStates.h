#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

// The start of a campaign's run-time state, as the definitions set it; a new
// campaign copies these. The campaign keeps, saves and changes its copies.

struct CUnitState {
    std::string country;
    bool active = true;
    bool used = false;
    int32_t down = 0;
    int32_t powerNow = 0;
    int32_t powerMax = 0;
    int32_t attack = 0;
    int32_t defense = 0;
    int32_t speed = 0;
    int32_t critical = 0;
    int32_t recover = 0;
    std::string attribute;
    std::list<std::string> techs;
    std::list<std::string> abilities;
    int32_t likeNow = 0; // the clear-action level applied so far
    std::map<std::string, int32_t> skills;
    int32_t slotNum = 0;
    std::vector<std::string> equips; // one item id per slot
    int32_t sortieCount = 0;
    int32_t diedCount = 0;
    int32_t destroyCount = 0;
    int32_t touchCount = 0;
    int32_t favorite = 0;
    bool charaMakeDone = false;
    bool purge = false;
};

struct CTeamState {
    bool active = true;
    std::string form;
    std::set<std::string> territories; // city ids, or "*" and "+"
};

struct CCountryState {
    bool active = false;
    int32_t relation = 2;
    std::string mainCity;
    double powerRate = 1.0;
    std::set<std::string> cities;
    std::set<std::string> units;
    std::map<std::string, CTeamState> teams;
};
