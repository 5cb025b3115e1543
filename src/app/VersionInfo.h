#pragma once
#include <string>

// Named version texts of the program file ("CompanyName", "FileVersion",
// ...). The program carries them compiled in; other files have none here.

// The value, or the empty text when the file is not this program or the
// name is not one of its values.
std::string GetVersionString(const std::string& filePath, const std::string& name);
// The twelve names in report order.
extern const char* const kVersionStringNames[12];
