#pragma once
#include <string>

// The program's start: base folder, product information, the guard against
// a second copy, then the application's run. Returns the exit code, 0 in
// every case.
int RunProgramEntry();

// What a second copy says when the first holds the guard: the box's text
// when no window of the first came forward, and the line on standard error
// when one did.
std::string SecondCopyText(const std::string& productTitle);
std::string RaisedFirstCopyLine(const std::string& productTitle);
