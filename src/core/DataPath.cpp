#include "core/DataPath.h"

#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "core/PathText.h"
#include "core/SjisString.h"

#include <cerrno>
#include <vector>

namespace {
// Whether a resolved path is a plain relative name: no root, no drive, and
// names alone. Joined to a normalized base it is already its own full form,
// inside the base, so the full check can be skipped (story scripts name a
// file on almost every line). ":" is never a trail byte.
bool IsPlainRelative(const std::string& path) {
    return !path.empty() && path.front() != '\\' && path.find(':') == std::string::npos && IsPlainPathTail(path, 0);
}

// Whether the base folder is its own normalized form (asked once per base).
bool IsNormalizedBase(const std::string& base) {
    thread_local std::string s_base;
    thread_local bool s_normalized = false;
    if (base != s_base) {
        std::string full;
        // A base without its closing separator would run into the name
        // joined to it: such a base takes the full check.
        s_normalized = base.empty() || (SjisFindLastChar(base, '\\') == static_cast<int>(base.size()) - 1 &&
                                        NormalizePath(base, full) == 0 && full == base);
        s_base = base;
    }
    return s_normalized;
}

// Where `full` lies seen from the data folder `base`, with "/": "../x.txt".
// The folder itself is not shown: a tool plays from a temporary copy of it,
// and the author knows the folder by its own name.
std::string TextFromBase(const std::string& base, const std::string& full) {
    // Split as CP932: the separator byte may end a double-byte character.
    const auto parts = [](const std::string& path) {
        std::vector<std::string> out;
        for (std::string& part : SjisSplit(path, '\\'))
            if (!part.empty()) out.push_back(std::move(part));
        return out;
    };
    const std::vector<std::string> from = parts(base), to = parts(full);
    size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) ++shared;
    std::string text;
    for (size_t i = shared; i < from.size(); ++i) text += "../";
    for (size_t i = shared; i < to.size(); ++i) text += (i == shared ? "" : "/") + to[i];
    return text;
}

// The resolved path, or empty with `refused` set when it leads outside.
std::string ResolveInside(const std::string& folder, const std::string& text, bool& refused) {
    refused = false;
    std::string path = ResolvePath(folder, text);
    if (path.empty()) return path;
    if (IsPlainRelative(path) && IsNormalizedBase(GetBaseFolder())) return path;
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
    SetErrorCause("the file name \"" + text + "\" leads outside the data folder (to " + TextFromBase(base, full) + ")");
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

std::string RelativeDataText(const std::string& path) {
    // A relative name is joined to the base as it stands, and the base,
    // which closes with its separator, is all of the shared start: what
    // follows it is the name again. A network base keeps the full text
    // when too little of it is shared, so it takes the long way.
    if (!path.empty() && path.front() != '\\' && path.find_first_of(":/") == std::string::npos) {
        const std::string& base = GetBaseFolder();
        if (base.compare(0, 2, "\\\\") != 0 && SjisFindLastChar(base, '\\') == static_cast<int>(base.size()) - 1)
            return path;
    }
    return CPath(path).GetRelativeString();
}
