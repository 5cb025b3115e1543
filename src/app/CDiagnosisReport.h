#pragma once
#include "core/CDateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the diagnosis knows of the machine. Texts are CP932; an empty text
// or a false `known` flag is written as "不明".
struct CMachineFacts {
    CDateTime now;
    std::string computerName;
    std::string osName;  // "Linux 6.1.0-18-amd64 (x86_64)"
    int32_t osMajor = 0, osMinor = 0, osBuild = 0;
    std::string osExtra; // the kernel's build text
    std::string sdlVersion, videoDriver;
    std::string tempFolder, currentFolder, baseFolder;
    // The user-data folder of each kind (1..7) and the one in use.
    std::vector<std::pair<int32_t, std::string>> userFolders;
    std::string userDataFolder;
    std::string cpuVendorName, cpuVendorId;
    int32_t cpuFamily = 0, cpuModel = 0, cpuStepping = 0;
    bool cpuId = false, fpu = false, mmx = false, sse = false, sse2 = false, amd3dNow = false, amd3dNowExt = false;
    uint32_t totalMB = 0, freeMB = 0;
    struct CDrive {
        std::string root;
        std::string kind; // "FIXED", "REMOTE", "CDROM", "RAMDISK", "REMOVABLE", "UNKNOWN"
        uint64_t totalMB = 0, freeMB = 0;
    };
    std::vector<CDrive> drives;
    bool displayKnown = false;
    bool softwareRenderer = false;
    int32_t desktopWidth = 0, desktopHeight = 0, desktopBpp = 0;
    struct CMode {
        int32_t width = 0, height = 0, bpp = 0, rate = 0;
    };
    std::vector<CMode> modes; // in the order the display lists them
    bool soundStarted = false;
    struct CMixerLine {
        bool known = false;
        bool on = true;
        int32_t volume = 0; // percent
    };
    CMixerLine master, wave;
    std::string modulePath;
    std::vector<std::string> versionTexts; // Comments .. SpecialBuild, in the report's order
};

// Where the facts come from: the machine itself, or a test's fixed facts.
using MachineFactsProvider = std::function<CMachineFacts()>;
MachineFactsProvider SetMachineFactsProvider(MachineFactsProvider provider);
CMachineFacts GatherMachineFacts();

// The diagnosis report "Info.txt": software, folders, hardware, drives,
// display modes, sound settings and the program's version texts.
class CDiagnosisReport {
public:
    virtual ~CDiagnosisReport() = default;
    // The report's text (LF line ends; the file takes CR LF).
    static std::string FormatReport(const CMachineFacts& facts);
    // Writes the report of the gathered facts through a temporary file and
    // a rename: 0, or the save code after the save-error box.
    int WriteReport(const std::string& path);
};
