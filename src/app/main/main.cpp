#include "app/ProgramEntry.h"
#include "app/SettingsCommand.h"
#include "game/scenes/GameScenes.h"
#include "stage/sound/SoundSubsystem.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    InstallSystemSettingsDialog();
    InstallGameScenes();
    return RunProgramEntry();
}
