#pragma once
#include "support/LineEnds.h"

#include <string>
#include <vector>

class CVariant;

// A value as "int:5", "float:1.5", "percent:50", "color:FFF00000",
// "string:abc", "bool:true", "command:Move(x=int:10,y=int:20)",
// "vector{int:1,string:a}".
std::string Describe(const CVariant& value);
