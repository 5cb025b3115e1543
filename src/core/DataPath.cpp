#include "core/DataPath.h"

#include "core/BaseFolder.h"
#include "core/ErrorCause.h"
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
        if (climbs) SetErrorCause("the file name \"" + text + "\" climbs above the data folder");
        return climbs ? std::string() : path;
    }
    if (FullPathContains(base, full)) return path;
    // The caller's box follows (the file is not found): say why.
    SetErrorCause("the file name \"" + text + "\" leads outside the data folder " + base + " (to " + full + ")");
    return std::string();
}
