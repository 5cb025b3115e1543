#include "core/DataPath.h"

#include "core/BaseFolder.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "core/PathText.h"

#include <cerrno>

namespace {
// The resolved path, or empty with `refused` set when it leads outside.
std::string ResolveInside(const std::string& folder, const std::string& text, bool& refused) {
    refused = false;
    const std::string path = ResolvePath(folder, text);
    if (path.empty()) return path;
    std::string full;
    if (NormalizePath(MakeFullPath(path), full) != 0) {
        refused = true;
        SetErrorCause("the file name \"" + text + "\" is no path inside the data folder");
        return {};
    }
    const std::string& base = GetBaseFolder();
    if (base.empty()) {
        // Without a base folder only a climb above the start can be refused.
        refused = full == ".." || full.compare(0, 3, "..\\") == 0;
        if (refused) SetErrorCause("the file name \"" + text + "\" climbs above the data folder");
        return refused ? std::string() : path;
    }
    if (FullPathContains(base, full)) return path;
    // The caller's box follows: say why.
    refused = true;
    SetErrorCause("the file name \"" + text + "\" leads outside the data folder " + base + " (to " + full + ")");
    return {};
}
} // namespace

std::string ResolveDataPath(const std::string& folder, const std::string& text) {
    bool refused = false;
    return ResolveInside(folder, text, refused);
}

std::string RequireDataPath(int sourceFile, int line, const std::string& folder, const std::string& text) {
    bool refused = false;
    std::string path = ResolveInside(folder, text, refused);
    if (refused) ThrowLoadError(sourceFile, line, static_cast<uint32_t>(EACCES), text);
    return path;
}
