#pragma once

// Installs what the program needs of the script stage before its engine
// runs: the script compiler, the engine built-ins, the text styles of
// "System/TextStyle.def" loaded with the system definitions, and the run-wide
// caches released at shutdown.
void InstallStageSubsystem();
