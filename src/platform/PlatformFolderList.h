#pragma once
#include <string>
#include <vector>

// The names in a native folder ("." and ".." left out), sorted; false when it
// cannot be read. One read of the folder, for callers that check many names
// in it.
bool ListNativeFolder(const std::string& folder, std::vector<std::string>& names);
