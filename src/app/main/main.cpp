#include "app/ProgramEntry.h"
#include "sound/install/SoundSubsystem.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    InstallSoundSubsystem();
    return RunProgramEntry();
}
