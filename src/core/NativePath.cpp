#include "core/NativePath.h"

#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformText.h"

#include <mutex>

namespace {

std::mutex g_foldersMutex;
std::vector<std::string> g_userDataFolders; // normalized, ending with "\"

// ASCII bytes mean the same in CP932 and UTF-8; most names need no
// conversion at all.
bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Components of `text` after `start`, split at "\" characters (not at trail
// bytes), converted to UTF-8. False for a component holding a 0 byte, which
// the system would silently cut.
bool NativeComponents(const std::string& text, size_t start, std::vector<std::string>& out) {
    std::string current;
    auto flush = [&] {
        if (current.empty()) return true;
        if (current.find('\0') != std::string::npos) return false;
        out.push_back(IsAscii(current) ? current : Cp932ToUtf8(current));
        current.clear();
        return true;
    };
    for (size_t i = start; i < text.size();) {
        if (IsSjisLeadByte(text[i]) && i + 1 < text.size()) {
            current.append(text, i, 2);
            i += 2;
            continue;
        }
        if (text[i] == '\\') {
            if (!flush()) return false;
        } else {
            current += text[i];
        }
        ++i;
    }
    return flush();
}

std::string NormalizedFolder(const std::string& folder) {
    std::string normalized;
    if (NormalizePath(MakeFullPath(folder), normalized) != 0) return std::string();
    if (!normalized.empty() && normalized.back() != '\\') normalized += '\\';
    return normalized;
}

} // namespace

void AddUserDataFolder(const std::string& folder) {
    const std::string normalized = NormalizedFolder(folder);
    if (normalized.empty()) return;
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    for (const std::string& known : g_userDataFolders) {
        if (known == normalized) return;
    }
    g_userDataFolders.push_back(normalized);
}

bool CreateUserDataFolder(const std::string& folder) {
    AddUserDataFolder(folder);
    const std::string normalized = NormalizedFolder(folder);
    const std::string native = EngineTextToNative(normalized);
    return !native.empty() && CreateNativeFolders(native, NativeAccess::kPrivate);
}

void ClearUserDataFolders() {
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    g_userDataFolders.clear();
}

std::vector<std::string> GetUserDataFolders() {
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    return g_userDataFolders;
}

std::string EngineTextToNative(const std::string& text) {
    std::vector<std::string> components;
    if (!NativeComponents(text, 0, components)) return std::string();
    std::string native = !text.empty() && text[0] == '\\' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) native += '/';
        native += components[i];
    }
    return native;
}

std::string NativeTextToEngine(const std::string& native) {
    std::string text = Utf8ToCp932(native);
    // CP932 output holds a 0x2F byte only as "/" itself.
    SlashToBackslash(text);
    return text;
}

namespace {
// GetNativePath; with `lastAsSpelt`, reading only, the last component is
// joined as spelt instead of looked up.
bool ResolveNativePath(const CPath& path, PathAccess access, bool lastAsSpelt, std::string& native) {
    std::string full;
    if (NormalizePath(path.GetFullString(), full) != 0) return false;

    std::vector<std::string> roots;
    if (access == PathAccess::kRead) {
        // The base folder's normal form, kept while the base folder stays
        // (every file name read passes here).
        thread_local std::string baseText, base;
        if (const std::string& now = GetBaseFolder(); base.empty() || now != baseText) {
            baseText = now;
            base = NormalizedFolder(now);
        }
        roots.push_back(base);
        // The archive of the files lying directly in the base folder stands
        // beside it: that one file outside is readable too.
        if (base.size() > 1 && full.size() == base.size() + 3) {
            const std::string baseArchive = base.substr(0, base.size() - 1) + ".dat";
            if (SjisToLowerCopy(full) == SjisToLowerCopy(baseArchive)) {
                if (lastAsSpelt) return false;
                native = EngineTextToNative(baseArchive);
                return !native.empty() && native[0] == '/' &&
                       StatNative(native).kind == NativeEntryKind::kFile;
            }
        }
    }
    for (const std::string& folder : GetUserDataFolders()) roots.push_back(folder);

    // The innermost allowed folder decides, so a user-data folder inside the
    // base folder is written through its own entry.
    const std::string* best = nullptr;
    for (const std::string& root : roots) {
        if (!root.empty() && FullPathContains(root, full + "\\") &&
            (!best || root.size() > best->size())) {
            best = &root;
        }
    }
    if (!best) return false;

    std::vector<std::string> components;
    if (full.size() > best->size() && !NativeComponents(full, best->size(), components)) return false;
    // A root that is not a rooted native path ("C:\game\" says nothing on
    // this system) would resolve against the current folder: refuse it.
    // The root's native form, kept while the same root comes again.
    thread_local std::string rootText, nativeRoot;
    if (rootText.empty() || *best != rootText) {
        rootText = *best;
        nativeRoot = EngineTextToNative(rootText);
    }
    if (nativeRoot.empty() || nativeRoot[0] != '/') return false;
    if (lastAsSpelt) {
        if (components.empty()) return false;
        const std::string last = std::move(components.back());
        components.pop_back();
        // The root needs no look-up: were it gone, the name under it would
        // not open either.
        std::string folder = nativeRoot;
        if (!components.empty() && !ResolveNativeCaseless(nativeRoot, components, false, folder)) return false;
        if (folder.back() != '/') folder += '/';
        native = folder + last;
        return true;
    }
    return ResolveNativeCaseless(nativeRoot, components, access == PathAccess::kCreate, native);
}
} // namespace

bool GetNativePath(const CPath& path, PathAccess access, std::string& native) {
    return ResolveNativePath(path, access, false, native);
}

bool GetNativeNameAsSpelt(const CPath& path, std::string& native) {
    return ResolveNativePath(path, PathAccess::kRead, true, native);
}
