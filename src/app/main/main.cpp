/*
 * Wires the program together and then runs it. Each install call executes once, in the order
 * written, before RunProgramEntry takes over, and that call's result becomes the exit code. One of
 * the steps, InstallGameSettingsDialog, registers ShowGameSettingsDialog as the settings command.
 */
#include "app/CUserDataChooser.h"
#include "app/ProgramEntry.h"
#include "app/settings/CSettingsDialog.h"
#include "app/settings/GameSettingsLink.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/control/CAdvLayer.h"
#include "game/adventure/flow/CEpisodePlayScene.h"
#include "game/battle/scene/BattleScenes.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/UserDataBoot.h"
#include "game/scenes/gallery/GalleryInstall.h"
#include "game/scenes/map/CMapScene.h"
#include "stage/sound/SoundSubsystem.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/widgets/WidgetDialogs.h"

int main() {
    InstallStageSubsystem();
    InstallWidgetDialogs();
    InstallGameSubsystem();
    InstallGameCommands();
    InstallAdvCompiler();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    InstallGameSettingsDialog();
    InstallGameSettingsLink();
    InstallUserFolderChooser();
    InstallGameScenes();
    InstallAdvLayer();
    InstallMapScene();
    InstallBattleScenes();
    InstallGalleryScenes();
    InstallEpisodeFlows();
    // A new install step belongs above this line, because nothing below it runs until the program
    // entry has returned.
    return RunProgramEntry();
}
