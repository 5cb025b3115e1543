#pragma once

// Installs what the program needs of the script stage before its engine
// runs: the script compiler, the engine built-ins, the text styles of
// "System/TextStyle.def" loaded with the system definitions, and the run-wide
// caches released at shutdown.
void InstallStageSubsystem();

// The program's reports for authors: every box writes its cause line to
// standard error, and Trace, a false Assert and a script's MessageBox are
// written there too (and to the author log when one is open). Players see
// no change: no box is added.
void InstallAuthorDiagnostics();
