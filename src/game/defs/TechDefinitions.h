#pragma once
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <string>
#include <vector>

// Effect kinds of tech kinds, sides and targets of techs, as stored.
enum : int32_t {
    kEffectAttack = 1, kEffectRecover = 2, kEffectSupport = 3, kEffectHinder = 4, kEffectTransform = 5, kEffectOther = 6,
};
enum : int32_t { kSideNone = 1, kSideAll = 2, kSideFriend = 3, kSideEnemy = 4 };
enum : int32_t {
    kTargetNone = 1, kTargetAll = 2, kTargetUnExist = 3, kTargetExist = 4, kTargetFriend = 5, kTargetEnemy = 6,
};

// A shape on a grid drawn in the file with "□" 0, "■" 1, "○" 2 and "●" 3
// (bit 0: in range, bit 1: the origin).
struct CRangeDiagram {
    struct CPoint {
        bool relative = false;
        int32_t x = 0;
        int32_t y = 0;
    };
    int32_t width = 0;
    int32_t height = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    std::vector<CPoint> points; // in-range cells, row by row
    std::vector<int32_t> cells; // width × height, row by row
};

struct CTechKindDefinition {
    std::string id;
    std::string name;
    int32_t effectKind = 0;
    std::string attribute;
    CPath icon;
};

struct CTechDefinition {
    std::string id;
    std::string name;
    std::string techKind;
    int32_t level = 1;
    std::string explanation;
    int32_t brave = 0;
    int32_t charge = 0;
    int32_t delay = 100;
    CCommand effect;
    CCommand presentation; // empty name: none
    CCommand rating;
    bool continuousPresentation = false;
    int32_t selectionSide = 0;
    int32_t effectSide = 0;
    int32_t target = 0;
    CRangeDiagram selectionRange;
    CRangeDiagram effectRange;
    int32_t heroTech = 0;
    int32_t ordinal = 0;
};

struct CAbilityDefinition {
    std::string id;
    std::string name;
    CPath icon;
    std::string explanation;
    std::vector<CCommand> effects; // at most two
    int32_t target = 0;
    CRangeDiagram effectRange;
};
