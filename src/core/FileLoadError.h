#pragma once
#include <cstdint>
#include <string>

// The fatal "Load Error" statement (see ErrorBox.h), naming the file that
// could not be opened above the causes. Always throws CException_Abort.
[[noreturn]] void ThrowLoadError(int sourceFile, int line, uint32_t errorNumber, const std::string& file);

// The non-fatal "Load Error" question (see ErrorBox.h) naming the file under
// its first line: returns when the user goes on, else throws CException_Abort.
void ReportLoadError(int sourceFile, int line, uint32_t errorNumber, const std::string& file);
