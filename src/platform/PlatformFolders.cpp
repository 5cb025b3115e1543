/*
 * Finds the user's base folders from environment variables with fixed fallbacks, and reads and
 * rewrites single "key = value" lines in small text files. The documents folder joins the two
 * halves: it is looked up with the settings reader in a file under the configuration folder.
 * Folder functions that find no usable answer return an empty string, which callers must check
 * before appending to it. Rewriting goes through a temporary file that is renamed over the old
 * one.
 */
#include "platform/PlatformFolders.h"

#include "platform/PlatformFile.h"

#include <unistd.h>
#include <cstring>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Unset and empty variables look the same to callers.
std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are invalid and ignored), else the fallback under the home folder.
std::string XdgFolder(const char* variable, const char* homeRelative) {
    const std::string value = EnvironmentValue(variable);
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
    const std::string home = EnvironmentValue("HOME");
    // Without an absolute home folder there is nothing to build on, and a relative result would
    // depend on the current folder.
    if (home.empty() || home[0] != '/') return {};
    return WithoutTrailingSlash(home) + "/" + homeRelative;
}

// Stripping "\r" lets files with Windows line ends read the same.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string PlatformGetDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string PlatformGetConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string PlatformGetProgramsFolder() { return "/opt"; }

std::string PlatformGetTempFolder() {
    const std::string value = EnvironmentValue("TMPDIR");
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
    return "/tmp";
}

// The first line with the key wins, in whatever section it stands, and the key's case must match.
// `value` is left alone when false is returned.
bool PlatformReadSettingValue(const std::string& nativeFile, const std::string& key, std::string& value) {
    std::ifstream in(nativeFile);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || trimmed[0] == '[') continue;
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos || Trim(trimmed.substr(0, equals)) != key) continue;
        // Only the first "=" splits the line, so "a = b=c" gives "b=c".
        std::string found = Trim(trimmed.substr(equals + 1));
        // The size check keeps a lone quote from counting as both ends.
        if (found.size() >= 2 && found.front() == '"' && found.back() == '"') found = found.substr(1, found.size() - 2);
        value = found;
        return true;
    }
    return false;
}

bool PlatformWriteSettingValue(const std::string& nativeFile, const std::string& key, const std::string& value) {
    // A settings file is a few lines; anything larger is not one of ours to rewrite.
    constexpr std::streamoff kMostBytes = 64 * 1024;
    std::vector<std::string> lines;
    const CNativeEntryInfo entry = StatNative(nativeFile);
    if (entry.kind == NativeEntryKind::kFile) {
        std::ifstream in(nativeFile);
        in.seekg(0, std::ios::end);
        // Also refuses when the file cannot be opened or measured, so unread content is never
        // replaced by a single new line.
        if (!in || in.tellg() > kMostBytes) return false;
        in.seekg(0);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    } else if (entry.kind != NativeEntryKind::kMissing) {
        return false;
    }
    const std::string newLine = key + " = " + value;
    bool replaced = false;
    for (std::string& line : lines) {
        const std::string trimmed = Trim(line);
        const size_t equals = trimmed.find('=');
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || equals == std::string::npos) continue;
        if (Trim(trimmed.substr(0, equals)) != key) continue;
        // Stops at the first match, the line PlatformReadSettingValue would return; other lines,
        // comments included, keep their text and place.
        line = newLine;
        replaced = true;
        break;
    }
    if (!replaced) lines.push_back(newLine);
    const size_t slash = nativeFile.rfind('/');
    // A bare name or one directly under "/" has no folder to make.
    if (slash != std::string::npos && slash > 0 && !CreateNativeFolders(nativeFile.substr(0, slash))) return false;
    const std::string temporary = nativeFile + ".new";
    {
        // The block ends the file's life, closing it before the rename below.
        std::unique_ptr<CNativeFile> out = CreateNativeTemporary(temporary);
        if (!out) return false;
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        if (!out->WriteAll(text.data(), text.size())) {
            out.reset();
            (void)RemoveNativeFile(temporary);
            return false;
        }
    }
    if (!RenameNative(temporary, nativeFile)) {
        (void)RemoveNativeFile(temporary);
        return false;
    }
    return true;
}

std::string PlatformGetDocumentsFolder() {
    const std::string config = PlatformGetConfigHome();
    if (config.empty()) return {};
    std::string value;
    if (!PlatformReadSettingValue(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR", value)) return {};
    // Trimmed like `value` below, so that "$HOME/" compares equal to the home folder.
    const std::string home = WithoutTrailingSlash(EnvironmentValue("HOME"));
    if (value.rfind("$HOME", 0) == 0) {
        if (home.empty()) return {};
        // Skips the five characters of "$HOME": with home "/home/u", "$HOME/Documents" becomes
        // "/home/u/Documents".
        value = home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') return {};
    value = WithoutTrailingSlash(value);
    // The user-dirs rule: a documents folder equal to the home folder means
    // the user has none.
    if (value == home) return {};
    return value;
}

std::string PlatformGetCurrentFolder() {
    std::string folder(4096, '\0');
    // A path that does not fit in the buffer with its terminator makes getcwd fail, which gives an
    // empty result.
    if (!getcwd(folder.data(), folder.size())) return {};
    // Cuts the unused zero bytes, which would otherwise stay part of the string.
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}
