#include "app/ProgramEntry.h"
#include "sound/install/SoundSubsystem.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    return RunProgramEntry();
}
