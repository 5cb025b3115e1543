#pragma once
#include "platform/PlatformSystemInfo.h"

#include <cstdint>
#include <string>

// The processor, the system and the starting of other programs.

// The processor's features (DetectCpuFeatures) come from the platform layer.
const std::string& GetCpuVendorId();
const std::string& GetCpuVendorName();
uint64_t ReadTimeStampCounter();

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
// The box text when a folder could not be opened: the folder as the desktop
// names it and the opener that was tried.
std::string FolderNotOpenedText(const std::string& folder);
