#include "app/ProgramEntry.h"
#include "stage/StageSubsystem.h"

int main() {
    InstallStageSubsystem();
    return RunProgramEntry();
}
