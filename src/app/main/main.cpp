#include "app/CUserDataChooser.h"
#include "app/ProgramEntry.h"
#include "app/settings/CSettingsDialog.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/battle/scene/BattleScenes.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/UserDataBoot.h"
#include "stage/sound/SoundSubsystem.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/widgets/WidgetDialogs.h"

int main() {
    InstallStageSubsystem();
    InstallWidgetDialogs();
    InstallGameSubsystem();
    InstallGameCommands();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    InstallGameSettingsDialog();
    InstallUserFolderChooser();
    InstallGameScenes();
    InstallBattleScenes();
    return RunProgramEntry();
}
