/*
 * A static flag lets the two registrations run on the first call only.
 */
#include "decor/commands/StageCommands.h"

#include "decor/commands/ActionCompilers.h"

void InstallStageCommands() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterActionCompilers();
    RegisterSettingCompilers();
}
