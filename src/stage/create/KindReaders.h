#pragma once
// The Create readers, registered in the compiler's command tables.
#include "decor/commands/CommandCompiling.h"

#include <cstdint>
#include <string>

void RegisterPictureReaders();
void RegisterShapeReaders();
// CreateBalloon, replacing the entry InstallCreateCommands leaves for it.
void InstallBalloonCreateCommand();
void Register3DReaders();
