#pragma once
// The Create readers, registered in the compiler's command tables.
#include "decor/commands/CommandCompiling.h"

#include <cstdint>
#include <string>

void RegisterPictureReaders();
void RegisterShapeReaders();
void Register3DReaders();
