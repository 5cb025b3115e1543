#include "stage/commands/StageCommands.h"

#include "stage/commands/CommandCompiling.h"

void InstallStageCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}
