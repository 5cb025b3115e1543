#include "platform/PlatformForkChild.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::mutex g_handlersLock;
std::vector<ForkHandlers> g_handlers;

// The ids of the process's threads, from /proc/self/task; empty when it
// cannot be read.
std::vector<std::string> ThreadIds() {
    std::vector<std::string> ids;
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr) return ids;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') ids.emplace_back(entry->d_name);
    }
    closedir(folder);
    return ids;
}

// Whether the calling thread is the process's only one. A thread just
// joined can still be listed for a moment while the kernel ends it, so the
// list is read again for a while before other threads count as alive.
bool AloneInProcess(std::vector<std::string>& others) {
#if defined(__SANITIZE_THREAD__)
    // The race detector's runtime keeps a helper thread of its own, started
    // when it pleases, and takes its own locks around a fork; the threads
    // that matter here were ended by the handlers.
    others.clear();
    return true;
#else
    const std::string self = std::to_string(static_cast<long>(gettid()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        others = ThreadIds();
        if (others.empty()) return true; // no /proc: nothing to check by
        std::erase(others, self);
        if (others.empty()) return true;
        usleep(1000);
    }
    return false;
#endif
}

std::string ThreadName(const std::string& id) {
    char name[64] = "?";
    if (std::FILE* file = std::fopen(("/proc/self/task/" + id + "/comm").c_str(), "r")) {
        if (std::fgets(name, sizeof name, file) != nullptr) name[std::strcspn(name, "\n")] = 0;
        std::fclose(file);
    }
    return name;
}

// fork() with the registered threads ended around it; -1 without a child
// (fork failed, or threads nobody ends were left running).
pid_t ForkAlone() {
    std::vector<ForkHandlers> handlers;
    {
        std::lock_guard<std::mutex> lock(g_handlersLock);
        handlers = g_handlers;
    }
    for (const ForkHandlers& h : handlers) {
        if (h.stop) h.stop(h.context);
    }
    std::vector<std::string> others;
    pid_t pid = -1;
    if (AloneInProcess(others)) {
        pid = fork();
    } else {
        std::string names;
        for (const std::string& id : others) names += " " + id + " (" + ThreadName(id) + ")";
        std::fprintf(stderr, "no child process started: threads nothing ends before a fork are running:%s\n",
                     names.c_str());
    }
    if (pid == 0) {
        for (const ForkHandlers& h : handlers) {
            if (h.child) h.child(h.context);
        }
        return 0;
    }
    for (const ForkHandlers& h : handlers) {
        if (h.parent) h.parent(h.context);
    }
    return pid;
}
} // namespace

void AddForkHandlers(const ForkHandlers& handlers) {
    std::lock_guard<std::mutex> lock(g_handlersLock);
    g_handlers.push_back(handlers);
}

void RemoveForkHandlers(void* context) {
    std::lock_guard<std::mutex> lock(g_handlersLock);
    std::erase_if(g_handlers, [context](const ForkHandlers& h) { return h.context == context; });
}

ChildOutcome RunInChildProcess(const std::function<void()>& body) {
    const pid_t pid = ForkAlone();
    if (pid < 0) return ChildOutcome::kNotStarted;
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ChildOutcome::kNotStarted;
    }
    return WIFSIGNALED(status) ? ChildOutcome::kKilled : ChildOutcome::kExited;
}

namespace {
// A "Name:   N kB" line of /proc/self/status in bytes; 0 when missing.
size_t StatusBytes(const char* name) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return 0;
    char line[256];
    size_t bytes = 0;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kb = 0;
        if (std::strncmp(line, name, length) == 0 && line[length] == ':' &&
            std::sscanf(line + length + 1, "%llu", &kb) == 1) {
            bytes = static_cast<size_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

// Starts the peak resident size afresh from the current one.
bool ResetPeakMemory() {
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr) return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

ChildCost MeasureInChildProcess(const std::function<int()>& body) {
    ChildCost cost;
    int fds[2];
    if (pipe(fds) != 0) return cost;
    const pid_t pid = ForkAlone();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return cost;
    }
    if (pid == 0) {
        close(fds[0]);
        const size_t before = StatusBytes("VmRSS");
        const bool reset = ResetPeakMemory();
        const int result = body();
        const size_t peak = StatusBytes("VmHWM");
        const uint64_t growth = reset && peak >= before ? peak - before : UINT64_MAX;
        _exit(WriteAll(fds[1], &growth, sizeof growth) ? result & 255 : 255);
    }
    close(fds[1]);
    uint64_t growth = UINT64_MAX;
    size_t got = 0;
    while (got < sizeof growth) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(&growth) + got, sizeof growth - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return cost;
    }
    cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFSIGNALED(status)) {
        cost.outcome = ChildOutcome::kKilled;
        return cost;
    }
    cost.result = WEXITSTATUS(status);
    if (got == sizeof growth && growth != UINT64_MAX) {
        cost.outcome = ChildOutcome::kExited;
        cost.peakGrowthBytes = static_cast<size_t>(growth);
    }
    return cost;
}

void KillCurrentProcess() {
    kill(getpid(), SIGKILL);
    _exit(137); // not reached
}

void KillCurrentProcessLater(uint32_t ms) {
    std::thread([ms] {
        // nanosleep goes on after a signal's handler has run.
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
        KillCurrentProcess();
    }).detach();
}
