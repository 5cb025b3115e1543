#pragma once
#include <string>

// The program's start: base folder, product information, the guard against
// a second copy, then the application's run. Returns the exit code, 0 in
// every case.
int RunProgramEntry();
