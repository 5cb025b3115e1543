#pragma once
#include <cstdint>
#include <string>

// Fault reporting. Every routine names the place of the fault by a five-digit
// source-file number and a line, plus a 32-bit error number (0 when none).

// Process-wide flags; false at start and never reset during the run.
extern bool IsAborting;               // set before a fatal box: frames stop being presented
extern bool IsSaveErrorQuiet;         // "Yes" in the save box silences later save boxes
extern bool IsLoadErrorQuiet;         // "Yes" in the load question silences it
extern bool IsInfiniteLoopErrorQuiet; // "Yes" in the endless-loop question silences it

// "%s-%d-%d [%08X]": program identifier ("?" before the product information
// exists), source-file number, line, error number.
std::string FormatErrorCode(int sourceFile, int line, uint32_t errorNumber);

// Shows the fatal box, offers the file-diagnosis tool and throws
// CException_Abort. Never returns.
[[noreturn]] void ThrowFatalError(int sourceFile, int line, uint32_t errorNumber,
                                  const std::string& caption, const std::string& message);

// "Save Error" box naming the file (a full engine path); returns normally.
void ShowSaveError(int sourceFile, int line, uint32_t errorNumber, const std::string& fullPath);

// "Data Error" statement naming a damaged or foreign data file.
void ShowDataError(int sourceFile, int line, uint32_t errorNumber, const std::string& fullPath);

// Non-fatal "Load Error" question; returns (the caller goes on without the
// file) or throws CException_Abort when the user declines.
void ReportLoadError(int sourceFile, int line, uint32_t errorNumber);

// "Load Error" statement for a file the caller can do without (a movie);
// returns normally.
void ShowLoadErrorStatement(int sourceFile, int line, uint32_t errorNumber);

// Fatal "Load Error" statement; always throws CException_Abort. A path
// given is named under the first line.
[[noreturn]] void ThrowLoadError(int sourceFile, int line, uint32_t errorNumber, const std::string& path = {});

// "InfiniteLoop Error" question; returns or throws CException_Abort.
void ShowInfiniteLoopError(int sourceFile, int line, uint32_t errorNumber);

// The system's text for an error number (an errno value here).
std::string FormatSystemMessage(uint32_t errorNumber);

// Starts a program by its engine path, without a shell. 0 when it started,
// 1 when it could not be started.
int RunProgram(const std::string& commandLine, bool wait);

// Hooks set by the layers above, so that this layer needs none of them.
// The program identifier comes from the product information; the repaint
// request from the main window. Passing null restores the default.
void SetProgramIdentifierProvider(std::string (*provider)());
void SetInvalidateMainWindowHook(void (*hook)());

// Sets IsAborting and asks the main window to repaint (through the hook).
void InvalidateMainWindow();

