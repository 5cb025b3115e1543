#include "platform/PlatformSystemInfo.h"

#include <mntent.h>
#include <spawn.h>
#include <sys/statvfs.h>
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
#include <cstring>
#include <thread>

extern char** environ;

std::string VendorShortName(const std::string& vendorId) {
    if (vendorId == "GenuineIntel") return "Intel";
    if (vendorId == "AuthenticAMD") return "AMD";
    if (vendorId == "CyrixInstead") return "Cyrix";
    if (vendorId == "CentaurHauls") return "IDT";
    if (vendorId == "RiseRiseRise") return "Rise";
    return vendorId;
}

void DecodeCpuId(CCpuInfo& info, const uint32_t leaf0[3], uint32_t leaf1Eax, uint32_t leaf1Edx,
                 uint32_t extEdx, bool osSavesSse) {
    char id[13] = {};
    std::memcpy(id, &leaf0[0], 4);
    std::memcpy(id + 4, &leaf0[1], 4);
    std::memcpy(id + 8, &leaf0[2], 4);
    info.hasCpuId = true;
    info.vendorId = id;
    info.vendorName = VendorShortName(info.vendorId);
    info.fpu = (leaf1Edx & 1u) != 0;
    info.mmx = (leaf1Edx & (1u << 23)) != 0;
    info.sse = (leaf1Edx & (1u << 25)) != 0 && osSavesSse;
    info.sse2 = (leaf1Edx & (1u << 26)) != 0 && osSavesSse;
    info.stepping = static_cast<int32_t>(leaf1Eax & 0xF);
    info.model = static_cast<int32_t>((leaf1Eax >> 4) & 0xF);
    info.family = static_cast<int32_t>((leaf1Eax >> 8) & 0xF);
    info.amd3dNow = info.amd3dNowExt = false;
    if (info.vendorName == "AMD") {
        info.amd3dNow = (extEdx & (1u << 31)) != 0;
        info.amd3dNowExt = (extEdx & (1u << 30)) != 0;
    }
}

namespace {
CCpuInfo ReadCpuInfo() {
    CCpuInfo info;
    info.detected = true;
    uint32_t a, b, c, d;
    if (!PlatformCpuId(0, a, b, c, d)) return info;
    const uint32_t leaf0[3] = {b, d, c};
    uint32_t eax1 = 0, edx1 = 0, extEdx = 0;
    if (PlatformCpuId(1, a, b, c, d)) {
        eax1 = a;
        edx1 = d;
    }
    if (PlatformCpuId(0x80000001u, a, b, c, d)) extEdx = d;
    DecodeCpuId(info, leaf0, eax1, edx1, extEdx, PlatformOsSavesSseState());
    // AVX2: leaf 7 EBX bit 5, usable only when the system saves the AVX state.
    const bool leaf7 = PlatformCpuId(7, a, b, c, d);
    info.avx2 = leaf7 && (b & (1u << 5)) != 0 && PlatformOsSavesAvxState();
    // AVX-512 F (EBX bit 16), BW (EBX bit 30) and VBMI (ECX bit 1).
    info.avx512Permutes = leaf7 && (b & (1u << 16)) != 0 && (b & (1u << 30)) != 0 && (c & (1u << 1)) != 0 &&
                          PlatformOsSavesAvx512State();
    return info;
}
} // namespace

// Safe from any thread and from other files' start-up code.
const CCpuInfo& DetectCpuFeatures() {
    static const CCpuInfo info = ReadCpuInfo();
    return info;
}

bool PlatformCpuId(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx) {
    eax = ebx = ecx = edx = 0;
#if QM_HAS_CPUID
    // __get_cpuid_count checks the highest leaf of the leaf's range first.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(leaf, 0, &a, &b, &c, &d) == 0) return false;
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

namespace {
// The state components the system saves on a task switch (XCR0's low
// half), or 0 when it has not switched on the extended-state instructions
// (leaf 1 ECX bit 27).
uint32_t SavedStateComponents() {
#if QM_HAS_CPUID
    uint32_t a, b, c, d;
    if (!PlatformCpuId(1, a, b, c, d) || (c & (1u << 27)) == 0) return 0;
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0u));
    (void)high;
    return low;
#else
    return 0;
#endif
}
} // namespace

// SSE and AVX state.
bool PlatformOsSavesAvxState() { return (SavedStateComponents() & 6u) == 6u; }

// SSE, AVX, the mask registers and both halves of the 512-bit state.
bool PlatformOsSavesAvx512State() { return (SavedStateComponents() & 0xE6u) == 0xE6u; }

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

std::vector<CPlatformMount> PlatformListMounts(size_t limit) {
    std::vector<CPlatformMount> mounts;
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (!table) return mounts;
    static const char* const kPseudo[] = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "securityfs",
                                          "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs",
                                          "autofs", "binfmt_misc", "devtmpfs", "nsfs", "efivarfs", "rpc_pipefs"};
    mntent entry;
    char buffer[4096];
    while (mounts.size() < limit && getmntent_r(table, &entry, buffer, sizeof buffer)) {
        const std::string type = entry.mnt_type ? entry.mnt_type : "";
        bool pseudo = false;
        for (const char* name : kPseudo) pseudo = pseudo || type == name;
        if (pseudo) continue;
        CPlatformMount mount;
        mount.mountPoint = entry.mnt_dir ? entry.mnt_dir : "";
        mount.type = type;
        struct statvfs info {};
        if (statvfs(mount.mountPoint.c_str(), &info) == 0) {
            mount.totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
            mount.freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
        }
        mounts.push_back(std::move(mount));
    }
    endmntent(table);
    return mounts;
}
