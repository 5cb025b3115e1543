#pragma once
#include <string>
#include <string_view>

// Turns an engine path (CP932, "\" separators) into a native path (UTF-8,
// "/" separators). Converting first keeps a CP932 trail byte 0x5C from ever
// being taken for a separator.
std::string ToNativePath(std::string_view enginePath);

// Turns a native path (UTF-8, "/" separators) into an engine path (CP932,
// "\" separators).
std::string FromNativePath(std::string_view nativePath);

// The folder of an engine path with its trailing "\\" (empty when it has none).
std::string FolderOf(std::string_view enginePath);

// The file name of an engine path without its folder and extension.
// Only single-byte "\" separate folders; a trail byte 0x5C does not.
std::string FileTitleOf(std::string_view enginePath);

// Sets an environment variable of this process (seen by programs it starts).
void SetEnvironmentValue(const std::string& name, const std::string& value);

// Starts the program at `enginePath` with no arguments, without a shell.
// Waits for it to end when `wait` is set. Returns true when it started.
bool StartProgram(std::string_view enginePath, bool wait);

// The running executable as an engine path (CP932, "\" separators).
std::string GetExecutablePath();

// This process's id.
int GetCurrentProcessId();

// True while a process of that id exists (it may belong to another user).
bool IsProcessAlive(int processId);
