#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Questions about the machine and the starting of other programs.

// The processor's features, detected once for the whole program: the
// system information and the pixel engine's choice of instruction set both
// read them from here.
struct CCpuInfo {
    bool detected = false;
    bool hasCpuId = false;
    std::string vendorId = "Unknown";   // the 12 characters of leaf 0
    std::string vendorName = "Unknown"; // "Intel", "AMD", ... or the id itself
    bool fpu = false, mmx = false, sse = false, sse2 = false, amd3dNow = false, amd3dNowExt = false;
    bool avx2 = false; // and the system saves the AVX registers
    // AVX-512 foundation, byte/word and byte-permute instructions, and the
    // system saves the mask and 512-bit registers.
    bool avx512Permutes = false;
    int32_t family = 0, model = 0, stepping = 0;
};

// Fills the processor information once; later calls return at once.
const CCpuInfo& DetectCpuFeatures();
// The short vendor name of an identification text.
std::string VendorShortName(const std::string& vendorId);
// Fills `info` from raw identification registers (leaf 0 EBX, EDX, ECX;
// leaf 1 EAX, EDX; leaf 0x80000001 EDX) and whether the system saves SSE
// state. Detection and tests share it.
void DecodeCpuId(CCpuInfo& info, const uint32_t leaf0[3], uint32_t leaf1Eax, uint32_t leaf1Edx,
                 uint32_t extEdx, bool osSavesSse);

// Runs the processor identification instruction for `leaf` (sub-leaf 0).
// False when the processor has no such instruction or does not know the
// leaf; the registers are then zero.
bool PlatformCpuId(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx);
// Whether the system saves the SSE registers across task switches, so that
// SSE instructions may be used at all.
bool PlatformOsSavesSseState();
// Whether the system saves the AVX registers (the processor reports the
// system's extended-state switch and it covers the SSE and AVX state).
bool PlatformOsSavesAvxState();
// Whether the system saves the AVX-512 state (mask and 512-bit registers).
bool PlatformOsSavesAvx512State();
// The time-stamp counter, 0 on processors without one.
uint64_t PlatformReadTimeStampCounter();

// The running system as uname reports it.
struct CPlatformOsInfo {
    std::string systemName; // "Linux"
    std::string release;    // kernel release, "6.1.0-18-amd64"
    std::string version;    // kernel build text
    std::string machine;    // "x86_64"
    std::string hostName;
};
CPlatformOsInfo PlatformGetOsInfo();

// Physical memory in bytes; false when the system does not say.
bool PlatformGetMemory(uint64_t& totalBytes, uint64_t& availableBytes);

// Starts a program found on the search path with the given arguments
// (argv[0] is the program), without a shell and without waiting; the child
// is collected when it ends. Texts are UTF-8. False when it could not start.
bool PlatformStartDetached(const std::vector<std::string>& argv);

// A mounted file system: where it is mounted, its type name ("ext4",
// "nfs", "iso9660", "tmpfs", ...) and its size and free space in bytes
// (0 when the system does not say).
struct CPlatformMount {
    std::string mountPoint;
    std::string type;
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
};
// The mounted file systems, at most `limit` of them; pseudo file systems
// (proc, sysfs, cgroup, ...) are left out.
std::vector<CPlatformMount> PlatformListMounts(size_t limit = 256);
