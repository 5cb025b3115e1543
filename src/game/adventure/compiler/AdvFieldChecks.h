#pragma once
// Values the line routines pass around: defaults as script values, and the
// placement checks of the field's objects.
#include "core/Easing.h"
#include "script/value/CVariant.h"

#include <memory>
#include <string>

class CAdvScript;
class CCodeBlock;
class CCodeNode;
class CCommand;

CVariant AdvText(const std::string& text);
// A fixed word of the defaults ("Center", "Fade", ...): made once, then
// shared by every copy, so no line allocates its defaults again.
const CVariant& AdvWord(const char* word);
CVariant AdvInt(int32_t value);
CVariant AdvPercent(double percent);
CVariant AdvBool(bool value);
CVariant AdvColor(uint32_t argb);

// x: "L", "C", "R" or a horizontal position.
void CheckFieldX(const CVariant& x);
// z: "Intact" or an integer.
void CheckFieldZ(const CVariant& z);
// ox, oy: each "Default" or an anchor of its axis.
void CheckFieldOrigin(const CVariant& ox, const CVariant& oy);

// The change alone, or (time not 0) inside a flip of its own.
void AppendImplicitFlip(CAdvScript& script, CCodeBlock& page, std::unique_ptr<CCodeNode> change, const CCommand& effect,
                        int32_t time, EasingFunction easing);

// A background value: a colour stays; a text with "." becomes the picture's
// path under the back folder; another text must be a background class.
// `classLine`/`kindLine` are the error lines of the caller's unit.
CVariant ResolveBackground(CAdvScript& script, const CVariant& value, int unit, int classLine, int kindLine);
