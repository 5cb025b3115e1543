#include "platform/PlatformProcess.h"

#include "platform/PlatformText.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

std::string ToNativePath(std::string_view enginePath) {
    std::string native = Cp932ToUtf8(enginePath);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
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
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string utf8(buffer.data(), static_cast<size_t>(n));
            std::string path = Utf8ToCp932(utf8);
            for (char& c : path) {
                if (c == '/') c = '\\';
            }
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
}
