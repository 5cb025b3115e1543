#include "app/ProgramEntry.h"
#include "app/SettingsCommand.h"
#include "game/scenes/UserDataBoot.h"
#include "stage/sound/SoundSubsystem.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    InstallGameSubsystem();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    InstallSystemSettingsDialog();
    return RunProgramEntry();
}
