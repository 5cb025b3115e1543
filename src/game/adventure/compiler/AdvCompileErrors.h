#pragma once
// The boxes of the adventure compiler. Each names the unit and the check
// (source-file number and line), and, through the position the page loop
// keeps, the file being read and its line; the cause in words goes with it.
#include <cstdint>
#include <string>

// "Sintax Error": a fault of the script text.
[[noreturn]] void AdvSyntaxError(int sourceFile, int line, const std::string& cause);
// "Internal Error": a value no check should have let through.
[[noreturn]] void AdvInternalError(int sourceFile, int line, const std::string& cause);

// Counters of a compile never wrap, however long the script.
inline int32_t SaturatingIncrement(int32_t value) { return value == INT32_MAX ? value : value + 1; }
