#pragma once
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CExprNode.h"

#include <string>

// A record of the bonus table. No definition file fills the table; the game
// (and its tests) put records in it.
class CBonusDefinition : public CDefinitionRecord {
public:
    std::string explanation;
    std::string item;
    CExpression condition;
    bool getEffect = false;
    double powerRateStep = 0.0; // added to the all-countries power rate
};
