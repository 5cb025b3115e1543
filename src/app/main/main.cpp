#include "app/ProgramEntry.h"
#include "stage/sound/SoundSubsystem.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    InstallAuthorDiagnostics();
    InstallSoundSubsystem();
    return RunProgramEntry();
}
