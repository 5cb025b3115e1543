#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Questions about the machine and the starting of other programs.

// Runs the processor identification instruction for `leaf` (sub-leaf 0).
// False when the processor has no such instruction or does not know the
// leaf; the registers are then zero.
bool PlatformCpuId(uint32_t leaf, uint32_t& eax, uint32_t& ebx, uint32_t& ecx, uint32_t& edx);
// Whether the system saves the SSE registers across task switches, so that
// SSE instructions may be used at all.
bool PlatformOsSavesSseState();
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
