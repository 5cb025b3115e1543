#include "platform/PlatformSystemInfo.h"

#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QM_HAS_CPUID 1
#else
#define QM_HAS_CPUID 0
#endif

#include <cerrno>
#include <thread>

extern char** environ;

bool PlatformCpuId(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx) {
    eax = ebx = ecx = edx = 0;
#if QM_HAS_CPUID
    // __get_cpuid checks the highest leaf of the leaf's range first.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(leaf, &a, &b, &c, &d) == 0) return false;
    eax = a;
    ebx = b;
    ecx = c;
    edx = d;
    return true;
#else
    (void)leaf;
    return false;
#endif
}

bool PlatformOsSavesSseState() {
#if QM_HAS_CPUID
    // Every kernel this program runs on saves the SSE state (it is part of
    // the x86-64 calling convention); a 32-bit kernel without FXSR support
    // would not start a program built for SSE2 at all.
    return true;
#else
    return false;
#endif
}

uint64_t PlatformReadTimeStampCounter() {
#if QM_HAS_CPUID
    uint32_t a, b, c, d;
    if (!PlatformCpuId(1, a, b, c, d) || (d & (1u << 4)) == 0) return 0;
    return __rdtsc();
#else
    return 0;
#endif
}

CPlatformOsInfo PlatformGetOsInfo() {
    CPlatformOsInfo info;
    utsname name{};
    if (uname(&name) == 0) {
        info.systemName = name.sysname;
        info.release = name.release;
        info.version = name.version;
        info.machine = name.machine;
        info.hostName = name.nodename;
    }
    return info;
}

bool PlatformGetMemory(uint64_t& totalBytes, uint64_t& availableBytes) {
    totalBytes = availableBytes = 0;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    totalBytes = static_cast<uint64_t>(info.totalram) * unit;
    availableBytes = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    return true;
}

bool PlatformStartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group: a terminal's Ctrl+C for us does not reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    // posix_spawnp reports a missing program only through the child's exit
    // status 127 on some systems; both cases collect the child.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
