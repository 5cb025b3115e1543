/*
 * Converts between engine paths and native ones, splits engine paths into folder and title, and
 * starts programs through posix_spawn. Paths stay in engine form at the interface and are
 * converted just before or after a system call. Both splitting functions share one scanner that
 * steps over double-byte characters.
 */
#include "platform/PlatformProcess.h"

#include "platform/PlatformText.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

std::string ToNativePath(std::string_view enginePath) {
    std::string native = Cp932ToUtf8(enginePath);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

std::string FromNativePath(std::string_view nativePath) {
    std::string path = Utf8ToCp932(nativePath);
    for (char& c : path) {
        // Replacing after the conversion is fine here too: "/" is 0x2F, below the range of CP932
        // trail bytes.
        if (c == '/') c = '\\';
    }
    return path;
}

namespace {
// Where the file name of an engine path starts: after the last single-byte
// "\\"; and where its extension begins (the last "." after that, or npos).
void SplitFileName(std::string_view enginePath, size_t& nameStart, size_t& dot) {
    nameStart = 0;
    dot = std::string_view::npos;
    for (size_t i = 0; i < enginePath.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(enginePath[i]);
        if (IsSjisLeadByte(c) && i + 1 < enginePath.size()) {
            ++i; // a trail byte 0x5C belongs to its character
        } else if (c == '\\') {
            nameStart = i + 1;
            dot = std::string_view::npos;
        } else if (c == '.') {
            dot = i;
        }
    }
}
} // namespace

std::string FolderOf(std::string_view enginePath) {
    size_t nameStart = 0, dot = 0;
    SplitFileName(enginePath, nameStart, dot);
    return std::string(enginePath.substr(0, nameStart));
}

std::string FileTitleOf(std::string_view enginePath) {
    size_t nameStart = 0, dot = 0;
    SplitFileName(enginePath, nameStart, dot);
    const size_t end = dot == std::string_view::npos ? enginePath.size() : dot;
    return std::string(enginePath.substr(nameStart, end - nameStart));
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

bool StartProgram(std::string_view enginePath, bool wait) {
    const std::string native = ToNativePath(enginePath);
    if (native.empty()) return false;
    std::vector<char*> argv{const_cast<char*>(native.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, native.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    if (wait) {
        int status = 0;
        // A signal can interrupt the wait, so it is repeated. The exit status is not passed on:
        // true only means the program started.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

std::string GetExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may be truncated and is doubled for another try.
        if (static_cast<size_t>(n) < buffer.size()) {
            return FromNativePath(std::string_view(buffer.data(), static_cast<size_t>(n)));
        }
        buffer.resize(buffer.size() * 2);
    }
}
