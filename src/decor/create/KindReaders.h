#pragma once
// The Create readers, registered in the compiler's command tables.
#include "stage/commands/CommandCompiling.h"

#include <cstdint>
#include <string>

void RegisterPictureReaders();
void RegisterShapeReaders();

// A "part" list of outline sides ("Left", "Top", "Right", "Bottom", "All",
// comma-separated, blanks trimmed) as a side mask; another item is a Sintax
// Error.
int32_t ReadOutlineParts(const std::string& text);
