#include "core/DataPath.h"

#include "core/BaseFolder.h"
#include "core/PathText.h"

std::string ResolveDataPath(const std::string& folder, const std::string& text) {
    const std::string path = ResolvePath(folder, text);
    if (path.empty()) return path;
    std::string full;
    if (NormalizePath(MakeFullPath(path), full) != 0) return {};
    const std::string& base = GetBaseFolder();
    if (base.empty()) {
        // Without a base folder only a climb above the start can be refused.
        const bool climbs = full == ".." || full.compare(0, 3, "..\\") == 0;
        return climbs ? std::string() : path;
    }
    return FullPathContains(base, full) ? path : std::string();
}
