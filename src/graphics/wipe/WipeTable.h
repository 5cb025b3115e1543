#pragma once
#include "graphics/wipe/WipeFramework.h"

#include <string>
#include <string_view>

// The pattern of a name (compared byte for byte, case-sensitively); none for
// any other name, the empty one included.
WipeFunc WipeFromName(std::string_view name);

// Replaces the name by the pattern that plays the same wipe the other way and
// mirrors the percentages (100 - begin, 100 - end). A name without a partner
// is a fatal "Internal Error".
void ReverseWipeName(std::string& name, float& begin, float& end);

// 1: redraw only when the progress changes; 2: also at every frame while the
// progress is strictly between 0 and 1; 3: at every frame while it is not 0.
int WipeClass(WipeFunc pattern);

// How far a distorting pattern may draw outside the picture; none for the others.
WipeExtentFunc WipeSpanInit(WipeFunc pattern);

// The number of named patterns, and the name of each (for galleries and tests).
int WipePatternCount();
const char* WipePatternName(int index);
