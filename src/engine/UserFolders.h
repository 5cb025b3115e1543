#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The per-user folders. Folder id 1 is the user-data folder ("Config.ini",
// "Info.txt"), id 2 the share-data folder ("Share.dat" and the game's files).
// Each id has one candidate path per folder kind; one process-wide current
// kind, chosen at every start, selects the candidate in use.
//
// Kinds and their bases on this system:
//   1 the program's folder, 2 the base folder, 3 the add-on programs
//   folder (/opt), 4 the data home ($XDG_DATA_HOME), 5 the documents folder
//   of the user-dirs file, 6 a saved-games folder (none here: never
//   offered), 7 the folder named by "UserData" in the settings file of the
//   configuration home.
namespace FolderKind {
constexpr int32_t kProgram = 1;
constexpr int32_t kBase = 2;
constexpr int32_t kProgramFiles = 3;
constexpr int32_t kAppData = 4;
constexpr int32_t kDocuments = 5;
constexpr int32_t kSavedGames = 6;
constexpr int32_t kCustom = 7;
} // namespace FolderKind

// Stores ResolveFolderKind(kind, subPath) under the kind for folder id 1 or 2.
void SetFolderEntry(int32_t folderId, int32_t kind, const std::string& subPath);
// The kind's base joined with the sub-path ("/" become "\"), ending with
// "\"; the sub-path itself for kind 7; empty when the base is unknown.
std::string ResolveFolderKind(int32_t kind, const std::string& subPath);
// The stored path, or empty.
std::string GetFolderPath(int32_t folderId, int32_t kind);
std::string GetUserDataFolder();
std::string GetShareDataFolder();
int32_t GetCurrentFolderKind();
// Forgets every entry and the choice (tests).
void ResetFolderRegistry();

// Appends the kind when its user-data folder exists and no listed kind has
// the same path.
void AddExistingFolderKind(std::vector<int32_t>& kinds, int32_t kind);

// The kind a first start takes: the first known of saved games, data home
// and documents, else the base folder's.
int32_t FirstStartFolderKind();

// Chooses the current kind: the only existing candidate, or on a first
// start the first known of data home, saved games, documents (else the base
// folder's), or, with several candidates, the chooser's answer. 0 chosen,
// 1 the user cancelled.
int32_t SelectUserFolderKind(const std::string& keyFileName, const std::string& appName);

// The chooser asked when several candidate folders exist: it gets the
// candidates, the key file name and the application name, and answers the
// chosen kind, 0 when it could not ask, or -1 for Cancel. Without a
// chooser, or when it could not ask, the first candidate that holds the key
// file is taken (the first candidate when none does).
using UserFolderChooser =
    std::function<int32_t(const std::vector<int32_t>& kinds, const std::string& keyFileName, const std::string& appName)>;
void SetUserFolderChooser(UserFolderChooser chooser);

// The "UserData" value of the settings file (the folder the user named), or
// empty when there is none.
std::string ReadCustomUserDataFolder();
