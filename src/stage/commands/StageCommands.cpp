/*
 * Registers the action and setting compilers once, however often the installer is called.
 */
#include "stage/commands/StageCommands.h"

#include "stage/commands/ActionCompilers.h"

void InstallStageCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterActionCompilers();
    RegisterSettingCompilers();
}
