#pragma once
#include <cstdint>
#include <string>

// The processor, the system and the starting of other programs.

struct CCpuInfo {
    bool detected = false;
    bool hasCpuId = false;
    std::string vendorId = "Unknown";   // the 12 characters of leaf 0
    std::string vendorName = "Unknown"; // "Intel", "AMD", ... or the id itself
    bool fpu = false, mmx = false, sse = false, sse2 = false, amd3dNow = false, amd3dNowExt = false;
    int32_t family = 0, model = 0, stepping = 0;
};

// Fills the processor information once; later calls return at once.
const CCpuInfo& DetectCpuFeatures();
const std::string& GetCpuVendorId();
const std::string& GetCpuVendorName();
uint64_t ReadTimeStampCounter();
// The short vendor name of an identification text.
std::string VendorShortName(const std::string& vendorId);
// Fills `info` from raw identification registers (leaf 0 EBX, EDX, ECX;
// leaf 1 EAX, EDX; leaf 0x80000001 EDX) and whether the system saves SSE
// state. Detection and tests share it.
void DecodeCpuId(CCpuInfo& info, const uint32_t leaf0[3], uint32_t leaf1Eax, uint32_t leaf1Edx,
                 uint32_t extEdx, bool osSavesSse);

// Physical memory in whole megabytes, rounded down.
void GetTotalMemory(uint32_t& totalMB, uint32_t& availableMB);
// "Linux 6.1.0-18-amd64 (x86_64)".
std::string GetSystemVersionName();

// Opens a file or address with the desktop's handler ("xdg-open"); 0 when
// it started, 1 when it did not. Never waits.
int OpenWithDesktop(const std::string& engineTextOrUrl, bool isUrl);
// Opens a folder (an engine path) in the file manager; 0 started, 1 not.
// A trailing "\" is dropped except on the root.
int OpenFolderInExplorer(const std::string& folder);
