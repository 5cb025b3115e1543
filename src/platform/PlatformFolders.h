#pragma once
#include <string>

// The user's standard folders, as native paths (UTF-8, "/" separated, no
// trailing "/"). Each lookup only reads; nothing is created.

// $XDG_DATA_HOME, or ~/.local/share when unset or not absolute. Empty when
// there is no home folder either.
std::string PlatformGetDataHome();
// $XDG_CONFIG_HOME, or ~/.config.
std::string PlatformGetConfigHome();
// The documents folder named by XDG_DOCUMENTS_DIR in the user-dirs file of
// the configuration home ("$HOME/..." or an absolute path). Empty when the
// file does not name one.
std::string PlatformGetDocumentsFolder();
// The folder for installed add-on programs ("/opt").
std::string PlatformGetProgramsFolder();
// The system's temporary folder: $TMPDIR when absolute, else "/tmp".
std::string PlatformGetTempFolder();
// The working folder (native), empty when it cannot be read.
std::string PlatformGetCurrentFolder();

// Reads `key` from a "key=value" settings file (lines beginning with "#" or
// ";" are comments, "[section]" lines are ignored, blanks around key and
// value are dropped, a value may be double-quoted). False when the file or
// the key is missing.
bool PlatformReadSettingValue(const std::string& nativeFile, const std::string& key, std::string& value);

// Sets `key` in such a file: its line is replaced (the first one), or a line
// is appended; every other line is kept. The file and its folders are made
// when missing, and the new file replaces the old one in one step. False
// when it could not be written.
bool PlatformWriteSettingValue(const std::string& nativeFile, const std::string& key, const std::string& value);
