#pragma once
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CExprNode.h"

#include <string>

// A record of the bonus table, read from "Bonus.txt" (entries "bonus"): what
// a new play may start with.
class CBonusDefinition : public CDefinitionRecord {
public:
    std::string explanation;
    std::string item;
    CExpression condition;
    bool getEffect = false;
    double powerRateStep = 0.0; // added to the all-countries power rate
};
