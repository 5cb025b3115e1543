#pragma once
#include <string>

// The folder relative engine names are resolved against: CP932, "\"
// separated, with a trailing "\". Set once at start, before any file is read;
// when none was set it is the program's own folder.
void SetBaseFolder(const std::string& folder);
const std::string& GetBaseFolder();
