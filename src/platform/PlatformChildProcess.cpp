#include "platform/PlatformChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

extern char** environ;

namespace {
int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
} // namespace

CPlatformChildProcess::~CPlatformChildProcess() {
    if (m_pid > 0) {
        Kill();
        (void)WaitForExit(-1);
    }
}

bool CPlatformChildProcess::Start(const std::string& nativePath,
                                  const std::vector<std::pair<std::string, std::string>>& environment,
                                  const std::string& stderrPath) {
    if (m_pid > 0) return false;
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(nativePath.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stderrPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, nativePath.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    m_pid = pid;
    return true;
}

std::optional<int> CPlatformChildProcess::WaitForExit(int timeoutMs) {
    if (m_pid <= 0) return std::nullopt;
    const int64_t deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (done == m_pid) {
            m_pid = 0;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return std::nullopt;
        }
        if (done < 0 && errno != EINTR) {
            m_pid = 0;
            return std::nullopt;
        }
        if (timeoutMs >= 0 && MonotonicMs() >= deadline) return std::nullopt;
        // Child processes give no descriptor to wait on portably; look again
        // shortly.
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
}

void CPlatformChildProcess::Signal(int signalNumber) {
    if (m_pid > 0) kill(m_pid, signalNumber);
}

void CPlatformChildProcess::Terminate() { Signal(SIGTERM); }
void CPlatformChildProcess::Interrupt() { Signal(SIGINT); }
void CPlatformChildProcess::Kill() { Signal(SIGKILL); }
