#pragma once
#include <string>
#include <string_view>

// Turns an engine path (CP932, "\" separators) into a native path (UTF-8,
// "/" separators). Converting first keeps a CP932 trail byte 0x5C from ever
// being taken for a separator.
std::string ToNativePath(std::string_view enginePath);

// Starts the program at `enginePath` with no arguments, without a shell.
// Waits for it to end when `wait` is set. Returns true when it started.
bool StartProgram(std::string_view enginePath, bool wait);

// The running executable as an engine path (CP932, "\" separators).
std::string GetExecutablePath();
