#pragma once
#include <cstdint>
#include <string>

class CPath;

// What an author needs beside an error box. The boxes keep their texts (a
// player reads them); every box also writes one cause line to standard
// error, and to the author log when one is open:
//   [cause] Test/Main.txt line 12: no variable $cuont (nearest: $count) [code ?-20569-123 [00000000]]
// naming the script file and line, the cause in words and the box's code.
// Causes and positions are CP932; the line is written in UTF-8.

// The cause of the fault about to be reported, in words. The next box takes
// it; a later call replaces it. Callers set it just before the box or the
// throw that leads to one.
void SetErrorCause(const std::string& cause);
// The cause set since the last box (empty when none); kept.
const std::string& GetErrorCause();

// Where a script stood. A position with an empty file is no position.
struct CScriptPosition {
    std::string file; // engine path
    int32_t line = 0; // 1-based; 0 when unknown
};

// The compiler's position while it reads a file, and the running
// statement's position at run time. Each answers false when it knows none;
// the compiler's is asked first.
using ScriptPositionProvider = bool (*)(CScriptPosition& position);
void SetCompilePositionProvider(ScriptPositionProvider provider);
void SetRunPositionProvider(ScriptPositionProvider provider);

// Keeps `position` for the next box when no provider knows one by then: a
// run-time fault unwinds the running statement before its box is shown.
// The first position kept since the last box stays.
void KeepFaultPosition(const CScriptPosition& position);

// "Test/Main.txt line 12": the file relative to the base folder, with "/".
std::string DescribePosition(const CScriptPosition& position);

// The cause line of a box (without the "[cause] " lead and line end), in
// CP932: position, cause (the box's first line when none was set) and the
// box's code when its text carries one.
std::string FormatCauseLine(const std::string& caption, const std::string& text);

// The cause of a file that could not be read, for SetErrorCause: "the
// picture Image/A.png is neither in the archive Image.dat nor a file in
// its folder", or "... is there but cannot be read as a picture".
std::string DescribeUnreadableFile(const std::string& kind, const CPath& path);

// Writes a line (CP932, no line end) to standard error and to the author
// log: traces and other author notes.
void WriteAuthorLine(const std::string& line);

// A doubtful but accepted piece of script (an effect name no pattern has,
// a decor no Create makes): "[warning] FILE line N: text" is written as
// above. Counted, so a checking tool can tell whether any was given.
void WarnAuthor(const std::string& text);
int GetAuthorWarningCount();

// Opens (appending) the author log at a native path; boxes, cause lines and
// traces go there from then on. False when it cannot be opened.
bool OpenAuthorLog(const std::string& nativePath);

// Makes every box write its cause line (and, with a log, itself to the
// log). Installed once by each program at start-up.
void InstallErrorCauseReporting();
