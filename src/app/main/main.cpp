#include "app/CUserDataChooser.h"
#include "app/ProgramEntry.h"
#include "app/settings/CSettingsDialog.h"
#include "game/scenes/GameScenes.h"
#include "stage/sound/SoundSubsystem.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    InstallGameSettingsDialog();
    InstallUserFolderChooser();
    InstallGameScenes();
    return RunProgramEntry();
}
