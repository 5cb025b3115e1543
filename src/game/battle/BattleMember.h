#pragma once
#include "game/battle/BattleStates.h"
#include "script/value/CCommand.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPieceControl;

// One unit on the battle field: its copy of the unit's battle values, its
// cell, its wait, its four state blocks, its control and the 28 modifiers
// its value states fold into. Only its power goes back to the campaign.
class CBattlePiece {
public:
    CBattlePiece();
    ~CBattlePiece();
    CBattlePiece(const CBattlePiece&) = delete;
    CBattlePiece& operator=(const CBattlePiece&) = delete;

    // The unit the piece shows: the transform unit when there is one.
    const std::string& ShownUnit() const { return transformUnitId.empty() ? unitId : transformUnitId; }
    bool IsOnField() const { return column >= 0 && row >= 0; }

    std::string id;
    std::string unitId;
    bool side = true;
    bool temporary = false;
    int32_t level = 1;
    std::string transformUnitId;
    int32_t like = 0;
    int32_t powerMax = 0;
    int32_t powerNow = 0;
    int32_t attack = 0;
    int32_t defense = 0;
    int32_t speed = 0;
    int32_t critical = 0;
    std::string attribute;
    std::vector<std::string> techs;
    std::vector<std::string> abilities;
    int32_t column = -1;
    int32_t row = -1;
    int32_t wait = 0;
    int32_t orderRank = -1;
    int32_t accumulatedHate = 0;
    int32_t volatileHate = 0;
    std::array<CStateBlock, kStateBlockCount> states;
    CCommand controlCommand;
    std::unique_ptr<CPieceControl> control;
    bool preparing = false;
    std::string preparedTech;
    int32_t preparedColumn = 0;
    int32_t preparedRow = 0;
    int32_t preparedBrave = 0;
    bool skipNextCountdown = false;
    bool fieldLock = false;
    bool purgeCritical = false;
    bool forceRecompute = false;
    bool statesChanged = false;
    std::array<CBattleParamModifier, kModCountAll> modifiers;
    // Added for seeding: the piece's place among all pieces created
    // in this battle (from 0); its generators are seeded from it.
    uint32_t creationNumber = 0;
};
