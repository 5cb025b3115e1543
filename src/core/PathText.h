#pragma once
#include <string>

// Path texts as the data and scripts write them: Shift-JIS, "\" (or "/")
// separated, drive letters and network paths allowed. These functions only
// rewrite text; nothing here touches the disk. Scans step over double-byte
// characters, so a trail byte 0x5C is never taken for a separator; letters
// compare case-insensitively as single bytes (A..Z), double-byte characters
// exactly.

// Replace every "/" by "\" (and back) in place.
void SlashToBackslash(std::string& text);
void BackslashToSlash(std::string& text);

// A path as the system writes it, for a person or a report: a full engine
// path ("\tmp\a", a native one beneath) with "/" between its components.
// Only the text's first line is a path; what follows it (a position, a
// cause) and any other text stay as they are.
std::string ShownPath(const std::string& text);

// The absolute form, without ".." processing: "\\server\..." stays; "\x"
// gets the base folder's drive in front; "D:" becomes "D:\", "D:x" "D:\x";
// anything else is joined to the base folder.
std::string MakeFullPath(const std::string& text);

// Removes "." and ".." components ("." and ".." only as whole components; a
// name such as ".x" is kept). ".." never climbs above a drive root or the
// share of a network path; in a relative text leading ".." are kept.
// Codes: 0 done; 1 empty text; 2 the text ends at its ":"; 3 ":" not
// followed by "\". The result is empty on failure.
[[nodiscard]] int NormalizePath(const std::string& text, std::string& result);

// Whether `text` from `start` on is names alone, "\" between them: no empty,
// "." or ".." component (a closing "\" aside), so NormalizePath keeps it as
// it is. Bytes are tested, not characters: "." never is a trail byte, and a
// trail byte 5C only looks like one more separator, which can only answer
// false where the character-wise answer would be true.
bool IsPlainPathTail(const std::string& text, size_t start);

// `text` relative to `folder` (absolute texts stay as they are), normalized.
std::string ResolvePath(const std::string& folder, const std::string& text);

// `text`'s full form relative to `base` ("..\" for each folder to climb);
// the full form itself when they share no folder (another drive, say).
std::string MakeRelativePath(const std::string& base, const std::string& text);

std::string GetDirectoryPart(const std::string& text); // before the last separator
std::string GetFileNamePart(const std::string& text);  // after the last separator
std::string GetDrivePart(const std::string& text);     // "C:" or empty
std::string GetExtension(const std::string& text);     // lower-cased, no dot
std::string RemoveExtension(const std::string& text);  // cut at the last "."
std::string GetFileTitlePart(const std::string& text); // file name without extension

// Depth below the root: C:\ is 0, C:\a\b is 2, \\srv\share is 0. Codes: 0
// done; 1 empty; 2, 3 as NormalizePath; 4 ".." climbs above the root; 5 the
// text stops above a network share.
[[nodiscard]] int CountPathDepth(const std::string& text, int& depth);

// Program location (the running executable, as an engine path).
const std::string& GetProgramFilePath();
// The program file's folder followed by "\".
std::string GetProgramFolder();

// True when the full text `inner` is `outer` or lies below it: `outer` is a
// prefix of it (letters case-insensitive) and ends with "\", has the same
// length, or is followed in `inner` by "\". An empty `outer` contains nothing.
bool FullPathContains(const std::string& outer, const std::string& inner);
