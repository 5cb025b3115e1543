#pragma once
#include <string>
#include <vector>

class CPath;

// The one crossing from engine names to the operating system. A name from
// the data or a script may reach the disk only inside the base folder (for
// reading) or inside a user-data folder (for reading and writing); absolute
// paths elsewhere, other drives, network paths and ".." climbing out resolve
// to nothing, exactly like a missing file. Inside an allowed folder each
// component is found case-insensitively, since the data were written for a
// case-insensitive file system.

enum class PathAccess {
    kRead,   // the file or folder must exist
    kCreate, // it may be missing (its folder must exist); user-data folders only
};

// Folders (engine texts) where the engine may write. The folder choice at
// start-up registers them; the base folder is not one unless registered.
void AddUserDataFolder(const std::string& folder);
// Registers the folder and creates it (with the folders above it) when
// missing. False when it could not be created; it is registered either way.
bool CreateUserDataFolder(const std::string& folder);
void ClearUserDataFolders();
std::vector<std::string> GetUserDataFolders();

// The native name of `path` for the given access, or false when the name is
// refused or (for reading) missing.
bool GetNativePath(const CPath& path, PathAccess access, std::string& native);

// The native name `path` has for reading when its last component is spelt
// on the disk as given: the same checks and folders as GetNativePath, but
// the name itself is not looked up, so whoever opens it spends no call on
// finding it first. False for the base folder's archive and a folder's own
// name. A file not found under this name is looked for by GetNativePath.
bool GetNativeNameAsSpelt(const CPath& path, std::string& native);

// Engine text → native text, with no checks: "\" becomes "/" between
// components (never a trail byte 0x5C), each component CP932 → UTF-8.
std::string EngineTextToNative(const std::string& text);
// Native text → engine text, the reverse.
std::string NativeTextToEngine(const std::string& native);
