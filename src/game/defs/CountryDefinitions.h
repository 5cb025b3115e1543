#pragma once
#include "core/CPath.h"
#include "game/defs/StartStates.h"
#include "script/runtime/CExprNode.h"
#include "script/value/CCommand.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct CCountryDefinition {
    std::string id;
    std::string name;
    std::string reading;
    // detail, map, mini map, spot, battle, action order, list, country turn
    std::array<CPath, 8> flags;
    CCommand turnPresentation;
    int32_t x = 0;
    int32_t y = 0;
    std::string battleKind;
    std::map<int32_t, CExpression> levelConditions; // levels 2 and 3
    CCountryState initialState;
    int32_t ordinal = 0;
};

// Marks of formation slots: a slot whose mark is above a set-up's level is
// left out of it.
enum : int32_t { kMarkEmpty = 0, kMarkPlain = 1, kMarkStar = 2, kMarkTwoStars = 4 };

struct CFormationSlot {
    std::string unit;
    int32_t mark = kMarkEmpty;
    CExpression condition;
    bool battleSet = false;
};

// Three rows of up to 64 slots (index row × 64 + column).
struct CFormation {
    static constexpr int kRows = 3;
    static constexpr int kColumns = 64;
    std::array<CFormationSlot, kRows * kColumns> slots;
    int32_t width = 3;
};

struct CTeamDefinition {
    std::string id;
    std::map<std::string, std::unique_ptr<CFormation>> formations;
    std::string battleKind;
    CExpression condition;
    int32_t priority = 0;
    CCommand ai; // "攻撃" or "防衛"
};
