#pragma once
#include "core/CPath.h"
#include "game/defs/CountryDefinitions.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CBattleKindDefinition {
    std::string id;
    CPath preparationMusic;
    CPath battleMusic;
};

struct CBattleBackDefinition {
    std::string id;
    CCommand background;
};

struct CBattlePanelDefinition {
    std::string id; // one character when a grid uses it
    CCommand model;
    CCommand stage;
    std::string effect; // empty or a battle-state id
};

// Objects and walls have the same fields.
struct CBattleObjectDefinition {
    std::string id;
    CCommand model;
    std::string name;
};
struct CBattleWallDefinition {
    std::string id;
    CCommand model;
    std::string name;
};

// A grid given has exactly three rows of one even width from 6 to 32; one
// not given has no rows.
using CFieldGrid = std::vector<std::vector<std::string>>;

struct CBattleFieldDefinition {
    std::string id;
    std::string back;
    std::string basePanel;
    CFieldGrid panelGrid;
    CFieldGrid effectGrid;
    CFieldGrid objectGrid;
    CFieldGrid wallGrid;
};

struct CBattleStateDefinition {
    std::string id;
    std::string kind;
    std::string className;
    int32_t level = 0;
    std::string group;
    std::string name;
    CPath icon;
    std::string explanation;
    CCommand effect;
    int32_t stack = 1;
};

struct CBattleAIDefinition {
    std::string id;
    CCommand think;
};

// Force modes of battle sets.
enum : int32_t { kForceStandard = 1, kForceAbsolute = 2, kForceRelative = 3, kForceDifficulty = 4 };

struct CBattleSetDefinition {
    std::string id;
    std::string kind;
    std::string country;
    std::string team;
    std::string formationId;
    std::string field;
    CFormation ownFormation;
    std::unique_ptr<CBattleFieldDefinition> fieldOverride;
    int32_t turnLimit = 50; // -1: unlimited
    int32_t pieceCount = 6;
    bool attackBattle = true;
    bool decisiveBattle = false;
    bool retreatAllowed = false;
    bool defeatAllowed = false;
    int32_t forceMode = kForceStandard;
    std::string displayName;
    CCommand victoryTerms;
    std::string dropItem;
    int32_t dropTurn = 999;
    float dropRate = 1.0f;
};
